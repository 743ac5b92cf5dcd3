/*
 * Draws a film camera from a layout given in grid units and turns a mouse press into either help
 * or a click. Painting maps every grid coordinate through one scale and offset, so the camera
 * stays centred and undistorted at any button size.
 */
#include "widgets/FilmCameraButton.h"

#include "widgets/InfoLink.h"

namespace MagnetLooper
{
// Keeps a reference and a bare pointer, so the layout and the title must outlive the button.
FilmCameraButton::FilmCameraButton(const FilmCameraLayout& l, const char* title) : layout(l), infoTitle(title) {}

void FilmCameraButton::mouseDown(const juce::MouseEvent&)
{
    // A press taken by the info link must not also trigger the action.
    if (InfoLink {}.offerPress(*this, infoTitle, helpText))
        return;
    if (onClick)
        onClick();
}

void FilmCameraButton::paint(juce::Graphics& g)
{
    const auto b = getLocalBounds().toFloat();
    g.setColour(juce::Colour(0xFF0A0A1Eu));
    g.fillRoundedRectangle(b, 3.0f);

    const float w = b.getWidth(), h = b.getHeight();
    // The shorter side sets the scale: a 96 x 48 button gives 0.9 pixels per unit.
    const float s = juce::jmin(w, h) / 48.0f * 0.9f;
    // Places grid point (originX, 24.5) on the button's centre.
    const float ox = w * 0.5f - layout.originX * s;
    const float oy = h * 0.5f - 24.5f * s;
    const auto at = [&](float x, float y) { return juce::Point<float>(ox + x * s, oy + y * s); };
    const auto box = [&](const float* p, float bw, float bh) { return juce::Rectangle<float>(at(p[0], p[1]), at(p[0] + bw, p[1] + bh)); };

    g.setColour(juce::Colours::white);
    for (const auto& reel : layout.reels)
        g.drawEllipse(box(reel, 10.0f, 10.0f), 2.0f * s);
    g.fillRect(box(layout.bar, 4.0f, 2.0f));
    g.fillRoundedRectangle(box(layout.body, 30.0f, 16.0f), 2.0f * s);

    juce::Path lens;
    lens.startNewSubPath(at(layout.lens[0][0], layout.lens[0][1]));
    for (int i = 1; i < 4; ++i)
        lens.lineTo(at(layout.lens[i][0], layout.lens[i][1]));
    lens.closeSubPath();
    g.fillPath(lens);

    // Drawn last, in a dark colour, to show up on the white body.
    g.setColour(juce::Colour(0xFF0A0A1Au));
    g.fillEllipse(box(layout.dot, 8.0f, 8.0f));
}
} // namespace MagnetLooper
