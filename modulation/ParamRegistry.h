#pragma once

#include "modulation/ModTargets.h"
#include "modulation/ModulatedParam.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>

// The processor's 376 ModulatedParams, one per modulatable parameter. Single
// IDs are members named after the parameter ID (`filterCutoff`, `magSp`, ...;
// the list is VESK_FIXED_MOD_TARGETS in ModTargets.h); families are arrays
// indexed from 0 in the family's own order:
//   lfoSpeed/lfoDepth/lfoPhase/lfoExp[8]        LFO 1..8 ("lfo1Speed" is [0])
//   attackN ... releaseCurveN[6]                envelopes 3..8 ("attack3" is [0])
//   extraOscBlend ... extraOscMainVol[5]        oscillators 1..5
//   wfDepth/wfSmooth[4]                         followers 1..4
//   magForce ... magFeedback[8]                 magnets 0..7 ("magForce3" is [3])
//   stepSeqSpeed/Depth/Swing/Smooth[8]          sequencers 0..7 ([0] is "stepSeqSpeed",
//                                               [1] is "stepSeq1Speed")
// Records are bound by prepare and read by their consumers; the registry runs
// no per-block update of its own.
class ParamRegistry
{
public:
    ParamRegistry() noexcept;
    ParamRegistry(const ParamRegistry&) = delete;
    ParamRegistry& operator=(const ParamRegistry&) = delete;

    // Binds every record to its parameter (range, raw value), its target
    // number and the router; hold samples follow the sample rate. A parameter
    // missing from the tree leaves its record unbound. Not for the audio thread.
    void prepare(juce::AudioProcessorValueTreeState& parameters, double sampleRate, ModRouter* router);

    // After a state restore: every record marked resetOnRestore goes idle with
    // its counter at holdSamples, so its next per-sample read refreshes the cache.
    void resetRefreshCounters() noexcept;

    // Record of a parameter ID (exact, case-sensitive), or null; the LFO and
    // the six envelope-1/2 curve records are never found. Lock- and
    // allocation-free (binary search over a table built at construction), so
    // the audio thread may call it.
    ModulatedParam* findByName(const char* parameterId) noexcept;
    const ModulatedParam* findByName(const char* parameterId) const noexcept;

    // Links the per-magnet records to the fourteen magnet-macro records whose
    // targets carry mappings on `router`; invert: eight bytes (one per magnet,
    // non-zero = inverted polarity) or null.
    void bindMagnetMacros(ModRouter* router, const uint8_t* invert) noexcept;

    // Record of a target number 0..375 (any record, findable or not), else null.
    ModulatedParam* forTarget(int target) noexcept;
    const ModulatedParam* forTarget(int target) const noexcept;

    // Record of member p of magnet m, else null.
    ModulatedParam* magnetParam(int magnet, int param) noexcept { return forTarget(vesk::modtargets::magnetTarget(magnet, param)); }

    //==========================================================================
#define VESK_DECLARE_RECORD(id, number, flags) ModulatedParam id;
    VESK_FIXED_MOD_TARGETS(VESK_DECLARE_RECORD)
#undef VESK_DECLARE_RECORD

    ModulatedParam lfoSpeed[8], lfoDepth[8], lfoPhase[8], lfoExp[8];

    ModulatedParam attackN[6], decayN[6], sustainN[6], releaseN[6], envDepthN[6];
    ModulatedParam attackCurveN[6], decayCurveN[6], releaseCurveN[6];

    ModulatedParam extraOscBlend[5], extraOscDetune[5], extraOscPan[5], extraOscMainVoice[5], extraOscMainVol[5];

    ModulatedParam wfDepth[4], wfSmooth[4];

    ModulatedParam magForce[8], magSize[8], magPolarity[8], magShape[8], magResolution[8];
    ModulatedParam magUpDown[8], magLeftRight[8], magPhase[8], magSpeed[8], magSpeedY[8];
    ModulatedParam magFx[8], magUnfold[8], magBend[8], magDelay[8], magFeedback[8];

    ModulatedParam stepSeqSpeed[8], stepSeqDepth[8], stepSeqSwing[8], stepSeqSmooth[8];

    // Block values of each magnet's records as the voices' magnet engines
    // read them, kept for the rest of one stretch of the router (see
    // ModRouter::stretchSerial) for a magnet none of whose records is
    // modulated: they are then the same for every voice. `held` has bit m set
    // while magnet m's row stands; `revision` is the routing table's when it
    // was taken.
    struct MagnetBlockReads
    {
        static constexpr int maxRecords = 16;
        uint32_t stretch = 0;
        uint32_t revision = 0;
        uint32_t held = 0;
        float values[8][maxRecords] {};
    };
    MagnetBlockReads magnetBlockReads;

    // The same for the voices' envelope settings (speed and depth factors,
    // then eight settings of each of the eight envelopes), kept while none of
    // their records is modulated.
    struct EnvelopeBlockReads
    {
        static constexpr int numValues = 2 + 8 * 8;
        uint32_t stretch = 0;
        uint32_t revision = 0;
        bool held = false;
        float values[numValues] {};
    };
    EnvelopeBlockReads envelopeBlockReads;

private:
    struct NameEntry
    {
        const char* id;
        ModulatedParam* record;
    };

    ModulatedParam* byTarget[vesk::modtargets::numTargets] {};
    NameEntry byName[vesk::modtargets::numTargets] {};
    int numNames = 0;

    // What the last bindMagnetMacros bound from: every voice binds every
    // block, and the links change only with the routing table or the
    // polarities.
    struct MacroBinding
    {
        bool valid = false;
        const ModRouter* router = nullptr;
        uint32_t revision = 0;
        bool inverted = false; // an invert table was given
        uint8_t invert[8] {};
    };
    MacroBinding macroBinding;
};
