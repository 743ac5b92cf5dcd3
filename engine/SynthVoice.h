#pragma once

#include "engine/SignalChain.h"
#include "engine/VoiceHostView.h"
#include "modulation/LfoEngine.h"
#include "modulation/MagnetState.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>
#include <memory>

class BufferOscNode;
class DisplaySnapshotBuffer;
class EnvCompute;
class EnvelopeNode;
class ExtraOscNode;
class FilterNode;
class MagnetEngine;
class ModRouter;
class ParamRegistry;
class PreFilter;
class SubOscNode;
class Synth;
struct WaveFollower;

// One of the synthesiser's 64 voices. It owns a chain of twelve nodes at fixed
// positions, the sixteen envelope buffers its envelope computer fills, eight
// per-voice LFOs and everything else it may need while rendering: nothing is
// created on the audio thread.
//
// Position convention of a render: every buffer indexed by block position
// (envelope buffers, router rows and sample index, LFO rows) is written and
// read at offset + i, where offset is the sub-block's start within the host
// block and i the index within the sub-block. Buffers that hold one sub-block
// (phaseRecord, the pre-filter marks, the magnet engine's cluster buffers,
// the main voice copy) are indexed by i.
class SynthVoice : public juce::SynthesiserVoice
{
public:
    enum ChainPosition
    {
        envComputePosition = 0,
        bufferOscPosition = 1,
        magnetEnginePosition = 2,
        subOscPosition = 3,
        firstExtraOscPosition = 4,
        preFilterPosition = 9,
        filterPosition = 10,
        envelopePosition = 11,
        numChainPositions = 12
    };

    static constexpr int kNumExtraOscs = 5;
    static constexpr int kNumExtraEnvelopes = 6;
    static constexpr int kEnvBufferLength = 2048;
    static constexpr int kMaxSubBlock = 512;
    static constexpr int kNumStageTimes = 8;
    static constexpr int kCaptureLength = 2048;

    SynthVoice(int index = 0, Synth* owner = nullptr, bool displayVoice = false);
    ~SynthVoice() override;

    bool canPlaySound(juce::SynthesiserSound* sound) override;
    void startNote(int midiNoteNumber, float velocity, juce::SynthesiserSound* sound,
                   int currentPitchWheelPosition) override;
    void stopNote(float velocity, bool allowTailOff) override;
    void pitchWheelMoved(int) override {}
    void controllerMoved(int, int) override {}
    using juce::SynthesiserVoice::renderNextBlock;
    void renderNextBlock(juce::AudioBuffer<float>& outputBuffer, int startSample, int numSamples) override;

    void prepare(double sampleRate, int maxBlockSize);
    void resetEnvelopes();

    // The amplitude envelope's latest level: the envelope computer fills its
    // buffer to the end with the last value it wrote, so the last entry is
    // the level where the voice stands now.
    float currentAmplitudeLevel() const noexcept;

    PreFilter* getPreFilter() const noexcept;

    // Unison spread of voice layerIndex of layerCount: a fraction of the spread
    // from -1 (first voice) to +1 (last voice), 0 for a single voice.
    static float unisonPosition(int layerIndex, int layerCount) noexcept;
    // Glide coefficient per sample for a glide time, counted in samples.
    static float glideCoefficient(float glideTime) noexcept;

    //==========================================================================
    SignalChain chain;
    EnvCompute* envCompute = nullptr;
    BufferOscNode* bufferOsc = nullptr;
    MagnetEngine* magnetEngine = nullptr;
    SubOscNode* subOsc = nullptr;
    ExtraOscNode* extraOscs[kNumExtraOscs] = {};
    FilterNode* filterNode = nullptr;
    EnvelopeNode* envelopeNode = nullptr;

    float velocity = 0.0f;
    float noteHz = 440.0f;
    int samplesSinceStart = 99999;

    float env1Level[kEnvBufferLength] = {};
    float env2Level[kEnvBufferLength] = {};
    float env1Out[kEnvBufferLength] = {};
    float env2Out[kEnvBufferLength] = {};
    float extraLevel[kNumExtraEnvelopes][kEnvBufferLength] = {};
    float extraOut[kNumExtraEnvelopes][kEnvBufferLength] = {};

    ModRouter* modRouter = nullptr;
    VoiceHostView host;
    LfoEngine voiceLfos[kNumLfos];
    const std::atomic<float>* lfoPerVoice[kNumLfos] = {};
    int voiceIndex = 0;

    int layerIndex = 0;
    int layerCount = 1;
    int panKey = 0;
    float phaseRecord[kMaxSubBlock] = {};
    int splitKey = 0;
    int oct2Key = 0;
    int subKey = 0;

    Synth* synth = nullptr;
    const std::atomic<float>* unisonDetune = nullptr;
    const std::atomic<float>* unisonSpread = nullptr;
    ParamRegistry* paramRegistry = nullptr;
    const float* octaveShift = nullptr;
    bool isDisplayVoice = false;

    // Display voice only (the cluster engines and filters exist only there).
    const std::atomic<bool>* fullVoiceSwitch = nullptr;
    DisplaySnapshotBuffer* displayBuffers[4] = {};
    std::unique_ptr<MagnetEngine> clusterEngines[2];
    std::unique_ptr<PreFilter> clusterPreFilters[2];
    // Every voice: the pre-filters of the cluster split.
    std::unique_ptr<PreFilter> extraPreFilters[2];
    const std::atomic<bool>* clusterModeSwitch = nullptr;
    WaveFollower** waveFollowers = nullptr;
    // Bit k: follower k is shown and follows the captured cycle.
    const std::atomic<uint32_t>* waveFollowerMask = nullptr;
    float* cycleVariationOut = nullptr;
    std::atomic<bool>* captureRequest = nullptr;
    double displaySampleRate = 44100.0;
    int skipCounters[3] = {};
    float captureBuffer[kCaptureLength] = {};
    // Display voice: the raw and the cluster pictures, and the private magnet
    // records each cluster picture renders from.
    float clusterCapture[kCaptureLength] = {};
    MagnetState clusterMagnets[2][kNumMagnets];
    int displayRenderCalls = 0;

    // Samples in one captured display cycle at a sample rate (2 .. 2048).
    static int displayCaptureLength(double sampleRate) noexcept;

    float targetHz = 440.0f;
    float currentHz = 440.0f;
    float glideTime = 0.0f;
    bool glideOn = false;

    const bool* profilingSwitch = nullptr;
    float stageTimes[kNumStageTimes] = {};

private:
    void updateFrequency(int numSamples);
    bool computeRingFlag() const noexcept;
    void renderSubBlock(juce::AudioBuffer<float>& output, int offset, int n, bool ringFlag, bool profiling);
    void runPreFilterStage(int n);
    void renderDisplayVoice(juce::AudioBuffer<float>& outputBuffer, int startSample, int numSamples);
    void pointEnvelopeSources() noexcept;
    void renderDisplayCaptures();
    bool takeCaptureRequest() noexcept;
    void runSimpleCapture();
    void runFullVoiceCapture();
    void captureRawCycle(int n);
    void renderCycle(MagnetEngine& engine, PreFilter& filter, float* out, int n);
    void captureClusterPicture(int cluster, int n, float skip);
    void endNote();
    void removeFromActiveList() noexcept;
    void addToActiveList() noexcept;
    ParamRegistry* engineRegistry() const noexcept;

    // Sub-block work buffers, owned so a render needs no large stack frame.
    float left[kMaxSubBlock] = {};
    float right[kMaxSubBlock] = {};
    float mainCopy[kMaxSubBlock] = {};
    float clusterX[kMaxSubBlock] = {};
    float clusterY[kMaxSubBlock] = {};
    float residualLeft[kMaxSubBlock] = {};
    float residualRight[kMaxSubBlock] = {};
    float scratch[kMaxSubBlock] = {};
    double currentSampleRate = 44100.0;
    // getPreFilter's last node and its cast.
    mutable SignalNode* preFilterNode = nullptr;
    mutable PreFilter* preFilterCast = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SynthVoice)
};
