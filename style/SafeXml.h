#pragma once

#include <juce_core/juce_core.h>

#include <memory>

// XML from user files. The framework's parser descends once per nested
// element, so a file of a few megabytes of open tags would exhaust the
// stack; these refuse any text whose nesting could exceed a depth far above
// that of any state (and give what the framework's readers give otherwise).
constexpr int maxUserXmlDepth = 256;

// False when the elements of the text may nest deeper than the limit (an
// estimate that never counts too low).
bool xmlNestingWithin(const juce::String& text, int limit = maxUserXmlDepth);

// The element of the framework's binary XML form
// (juce::AudioProcessor::copyXmlToBinary), or null.
std::unique_ptr<juce::XmlElement> parseBinaryUserXml(const void* data, size_t size);
// The element of an XML text file, or null.
std::unique_ptr<juce::XmlElement> parseUserXmlFile(const juce::File& file);
