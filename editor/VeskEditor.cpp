#include "editor/VeskEditor.h"

#include "processor/VeskProcessor.h"
#include "style/UiColours.h"

VeskEditor::VeskEditor(VeskProcessor& p) : juce::AudioProcessorEditor(p), processor(p)
{
    // The first timer tick rebuilds the modules from the stored order.
    processor.stateRestored.exchange(true);
    processor.editorOpen.store(true);
    processor.fullVoiceDisplay.store(true);

    addChildComponent(infoPanel);
    infoButton.onToggle = [this](bool on) {
        if (!on)
            infoPanel.dismiss();
    };
    attachInfo(&infoButton, &infoPanel);
    setSize(1200, 800);
}

VeskEditor::~VeskEditor()
{
    // Before the button and the panel go: another editor's stay published.
    detachInfo();
    processor.editorOpen.store(false);
}

void VeskEditor::paint(juce::Graphics& g)
{
    g.fillAll(backgroundColour);
}
