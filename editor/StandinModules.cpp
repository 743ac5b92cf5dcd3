#include "editor/VeskEditor.h"

#include "processor/VeskProcessor.h"

// stand-in until the resync lands
void VeskEditor::setParameterToPlainValue(const juce::String& parameterId, float plainValue)
{
    if (auto* p = processor.parameters.getParameter(parameterId))
        p->setValueNotifyingHost(processor.parameters.getParameterRange(parameterId).convertTo0to1(plainValue));
}

// stand-in until the modulation lands
void VeskEditor::refreshAllModArcs()
{
}
