#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class VeskProcessor;

class VeskEditor : public juce::AudioProcessorEditor
{
public:
    explicit VeskEditor(VeskProcessor& p);
    ~VeskEditor() override;

    void paint(juce::Graphics& g) override;

private:
    VeskProcessor& processor;
};
