/*
 * Draws a waveform picker and turns a click into a menu choice. Painting depends on the current
 * shape: words for the buffer and unset states, a flat line for silence, and a stroked curve for
 * the rest. A click goes first to the info link and, if not taken there, opens the menu, whose
 * answer updates the shape, repaints and then notifies the listener.
 */
#include "widgets/WaveformSelector.h"

#include "modulation/Waveforms.h"
#include "widgets/PopupMenus.h"

namespace
{
// Order must match the Shape values, because the menu id is stored directly as the shape: "Square"
// at index 3 gets id 4, which is square.
const char* const kMenuTexts[] = { "Sine", "Triangle", "Saw", "Square", "Pulse", "White Noise", "Silence", "Buffer" };

void drawCentredWord(juce::Graphics& g, juce::Rectangle<int> bounds, const juce::String& word, juce::Colour colour)
{
    g.setColour(colour);
    g.setFont(juce::Font(0.3f * (float) juce::jmin(bounds.getWidth(), bounds.getHeight()), juce::Font::plain));
    g.drawText(word, bounds, juce::Justification::centred, true);
}
} // namespace

void drawWaveIcon(juce::Graphics& g, juce::Rectangle<float> area, int shape, juce::Colour colour, float thickness)
{
    const int columns = (int) area.getWidth();
    // Widths below one pixel truncate to zero columns, so this also keeps the phase division from
    // seeing a zero width.
    if (columns <= 0)
        return;
    const bool drawable = shape >= WaveformSelector::sine && shape <= WaveformSelector::whiteNoise;
    juce::Path path;
    for (int i = 0; i < columns; ++i)
    {
        const float phase = (float) i / area.getWidth();
        const float v = drawable ? oscillatorWaveform(phase, shape) : 0.0f;
        // Screen y grows downwards, hence the subtraction; at height 20 a value of 1 lands 2
        // pixels below the top.
        const juce::Point<float> p(area.getX() + (float) i, area.getY() + area.getHeight() / 2.0f - 0.4f * area.getHeight() * v);
        if (i == 0)
            path.startNewSubPath(p);
        else
            path.lineTo(p);
    }
    g.setColour(colour);
    g.strokePath(path, juce::PathStrokeType(thickness, juce::PathStrokeType::mitered));
}

WaveformSelector::WaveformSelector() = default;
WaveformSelector::~WaveformSelector() = default;

void WaveformSelector::paint(juce::Graphics& g)
{
    const auto bounds = getLocalBounds();
    const float w = (float) getWidth(), h = (float) getHeight();
    g.setColour(fillColour);
    g.fillRoundedRectangle(0.5f, 0.5f, juce::jmax(0.0f, w - 1.0f), juce::jmax(0.0f, h - 1.0f), 0.08f * juce::jmin(w, h));

    switch (shape)
    {
        case buffer:
            drawCentredWord(g, bounds, "BUF", iconColour);
            break;
        case silence:
            g.setColour(iconColour);
            g.drawLine(4.0f, (float) (int) (h / 2.0f), w - 4.0f, (float) (int) (h / 2.0f));
            break;
        case none:
            drawCentredWord(g, bounds, "Wave", juce::Colour(0xFF808080));
            break;
        default:
            drawWaveIcon(g, juce::Rectangle<float>(4.0f, 4.0f, juce::jmax(0.0f, w - 8.0f), juce::jmax(0.0f, h - 8.0f)),
                         shape, iconColour, 2.0f);
            break;
    }
}

void WaveformSelector::mouseUp(const juce::MouseEvent&)
{
    if (info.offerPress(*this, "Waveform", helpText))
        return;
    showMenu();
}

void WaveformSelector::showMenu()
{
    juce::PopupMenu menu;
    for (int id = 1; id <= 8; ++id)
        menu.addItem(id, kMenuTexts[id - 1]);
    const auto options = juce::PopupMenu::Options().withTargetComponent(this).withPreferredPopupDirection(
        juce::PopupMenu::Options::PopupDirection::upwards);
    // The answer can arrive after the selector is deleted; the pointer is then null and the answer
    // is dropped.
    juce::Component::SafePointer<WaveformSelector> safe(this);
    PopupMenus::show(menu, options, [safe](int id) {
        if (safe != nullptr)
            safe->handleMenuResult(id);
    });
}

void WaveformSelector::handleMenuResult(int id)
{
    if (id <= 0 || id > 8)
        return;
    // Set before the callback, so a listener reading shape sees the new choice; picking the
    // current shape again still notifies.
    shape = id;
    repaint();
    if (onShapeChanged)
        onShapeChanged(static_cast<Shape>(id));
}
