#pragma once

#include "widgets/CameraButton.h"
#include "widgets/CapRecButton.h"
#include "widgets/CtrlButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

class VeskProcessor;
struct MagnetState;

namespace MagnetLooper
{
// One magnet in one column of the strip's own history.
struct LoopCell
{
    float posY = 0.0f;
    float polarity = 0.0f;
    bool exists = false;
};

// The loop region, normalised over the recorded span (oldest sample at 0).
struct LoopPill
{
    float start = 0.0f;
    float end = 0.0f;
    bool active = false;
};

// The magnet recorder's view: every magnet's height over the last four bars.
// While recording it keeps one column per editor tick of its own; once a
// loop is captured it draws the processor's rings and the play head. The
// user drags the loop pill's edges or the whole pill, and zooms by dragging
// vertically. The six buttons are members, but the editor places them.
class LoopStrip : public juce::Component
{
public:
    static constexpr int kMaxColumns = 1024;
    static constexpr int kMagnets = 8;
    static constexpr int kNumPills = 1;
    static constexpr int kRecordingRing = 384000;

    LoopStrip();
    ~LoopStrip() override;

    void setStripVisible(bool visible);
    // Once per editor tick while the recorder is shown (message thread): a
    // live column is taken, the loop pill written back, and what the paint
    // would now show is compared with what it last asked to draw, so that
    // only the columns that changed (or the play head's) are repainted.
    void refresh(VeskProcessor& processor);
    void activatePill();
    int loopPillHitTest(float b) const;

    // View position (0..1 across the width) to recording units and back.
    float viewToRecording(float u) const;
    float recordingToView(float b) const;

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;

    juce::String helpText;
    LoopCell cells[kMaxColumns][kMagnets] {};
    int writeColumn = 0;
    int filledColumns = 0;
    int columns = kMaxColumns;
    int windowSamples = kRecordingRing;
    bool pillMoved = false;
    bool live = false;
    bool frozen = false;
    bool dirty = true;
    LoopPill pills[kNumPills] {};
    int playPos = 0;
    int playPosScale = 0;
    int selectedPill = -1;
    const float* recordingY = nullptr; // kMagnets rings of kRecordingRing values
    const MagnetState* magnetStates = nullptr;
    const std::atomic<bool>* magRecFlags = nullptr;
    int samplesRecorded = 0;
    int frozenWriteHead = 0;
    float zoom = 1.0f;
    float zoomCentre = 0.5f;
    juce::Image traceImage;
    juce::Colour pillColours[kNumPills] { juce::Colour(0xFFFFFFFFu) };

    CameraButton cameraButton;
    CapRecButton capRecButton;
    CtrlButton forwardButton { "", true, true };
    CtrlButton backwardButton { "", true, false };
    CtrlButton retrigButton { "R", false, false };
    CtrlButton lengthButton { juce::String::fromUTF8("\xe2\x99\xa9"), false, false };

    // Moves the mouse pointer to a screen position; the zoom drag keeps the
    // pointer at the height where it was pressed. Tests replace it.
    std::function<void(juce::Point<float>)> warpPointer;

private:
    // Which history the traces come from: the strip's own cells or the
    // processor's recording.
    struct TraceSource
    {
        bool recording = false;
        int count = 0; // samples or columns shown
        int ring = 0;
        int head = 0;
    };
    TraceSource traceSource() const;
    // The history index shown in pixel column i, its fade, and whether the
    // column lies inside the recording at all.
    bool columnIndex(const TraceSource& src, int column, int width, int& index, float& fade) const;
    // Magnet k's height and polarity at history index: false where it has no
    // trace there (while recording, also where its record flag is off, when
    // `honourRecordFlags`).
    bool traceSample(const TraceSource& src, int index, int k, bool honourRecordFlags, float& value,
                     float& polarity) const;
    void rebuildTraceImage(const TraceSource& src, int width, int height);
    void drawTraceLines(juce::Graphics& g, const TraceSource& src, int width, int height) const;

    // What the paint shows in one pixel column: where the history is and
    // each magnet's trace there (bit k of `shown` set where magnet k has a
    // line, of `imaged` where it has one in the image, which honours the
    // record flags).
    struct ColumnPicture
    {
        bool inside = false;
        float fade = 0.0f;
        std::uint8_t shown = 0, imaged = 0;
        float value[kMagnets] {}, polarity[kMagnets] {};
        bool near(const ColumnPicture& other, int height) const noexcept;
    };
    // And around the columns: size, mode, pill, zoom and the play head.
    struct FramePicture
    {
        int width = 0, height = 0, count = 0, playHead = -1;
        bool live = false, frozen = false, recording = false, pill = false;
        float pillStart = 0.0f, pillEnd = 0.0f, zoom = 1.0f, zoomCentre = 0.5f;
        juce::uint32 pillColour = 0;
        bool sameAround(const FramePicture& other) const noexcept;
    };
    FramePicture framePicture(const TraceSource& src) const;
    void columnPicture(const TraceSource& src, int column, ColumnPicture& out) const;
    int playHeadX() const;
    void repaintWhatChanged();

    FramePicture drawnFrame;
    bool drawnKnown = false;
    std::vector<ColumnPicture> drawnColumns, columnScratch;

    int dragPill = -1;
    int dragEdge = 0;
    float dragStart = 0.0f, dragEnd = 0.0f, dragPointer = 0.0f;
    bool zoomDragging = false;
    float pressY = 0.0f, zoomAtPress = 1.0f, centreAtPress = 0.5f, zoomTravel = 0.0f;
    bool cursorHidden = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(LoopStrip)
};

// Colour of a trace by the magnet's polarity: white near the middle, leaning
// to blue below it and to red above.
juce::Colour polarityColour(float polarity);
} // namespace MagnetLooper
