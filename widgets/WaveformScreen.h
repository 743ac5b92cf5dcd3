#pragma once

#include "modulation/MagnetState.h"
#include "widgets/InfoLink.h"
#include "widgets/MotionLaneRecording.h"
#include "widgets/WaveformView.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "processor/CpuMeterCore.h"

#include <atomic>
#include <functional>

class DisplaySnapshotBuffer;
class ModRouter;

// The screen stores each paint's duration in `waveformPaintMicros`, which
// the CPU meter's core defines and its detail panel shows.

// The large display in the middle of the editor: the display voice's cycle
// seen through the view parameters, with the magnets drawn on top and every
// magnet gesture. Message thread only; it reaches the processor through the
// raw pointers its creator sets and owns none of what they point to.
class WaveformScreen : public juce::Component, private juce::Timer
{
public:
    static constexpr int kTraceCapacity = 4096;
    static constexpr int kMaxMagnets = 8;

    WaveformScreen(DisplaySnapshotBuffer* mainCycleBuffer, DisplaySnapshotBuffer* magnetCycleBuffer);
    ~WaveformScreen() override;

    void paint(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;

    // The 30 Hz pull of new pictures, and the repaint of what they changed;
    // public so the editor's tests can step it.
    void timerCallback() override;
    // What the pull repaints: compares what the paint would draw now with
    // what it last asked to draw and repaints only that (the whole screen
    // when the view, the size or a flag it draws changed; else, from where
    // a trace moved and from the places a magnet left and took, the rows
    // concerned on to the right edge).
    void repaintWhatChanged();

    waveview::Box box() const noexcept;
    float bufferToScreenX(float cyclePosition) const noexcept;
    juce::Point<float> magnetScreenPosition(int magnet) const noexcept;
    float valueToScreenY(float sample, float zy) const noexcept { return waveview::valueToScreenY(sample, zy, box()); }
    int hitTestMagnet(juce::Point<float> p) const noexcept;
    int hitTestMagnetEdge(juce::Point<float> p) const noexcept;
    // What the band across the screen says: "Frozen" while the freeze loop
    // plays, else "Paused" while the magnets are paused; empty without a band.
    juce::String overlayText() const;

    // --- members the creator sets ------------------------------------------
    juce::AudioProcessorValueTreeState* parameters = nullptr;
    const std::atomic<float>* zoomYSource = nullptr;
    const std::atomic<float>* centreXSource = nullptr;
    const std::atomic<float>* centreYSource = nullptr;
    const std::atomic<float>* phaseSource = nullptr;
    const std::atomic<float>* zoomXSource = nullptr;
    const std::atomic<float>* warpXSource = nullptr;
    const std::atomic<float>* magZoomSource = nullptr;
    const std::atomic<float>* magCentreSource = nullptr;
    const std::atomic<bool>* pausedFlag = nullptr;
    const std::atomic<bool>* outlineFlag = nullptr;
    const std::atomic<bool>* looperPlayingFlag = nullptr;
    const std::atomic<bool>* clusterDisplayFlag = nullptr;
    DisplaySnapshotBuffer* clusterCycleBuffers[2] = {};
    std::atomic<bool>* frameRequest = nullptr;
    MagnetState* magnets = nullptr;
    int magnetCount = 0;
    int selectedMagnet = -1;
    bool groupSelection[kMaxMagnets] = {};
    juce::Colour clusterColours[2] = { juce::Colour(0xFFBB77FFu), juce::Colour(0xFFFF8833u) };
    juce::Colour traceColour { 0xFF00E676u };
    juce::String helpText;
    // The freeze switch as the editor last saw it.
    bool frozen = false;

    // Gesture bindings.
    juce::RangedAudioParameter* editedLeftRight = nullptr;
    juce::RangedAudioParameter* editedUpDown = nullptr;
    std::atomic<float>* flickSpeedTarget = nullptr;
    MotionRecordings motionRecordings;
    const ModRouter* router = nullptr;
    PosModSlot (*positionModSlots)[kPosModSlotsPerMagnet] = nullptr; // [kMaxMagnets]

    // The editor's info mode, for the help text.
    InfoLink info;

    std::function<void(int)> onMagnetSelected, onMagnetCreated, onMagnetDeleted;
    std::function<void(int, int)> onMagnetDuplicated;
    std::function<void(float)> onFlickSpeed;
    std::function<void(int)> onMotionRecorded, onPositionModulationSet, onMagnetReleased;

    // --- state, readable by tests ---------------------------------------------
    struct Trace
    {
        float samples[kTraceCapacity] = {};
        int count = 0;
    };
    Trace mainTrace, magnetTrace, clusterTraces[2];
    int clusterMisses[2] = {};

    struct PauseSnapshot
    {
        bool valid = false;
        float posX[kMaxMagnets], posY[kMaxMagnets], size[kMaxMagnets], polarity[kMaxMagnets];
        float phase = 0.0f, centreX = 0.0f, centreY = 0.0f, zoomX = 0.0f, warpX = 0.0f, zoomY = 0.0f,
              magCentre = 0.0f, magZoom = 0.0f;
        PauseSnapshot();
    };
    PauseSnapshot snapshot;

    int grabbedMagnet = -1;
    bool resizing = false;
    bool assigningPosition = false;
    int assignSource = -1;
    float assignStart[2] = {};
    float lastMouse[2] = {};
    float velocity[2] = {};
    double lastDragTime = 0.0;

    // Milliseconds, juce::Time::getMillisecondCounterHiRes by default; a seam
    // for tests of the flick window.
    std::function<double()> clock;

    // View values the magnets are seen through (the snapshot's while paused).
    struct MagnetView
    {
        float phase = 0.0f, centreX = 0.0f, zoomX = 0.0f, warpX = 0.0f, centreY = 0.0f, zoomY = 0.0f,
              magCentre = 0.0f, magZoom = 0.0f;
    };
    MagnetView magnetView(bool live = false) const noexcept;

private:
    float viewValue(const std::atomic<float>* source, const char* id) const noexcept;
    float rawParameter(const char* id) const noexcept;
    bool flag(const std::atomic<bool>* f) const noexcept { return f != nullptr && f->load(std::memory_order_relaxed); }
    bool paused() const noexcept { return flag(pausedFlag); }
    float bufferToScreenX(float x, float cx, float zx, float wx) const noexcept;
    juce::Point<float> magnetScreenPosition(int magnet, const MagnetView& v) const noexcept;
    // A magnet's position, size and polarity in cycle terms as shown (the
    // snapshot's while paused); seenShape also moves them through the view.
    struct MagnetShape
    {
        float u = 0.0f, size = 0.0f, polarity = 0.0f;
    };
    MagnetShape shownShape(int magnet) const noexcept;
    MagnetShape seenShape(int magnet, const MagnetView& v) const noexcept;
    // The marker and its copies one cycle either side along the axes that
    // wrap, rows outermost; returns how many were written.
    int markerCopies(int magnet, const MagnetView& v, juce::Point<float> marker,
                     juce::Point<float> (&copies)[9]) const noexcept;
    void takeSnapshot(float cx, float zx, float wx);
    void drawMagnets(juce::Graphics& g, const MagnetView& v, float traceZoomX);
    void drawMagnet(juce::Graphics& g, int i, const MagnetView& v, float traceZoomX);
    // Where magnet i is drawn: its visible copies (ellipse and nucleus) and
    // the box they are clipped to.
    struct MagnetCopies
    {
        struct Copy
        {
            juce::Rectangle<float> ellipse;
            juce::Point<float> nucleus;
            float nucleusRadius = 0.0f;
        };
        Copy copies[9];
        int count = 0;
        juce::Rectangle<int> clip;
        float markerX = 0.0f, nucleusX = 0.0f, u = 0.0f, size = 0.0f;
    };
    void magnetCopies(int i, const MagnetView& v, float traceZoomX, MagnetCopies& out) const;

    // What the screen last asked to draw (see repaintWhatChanged): the view
    // and flags around the traces, each magnet, and the traces themselves.
    // A value or flag the paint comes to show joins `ViewPicture`.
    struct ViewPicture
    {
        int width = 0, height = 0;
        float view[16] {};
        juce::uint32 colours[3] {};
        bool flags[6] {};
        int traceCounts[4] {};
        bool operator==(const ViewPicture& other) const noexcept;
    };
    struct MagnetPicture
    {
        bool exists = false;
        float shape[8] {};
        juce::uint32 colours[2] {};
        int cluster = -1;
        bool flags[4] {};
        bool operator==(const MagnetPicture& other) const noexcept;
    };
    // The pixels a magnet's copies cover, one rectangle a copy.
    struct MagnetArea
    {
        juce::Rectangle<int> rects[9];
        int count = 0;
    };
    ViewPicture viewPicture() const;
    MagnetPicture magnetPicture(int i, const MagnetView& v, float traceZoomX) const;
    MagnetArea magnetArea(int i, const MagnetView& v, float traceZoomX) const;
    // The columns where `now` moved from `drawn` by more than `tolerance`,
    // copied into `drawn`; false when nothing moved.
    bool traceColumnsMoved(const Trace& now, Trace& drawn, float tolerance, int& firstColumn, int& lastColumn) const;

    ViewPicture drawnView;
    bool drawnViewKnown = false;
    MagnetPicture drawnMagnets[kMaxMagnets];
    MagnetArea drawnMagnetAreas[kMaxMagnets];
    Trace drawnTraces[4];
    void pullTrace(DisplaySnapshotBuffer* buffer, Trace& trace, int& pulled);
    void logPaintDiagnostics(float zy);
    void logMagnetVisibility(int magnet, float mx, float nx, float u, float r0, const MagnetView& v);

    // Gesture helpers.
    juce::Point<float> mouseToPosition(juce::Point<float> p, const MagnetView& v, bool creating) const noexcept;
    void setParameter(const juce::String& id, float value, bool normalised);
    void writeEdited(float x, float y);
    void createMagnet(juce::Point<float> p, bool right);
    void grabMagnet(int i, bool shift, juce::Point<float> p);
    void dragMagnet(juce::Point<float> p);
    void flick(int g);
    void releaseHeld(int g);
    void moveSlotsTo(int magnet);
    double now() const { return clock ? clock() : juce::Time::getMillisecondCounterHiRes(); }
    int firstFreeSlot() const noexcept;

    DisplaySnapshotBuffer* mainBuffer = nullptr;
    DisplaySnapshotBuffer* magnetBuffer = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(WaveformScreen)
};
