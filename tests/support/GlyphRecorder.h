#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace vesk::test
{
// What text a component drew, read from the renderer instead of guessed from
// pixels: it is painted through a software renderer that notes every glyph
// and the font it was drawn in.
struct DrawnText
{
    std::vector<int> glyphs;
    std::vector<juce::Font> fonts;

    // The glyphs of `text` (its spaces draw nothing) in `font`'s typeface.
    static std::vector<int> glyphsOf(const juce::Font& font, const juce::String& text)
    {
        juce::Array<int> numbers;
        juce::Array<float> offsets;
        font.getGlyphPositions(text.removeCharacters(" "), numbers, offsets);
        return { numbers.begin(), numbers.end() };
    }
    bool reads(const juce::String& text) const { return !fonts.empty() && glyphs == glyphsOf(fonts.front(), text); }
    float smallestHeight() const
    {
        float h = fonts.empty() ? 0.0f : fonts.front().getHeight();
        for (const auto& f : fonts)
            h = juce::jmin(h, f.getHeight());
        return h;
    }
    float narrowestScale() const
    {
        float s = fonts.empty() ? 0.0f : fonts.front().getHorizontalScale();
        for (const auto& f : fonts)
            s = juce::jmin(s, f.getHorizontalScale());
        return s;
    }
};

class GlyphRecorder : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    explicit GlyphRecorder(const juce::Image& image) : juce::LowLevelGraphicsSoftwareRenderer(image) {}

    void drawGlyph(int glyphNumber, const juce::AffineTransform& transform) override
    {
        drawn.glyphs.push_back(glyphNumber);
        drawn.fonts.push_back(getFont());
        juce::LowLevelGraphicsSoftwareRenderer::drawGlyph(glyphNumber, transform);
    }

    DrawnText drawn;
};

inline DrawnText textPainted(juce::Component& component)
{
    juce::Image image(juce::Image::ARGB, juce::jmax(1, component.getWidth()), juce::jmax(1, component.getHeight()), true,
                      juce::SoftwareImageType());
    GlyphRecorder recorder(image);
    {
        juce::Graphics g(recorder);
        component.paintEntireComponent(g, true);
    }
    return recorder.drawn;
}
} // namespace vesk::test
