#pragma once

#include "widgets/AssignPreview.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cstdint>

// The drawn face of a KnobController: track, value arc, up to four
// modulation arcs, live-value dot, assign preview, pointer, the ring of the
// mapped sources' colours and the caption strip. It takes no mouse input;
// its owner pushes everything it shows.
class MiniKnob : public juce::Component
{
public:
    struct ModArc
    {
        bool active = false;
        float hi = 0.0f;
        float lo = -1.0f; // negative: the arc starts at the knob's value
        juce::Colour colour { 0xFF42A5F5 };
    };

    static constexpr int numArcs = 4;
    static constexpr int maxSourceColours = 16;

    explicit MiniKnob(const juce::String& captionText = {});

    void paint(juce::Graphics& g) override;

    void setDisplayValue(float normalised);
    void setLabelText(const juce::String& text);

    ModArc arcs[numArcs];
    uint32_t sourceColours[maxSourceColours] {};
    int sourceColourCount = 0;
    AssignPreview preview;
    float liveValue = -1.0f; // not above -0.99: no live value shown
    juce::String caption;
    float value = 0.0f;
    bool bipolar = false, logDisplayChanges = false, dim = false, wrap = false, highlight = false;
    int captionHeight = 14;
    juce::Colour captionColour { 0xFF008916 };

private:
    // The track and value arcs change only with the value, the size and the
    // colours, but stroking them is most of a knob's paint: they are drawn
    // into an image once and the image is reused until one of those changes.
    // With no live value and no assign preview on top, the rest of the face
    // (thumb, cap, source ring, pointer) is as still as the arcs and joins
    // them in the image.
    struct ArcLayerKey
    {
        float cx = 0.0f, cy = 0.0f, r = -1.0f, value = -1.0f, scale = 0.0f, cap = 0.0f, dot = 0.0f;
        juce::uint32 track = 0, caption = 0;
        bool bipolar = false, face = false;
        int sources = 0;
        juce::uint32 sourceColours[maxSourceColours] {};
        bool operator==(const ArcLayerKey& o) const noexcept
        {
            return cx == o.cx && cy == o.cy && r == o.r && value == o.value && scale == o.scale && cap == o.cap && dot == o.dot
                && track == o.track && caption == o.caption && bipolar == o.bipolar && face == o.face && sources == o.sources
                && std::equal(sourceColours, sourceColours + sources, o.sourceColours);
        }
    };
    void paintValueArcs(juce::Graphics& g, float cx, float cy, float r, float valueAngle) const;
    void paintFace(juce::Graphics& g, float cx, float cy, float r, float k, float valueAngle, float dotRadius) const;
    void paintArcLayer(juce::Graphics& g, float cx, float cy, float r, float valueAngle, float k, float dotRadius, bool withFace);

    juce::Image arcLayer;
    ArcLayerKey arcLayerKey;

    // The caption strip (its colour, the dimming and the text) changes far
    // less often than the knob is painted, and laying out and filling the
    // glyphs costs more than the arcs: it is cached the same way.
    struct CaptionLayerKey
    {
        juce::String text;
        int width = -1, height = -1;
        float scale = 0.0f;
        juce::uint32 strip = 0, textColour = 0;
        bool dim = false;
        const void* look = nullptr;
        bool operator==(const CaptionLayerKey& o) const noexcept
        {
            return width == o.width && height == o.height && scale == o.scale && strip == o.strip && textColour == o.textColour
                && dim == o.dim && look == o.look && text == o.text;
        }
    };
    void paintCaptionLayer(juce::Graphics& g, juce::Rectangle<int> strip);

    juce::Image captionLayer;
    CaptionLayerKey captionLayerKey;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MiniKnob)
};
