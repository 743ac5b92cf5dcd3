#include "editor/VeskEditor.h"

void VeskEditor::wireModules()
{
}
