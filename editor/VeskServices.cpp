/*
 * Stores two captureless lambdas in the shared hook table; nothing is loaded or built until one is
 * called.
 */
#include "editor/VeskServices.h"

#include "editor/VeskEditor.h"
#include "processor/VeskProcessor.h"
#include "processor/VeskProcessorHooks.h"
#include "style/StartupFiles.h"

void installVeskServices()
{
    auto& hooks = veskProcessorHooks();
    hooks.applyStartupFiles = [](VeskProcessor& processor) {
        loadStartupDefaults(processor.parameters);
        loadBackgroundColour();
    };
    // Each call allocates an editor the caller owns.
    hooks.createEditor = [](VeskProcessor& processor) -> juce::AudioProcessorEditor* {
        return new VeskEditor(processor);
    };
}
