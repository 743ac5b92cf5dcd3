#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

// The editor's long lists as data: which knob is bound to which parameter
// with which caption colour, which controls carry which help text, and which
// are visible when the editor opens. The construction code walks them.
namespace controls
{
// Knob arrays of the editor that the binding table addresses.
enum class KnobGroup : uint8_t
{
    main,           // Pitch, Volume, main filter
    waveView,
    sub,
    globalScale,
    glide,
    preFilter,
    selectedMagnet,
    chorus,
    saturator,
    delay,
    reverb,
    action,
    extraFilter,
    mainVol,
    followerDepth,
    followerSmooth,
    allMagnets,
    magnetView,
    octave,
    sourceDepth,
    stepSeqSpeed,
    stepSeqDepth,
    stepSeqSwing,
    stepSeqSmooth,
    motionSpeed,
    motionDepth,
    scrub
};

// Module code of a control visible when the editor opens.
constexpr char kShown = 0;
// Module code of a control that no module shows.
constexpr char kNeverShown = '-';

// One call of the knob binder, in construction order.
struct KnobRow
{
    KnobGroup group;
    int index;              // within the group's array
    const char* caption;
    const char* parameterId;
    int colour;             // entry of the built-in palette for the caption bar
    bool centred;           // value arc drawn from the top centre
    char module;            // kShown, or the module code that shows the knob
    const char* help;
};

extern const KnobRow knobRows[];
extern const int numKnobRows;

// Fixed controls other than the bound knobs.
enum class Fixed : uint8_t
{
    waveformSelector,
    waveformScreen,
    octaveDisplay,
    voicesDisplay,
    delayTimeDisplay,
    autoZoom,
    action,
    pause,
    unisonDetune,
    unisonSpread,
    flipPan,
    macroKnob,
    macroArrow,
    settingsButton,
    saveLoadPanel,
    setButton,
    saveButton,
    plusButton,
    minusButton,
    magnetFx,
    magnetTravel,   // index 0..3
    allMagnetFx,
    allMagnetTravel, // index 0..3
    autoDamp,
    sameForm,
    actionArrow,
    freeze,
    hardWall,
    norm,
    mono,
    magnetSlot,     // index 0..7
    compactPresetBrowser,
    infoButton,
    followerArrow,  // index 0..2
    stepSeqDisplay, // index 0..7
    stepSeqArrow,   // index 0..7
    stepSeqButtons, // index 0..7
    motionRec,      // index 0..7
    recorderStrip,
    extraOsc,       // index 0..4
    cpuMeter,
    stepSequencer
};

struct FixedRow
{
    Fixed control;
    int index;
    char module;
    const char* help;       // empty: the control carries none
};

extern const FixedRow fixedRows[];
extern const int numFixedRows;

// The two help texts of a magnet slot button.
extern const char* const filledMagnetSlotHelp;
extern const char* const emptyMagnetSlotHelp;

// Help of the strips' parts: the five envelope knobs (attack, decay,
// sustain, release, depth) and the envelope's assign arrow; the four LFO
// knobs (speed, depth, phase, exponential) and the LFO display; the wave
// follower's display.
extern const char* const envelopeKnobHelp[5];
extern const char* const envelopeArrowHelp;
extern const char* const lfoKnobHelp[4];
extern const char* const lfoDisplayHelp;
extern const char* const followerDisplayHelp;

// Help of the magnet recorder's buttons: resume (the camera), capture,
// forward, backward, note retrigger and bar length; and of a step
// sequencer's four buttons: retrigger, per note, note value and step count.
extern const char* const recorderButtonHelp[6];
extern const char* const stepSeqButtonHelp[4];

// Router targets of the two fixed envelopes' attack, decay, sustain, release
// and depth knobs.
extern const int envelopeTargets[2][5];

juce::StringArray travelLabels();

// Texts of the delay's tempo divisions, index 0..18 ("0" is a digit).
extern const char* const delayDivisionNames[19];

// Text of the recorder's bar-length button for a "looperBarLength" value in
// sixteenths (the recorder's loop-length table); any other value shows "4".
const char* barLengthText(int sixteenths) noexcept;

// Start colours of modulation sources, applied in order: sources first..last
// get `argb`, with the hue of the i-th (from 0) rotated by i * hueStep.
struct SourceColourRow
{
    int first;
    int last;
    uint32_t argb;
    float hueStep;
};
extern const SourceColourRow sourceColourRows[];
extern const int numSourceColourRows;
// The source devices are not numbered in one run.
extern const int sourceDeviceSources[4];

// The ordered list of shown optional modules.
struct SpawnOrder
{
    static constexpr int capacity = 128;
    char codes[capacity] = {};
    int indices[capacity] = {};
    int count = 0;
};
} // namespace controls
