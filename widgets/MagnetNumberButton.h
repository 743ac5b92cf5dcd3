#pragma once

#include "widgets/InfoLink.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// One magnet slot of the editor's row of eight: the magnet's number on a
// disc sized by the magnet, arcs for its position modulation and six toggle
// boxes (clusters "1" and "2", anchor, reverse, mute, park), coloured by its
// polarity. It only reports; the editor mirrors the magnet into its fields.
class MagnetNumberButton : public juce::Component
{
public:
    enum class Box
    {
        cluster1,
        cluster2,
        anchor,
        reverse,
        mute,
        park,
        none
    };

    struct ModArcs
    {
        struct Direction
        {
            float dx = 0.0f;
            float dy = 0.0f;
        };
        Direction directions[4];
        juce::Colour colours[4] { juce::Colours::white, juce::Colours::white, juce::Colours::white,
                                  juce::Colours::white };
        int count = 0;
    };

    explicit MagnetNumberButton(int slotIndex);

    void setSelected(bool shouldBeSelected);
    void setPolarityColour(float polarity);

    // Layout shared by painting and hit-testing.
    juce::Rectangle<float> boxBounds(Box box) const;
    Box boxAt(juce::Point<float> p) const;
    juce::Point<float> discCentre() const;
    float discRadius() const;
    juce::Colour plusColour() const;
    juce::Colour minusColour() const;

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;

    std::function<void()> onSelect;
    std::function<void()> onEmptyClick;
    std::function<void()> onDoubleClick;
    std::function<void()> onShiftClick;
    std::function<void()> onMuteToggled;
    std::function<void()> onAnchorToggled;
    std::function<void()> onReverseToggled;
    std::function<void()> onParkToggled;
    std::function<void(int cluster)> onClusterChanged;
    std::function<void(int source, int target)> onDragRelease;
    std::function<void(int target)> onDragHover;
    bool hasOwnColours = false;
    juce::Colour ownPlus { 0xFF42A5F5 };
    juce::Colour ownMinus { 0xFFFF5252 };
    std::function<void(int slot, juce::Colour plus, juce::Colour minus, bool allMagnets)> onPolarityColours;
    std::function<void(int cluster, juce::Colour)> onClusterColour;
    juce::Colour clusterColours[2] { juce::Colour(0xFFBB77FF), juce::Colour(0xFFFF8833) };
    juce::String helpText;
    juce::String emptyHelpText;
    int slotIndex = 0;
    bool occupied = false;
    bool selected = false;
    bool grouped = false;
    bool muted = false;
    bool anchored = false;
    bool reversed = false;
    bool parked = false;
    int cluster = -1;
    bool dragging = false;
    float size = 0.1f;
    ModArcs modArcs;
    juce::Colour faceColour { 0xFF42A5F5 };
    InfoLink info;

private:
    MagnetNumberButton* siblingUnder(juce::Point<int> screenPosition, bool emptyOnly) const;
    void openColourPicker(Box box);
    void toggle(Box box);

    // A drag may only follow a press the slot handled as a left-button press
    // on a magnet (not an info-mode press, not a right-click).
    bool dragCandidate = false;
};
