/*
 * Paints a button with a white clapperboard icon on a flat box. The outlines are joined into one
 * path on first use and kept in fixed icon units, so each paint only scales and moves that path.
 * Painting goes from back to front: a size check that may end it early, the box with its hover,
 * pressed and toggled state, then the icon.
 */
#include "widgets/ActionButton.h"

#include "widgets/BoxSize.h"
#include "widgets/FlatLook.h"

#include <vector>

namespace
{
using Outline = std::vector<juce::Point<float>>;

// The clapperboard: the board with its hinged stripe, then the stripe's
// slanted gaps, which the even-odd fill leaves open.
const std::vector<Outline>& clapperboardOutlines()
{
    static const std::vector<Outline> outlines {
        { { 48.528f, 123.507f }, { 327.18f, 44.715f }, { 314.547f, 0.0f }, { 14.727f, 84.776f },
          { 25.68f, 123.507f }, { 25.422f, 123.507f }, { 25.422f, 161.773f }, { 25.422f, 169.969f },
          { 25.422f, 351.719f }, { 336.992f, 351.719f }, { 336.992f, 169.969f }, { 336.992f, 161.773f },
          { 336.992f, 123.507f } },
        { { 317.057f, 39.059f }, { 289.105f, 46.967f }, { 309.149f, 11.082f } },
        { { 254.896f, 25.403f }, { 234.13f, 62.51f }, { 195.886f, 73.328f }, { 216.62f, 36.206f } },
        { { 161.662f, 51.75f }, { 140.91f, 88.866f }, { 98.366f, 100.893f }, { 119.118f, 63.772f } },
        { { 64.146f, 79.314f }, { 43.394f, 116.436f }, { 33.02f, 119.369f }, { 24.854f, 90.438f } },
        { { 272.85f, 131.703f }, { 242.784f, 161.766f }, { 202.003f, 161.766f }, { 233.087f, 131.703f } },
        { { 175.971f, 131.703f }, { 145.89f, 161.766f }, { 101.698f, 161.766f }, { 131.767f, 131.703f } },
        { { 44.574f, 161.767f }, { 33.624f, 161.767f }, { 33.624f, 131.704f }, { 74.637f, 131.704f } },
        { { 328.79f, 161.767f }, { 299.894f, 161.767f }, { 328.79f, 132.884f } },
    };
    return outlines;
}
} // namespace

ActionButton::ActionButton() : juce::TextButton(juce::String()) {}

const juce::Path& ActionButton::clapperboardPath()
{
    static const juce::Path path = [] {
        juce::Path p;
        for (const auto& outline : clapperboardOutlines())
        {
            // Each outline needs at least one point, since front() is undefined on an empty one;
            // the loop then starts at the second.
            p.startNewSubPath(outline.front());
            for (size_t i = 1; i < outline.size(); ++i)
                p.lineTo(outline[i]);
            p.closeSubPath();
        }
        // A point in a gap lies inside both the board and the gap's outline; two is even, so it
        // stays unfilled whichever way the outlines run.
        p.setUsingNonZeroWinding(false);
        return p;
    }();
    return path;
}

void ActionButton::paintButton(juce::Graphics& g, bool isMouseOver, bool isButtonDown)
{
    if (flatlook::paintedTooSmall(g, getWidth(), getHeight(), flatlook::defaultFill))
        return;

    const auto box = flatlook::insetBox(getWidth(), getHeight());
    const float side = juce::jmin(box.getWidth(), box.getHeight());
    flatlook::paintButtonBox(g, box, 0.08f * side, flatlook::defaultFill, isMouseOver, isButtonDown,
                             getClickingTogglesState() && getToggleState());

    // The icon square takes three quarters of the shorter side: at side 40 it is 30 px, and half
    // is 15.
    const float scale = 0.75f * side / kIconUnits;
    const float half = 0.5f * kIconUnits * scale;
    const auto centre = box.getCentre();
    g.setColour(juce::Colours::white);
    // Scaling comes first, so the offset that centres the icon is in pixels and is not scaled
    // itself.
    g.fillPath(clapperboardPath(), juce::AffineTransform::scale(scale).translated(centre.x - half, centre.y - half));
}
