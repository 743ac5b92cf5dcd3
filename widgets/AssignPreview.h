#pragma once

#include <juce_graphics/juce_graphics.h>

// The range an assign drag sweeps, drawn on a knob's track while the drag
// runs; positions are normalised.
struct AssignPreview
{
    bool active = false;
    float start = 0.0f;
    float end = 0.0f;

    void paint(juce::Graphics& g, float centreX, float centreY, float radius, float trackWidth, float startAngle,
               float angleRange) const;
};
