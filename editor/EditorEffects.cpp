#include "editor/VeskEditor.h"

void VeskEditor::wireEffects()
{
}
