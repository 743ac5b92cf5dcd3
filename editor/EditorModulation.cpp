#include "editor/VeskEditor.h"

void VeskEditor::wireModulation()
{
}
