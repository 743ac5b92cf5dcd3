#include "editor/VeskEditor.h"

#include "processor/VeskProcessor.h"

VeskEditor::VeskEditor(VeskProcessor& p) : juce::AudioProcessorEditor(p), processor(p)
{
    setSize(1200, 800);
}

VeskEditor::~VeskEditor() = default;

void VeskEditor::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colours::black);
}
