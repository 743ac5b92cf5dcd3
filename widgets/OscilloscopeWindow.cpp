/*
 * Wraps the display member in a resizable window, 400 by 200 at first, that hides on close.
 */
#include "widgets/OscilloscopeWindow.h"

OscilloscopeWindow::OscilloscopeWindow(VeskProcessor& processor)
    : juce::DocumentWindow("Oscilloscope", juce::Colour(0xFF0A0A18u), juce::DocumentWindow::closeButton, true),
      display(processor)
{
    setContentNonOwned(&display, true);
    setSize(400, 200);
    display.setSize(400, 200);
    setResizable(true, true);
    setUsingNativeTitleBar(false);
}

OscilloscopeWindow::~OscilloscopeWindow()
{
    // The base class outlives the display member, so it must let go of it first.
    clearContentComponent();
}

void OscilloscopeWindow::closeButtonPressed()
{
    setVisible(false);
    if (onClose)
        onClose();
}
