#pragma once

#include "widgets/LastDrawn.h"
#include "widgets/ModAssignGesture.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The picture of one envelope: attack, decay, a sustain segment always drawn
// 0.3 s wide, and release, each bent by its curve. The three curve dots drag
// the curves (or take modulation while a source is being assigned), the
// sustain area drags the whole envelope, a right-click there switches ADR
// mode and elsewhere opens the colour choice. One small dot per sounding
// voice shows where that voice's envelope stands.
class EnvGraph : public juce::Component
{
public:
    static constexpr int maxVoiceDots = 7;

    EnvGraph();
    ~EnvGraph() override;

    void paint(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;

    // The drawing area: the bounds less 4 pixels on every side.
    juce::Rectangle<float> drawingArea() const;
    // True while the first dot's router is assigning a source.
    bool isAssigning() const;

    float attack = 0.01f, decay = 0.1f, sustain = 0.8f, release = 0.3f;
    float attackCurve = 1.0f, decayCurve = 1.0f, releaseCurve = 1.0f;
    float depth = 1.0f;
    bool adrMode = false;

    int voiceStages[maxVoiceDots] {};
    float voiceLevels[maxVoiceDots] {};
    int voiceCount = 0;

    juce::Colour colour { 0xFF00E676 };

    std::function<void(int, float)> onCurveChanged;
    std::function<void(float, float, float, float)> onEnvelopeChanged;
    std::function<void(bool)> onAdrChanged;
    std::function<void()> onColourChanged;
    std::function<void(juce::Colour)> onGroupColour;
    std::function<void(int, const float*, const float*)> onAdsrAssign;
    juce::String colourGroup;

    ModAssignGesture dotGestures[3];
    int adsrTargets[4] { -1, -1, -1, -1 };

    float assignSnapshot[4] {};
    bool assignSnapshotTaken = false;

    int dragMode = 0;
    int dragDot = -1;
    float dragStartY = 0.0f, dragStartCurve = 0.0f;
    juce::Point<float> dragStartPos;
    float dragStartValues[4] {};

    juce::Point<float> dotPositions[3];
    juce::Rectangle<float> sustainArea;

    // What the strip's timer writes and the paint draws: the envelope's
    // values and the voices' dots.
    struct Picture
    {
        float values[8] {};
        float depth = 0.0f;
        int voiceCount = 0;
        int voiceStages[maxVoiceDots] {};
        float voiceLevels[maxVoiceDots] {};
        bool operator==(const Picture& other) const noexcept;
    };
    Picture picture() const;
    // Repaints the graph when its picture differs from the one this call
    // last asked to draw.
    void repaintIfChanged();

private:
    float& curve(int dot);
    int activeDot() const;
    void openColourChoice();

    LastDrawn<Picture> drawn;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(EnvGraph)
};
