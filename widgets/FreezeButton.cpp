/*
 * Draws the freeze switch with a fill that rises with the play position. The editor's tick and the
 * paint both compute the fill from the bound atomics through playFillHeight, so they follow the
 * same rounding. An unbound position simply gives no fill.
 */
#include "widgets/FreezeButton.h"

#include "widgets/BoxSize.h"
#include "widgets/FlatLook.h"
#include "widgets/TextFit.h"

#include <cmath>

FreezeButton::FreezeButton() : juce::TextButton("Freeze")
{
    setClickingTogglesState(true);
}

int FreezeButton::playFillHeight() const
{
    if (playPosition == nullptr)
        return 0;
    const float position = playPosition->load(std::memory_order_relaxed);
    // The clamp below does not remove NaN, and converting NaN to int is undefined.
    if (! std::isfinite(position))
        return 0;
    const float h = static_cast<float>(juce::jmax(0, getHeight() - 1));
    // Rounded down: at 41 pixels tall, position 0.5 fills 20 rows, and 1.0 fills 40.
    return static_cast<int>(std::floor(h * juce::jlimit(0.0f, 1.0f, position)));
}

void FreezeButton::repaintPlayFillIfChanged()
{
    // Taken before the comparison, so the old height is at hand below; -1 means nothing has been
    // recorded yet and leads to a full repaint.
    const PlayFill before = drawnFill.get() != nullptr ? *drawnFill.get() : PlayFill { -1, false };
    const PlayFill now { playFillHeight(), frozenFlag != nullptr && frozenFlag->load(std::memory_order_relaxed) };
    if (! drawnFill.differs(now))
        return;
    // While the loop records in the background the fill grows a row at a
    // time whenever audio runs; only the rows it gained or lost change.
    if (before.height >= 0 && before.frozen == now.frozen)
    {
        // In a button 100 high, growth from 20 to 23 rows repaints 3 rows from y = 77. A change of
        // shade affects the whole fill, so it takes the full repaint.
        const int low = juce::jmin(before.height, now.height), high = juce::jmax(before.height, now.height);
        repaint(0, getHeight() - high, getWidth(), high - low);
        return;
    }
    repaint();
}

void FreezeButton::paintButton(juce::Graphics& g, bool isMouseOver, bool isButtonDown)
{
    const auto fill = getToggleState() ? juce::Colour(0xFF42A5F5) : juce::Colour(0xFF0A0A1E);
    if (flatlook::paintedTooSmall(g, getWidth(), getHeight(), fill))
        return;

    const auto box = flatlook::insetBox(getWidth(), getHeight());
    // The on state already shows in the blue fill, so the grey overlay is switched off with false.
    flatlook::paintButtonBox(g, box, 4.0f, fill, isMouseOver, isButtonDown, false);

    // Read afresh, so the fill may be slightly ahead of the height that caused the repaint.
    if (const int t = playFillHeight(); t > 0)
    {
        juce::Graphics::ScopedSaveState saved(g);
        g.reduceClipRegion(box.getSmallestIntegerContainer());
        const bool frozen = frozenFlag != nullptr && frozenFlag->load(std::memory_order_relaxed);
        g.setColour(frozen ? juce::Colour(0xFF0A0A1E).withAlpha(0.6f) : juce::Colour(0xFF42A5F5).withAlpha(0.3f));
        g.fillRect(getLocalBounds().removeFromBottom(t));
    }

    g.setColour(juce::Colours::white);
    g.setFont(textfit::fitted(juce::Font(0.35f * static_cast<float>(getHeight())), getButtonText(), box.getWidth() - 4.0f));
    g.drawText(getButtonText(), getLocalBounds(), juce::Justification::centred, true);
}
