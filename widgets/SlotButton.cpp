#include "widgets/SlotButton.h"

#include "widgets/BoxSize.h"

namespace
{
const juce::Colour kBoxColour(0xFF0A0A1E);

float lineWidth(const juce::String& line, float fontHeight)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText(juce::Font(fontHeight), line, 0.0f, 0.0f);
    return glyphs.getBoundingBox(0, -1, true).getWidth();
}

juce::StringArray textLines(const juce::String& text)
{
    juce::StringArray lines;
    lines.addTokens(text, "\n", {});
    return lines;
}
} // namespace

SlotButton::SlotButton() : SlotButton(juce::String()) {}

SlotButton::SlotButton(const juce::String& text) : juce::TextButton(text) {}

float SlotButton::fittedFontHeight() const
{
    const float w = static_cast<float>(juce::jmax(getWidth() - 1, 0));
    const float h = static_cast<float>(juce::jmax(getHeight() - 1, 0));
    const auto text = getButtonText();
    const float lineCount = text.containsChar('\n') ? 2.0f : 1.0f;

    float fontHeight = juce::jmax((h - 2.0f) / lineCount * 0.85f, 6.0f);
    for (const auto& line : textLines(text))
    {
        const float width = lineWidth(line, fontHeight);
        if (width > w - 4.0f)
            fontHeight = juce::jmax((w - 4.0f) * fontHeight / width, 6.0f);
    }
    return fontHeight;
}

void SlotButton::paintButton(juce::Graphics& g, bool isMouseOver, bool isButtonDown)
{
    if (isTooSmallToUse(getWidth(), getHeight()))
    {
        g.setColour(fillColour);
        g.fillRect(getLocalBounds());
        return;
    }

    const float w = static_cast<float>(juce::jmax(getWidth() - 1, 0));
    const float h = static_cast<float>(juce::jmax(getHeight() - 1, 0));
    const juce::Rectangle<float> box(0.5f, 0.5f, w, h);
    const float corner = 0.08f * juce::jmin(w, h);

    auto fill = fillColour;
    if (isButtonDown)
        fill = fill.brighter(0.1f);
    else if (isMouseOver)
        fill = fill.brighter(0.05f);
    g.setColour(fill);
    g.fillRoundedRectangle(box, corner);

    // The grey marks the on state of a button in the plain box colour; a
    // button whose owner gave it a fill of its own shows that fill instead
    // (the step sequencer's "R" and "PN" have their own on-colours).
    if (getClickingTogglesState() && getToggleState() && fillColour == kBoxColour)
    {
        g.setColour(juce::Colour(0xFF3A3A3A));
        g.fillRoundedRectangle(box, corner);
    }

    const auto text = getButtonText();
    const int lineCount = text.containsChar('\n') ? 2 : 1;
    g.setColour(useTextColour ? textColour : juce::Colour(0xFFFFFFFF));
    g.setFont(juce::Font(fittedFontHeight()));
    g.drawFittedText(text, box.toNearestInt(), juce::Justification::centred, lineCount);
}

void SlotButton::mouseDown(const juce::MouseEvent& e)
{
    pressSwallowed = isTooSmallToUse(getWidth(), getHeight())
                     || info.offerPress(*this, getButtonText().removeCharacters("\n"), helpText);
    if (pressSwallowed)
        return;
    juce::TextButton::mouseDown(e);
}

void SlotButton::mouseDrag(const juce::MouseEvent& e)
{
    if (! pressSwallowed)
        juce::TextButton::mouseDrag(e);
}

void SlotButton::mouseUp(const juce::MouseEvent& e)
{
    if (pressSwallowed)
    {
        pressSwallowed = false;
        return;
    }
    juce::TextButton::mouseUp(e);
}
