#pragma once

#include "engine/AdsrEnvelope.h"
#include "engine/NodeSetting.h"
#include "engine/SignalNode.h"

#include <atomic>
#include <cstdint>

class ModRouter;
class ParamRegistry;

// The voice's envelope computer (chain position 0). Advances the voice's
// eight envelopes, writes their levels and outputs into the voice's
// 2048-sample buffers at block position sampleOffset + i, and publishes them
// as the router's envelope sources. The audio passes untouched.
class EnvCompute : public SignalNode
{
public:
    static constexpr int numExtra = 6;
    static constexpr int bufferSize = 2048;

    ParamRegistry* registry = nullptr;
    ModRouter* router = nullptr; // null in the display voice: nothing is published
    float* env1Level = nullptr;
    float* env2Level = nullptr;
    float* env1Out = nullptr;
    float* env2Out = nullptr;
    int32_t sampleOffset = 0; // block position of this call's first sample
    const std::atomic<float>* env1Adr = nullptr;
    const std::atomic<float>* env2Adr = nullptr;
    float holdLevel = 0.0f; // floor under envelope 1 at a note start; 0 = none
    AdsrEnvelope extra[numExtra];
    float* extraLevel[numExtra] {};
    float* extraOut[numExtra] {};
    AdsrEnvelope env1, env2;
    // Block position from which envelope 1 stands idle in the latest call
    // (bufferSize while it has not ended), so a reader after this node sees
    // the stage each sample had rather than the one at the end of the call.
    int32_t env1IdleFrom = bufferSize;

    void process(float* buffer, int numSamples) override;
    void prepare(double sampleRate, int maxBlockSize) override;
    void reset() override;
    juce::String getName() const override { return "EnvCompute"; }
    void noteOn(float velocity) override;
    void noteOff() override;

    // A call writes the voice's rows only over its own positions (and each
    // row's last position); what follows them is the last value, held back
    // until a reader asks for it. Writes that held-back value from where each
    // row's writes stopped up to `length` (at most bufferSize). Readers that
    // look past the call's positions (the shared rows, the display, the next
    // block's first reads) call this first.
    void holdRowsTo(int length) noexcept;
    // reset(), and every row reads 0 from its start: only the rows' last
    // positions are written, the rest is held back like any other held value,
    // so a voice that ends does not write sixteen rows through (64 voices
    // ending in one block would otherwise fill 8 MB).
    void resetToSilence() noexcept;

    // Maps a speed or depth scale knob: 0 -> 0.1, 0.5 -> 1, 1 -> 2.

private:
    // The eight settings of one envelope for the current call.
    struct EnvelopeSettings
    {
        NodeSetting attack, decay, sustain, release, attackCurve, decayCurve, releaseCurve, depth;
        bool perSample = false;

        void readBlock(ModulatedParam* a, ModulatedParam* d, ModulatedParam* s, ModulatedParam* r,
                       ModulatedParam* ac, ModulatedParam* dc, ModulatedParam* rc, ModulatedParam* dep) noexcept;
        void readDefaults() noexcept;
        void readSample(int index) noexcept;
        AdsrParams params(float speed, bool adr) const noexcept;
        // The eight block values in order, to and from a shared row.
        void store(float* out) const noexcept;
        void take(const float* in) noexcept;
    };

    void runExtra(int k, int start, int n, float speed, float depthFactor, const float* heldSettings);
    // Block reads of the call; true when nothing among them is modulated.
    bool readSettings(float& speed, float& depthFactor) noexcept;
    void readExtraSettings(int k) noexcept;
    // True when the router's envelope rows are left to the synthesiser this
    // call (see ModRouter::DeferredEnvRows); notes this node as their writer.
    bool deferSharedRows(int start) noexcept;
    bool sharedRowsDeferred = false;

    // What one of the voice's rows is known to hold from `from` to its end:
    // a single value (its bits), written out up to `to` and in the row's last
    // position, the rest held back for holdRowsTo(). A call that would write
    // that value again over that stretch leaves it, so a sustaining envelope
    // costs next to nothing per block, and a moving one writes only its own
    // positions. The voice's rows are this node's alone: nobody else writes
    // them between calls; reset() and prepare() forget what they hold, and a
    // mark counts only for the row it was made on.
    struct TailMark
    {
        const float* row = nullptr;
        int from = bufferSize;
        int to = bufferSize;
        uint32_t bits = 0;
    };
    enum OwnRow
    {
        markEnv1Level,
        markEnv1Out,
        markEnv2Level,
        markEnv2Out,
        markExtraLevel,
        markExtraOut = markExtraLevel + numExtra,
        numMarks = markExtraOut + numExtra
    };
    TailMark marks[numMarks];

    // Row positions from .. bufferSize - 1 take value: written out up to the
    // call's end `end` and in the last position, held back beyond.
    static void writeConstant(float* row, TailMark& mark, int from, int end, float value) noexcept;
    // Positions below `end` were just written sample by sample.
    static void writtenUpTo(const float* row, TailMark& mark, int end) noexcept;
    void forgetRows() noexcept;
    // After a call's samples were written one by one up to `end`: the shared
    // rows 1 and 2 (when given) take the last outputs to their end, and the
    // voice's four rows of envelopes 1 and 2 hold their last values beyond.
    void endRows(float* row1, float* row2, int end, float level1, float out1, float level2, float out2) noexcept;
    // The voice's rows in the order of the marks (null where not given).
    void ownRows(float* (&rows)[numMarks]) const noexcept;

    EnvelopeSettings settings1, settings2, extraSettings;
};
