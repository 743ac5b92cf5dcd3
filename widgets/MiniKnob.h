#pragma once

#include "widgets/AssignPreview.h"

#include <juce_gui_basics/juce_gui_basics.h>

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
    struct ArcLayerKey
    {
        float cx = 0.0f, cy = 0.0f, r = -1.0f, value = -1.0f, scale = 0.0f;
        juce::uint32 track = 0, caption = 0;
        bool bipolar = false;
        bool operator==(const ArcLayerKey& o) const noexcept
        {
            return cx == o.cx && cy == o.cy && r == o.r && value == o.value && scale == o.scale && track == o.track
                && caption == o.caption && bipolar == o.bipolar;
        }
    };
    void paintValueArcs(juce::Graphics& g, float cx, float cy, float r, float valueAngle) const;
    void paintArcLayer(juce::Graphics& g, float cx, float cy, float r, float valueAngle);

    juce::Image arcLayer;
    ArcLayerKey arcLayerKey;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MiniKnob)
};
