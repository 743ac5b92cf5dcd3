/*
 * Paints the help cursor into a transparent 16x16 image, dark shapes beneath white ones, and puts
 * its hotspot at (8, 8).
 */
#include "widgets/InfoCursor.h"

juce::MouseCursor createInfoCursor()
{
    juce::Image image(juce::Image::ARGB, 16, 16, true);
    {
        // The scope ends the drawing before the cursor takes the image.
        juce::Graphics g(image);
        g.setColour(juce::Colours::black.withAlpha(0.7f));
        g.fillEllipse(6.5f, 1.5f, 3.5f, 3.5f);
        g.fillRect(6.0f, 6.5f, 4.5f, 8.0f);
        g.setColour(juce::Colours::white);
        g.fillEllipse(7.0f, 2.0f, 2.5f, 2.5f);
        g.fillRect(6.5f, 7.0f, 3.5f, 7.0f);
        g.fillRect(5.0f, 7.0f, 6.0f, 1.5f);
        g.fillRect(4.5f, 12.5f, 7.0f, 1.5f);
    }
    return juce::MouseCursor(juce::ScaledImage(image), juce::Point<int>(8, 8));
}
