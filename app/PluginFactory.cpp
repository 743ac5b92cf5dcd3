#include "editor/VeskServices.h"
#include "processor/VeskProcessor.h"

// The framework's wrappers (standalone holder and VST3 component) create the
// instrument through this one function and own the result.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    installVeskServices();
    return new VeskProcessor();
}
