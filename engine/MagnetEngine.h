#pragma once

#include "engine/MagnetEngineDetail.h"
#include "engine/MagnetProfile.h"
#include "engine/SignalNode.h"
#include "modulation/MagnetState.h"

#include <chrono>
#include <cmath>
#include <cstdint>

class ModRouter;
class ParamRegistry;
class PreFilter;
class TableOscillator;
struct ModulatedParam;

// Bilinear read of one of the four magnet curve tables (513 rows of 2049
// columns, row after row): s in -1 .. 1 selects the row, position in 0 .. 1
// the column. Out-of-range and non-finite arguments are clamped into the
// table (NaN reads the first row or column).
float sampleCurveTable(const float* table, float s, float position) noexcept;

// The node that bends the oscillator's cycle by the forces of up to eight
// magnets, and publishes the result as a cycle-indexed wave for the oscillator
// nodes. One per voice at chain position 2; the display voice's engine also
// holds the per-sample magnet trajectories that every other engine follows.
//
// Everything is fixed-size: nothing is allocated after construction. All
// processing runs on the audio thread.
class MagnetEngine : public SignalNode
{
public:
    static constexpr int maxCycleLength = 4096;
    static constexpr int trajectoryLength = 2048;
    static constexpr int clusterBufferLength = 2048;
    static constexpr int noiseTableSize = 2048;
    static constexpr int numTimings = 8;
    static constexpr int numGates = 8;

    MagnetEngine() noexcept;
    ~MagnetEngine() override = default;

    void process(float* buffer, int numSamples) override;
    void processStereo(float* left, float* right, int numSamples) override;
    void prepare(double newSampleRate, int maxBlockSize) override;
    void reset() override;
    juce::String getName() const override { return "Magnet Engine"; }
    void setFrequency(float hz) override { frequency = hz; }
    void noteOn(float velocity) override;

    // The change magnet m would make to `sample` at cycle `position`, with the
    // magnet at the transformed x and size given; 0 when the magnet does not
    // exist or does not reach the position.
    float magnetForceAt(int m, float position, float sample, float x, float size, float level, float force,
                        float absoluteMix, bool hardWall, bool sameForm, bool shapePerSample) const noexcept;

    // One magnet's effect on one sample (the twelve effect types).
    // With `harmonic` given, "Harm Filter" and "Odd/Even" take that sum (what
    // harmonicSumsFor worked out for the phase) instead of summing it here.
    void applyMagnetFx(float* sample, float amount, int type, float dn, float phase, float size, int m,
                       const float* harmonic = nullptr) noexcept;
    // The harmonic sums "Harm Filter" or "Odd/Even" (type 10 or 11) with the
    // amount takes at each of `count` phases, four at a time.
    void harmonicSumsFor(float amount, int type, const float* phases, int count, float* sums) noexcept;

    // Single-sample force map: `s` bent the way the magnets bend the cycle at
    // position `p` (0 .. 1), with their pull and effect but none of the
    // engine's memory (delays, feedback, history, anchors). `wrap` lets
    // distances run across the cycle's ends. Changes nothing; safe for any
    // voice at any time on the audio thread.
    float applyMagnetForces(float s, float p, bool wrap) const noexcept;

    // History of magnet m read at any cycle position (wraps; NaN and infinite
    // positions read position 0).
    float readHistory(int m, float position) const noexcept;

    //==========================================================================
    // Fields. "Bound" pointers point into the processor or another node; the
    // engine never owns or frees what they point to.
    PreFilter* displayFilter = nullptr;
    MagnetState* magnets = nullptr;
    ParamRegistry* registry = nullptr;
    float phaseShift = 0.0f;
    int32_t phaseShiftCount = 0;
    RelaxedAtomic<float>* autoZoomFactorOut = nullptr;
    RelaxedAtomic<float>* autoZoomOffsetOut = nullptr;
    const bool* autoZoomEnabled = nullptr;
    const bool* delayFeedbackLoop = nullptr;
    const bool* hardWallEnabled = nullptr;
    const bool* sameFormEnabled = nullptr;
    const bool* phaseDelayFull = nullptr;
    const bool* zoomOutRepeat = nullptr; // null counts as on
    const PosModSlot* posModSlots = nullptr;
    ModRouter* router = nullptr;
    int32_t* routerSampleIndex = nullptr;
    int32_t blockOffset = 0;
    bool magnetsPaused = false;
    float smoothedView[5] {}; // centerX, zoomX, warpX, centerY, zoomY
    bool isDisplayEngine = false;
    int32_t clusterFilter = -1;
    float zoomFactor = 1.0f, warpStrength = 1.0f, zoomOut = 0.0f;
    int32_t cycleLength = 0;
    float wave[maxCycleLength] {};
    float waveCopy[maxCycleLength] {};
    // Indexed by the sample's position in the current call (not the block
    // position), filled afresh on every call.
    float clusterBuffers[3][clusterBufferLength] {};
    bool hasClusters = false;
    float harmonicGain[kNumMagnets];
    double sampleRate = 44100.0;
    float frequency = 261.63f;

    struct AutoZoom
    {
        float minimum = 0.0f, maximum = 0.0f;
        float gain = 1.0f, offset = 0.0f;
        float smoothedGain = 1.0f, smoothedOffset = 0.0f;
        float smoothingCoeff = 0.0f;
        double lastPhase = 0.0;
    };
    AutoZoom autoZoom;

    float noiseTable[noiseTableSize] {};
    uint32_t rngState = 48271u;
    const float* trajectoryX = nullptr; // [8][2048], the display engine's positionsX
    const float* trajectoryY = nullptr;
    int32_t housekeepingCounter = 0;
    float profileCurves[kNumMagnets][magnetProfileTableSize] {};
    float profileShape[kNumMagnets];
    bool gates[numGates] {}; // view, y centre, y zoom, auto zoom, straighten, noise after, noise before, clusters
    const bool* profilerEnabled = nullptr;
    float timings[numTimings] {};
    TableOscillator* oscillator = nullptr;

    // Trajectory state, written by the magnet trajectories on the display
    // voice's engine.
    float contactRadius = 0.0f;
    float actionDepth = 0.0f;
    float actionSlew = 0.0f;
    float actionLevel[kNumMagnets] {};
    // Idle path: the router whose Action rows this engine last left all
    // zeros from end to end (null: none), so a switched-off Action section
    // does not write them again every block.
    const ModRouter* actionRowsZeroIn = nullptr;
    float holdX[kNumMagnets] {}, holdY[kNumMagnets] {};
    float positionsX[kNumMagnets][trajectoryLength] {};
    float positionsY[kNumMagnets][trajectoryLength] {};
    float posModDisplayX[kNumMagnets][kPosModSlotsPerMagnet] {};
    float posModDisplayY[kNumMagnets][kPosModSlotsPerMagnet] {};
    int32_t trajectoryLogCounter = 0; // active magnets moved, for the throttled "drag" line

    float history[kNumMagnets][maxCycleLength] {};
    // How many leading entries of each history are known to hold 0 (the
    // writes of the magnet passes forget it): a silent magnet's history is
    // not cleared again every block.
    int32_t historyClearTo[kNumMagnets] {};

    // Stereo stage and octave path state.
    double detunePhaseA = -1.0, detunePhaseB = -1.0;
    double fmPhase = 0.0;
    bool octaveLayer = false, layerVoice = false, primaryVoice = false;
    const float* synthBlock = nullptr;
    double octavePhase1 = 0.0, octavePhase2 = 0.0;
    const bool* octaveMode12 = nullptr;
    const bool* octNegFM = nullptr;
    float subSourceBuffer[512] {};
    int32_t subSourceCount = 0;
    int32_t stereoCallCounter = 0; // for the throttled "statedbg" line

    // The octave path on the voice's main signal x (n samples): the cluster-0
    // and cluster-1 magnets shape copies of the oscillator's base cycle one
    // and two octaves up, added to x, multiplying it or phase-modulating the
    // base cycle by the depths "panSplit" and "oct2Up" (block values given).
    void applyOctavePath(float* x, int n, float panSplit, float oct2Up) noexcept;

    // Replaces s by the level of the cluster's anchors at cycle position t
    // (interpolated between anchors and the reach edges of its other magnets),
    // unless t lies within the reach of one of its free magnets.
    void anchorLevel(float t, float& s, int cluster) const noexcept;

    // Force map: each magnet's effect amount for engines without a registry
    // (with one, the "magFx" records are read instead).
    float forceMapFx[kNumMagnets] {};

    //==========================================================================
    // Per-block state of one seen, live magnet, gathered at the start of a
    // call so the sample loop touches only this and the few arrays it reads.
    struct LiveMagnet
    {
        int m = 0;
        float posX = 0.5f, level = 0.0f;
        float force = 0.0f, size = 0.1f, polarity = 0.0f, shape = 0.0f, resolution = 0.0f;
        float phase = 0.0f, unfold = 0.0f, bend = 0.0f;
        float fxAmount = 0.0f;
        int distortType = 0;
        int cluster = -1;
        bool openDU = false;
        bool follows = false;     // reads the display engine's trajectory
        int numPosMods = 0;
        int posModSource[kPosModSlotsPerMagnet] {};
        float posModDX[kPosModSlotsPerMagnet] {}, posModDY[kPosModSlotsPerMagnet] {};
        // Records read per sample (null when read per block or without a registry).
        ModulatedParam* perSample[11] {};
        bool anyPerSample = false;
        bool shapePerSample = false;
        bool phasePerSample = false;
        bool fxPerSample = false;
        bool delayPerSample = false;
        bool hasTaps = false;     // mirror or delay taps may run
        bool hasFx = false;       // the effect may run
        // Position, transformed position and size when they hold for the
        // whole block (no trajectory, no position modulation, nothing read
        // per sample).
        bool fixedPlace = false;
        float fixedX = 0.5f, fixedXT = 0.5f, fixedSizeT = 0.1f;
        // Settings of the force law and the transformed size, when they hold
        // for the whole block.
        bool fixedShape = false;
        float invSizeT = 10.0f;
        magnet_detail::PullShape pull;
    };

    // What the stages of one magnet pass see of the current sample.
    struct PassContext
    {
        double p = 0.0;     // cycle phase
        float pf = 0.0f;    // the same as float
        float rp = 0.0f;    // read position after the horizontal view
        float centre = 0.0f, zoom = 1.0f, warp = 1.0f, zoomOutFactor = 0.0f; // view of this sample
        int index = 0;      // sample index within the call
        int historyIndex = 0;
        float magZoomFactor = 1.0f, magCentre = 0.0f;
        float absoluteMix = 0.0f;
        bool hardWall = false, sameForm = false;
        bool magCentreOn = false, magZoomOn = false;
        bool verticalStages = false; // y centre, y zoom, automatic zoom or the cluster split run
        float viewWarpX = 0.0f;      // the block's "warpX", which the echo taps map through
    };

    // What one magnet's pass computed before its echo taps.
    struct PassResult
    {
        float x = 0.0f;      // position after modulation and phase shift
        float xT = 0.0f;     // after the magnet centre and zoom
        float sizeT = 0.0f;  // size after the magnet zoom
        float level = 0.0f;
        float dn = 999.0f;   // normalised distance to the sample
    };

private:
    struct BlockSetup;

    void prepareMainPath(BlockSetup& setup, ModulatedParam* const (*perSampleRecs)[11], const float* fxBlock,
                         float magZoom, float magCenter) noexcept;
    template <bool PerSample, bool Profiling>
    void runMainPath(float* buffer, int n, BlockSetup& setup) noexcept;
    template <bool Profiling>
    void runBlockPath(float* buffer, int n, BlockSetup& setup) noexcept;

    void placeMagnet(const LiveMagnet& lm, const PassContext& ctx, PassResult& r) const noexcept;
    float passMagnet(const LiveMagnet& lm, float input, const PassContext& ctx, PassResult& r) noexcept;

    // The pieces of one magnet's pass, so the block path can run each over a
    // stretch of samples.
    void rawPlace(const LiveMagnet& lm, int idx, float& x, float& level) const noexcept;
    void viewPlace(const PassContext& ctx, float& x, float& xT) const noexcept;
    static float placedSize(const LiveMagnet& lm, const PassContext& ctx) noexcept;
    static float reachDistance(const LiveMagnet& lm, float rp, float xT, float sizeT, bool hardWall) noexcept;
    float pullSample(const LiveMagnet& lm, float s, const PassContext& ctx, const PassResult& r,
                     const float* harmonic = nullptr) noexcept;
    float passPlaced(const LiveMagnet& lm, float input, const PassContext& ctx, PassResult& r) noexcept;
    void placeStretch(const LiveMagnet& lm, const PassContext& ctx, int first, int count, float* x, float* xT,
                      float* level) const noexcept;
    static void reachStretch(const LiveMagnet& lm, const float* rp, const float* xT, float sizeT, bool hardWall,
                             int count, float* dn) noexcept;
    float profileAt(const LiveMagnet& lm, float u) const noexcept;
    void readMagnetPerSample(LiveMagnet& lm) noexcept;
    void clearHistory(int m) noexcept;
    void publish(const float* buffer, int n, double startPhase, double inc) noexcept;

    // Stages that later features fill in; each does the least it may.
    void applyEchoTaps(const LiveMagnet& lm, const PassContext& ctx, const PassResult& r, float& sample) noexcept;
    // applyEchoTaps over `count` samples of the block path, four samples at a
    // time, where echoTapsStretchable: s[j] is sample j after the magnet's
    // pull, pfs, xTs and levels its phase and the magnet's transformed place
    // and height there, sizeT the magnet's transformed size for the stretch.
    // Fresh echoes neither read nor write the history, so each sample's
    // taps depend on that sample alone.
    void applyEchoTapsStretch(const LiveMagnet& lm, const PassContext& ctx, float sizeT, const float* pfs,
                              const float* xTs, const float* levels, float* s, int count) noexcept;
    // True for fresh echoes in an unmoved view without the mirror, of a
    // magnet whose force law is the plain one and whose echo settings hold
    // for the block.
    bool echoTapsStretchable(const LiveMagnet& lm, const PassContext& ctx, float sizeT) const noexcept;
    void echoTapsOfSample(const LiveMagnet& lm, const PassContext& ctx, float sizeT, float pf, float xT, float level,
                          float& sample) noexcept;
    void matchClusterLevels(int i) noexcept;
    void applyStraighten(float& sample, float pf, float amount) noexcept;
    void applyAnchors(float& sample, float rp, int i) noexcept;
    void applyVerticalStages(float& sample, const PassContext& ctx, const BlockSetup& setup) noexcept;
    void runDisplayFilter(float* buffer, int n) noexcept;

    // The few places that touch the bound oscillator.
    double readOscillatorPhase() const noexcept;
    void bindOscillatorPhase() noexcept;
    void handViewToOscillator(float centre) noexcept;
    static float viewReadPosition(float pf, float centre, float zoom, float warp, float zoomOutFactor) noexcept;
    static float centreShiftRemoved(float x, float centre) noexcept;

    MagnetState localMagnets[kNumMagnets];
    // The live magnets of the current call (see BlockSetup), kept here so a
    // call does not construct eight of them on its stack.
    LiveMagnet liveMagnets[kNumMagnets];

    //==========================================================================
    // Effects, echoes and output shaping.

    // The effects' constants of the note and sample rate, worked out again
    // only when either changes.
    struct FxRates
    {
        float frequencyKey = -1.0f;
        double sampleRateKey = -1.0;
        float period = 1.0f;    // cycle length in samples
        float noteHz = 20.0f;   // the frequency, at least 20 Hz
        int harmonics = 1;      // below half the sample rate, at most 32
    };
    FxRates fxRates;
    void refreshFxRates() noexcept;

    // readHistory for positions inside the cycle without the general wrap.
    float historyAt(int m, float position) const noexcept;
    // The magnet's change at `position` worked out afresh from the oscillator's table.
    float freshEcho(const LiveMagnet& lm, const PassContext& ctx, const PassResult& r, float position,
                    float sample) const noexcept;
    void applyAutoZoom(float& v, const PassContext& ctx) noexcept;

    // Spacing and gains of one magnet's delay taps, kept for as long as the
    // settings they were worked out from (the keys) stay the same.
    struct EchoPlan
    {
        float delay = NAN, feedback = NAN, phase = NAN, size = NAN, sizeT = NAN;
        bool loop = false;
        int taps = 0;
        float stride = 0.0f;    // signed distance between taps, in view coordinates
        float offD = 0.0f, companion = 0.0f;
        bool withCompanion = false;
        float gains[8] {};      // tap gains times the fade-in of short delays (the eighth always 0)
        float offsets[8] {};    // each tap's distance from the sample, in view coordinates
    };
    EchoPlan echoPlans[kNumMagnets];
    std::chrono::steady_clock::duration tapTime {}; // the echo taps' share of this call, while profiling
    void planDelayTaps(EchoPlan& plan, float dl, float fb, float ph, float size, float sizeT, bool loop) noexcept;

    float yZoomKey = 0.0f, yZoomGain = 1.0f; // 10^zoomY of the last zoomY seen
    float autoZoomXKey = 0.0f, autoZoomLow = 0.0f, autoZoomHigh = 1.0f; // view window of the last zoomX seen
};

// Returns the new sample after blending it towards a line through the magnets
// (amount > 0) or that line with a half-sine bulge (amount < 0).
float straightenSample(float sample, float phase, float amount, const MagnetState* magnets, int count) noexcept;
