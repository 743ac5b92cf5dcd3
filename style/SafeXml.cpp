/*
 * Parses XML from memory or from a file, handing the text to the parser only after
 * xmlNestingWithin has counted its tags in a flat loop and found them no deeper than the limit.
 */
#include "style/SafeXml.h"

bool xmlNestingWithin(const juce::String& text, int limit)
{
    // A tag that closes itself still counts while it is read: "<a><b/></a>" reaches 2 at b, so it
    // fails a limit of 1 and passes a limit of 2.
    int depth = 0;
    auto p = text.getCharPointer();
    while (!p.isEmpty())
    {
        if (p.getAndAdvance() != '<')
            continue;
        const auto first = *p;
        // Stops at zero, so that stray closing tags cannot earn later tags extra depth.
        if (first == '/')
            depth = std::max(0, depth - 1);
        else if (first != '?' && first != '!')
            if (++depth > limit)
                return false;

        // To the end of the tag, over quoted attribute values; a tag that
        // closes itself opens nothing.
        juce::juce_wchar quote = 0, previous = 0;
        while (!p.isEmpty())
        {
            const auto c = p.getAndAdvance();
            if (quote != 0)
            {
                if (c == quote)
                    quote = 0;
            }
            else if (c == '"' || c == '\'')
            {
                quote = c;
            }
            else if (c == '>')
            {
                if (previous == '/' && first != '/' && first != '?' && first != '!')
                    --depth;
                break;
            }
            previous = c;
        }
    }
    return true;
}

std::unique_ptr<juce::XmlElement> parseBinaryUserXml(const void* data, size_t size)
{
    constexpr juce::uint32 magic = 0x21324356;
    if (data == nullptr || size <= 8 || size > (size_t) std::numeric_limits<int>::max()
        || juce::ByteOrder::littleEndianInt(data) != magic)
        return nullptr;
    // A stated length of 2^31 or more turns negative as an int and is refused. Otherwise the
    // shorter of that length and what follows the 8 byte header is read: 100 bytes stating 500
    // give 92.
    const auto length = (int) juce::ByteOrder::littleEndianInt(juce::addBytesToPointer(data, 4));
    if (length <= 0)
        return nullptr;
    const auto text = juce::String::fromUTF8(static_cast<const char*>(data) + 8, std::min((int) size - 8, length));
    if (!xmlNestingWithin(text))
        return nullptr;
    return juce::parseXML(text);
}

std::unique_ptr<juce::XmlElement> parseUserXmlFile(const juce::File& file)
{
    if (!file.existsAsFile())
        return nullptr;
    const auto text = file.loadFileAsString();
    if (!xmlNestingWithin(text))
        return nullptr;
    return juce::parseXML(text);
}
