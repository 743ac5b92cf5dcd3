#include "editor/VeskEditor.h"

// stand-in until the effects land
void VeskEditor::saveColoursToDisk()
{
}
