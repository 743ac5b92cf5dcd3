#pragma once

#include "widgets/InfoButton.h"
#include "widgets/InfoHost.h"
#include "widgets/InfoPanel.h"

#include <juce_audio_processors/juce_audio_processors.h>

class VeskProcessor;

class VeskEditor : public juce::AudioProcessorEditor, public InfoHost
{
public:
    explicit VeskEditor(VeskProcessor& p);
    ~VeskEditor() override;

    void paint(juce::Graphics& g) override;

    // Info mode: the toggle (shown with the info module) and the help panel,
    // a hidden child until it is shown for a control.
    InfoButton infoButton;
    InfoPanel infoPanel;

private:
    VeskProcessor& processor;
};
