#include "widgets/SlotButton.h"

#include "widgets/BoxSize.h"
#include "widgets/TextFit.h"

namespace
{
const juce::Colour kBoxColour(0xFF0A0A1E);

juce::StringArray textLines(const juce::String& text)
{
    juce::StringArray lines;
    lines.addTokens(text, "\n", {});
    return lines;
}
} // namespace

SlotButton::SlotButton() : SlotButton(juce::String()) {}

SlotButton::SlotButton(const juce::String& text) : juce::TextButton(text) {}

juce::Font SlotButton::fittedFont() const
{
    const float w = static_cast<float>(juce::jmax(getWidth() - 1, 0));
    const float h = static_cast<float>(juce::jmax(getHeight() - 1, 0));
    const auto text = getButtonText();
    const float lineCount = text.containsChar('\n') ? 2.0f : 1.0f;

    // The font shrinks until the widest line fits, then narrows rather than
    // shrinking below what reads.
    const juce::Font font(juce::jmax((h - 2.0f) / lineCount * 0.85f, 6.0f));
    return textfit::fitted(font, textLines(text), w - 4.0f);
}

float SlotButton::fittedFontHeight() const
{
    return fittedFont().getHeight();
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
    g.setFont(fittedFont());
    // The font fits already; what still does not is cut, not squeezed again.
    g.drawFittedText(text, box.toNearestInt(), juce::Justification::centred, lineCount, 1.0f);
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
