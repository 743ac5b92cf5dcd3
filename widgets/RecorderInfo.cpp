#include "widgets/RecorderInfo.h"

namespace MagnetLooper
{
bool showRecorderHelp(juce::Component&, const juce::String&, const juce::String& helpText)
{
    // TODO: hand over to the info panel once info mode exists.
    juce::ignoreUnused(helpText);
    return false;
}
} // namespace MagnetLooper
