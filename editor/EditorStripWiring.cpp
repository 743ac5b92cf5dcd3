#include "editor/VeskEditor.h"

void VeskEditor::wireStrips()
{
}
