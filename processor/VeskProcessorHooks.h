#pragma once

namespace juce
{
class AudioProcessorEditor;
}
class VeskProcessor;

// What the processor needs from the layers above it, installed by them
// before the first processor is built (installVeskServices). Unset hooks are
// skipped: the processor then reads no startup files and offers the
// framework's generic editor.
struct VeskProcessorHooks
{
    // Called by the constructor once the parameters exist.
    void (*applyStartupFiles)(VeskProcessor&) = nullptr;
    juce::AudioProcessorEditor* (*createEditor)(VeskProcessor&) = nullptr;
};

VeskProcessorHooks& veskProcessorHooks();
