#pragma once

// The expected host-visible parameter set, one row per parameter in host
// order, read from tests/data/parameter_layout.csv. Header-only so that the
// unit tests and the hosted test (which does not link the instrument) share it.
#include <juce_core/juce_core.h>

#include <vector>

namespace vesk::test
{
struct ExpectedParameter
{
    int position = 0; // 1-based host order
    juce::String id, name;
    bool isInt = false;
    float start = 0, end = 0, interval = 0, skew = 1, defaultValue = 0;
    bool cycleSkip = false; // the range has its own mapping functions
};

// Returns an empty list (and a reason) when the file is missing or malformed,
// so the calling test fails with the reason instead of comparing garbage.
inline std::vector<ExpectedParameter> loadExpectedParameters(const juce::File& file, juce::String& error)
{
    std::vector<ExpectedParameter> rows;
    juce::StringArray lines;
    lines.addLines(file.loadFileAsString());
    lines.removeEmptyStrings();

    const juce::String header = "position,id,name,class,start,end,interval,skew,default,mapping";
    if (lines.isEmpty() || lines[0] != header)
    {
        error = "missing or unexpected header in " + file.getFullPathName();
        return {};
    }

    for (int i = 1; i < lines.size(); ++i)
    {
        auto cells = juce::StringArray::fromTokens(lines[i], ",", "");
        if (cells.size() != 10 || (cells[3] != "float" && cells[3] != "int"))
        {
            error = "malformed line " + juce::String(i + 1) + ": " + lines[i];
            return {};
        }
        ExpectedParameter p;
        p.position = cells[0].getIntValue();
        p.id = cells[1];
        p.name = cells[2];
        p.isInt = cells[3] == "int";
        p.start = cells[4].getFloatValue();
        p.end = cells[5].getFloatValue();
        p.interval = cells[6].getFloatValue();
        p.skew = cells[7].getFloatValue();
        p.defaultValue = cells[8].getFloatValue();
        p.cycleSkip = cells[9] == "custom";
        rows.push_back(p);
    }
    return rows;
}

inline std::vector<ExpectedParameter> loadExpectedParameters(juce::String& error)
{
    return loadExpectedParameters(juce::File(VESK_TEST_DATA_DIR).getChildFile("parameter_layout.csv"), error);
}

// The VST3 parameter ID the framework's VST3 wrapper gives a parameter: the
// string ID's hash with the top bit cleared (the wrapper's default
// Studio One compatibility setting; that host dislikes negative IDs).
inline juce::uint32 vst3ParamIdFor(const juce::String& id)
{
    return static_cast<juce::uint32>(id.hashCode()) & 0x7fffffffu;
}
} // namespace vesk::test
