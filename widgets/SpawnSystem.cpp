/*
 * Draws and runs three icon buttons: plus, which just calls back, and minus and drag, which switch
 * remove mode and move mode. A click goes through setRemoveMode or setMoveMode, which store the
 * mode, make the button pulse, start or stop the shared timer and then notify the owner. The timer
 * only asks for repaints; the pulse itself is computed from the clock while painting.
 */
#include "widgets/SpawnSystem.h"

#include "widgets/BoxSize.h"

#include <cmath>

namespace
{
constexpr juce::uint32 kButtonFill = 0xFF0A0A1E;

// The panel behind every icon; false when the button is too small to carry one.
bool paintIconBackground(juce::Graphics& g, const juce::Component& button)
{
    g.setColour(juce::Colour(kButtonFill));
    if (isTooSmallToUse(button.getWidth(), button.getHeight()))
    {
        g.fillRect(button.getLocalBounds());
        return false;
    }
    g.fillRoundedRectangle(button.getLocalBounds().toFloat(), 4.0f);
    return true;
}

juce::Colour pulseColour(juce::Colour colour, bool pulsing)
{
    if (! pulsing)
        return colour;
    const double t = static_cast<double>(juce::Time::getMillisecondCounter());
    // The sine is mapped to 0..1 and then to an alpha of 0.4..1.0, so the icon never vanishes. One
    // cycle lasts 2 pi / 0.008, about 785 ms, or roughly six repaints at the timer's 8 Hz.
    const float alpha = static_cast<float>((std::sin(t * 0.008) * 0.5 + 0.5) * 0.6 + 0.4);
    return colour.withAlpha(alpha);
}

struct IconFrame
{
    juce::Point<float> centre;
    float half = 0.0f; // 0.35 x the smaller side of the shrunk area
};

IconFrame iconFrame(const juce::Component& button, float shrink)
{
    const auto area = button.getLocalBounds().toFloat().reduced(shrink);
    // A 30 by 24 button shrunk by 4 leaves 22 by 16, so half is 0.35 x 16 = 5.6.
    return { area.getCentre(), 0.35f * juce::jmin(area.getWidth(), area.getHeight()) };
}

void line(juce::Graphics& g, juce::Point<float> a, juce::Point<float> b, float thickness)
{
    g.drawLine(a.x, a.y, b.x, b.y, thickness);
}
} // namespace

void SpawnSystem::PlusButton::paintButton(juce::Graphics& g, bool, bool)
{
    if (! paintIconBackground(g, *this))
        return;
    const auto f = iconFrame(*this, 4.0f);
    g.setColour(juce::Colour(0xFF00E676));
    line(g, f.centre.translated(-f.half, 0.0f), f.centre.translated(f.half, 0.0f), 2.0f);
    line(g, f.centre.translated(0.0f, -f.half), f.centre.translated(0.0f, f.half), 2.0f);
}

void SpawnSystem::MinusButton::paintButton(juce::Graphics& g, bool, bool)
{
    if (! paintIconBackground(g, *this))
        return;
    const auto f = iconFrame(*this, 4.0f);
    g.setColour(pulseColour(juce::Colour(0xFFFF5252), pulsing));
    line(g, f.centre.translated(-f.half, 0.0f), f.centre.translated(f.half, 0.0f), 2.0f);
}

void SpawnSystem::DragButton::paintButton(juce::Graphics& g, bool, bool)
{
    if (! paintIconBackground(g, *this))
        return;
    const auto f = iconFrame(*this, 3.0f);
    const float s = f.half;
    // The shaft thickens with the icon, but the 1.2 minimum holds until s reaches 8.
    const float thickness = juce::jmax(1.2f, 0.15f * s);
    const float m = 0.35f * s;
    const auto c = f.centre;
    g.setColour(pulseColour(juce::Colour(0xFF42A5F5), pulsing));

    // A four-way arrow: two shafts, and at each of the four ends two head
    // strokes leaning back towards the centre.
    line(g, c.translated(-s, 0.0f), c.translated(s, 0.0f), thickness);
    line(g, c.translated(0.0f, -s), c.translated(0.0f, s), thickness);
    const juce::Point<float> ends[] = { { s, 0.0f }, { -s, 0.0f }, { 0.0f, s }, { 0.0f, -s } };
    for (const auto end : ends)
    {
        const auto tip = c + end;
        // `back` points from the tip towards the centre. With s 10 and m 3.5, the right end at
        // (10, 0) has back (-3.5, 0) and side (0, -3.5), so its strokes end at (6.5, -3.5) and
        // (6.5, 3.5).
        const juce::Point<float> back(end.x > 0.0f ? -m : (end.x < 0.0f ? m : 0.0f),
                                      end.y > 0.0f ? -m : (end.y < 0.0f ? m : 0.0f));
        const juce::Point<float> side(back.y, back.x); // at right angles to the shaft
        line(g, tip, tip + back + side, thickness);
        line(g, tip, tip + back - side, thickness);
    }
}

SpawnSystem::SpawnSystem()
{
    addAndMakeVisible(plusButton);
    addAndMakeVisible(minusButton);
    addAndMakeVisible(dragButton);

    plusButton.onClick = [this] {
        if (onPlus)
            onPlus();
    };
    minusButton.onClick = [this] {
        // The two modes exclude each other only through these click handlers; the setters leave
        // the other mode alone. The old mode is ended first, so the owner hears it go off before
        // the new one comes on.
        if (moveMode)
            setMoveMode(false);
        setRemoveMode(! removeMode);
    };
    dragButton.onClick = [this] {
        if (removeMode)
            setRemoveMode(false);
        setMoveMode(! moveMode);
    };
}

SpawnSystem::~SpawnSystem()
{
    // Stops the callbacks before the buttons they repaint are destroyed.
    stopTimer();
}

void SpawnSystem::updatePulseTimer()
{
    // One timer serves both modes and stops only when neither is on. A running timer is left
    // alone, since starting it again would restart its interval.
    if (removeMode || moveMode)
    {
        if (! isTimerRunning())
            startTimerHz(8);
    }
    else
    {
        stopTimer();
    }
}

void SpawnSystem::setRemoveMode(bool on)
{
    removeMode = on;
    minusButton.pulsing = on;
    minusButton.repaint();
    updatePulseTimer();
    // The callback comes last, when flag, button and timer already agree. It runs on every call,
    // even if the mode did not change.
    if (onRemoveModeChanged)
        onRemoveModeChanged(removeMode);
}

void SpawnSystem::setMoveMode(bool on)
{
    moveMode = on;
    dragButton.pulsing = on;
    dragButton.repaint();
    updatePulseTimer();
    if (onMoveModeChanged)
        onMoveModeChanged(moveMode);
}

void SpawnSystem::setEditButtonsVisible(bool visible)
{
    editButtonsVisible = visible;
    minusButton.setVisible(visible);
    dragButton.setVisible(visible);
    // Showing or hiding the buttons leaves this component's size as it was, so the new layout has
    // to be requested directly.
    resized();
    repaint();
}

void SpawnSystem::timerCallback()
{
    if (minusButton.pulsing)
        minusButton.repaint();
    if (dragButton.pulsing)
        dragButton.repaint();
}

void SpawnSystem::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    const auto a = [](int n) { return juce::jmax(0, n); };

    if (editButtonsVisible)
    {
        // Each button is inset by one pixel in its share of the area, and the lower and right
        // shares take the odd pixel. At 41 by 41, plus is 39 by 18, minus 18 by 19 and drag 19 by
        // 19.
        plusButton.setBounds(1, 1, a(w - 2), a(h / 2 - 2));
        minusButton.setBounds(1, 1 + h / 2, a(w / 2 - 2), a(h - h / 2 - 2));
        dragButton.setBounds(1 + w / 2, 1 + h / 2, a(w - w / 2 - 2), a(h - h / 2 - 2));
    }
    else
    {
        plusButton.setBounds(2, 2, a(w - 4), a(h - 4));
        minusButton.setBounds({});
        dragButton.setBounds({});
    }
}
