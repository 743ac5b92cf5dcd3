/*
 * A flat toggle button that draws either its text or a horizontal arrow, in colours picked by its
 * toggle state. A press is offered to InfoLink first and reaches the normal button handling only
 * when it isn't taken there.
 */
#include "widgets/CtrlButton.h"

#include "widgets/InfoLink.h"

namespace MagnetLooper
{
CtrlButton::CtrlButton(const juce::String& text, bool arrow, bool right)
    : juce::TextButton(text), isArrow(arrow), pointsRight(right)
{
    setClickingTogglesState(true);
    const juce::Colour base(0xFF0A0A1Eu);
    setColour(juce::TextButton::buttonColourId, base);
    setColour(juce::TextButton::buttonOnColourId, base.brighter(0.15f));
    setColour(juce::TextButton::textColourOffId, juce::Colours::white);
    setColour(juce::TextButton::textColourOnId, juce::Colours::white);
}

void CtrlButton::mouseDown(const juce::MouseEvent& e)
{
    // Returning before the base class sees the press means that a press taken here starts no click
    // and leaves the toggle state alone.
    if (InfoLink {}.offerPress(*this, getButtonText(), helpText))
        return;
    juce::TextButton::mouseDown(e);
}

void CtrlButton::paintButton(juce::Graphics& g, bool highlighted, bool down)
{
    const bool on = getToggleState();
    auto fill = findColour(on ? juce::TextButton::buttonOnColourId : juce::TextButton::buttonColourId);
    // A held button is also under the mouse, so down is tested first to get the stronger tint.
    if (down)
        fill = fill.brighter(0.1f);
    else if (highlighted)
        fill = fill.brighter(0.05f);

    const float w = (float) getWidth(), h = (float) getHeight();
    // The half-pixel inset is limited at zero, since a button of no width would otherwise get a
    // negative size.
    const juce::Rectangle<float> r(0.5f, 0.5f, juce::jmax(0.0f, w - 1.0f), juce::jmax(0.0f, h - 1.0f));
    g.setColour(fill);
    g.fillRoundedRectangle(r, 0.08f * juce::jmin(w, h));

    g.setColour(findColour(on ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId));
    const float rh = r.getHeight();
    if (isArrow)
    {
        const float cx = r.getCentreX(), cy = r.getCentreY();
        // A height of 50 gives a shaft of about 20, a head 7 long and 4.2 to either side.
        const float u = rh * 0.667f * 0.6f, v = u * 0.35f, spread = v * 0.6f;
        const float tip = pointsRight ? cx + u * 0.5f : cx - u * 0.5f;
        const float tail = pointsRight ? cx - u * 0.5f : cx + u * 0.5f;
        // The head's back corners lie behind the tip, so the offset changes sign with the
        // direction.
        const float back = pointsRight ? tip - v : tip + v;
        g.drawLine(tail, cy, tip, cy, 2.0f);
        g.drawLine(back, cy - spread, tip, cy, 2.0f);
        g.drawLine(back, cy + spread, tip, cy, 2.0f);
        return;
    }
    g.setFont(juce::Font(0.55f * rh));
    g.drawText(getButtonText(), r, juce::Justification::centred, true);
}
} // namespace MagnetLooper
