#include "editor/VeskEditor.h"

void VeskEditor::wireMagnets()
{
}
