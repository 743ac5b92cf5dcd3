#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>

// One routing slot: which source drives the target that holds the slot, and
// how strongly. The editor (message thread) writes slots while the audio
// thread reads them, so every field is atomic: a writer fills source, target
// and amount first and publishes `used` last (release); a reader tests `used`
// first (acquire). A slot freed while a reader walks it may still show a
// stale source of -1, so readers skip any source outside 0..42.
struct ModMapping
{
    std::atomic<bool> used { false };
    std::atomic<int32_t> source { -1 };
    std::atomic<int32_t> target { -1 };
    std::atomic<float> amount { 0.0f };

    ModMapping() noexcept = default;
    ModMapping(const ModMapping& other) noexcept { *this = other; }
    ModMapping& operator=(const ModMapping& other) noexcept
    {
        source.store(other.source.load(std::memory_order_relaxed), std::memory_order_relaxed);
        target.store(other.target.load(std::memory_order_relaxed), std::memory_order_relaxed);
        amount.store(other.amount.load(std::memory_order_relaxed), std::memory_order_relaxed);
        used.store(other.used.load(std::memory_order_acquire), std::memory_order_release);
        return *this;
    }

    bool isUsed() const noexcept { return used.load(std::memory_order_acquire); }
    int getSource() const noexcept { return source.load(std::memory_order_relaxed); }
    int getTarget() const noexcept { return target.load(std::memory_order_relaxed); }
    float getAmount() const noexcept { return amount.load(std::memory_order_relaxed); }
};

static_assert(sizeof(ModMapping) == 16, "a target's eight slots are meant to fill 128 bytes");

// The modulation table: 43 sources, 400 targets, eight slots per target, plus
// each source's signal for the current block, its current value and its
// display colour. Fixed-size, allocates nothing after construction, no lock.
//
// Range tests compare as unsigned, so negative numbers fail them; setters
// ignore out-of-range numbers and getters return 0, null, false or the
// default colour.
class ModRouter
{
public:
    static constexpr int numSources = 43;
    static constexpr int numTargets = 400;
    static constexpr int slotsPerTarget = 8;
    static constexpr int bufferSize = 2048;
    static constexpr int numLfos = 8;
    static constexpr int numEnvBuffers = 8;
    static constexpr uint32_t defaultColour = 0xFF42A5F5u;

    // Source numbers with a fixed role.
    enum Source
    {
        env1 = 0,
        env2 = 1,
        lfo1 = 2,
        firstLfo2To8 = 5, // LFO with 0-based index k = 1..7 is k + 4
        macro = 12,
        source1 = 13,
        env3 = 14,        // ENV3..ENV8: 14..19
        firstStepSeq = 20, // StepSeq1..8: 20..27
        firstWaveFollower = 28, // WF1..4: 28..31
        firstAction = 32, // Action1..8: 32..39
        source2 = 40      // Source2..4: 40..42
    };

    // Source number of the LFO with 0-based index k (0..7); -1 otherwise.
    static constexpr int lfoSource(int k) noexcept
    {
        return k == 0 ? lfo1 : (k >= 1 && k <= 7 ? k + 4 : -1);
    }

    ModRouter() noexcept;

    bool addMapping(int source, int target, float amount) noexcept;
    bool removeMapping(int source, int target) noexcept;
    void clearTarget(int target) noexcept;
    // Changes the amount of a used slot in place (`slot` 0..7 of the target);
    // false for a free slot or numbers out of range. The slot stays
    // published; the revision moves so cached counts see the new amount.
    bool setMappingAmount(int target, int slot, float amount) noexcept;
    void removeSource(int source) noexcept;
    void clearAll() noexcept;
    int getNumMappings(int target) const noexcept;
    ModMapping* getMappings(int target) noexcept
    {
        return static_cast<unsigned>(target) < static_cast<unsigned>(numTargets) ? mappings[target] : nullptr;
    }
    const ModMapping* getMappings(int target) const noexcept
    {
        return static_cast<unsigned>(target) < static_cast<unsigned>(numTargets) ? mappings[target] : nullptr;
    }

    void setSourceValue(int source, float value) noexcept;
    float getSourceValue(int source) const noexcept;

    // Sample `index` of a source's signal: the envelope sources (0, 1, 14..19)
    // read their `envBuffers` entry while it is set, every other source its
    // row of `sourceBuffers`. Callers pass 0..42 and 0..2047; anything else
    // gives 0 (a reader may meet a slot that is being freed).
    float getSourceSample(int source, int index) const noexcept
    {
        if (static_cast<unsigned>(source) >= static_cast<unsigned>(numSources)
            || static_cast<unsigned>(index) >= static_cast<unsigned>(bufferSize))
            return 0.0f;
        const int env = envBufferIndex(source);
        if (env >= 0 && envBuffers[env] != nullptr)
            return envBuffers[env][index];
        return sourceBuffers[source][index];
    }

    // Same as getSourceSample at the current `sampleIndex`.
    float getCurrentSample(int source) const noexcept { return getSourceSample(source, sampleIndex); }

    // Entry of `envBuffers` that feeds a source (0, 1 -> 0, 1; 14..19 -> 2..7),
    // -1 for sources that are not envelopes.
    static constexpr int envBufferIndex(int source) noexcept
    {
        return source == 0 || source == 1 ? source : (source >= 14 && source <= 19 ? source - 12 : -1);
    }

    void enterAssignMode(int source) noexcept;
    void exitAssignMode() noexcept;

    static juce::String getSourceName(int source);
    void setSourceColour(int source, uint32_t argb) noexcept;
    uint32_t getSourceColour(int source) const noexcept;

    //==========================================================================
    // Fields, public: sources write their rows, consumers and the editor read
    // them directly.

    // Per-sample signal of each source for the current block.
    float sourceBuffers[numSources][bufferSize];
    // Position a per-sample consumer is computing; set before per-sample reads.
    int sampleIndex = 0;
    // Samples in the current audio block (audio block writes, voices read).
    int blockSize = 0;
    // LFO n = 1..8 is rendered per voice ("lfo" + n + "PerVoice" above 0.5).
    bool lfoPerVoice[numLfos] {};
    // Outside buffers of the envelope sources 0, 1, 14..19 in that order;
    // null: the source is read from sourceBuffers.
    const float* envBuffers[numEnvBuffers] {};
    // While a synthesiser's voices render one stretch, every voice would
    // overwrite the envelope sources' rows from its call's start to their
    // end, and nobody reads them in between: only the last writer's rows
    // stand. The voices then only note who wrote last (their own rows hold
    // the same values), and flushEnvRows() copies those rows once.
    struct DeferredEnvRows
    {
        bool deferring = false;
        bool cleared = false;                   // a voice ending cleared the rows to 0
        const void* writer = nullptr;           // the last voice to write, or null
        int from = bufferSize;                  // its first written position
        const float* rows[numEnvBuffers] {};    // its own rows, in envBuffers order
    };
    DeferredEnvRows deferredEnvRows;
    // Counts the synthesiser's stretches (the runs of a block between two
    // events, each rendered by every voice in turn). While `inStretch`,
    // nothing but the voices runs and no parameter moves, so readers whose
    // block values are the same for every voice may take them once per
    // stretch and share them.
    uint32_t stretchSerial = 0;
    bool inStretch = false;
    // Ends the deferral, leaving the rows as the voices' own writes would have.
    void flushEnvRows() noexcept;
    // Routing table, target-major.
    ModMapping mappings[numTargets][slotsPerTarget];
    // Current block value of each source (displays, macros); relaxed.
    std::atomic<float> sourceValues[numSources];
    // Display colour of each source (ARGB), message thread only.
    uint32_t sourceColours[numSources];
    // Source being dragged onto knobs; -1 when none.
    std::atomic<int> assignSource { -1 };
    // Moves (release) after every change of the routing table, once the
    // changed slot is published: a reader that derives something from the
    // table keeps it until the number moves. Slots are changed only through
    // the methods above.
    std::atomic<uint32_t> revision { 0 };

private:
    void freeSlot(ModMapping& slot) noexcept;
};
