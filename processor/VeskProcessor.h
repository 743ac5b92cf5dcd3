#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "engine/EffectsChain.h"
#include "engine/MagnetInteraction.h"
#include "engine/Synth.h"
#include "engine/SynthVoice.h"
#include "modulation/LfoEngine.h"
#include "modulation/MacroTypes.h"
#include "modulation/MagnetState.h"
#include "modulation/ModRouter.h"
#include "modulation/MotionLane.h"
#include "modulation/ParamRegistry.h"
#include "modulation/RoutingSummary.h"
#include "modulation/DisplaySnapshotBuffer.h"
#include "modulation/SourceRecords.h"
#include "modulation/StepSeqSource.h"
#include "processor/CpuMeterCore.h"
#include "processor/PaletteSelection.h"
#include "processor/StepSequencerCore.h"

#include <atomic>
#include <cstdint>
#include <memory>

class SynthVoice;

// Option parameters mirrored into processor fields every block, in the order
// of `VeskProcessor::optionRaw`.
enum class Option : int
{
    delayFeedbackLoop, brickwallLimiter, reverbBroken, zoomOutRepeat, vowelSet, vowelContrast,
    octaveMode12, octNegFM, phaseDelayFull, outlineMagnets, delayFbMode, subFullQuality,
    autoZoomEnabled, autoDampEnabled, sameFormEnabled, hardWallEnabled, normalizeEnabled,
    magnetsPaused, looperNoteRetrig, looperPingPong, looperPlayDirFwd, looperBarLength,
    looperPlaying, looperLoopStart, looperLoopEnd, count
};

inline constexpr const char* kOptionIds[] = {
    "delayFeedbackLoop", "brickwallLimiter", "reverbBroken", "zoomOutRepeat", "vowelSet", "vowelContrast",
    "octaveMode12", "octNegFM", "phaseDelayFull", "outlineMagnets", "delayFbMode", "subFullQuality",
    "autoZoomEnabled", "autoDampEnabled", "sameFormEnabled", "hardWallEnabled", "normalizeEnabled",
    "magnetsPaused", "looperNoteRetrig", "looperPingPong", "looperPlayDirFwd", "looperBarLength",
    "looperPlaying", "looperLoopStart", "looperLoopEnd",
};

// The per-magnet state switches bound into `VeskProcessor::magnetRaw`, in order.
enum class MagnetFlag : int
{
    exists, speedLR, speedDU, openLR, openDU, distortType, anchored, reversed, muted, parked, count
};

inline constexpr const char* kMagnetFlagSuffixes[] = {
    "exists", "speedLR", "speedDU", "openLR", "openDU", "distortType", "anchored", "reversed", "muted", "parked",
};

// The instrument's one audio processor. It owns every piece of engine and
// modulation state as fixed members built by the constructor; nothing is
// allocated on the audio thread. Other parts of the instrument reach the
// members directly through their reference to the processor.
//
// Fields handed between the message thread and the audio thread are atomics
// (relaxed: each is a self-contained value); fields that only the audio
// thread touches are plain.
class VeskProcessor : public juce::AudioProcessor
{
public:
    static constexpr int kMaxVoices = 64;
    static constexpr int kNumOptions = (int) Option::count;
    static constexpr int kNumMagnetFlags = (int) MagnetFlag::count;
    static constexpr int kLooperLength = 384000;
    static constexpr int kScopeLength = 2048;
    static constexpr int kMaxActiveVoices = 16;
    static constexpr int kMaxModules = 64;
    static constexpr int kMaxHeldNotes = 128;
    static constexpr int kRestoreMuteBlocks = 4;

    VeskProcessor();
    ~VeskProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay(double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    using juce::AudioProcessor::processBlock;
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram(int index) override;
    const juce::String getProgramName(int index) override;
    void changeProgramName(int index, const juce::String& newName) override;
    void getStateInformation(juce::MemoryBlock& destData) override;
    void setStateInformation(const void* data, int sizeInBytes) override;

    // Whole-state tree: the parameter tree plus everything the processor adds.
    juce::ValueTree getFullState();
    void restoreFullState(const juce::ValueTree& tree);
    // Drops the saved entries of magnets that do not exist and puts their
    // dynamics parameters back to their defaults, so they leave no trace.
    void clearAbsentMagnets(juce::ValueTree& tree);

    // The switches that gate processing (effect enables and order, mono,
    // extra oscillators, wave followers), set from the module order and the
    // parameters as the editor would set them when it respawns its modules,
    // so a state renders complete without an editor. Not for the audio thread.
    // The editor's module order: comma-separated module codes and their
    // instance indices, as saved under "spawnOrder" and "spawnExtraIdx".
    void setModuleOrder(const juce::String& order, const juce::String& extraIndices);
    void deriveModuleSwitchesFromState();
    // Loads freeze data that a restore had to park because the freeze buffer
    // had no storage yet; for prepareToPlay, after the chain is prepared.
    void applyPendingFreezeState();

    // Magnet parameter operations for the editor (message thread). Magnet
    // indices are 0..7.
    void wireVoiceOscillators(int shape);
    void resetMagnet(int magnet);
    void copyMagnetParameters(int from, int to);

    // The preset's name and category, saved with the state. The browsers take
    // and give them on the message thread and the state functions on
    // whichever thread the host calls them from, so they are handed over as
    // one value under a small lock of their own (a copy of a text meeting an
    // assignment can crash); the audio thread never touches them.
    struct PresetIdentity
    {
        juce::String name;
        juce::String category;
    };
    PresetIdentity getPresetIdentity() const;
    void setPresetIdentity(PresetIdentity identity);

    // --- members, in construction order -----------------------------------
    SynthVoice* voices[kMaxVoices] = {};
    int32_t numVoices = 0;
    float lfoProcessMicros[kNumLfos] = {};
    std::atomic<int32_t> voiceLimit { 64 };
    std::atomic<bool> extraOscShown { false };
    std::atomic<bool> monoShown { false };
    Synth synth;
    EffectsChain effectsChain;

    juce::AudioProcessorValueTreeState parameters;

    DisplaySnapshotBuffer displayBuffers[5];
    PaletteSelection builtinPalette;
    ModRouter modRouter;
    ParamRegistry paramRegistry;
    StepSequencerCore stepSequencer;
    float outputGain = 0.5f;
    float dcPrevInput[2] = {};
    float dcPrevOutput[2] = {};
    CpuMeterCore cpuMeter;
    LfoEngine lfos[kNumLfos];
    LfoEngine* lfoArray = lfos;
    StepSeqSource stepSeqSources[kNumStepSeqSources];
    MagnetInteraction magnetInteraction;
    // Speed of the last flick on the waveform screen (0..30), for the editor.
    std::atomic<float> flickSpeed { 0.0f };
    MotionLane motionLanes[kNumMotionLanes];
    // The lane that receives the waveform screen's drag deltas, and the magnet
    // whose drag feeds it (-1 for none).
    std::atomic<int64_t> motionRecordingMagnet { -1 };
    std::atomic<int64_t> motionRecordingDragMagnet { -1 };
    const std::atomic<float>* optionRaw[kNumOptions] = {};
    const std::atomic<float>* magnetRaw[kNumMagnets][kNumMagnetFlags] = {};
    const std::atomic<float>* clusterRaw[kNumMagnets] = {};
    WaveFollower waveFollowers[kNumWaveFollowers];
    WaveFollower* waveFollowerPtrs[kNumWaveFollowers] = {};
    std::atomic<int32_t> waveFollowerCount { 0 };
    // Bit k set while follower k is shown; only those run. The count above
    // says how many are shown, not which.
    std::atomic<uint32_t> waveFollowerMask { 0 };

    // Magnet looper: one ring per magnet and its transport. The editor's
    // recorder commands write the capture fields, play positions and
    // directions while the audio thread runs, and read the counters back, so
    // those scalars are atomics (relaxed: each stands on its own). The rings
    // are bulk data the editor only draws from. The loop points, direction,
    // ping-pong and retrigger switches are per-block mirrors of parameters.
    float looperX[kNumMagnets][kLooperLength] = {};
    float looperY[kNumMagnets][kLooperLength] = {};
    std::atomic<int32_t> looperWriteHead { 0 };
    std::atomic<int32_t> looperSamplesRecorded { 0 };
    std::atomic<bool> looperRecording { false };
    std::atomic<bool> looperCaptured { false };
    std::atomic<int32_t> looperFrozenWriteHead { 0 };
    std::atomic<double> looperPlayPos[kNumMagnets] = {};
    std::atomic<float> looperRecSpeed[kNumMagnets] = {};
    std::atomic<bool> looperMagRec[kNumMagnets] = {};
    int32_t looperPlayDir = 1;
    bool looperPingPongFlag = false;
    std::atomic<int32_t> looperMagnetDir[kNumMagnets] = { { 1 }, { 1 }, { 1 }, { 1 }, { 1 }, { 1 }, { 1 }, { 1 } };
    // Per-block mirrors of the loop-point parameters; the recorder strip's
    // log line reads them from the message thread.
    std::atomic<float> loopStart { 0.0f };
    std::atomic<float> loopEnd { 1.0f };
    std::atomic<bool> looperPlayingFlag { false };
    bool looperNoteRetrigFlag = false;
    std::atomic<int32_t> looperBars { 64 };
    std::atomic<float> looperPlayhead { 0.0f };
    // Playing blocks since playback began, for the looper's periodic log line.
    int32_t looperPlayBlocks = 0;

    MagnetState magnets[kNumMagnets];
    PosModSlot posModSlots[kNumMagnets][kPosModSlotsPerMagnet];
    SourceDeviceState sourceDevices[kNumSourceDevices];
    std::atomic<float> hostBpm { 120.0f };
    // The host's play head may be asked only inside the audio block, so the
    // block publishes the last position it saw for the message thread: the
    // quarter-note position (0 when the host gives none) and whether that
    // position came with a tempo.
    std::atomic<double> hostPpqPosition { 0.0 };
    std::atomic<bool> hostPositionHasTempo { false };
    float octaveShiftValue = 0.0f;

    // View values published to the editor.
    std::atomic<float> zoomYValue { 0.0f }, zoomXValue { 0.0f };
    std::atomic<float> viewCentreX { 0.0f }, viewCentreY { 0.0f }, viewPhase { 0.0f },
        viewZoomX { 0.0f }, viewWarpX { 0.0f };
    std::atomic<float> magZoomValue { 0.0f }, magCenterValue { 0.0f };
    float viewSmoothing[5] = {};

    // Option mirrors, refreshed from their parameters at the top of every block.
    bool delayFeedbackLoop = false;
    int32_t delayFbMode = 2;
    bool brickwallLimiter = true;
    bool zoomOutRepeat = true;
    bool reverbBroken = false;
    bool octaveMode12 = false;
    bool octNegFM = false;
    bool phaseDelayFull = false;
    RelaxedAtomic<bool> outlineMagnets = false; // read by the waveform screen
    int32_t vowelSet = 0;
    bool vowelContrast = true;
    RelaxedAtomic<bool> magnetsPaused = false; // read by the waveform screen
    bool autoZoomEnabled = false;
    bool hardWallEnabled = false;
    bool normalizeEnabled = false;
    bool subFullQuality = true;
    bool autoDampEnabled = true;
    bool sameFormEnabled = false;

    std::atomic<bool> stateRestored { false };
    std::atomic<int32_t> restoreMuteBlocks { 0 };
    // Note-ons and note-offs that arrive in the silent blocks after a restore,
    // in their order, played from the first block that sounds. Fixed storage;
    // only the audio thread touches it.
    static constexpr int kMaxHeldRestoreNotes = 256;
    struct HeldNoteEvent
    {
        juce::uint8 bytes[3];
    };
    HeldNoteEvent heldRestoreNotes[kMaxHeldRestoreNotes] = {};
    int32_t heldRestoreNoteCount = 0;
    // The first sounding block's MIDI with the held notes ahead of its own,
    // sized by prepareToPlay.
    juce::MidiBuffer restoreMidi;
    std::atomic<bool> clusterViewEnabled { true };
    std::atomic<bool> fullVoiceDisplay { false };
    float magnetSpeedScale = 1.0f;
    // Written by the display voice, read by every voice and reset by the
    // editor when auto zoom is switched off.
    RelaxedAtomic<float> autoZoomFactor = 1.0f;
    RelaxedAtomic<float> autoZoomOffset = 0.0f;
    float displayCycleVariation = 0.0f;
    SynthVoice* activeVoiceList[kMaxActiveVoices] = {};
    int32_t activeVoiceCount = 0;
    float scopeRing[kScopeLength] = {};
    std::atomic<int32_t> scopeWritePos { 0 };
    std::atomic<bool> scopeOpen { false };
    std::atomic<bool> freezeActiveMirror { false };
    bool wasFrozen = false;
    juce::ValueTree pendingFreezeState;
    std::atomic<bool> freezeRestorePending { false };
    std::atomic<bool> captureRequested { true };
    std::atomic<bool> editorOpen { false };
    char procCodes[kMaxModules] = {};
    int32_t procIndices[kMaxModules] = {};
    int32_t procCount = 0;
    juce::String procOrder;
    juce::String procExtraIdx;
    // Held by whoever writes or reads the order copy above, or the root
    // properties of the parameter state, off the audio thread: the editor's
    // layout persists them on the message thread while the host may save or
    // restore the state on its own. The audio thread never takes it.
    juce::CriticalSection moduleOrderLock;
    std::atomic<bool> restoring { false };
    MacroTarget macroTargets[16];
    // Who reads which source, and the macro knob's targets, derived from the
    // routing table at the top of each block when the table has changed.
    RoutingSummary routingSummary;
    std::atomic<int32_t> draggedTarget { -1 };
    std::atomic<int32_t> draggedMagnet { -1 };
    // Bit j: the editor's magnet-macro knob j is being dragged.
    std::atomic<int32_t> macroKnobDragMask { 0 };
    // The editor's looper strip view, also taken by a restore.
    RelaxedAtomic<float> looperStripZoom = 1.0f;
    RelaxedAtomic<float> looperStripZoomCenter = 0.5f;
    MagMacroBinding magMacroBindings[kNumMagMacroBindings];
    std::atomic<int32_t> selectedMagnet { 0 };

    // Parameter of each router target the macro knob may drive (null for the
    // targets it never drives), and the macro knob itself; bound by
    // prepareToPlay so the audio thread looks nothing up by name.
    struct MacroParamLink
    {
        juce::RangedAudioParameter* param = nullptr;
        std::atomic<float>* raw = nullptr;
    };
    MacroParamLink macroParamLinks[ModRouter::numTargets];
    juce::RangedAudioParameter* macroKnobParam = nullptr;
    juce::RangedAudioParameter* macroMacroParam = nullptr;
    int32_t macroKnobTarget = -1;

    // Held-note stack of mono mode: fixed storage, never grown on the audio thread.
    int32_t monoHeldNotes[kMaxHeldNotes] = {};
    int32_t monoHeldCount = 0;
    // The note and channel the synthesiser plays the held notes under: the
    // last note-on mono mode let through (legato changes keep it). -1: none.
    int32_t monoSoundingNote = -1;
    int32_t monoSoundingChannel = 1;
    // Rewrite target of mono mode, sized by prepareToPlay so the audio thread never grows it.
    juce::MidiBuffer monoMidi;
    // What mono mode does to the voices (glide settings, a legato change of
    // note), each taking effect at its own place in the block: at sample
    // `position`, after the first `eventIndex` events of the rewritten MIDI.
    // A voice started earlier in the same block is then already there to
    // take a legato change. Fixed storage, filled and used by the audio block.
    struct MonoAction
    {
        int32_t position;
        int32_t eventIndex;
        float glideTime;
        bool glideOn;
        int32_t legatoNote; // -1: the glide settings only
    };
    static constexpr int kMaxMonoActions = 512;
    MonoAction monoActions[kMaxMonoActions] = {};
    int32_t monoActionCount = 0;
    // One stretch's share of the rewritten MIDI, sized by prepareToPlay.
    juce::MidiBuffer monoSegmentMidi;
    // "monoEnabled", "glideMode", "monoRetrigger", bound by prepareToPlay.
    static constexpr const char* kMonoSwitchIds[3] = { "monoEnabled", "glideMode", "monoRetrigger" };
    const std::atomic<float>* monoSwitchRaw[3] = {};

    // --- steps of the audio block owned by their own features ---------------
    void processMacros();
    void processMacroMacro();
    // Bit s: a routing slot or a magnet's position-modulation slot reads
    // source s's row sample by sample.
    uint64_t sourceRowReaders() const noexcept;
    void processMono(juce::MidiBuffer& midi, int numSamples);
    void applyMonoAction(const MonoAction& action) noexcept;
    // The note-off that releases the voice playing the held notes.
    juce::MidiMessage soundingNoteOff(int channel, int note, int velocity) const;
    void renderSynthWithMonoActions(juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi, int numSamples);
    void holdRestoreNotes(const juce::MidiBuffer& midi) noexcept;
    juce::MidiBuffer& withHeldRestoreNotes(const juce::MidiBuffer& midi);
    void copyExtraOscSettings();
    void moveMagnets(int numSamples, bool actionOn);
    void runMagnetInteraction(int numSamples);
    void runMagnetTrajectories(int numSamples, bool actionOn);
    void runMagnetLooper(int numSamples);
    void retriggerLooper();
    void processWaveFollowers(int numSamples);
    void processSourceDevices(const juce::MidiBuffer& midi, int numSamples);

    // Longest stretch the audio block renders at once: the length of every
    // router row and envelope buffer. Longer host blocks are split.
    static constexpr int kMaxChunk = 2048;

    // What every voice reads of the processor, handed to it when bound.
    VoiceHostView voiceHostView() noexcept
    {
        return { activeVoiceList, &activeVoiceCount, kMaxActiveVoices, &octaveMode12 };
    }

    // Raw value of an option parameter, or null before prepareToPlay.
    const std::atomic<float>* option(Option o) const { return optionRaw[(int) o]; }

    double currentSampleRate = 44100.0;
    int currentBlockSize = 512;

    // The block's output stage: gain ramp, DC blocker, oscilloscope ring.
    void applyOutputStage(juce::AudioBuffer<float>& buffer);

private:
    // Replaced whole, never changed in place: a reader takes the pointer
    // under the lock and copies the texts after it.
    std::shared_ptr<const PresetIdentity> presetIdentity = std::make_shared<const PresetIdentity>();
    mutable juce::CriticalSection presetLock;

    void bindVoice(SynthVoice& voice, double sampleRate);
    void bindLfo(LfoEngine& lfo, int index, double sampleRate);
    void processChunk(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);
    void refreshOptionMirrors();
    void refreshMagnetFlags();
    void readTransport(bool& hasPosition, juce::AudioPlayHead::PositionInfo& position);
    void publishTransport(bool hasPosition, const juce::AudioPlayHead::PositionInfo& position);

    juce::MidiBuffer chunkMidi;
    // Plain copies of the meter's switches for the engine, refreshed every block.
    bool voiceProfilingMirror = false;
    bool magnetProfilingMirror = false;
    const std::atomic<float>* sourceTypeRaw[kNumSourceDevices] = {};
    // Each source device's depth record, bound by prepareToPlay, and the value
    // its router row holds from end to end while sourceRowHeld (set when the
    // row is written, so an unchanged value is not written again).
    ModulatedParam* sourceDepthRecords[kNumSourceDevices] = {};
    float sourceRowValue[kNumSourceDevices] = {};
    bool sourceRowHeld[kNumSourceDevices] = {};
    void bindSourceDevices();
    const std::atomic<float>* freezeEnabledRaw = nullptr;
    const std::atomic<float>* magSpRaw = nullptr;
    const std::atomic<float>* actionEnabledRaw = nullptr;
    const std::atomic<float>* attractionRaw = nullptr;
    const std::atomic<float>* repulsionRaw = nullptr;
    const std::atomic<float>* frictionRaw = nullptr;

    void writeStateDebugHeader();
    void appendStateDebugSummary();
    void restoreLooper(const juce::ValueTree& tree);
    void writeLooper(juce::ValueTree& tree);
    void sanitiseParameterValues(juce::ValueTree& tree);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VeskProcessor)
};
