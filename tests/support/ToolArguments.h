#pragma once

// The command line of a test or benchmark tool.
#include <juce_core/juce_core.h>

namespace vesk::tool
{
// The words after the program's name.
inline juce::StringArray arguments(int argc, char** argv)
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add(argv[i]);
    return args;
}

// The word after option `name`, or `fallback` when the option or its word is missing.
inline juce::String argument(const juce::StringArray& args, const char* name, const juce::String& fallback)
{
    const int at = args.indexOf(name);
    return at >= 0 && at + 1 < args.size() ? args[at + 1] : fallback;
}
} // namespace vesk::tool
