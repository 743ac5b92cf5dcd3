#pragma once

#include <juce_graphics/juce_graphics.h>

// Texts in boxes too narrow for them: the font shrinks, then its glyphs
// narrow, down to what still reads, and only what is still too wide after
// that is left to the drawing call to cut with an ellipsis. A status or a
// caption cut to its first two letters says nothing.
namespace textfit
{
// Below this height a shrunk font stops reading; a font given smaller than
// this keeps its own height.
inline constexpr float readableHeight = 9.0f;
// Glyphs narrowed below this share of their width stop reading.
inline constexpr float narrowestScale = 0.5f;

float lineWidth(const juce::Font& font, const juce::String& line);

// `font`, shrunk and then narrowed as far as the limits above allow, so that
// the widest of `lines` fits `width`; unchanged when they already fit.
juce::Font fitted(const juce::Font& font, const juce::StringArray& lines, float width);
juce::Font fitted(const juce::Font& font, const juce::String& line, float width);
} // namespace textfit
