#include "widgets/TextFit.h"

namespace textfit
{
namespace
{
float widest(const juce::Font& font, const juce::StringArray& lines)
{
    float w = 0.0f;
    for (const auto& line : lines)
        w = juce::jmax(w, lineWidth(font, line));
    return w;
}
} // namespace

float lineWidth(const juce::Font& font, const juce::String& line)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText(font, line, 0.0f, 0.0f);
    return glyphs.getBoundingBox(0, -1, true).getWidth();
}

juce::Font fitted(const juce::Font& font, const juce::StringArray& lines, float width)
{
    float w = widest(font, lines);
    if (w <= width || w <= 0.0f || width <= 0.0f)
        return font;

    const float floor = juce::jmin(readableHeight, font.getHeight());
    auto f = font.withHeight(juce::jmax(floor, font.getHeight() * width / w));
    w = widest(f, lines);
    if (w <= width)
        return f;

    // Glyph widths are not exactly proportional to the scale: a hair of room
    // keeps a line that fits from being cut.
    const float scale = juce::jmax(narrowestScale, (width - 0.25f) / w);
    return f.withHorizontalScale(f.getHorizontalScale() * scale);
}

juce::Font fitted(const juce::Font& font, const juce::String& line, float width)
{
    return fitted(font, juce::StringArray(line), width);
}
} // namespace textfit
