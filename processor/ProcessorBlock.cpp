// One audio block: modulation sources, options, sequencer, mono, freeze,
// magnets, voices, display, sources, effects and the output stage.
#include "processor/VeskProcessor.h"

#include "engine/EnvCompute.h"
#include "engine/MagnetEngine.h"
#include "modulation/DebugLog.h"
#include "modulation/ControlCurves.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

namespace
{
// A null pointer stands for a parameter that is not bound and gives the caller's fallback.
// Otherwise a switch counts as on above 0.5, so exactly 0.5 is off.
inline bool on(const std::atomic<float>* raw, bool fallback)
{
    return raw != nullptr ? raw->load(std::memory_order_relaxed) > 0.5f : fallback;
}

// True when every sample is +0 or -0 (a NaN or any other value is not).
bool isExactSilence(const float* d, int n) noexcept
{
    // OR keeps any bit that is set in any sample, so one test after the loop covers them all. The
    // mask drops the sign bit: -0.0f is 0x80000000 and passes, while 1.0f is 0x3f800000 and fails.
    // An empty range counts as silence.
    uint32_t bits = 0;
    for (int i = 0; i < n; ++i)
    {
        uint32_t u;
        // Copying the bytes reads the float's bit pattern without breaking the aliasing rules that
        // a pointer cast would break.
        std::memcpy(&u, d + i, sizeof u);
        bits |= u;
    }
    return (bits & 0x7fffffffu) == 0;
}

} // namespace

// Splits a long host block so that processChunk is never given more than kMaxChunk samples, the
// limit that its copies into router rows rely on. All state that has to run on from one chunk to
// the next lives in members, so a split block continues like a series of shorter host blocks.
void VeskProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;

    const int total = buffer.getNumSamples();
    if (total <= kMaxChunk)
    {
        processChunk(buffer, midi);
        return;
    }

    // Hosts and some device back-ends deliver more than a router row holds:
    // render in chunks, each with its own share of the MIDI events.
    const int channels = buffer.getNumChannels();
    // The last chunk takes what is left: if kMaxChunk were 512, a block of 1200 samples would run
    // as 512, 512 and 176.
    for (int start = 0; start < total; start += kMaxChunk)
    {
        const int n = std::min(kMaxChunk, total - start);
        // This buffer refers to the host's own sample memory from offset start, so rendering into
        // the chunk fills the host buffer directly and nothing is copied back.
        juce::AudioBuffer<float> chunk(buffer.getArrayOfWritePointers(), channels, start, n);
        chunkMidi.clear();
        for (const auto meta : midi)
            if (meta.samplePosition >= start && meta.samplePosition < start + n)
                chunkMidi.addEvent(meta.data, meta.numBytes, meta.samplePosition - start);
        processChunk(chunk, chunkMidi);
    }
    // The chunks only emptied chunkMidi. The host's buffer has to be cleared here so that its
    // input events are not handed back as output; on the short path processChunk does this.
    midi.clear();
}

// Copies the option parameters into members once per chunk, so the code that reads the members
// works with one value for the whole chunk even if a parameter moves meanwhile. An option without
// a parameter leaves its member as it was.
void VeskProcessor::refreshOptionMirrors()
{
    auto flag = [this](Option o, auto& field) {
        if (auto* raw = option(o))
            field = raw->load(std::memory_order_relaxed) > 0.5f;
    };
    // The cast cuts towards zero, so 2.9 becomes 2.
    auto whole = [this](Option o, int32_t& field) {
        if (auto* raw = option(o))
            field = (int32_t) raw->load(std::memory_order_relaxed);
    };

    flag(Option::delayFeedbackLoop, delayFeedbackLoop);
    flag(Option::brickwallLimiter, brickwallLimiter);
    flag(Option::reverbBroken, reverbBroken);
    flag(Option::zoomOutRepeat, zoomOutRepeat);
    whole(Option::vowelSet, vowelSet);
    flag(Option::vowelContrast, vowelContrast);
    flag(Option::octaveMode12, octaveMode12);
    flag(Option::octNegFM, octNegFM);
    flag(Option::phaseDelayFull, phaseDelayFull);
    flag(Option::outlineMagnets, outlineMagnets);
    whole(Option::delayFbMode, delayFbMode);
    flag(Option::subFullQuality, subFullQuality);
    flag(Option::autoZoomEnabled, autoZoomEnabled);
    flag(Option::autoDampEnabled, autoDampEnabled);
    flag(Option::sameFormEnabled, sameFormEnabled);
    flag(Option::hardWallEnabled, hardWallEnabled);
    flag(Option::normalizeEnabled, normalizeEnabled);
    flag(Option::magnetsPaused, magnetsPaused);
    flag(Option::looperNoteRetrig, looperNoteRetrigFlag);
    flag(Option::looperPingPong, looperPingPongFlag);
    if (auto* raw = option(Option::looperPlayDirFwd))
        looperPlayDir = raw->load(std::memory_order_relaxed) > 0.5f ? 1 : -1;
    if (auto* raw = option(Option::looperBarLength))
        looperBars.store((int32_t) raw->load(std::memory_order_relaxed), std::memory_order_relaxed);
    if (auto* raw = option(Option::looperPlaying))
        looperPlayingFlag.store(raw->load(std::memory_order_relaxed) > 0.5f, std::memory_order_relaxed);
    if (auto* raw = option(Option::looperLoopStart))
        loopStart.store(raw->load(std::memory_order_relaxed), std::memory_order_relaxed);
    if (auto* raw = option(Option::looperLoopEnd))
        loopEnd.store(raw->load(std::memory_order_relaxed), std::memory_order_relaxed);

    // Taken before processChunk calls freeze.updateTransport, so the mirror shows the freeze state
    // from the start of the chunk.
    freezeActiveMirror.store(effectsChain.freeze.freezeBuffer.frozen.load(std::memory_order_relaxed),
                             std::memory_order_relaxed);
    for (int k = 0; k < kNumSourceDevices; ++k)
        if (sourceTypeRaw[k] != nullptr)
            sourceDevices[k].type = (int32_t) sourceTypeRaw[k]->load(std::memory_order_relaxed);

    voiceProfilingMirror = cpuMeter.profVoice.load(std::memory_order_relaxed);
    magnetProfilingMirror = cpuMeter.profMagnet.load(std::memory_order_relaxed);
}

void VeskProcessor::refreshMagnetFlags()
{
    for (int m = 0; m < kNumMagnets; ++m)
    {
        const auto* const* raw = magnetRaw[m];
        // The exists pointer decides for the whole magnet: without it, no field of that magnet is
        // touched. With it, any other flag that has no pointer reads as 0, which means false, or
        // index 0 for distortType.
        if (raw[(int) MagnetFlag::exists] == nullptr)
            continue;
        auto& mag = magnets[m];
        auto get = [raw](MagnetFlag f) { return raw[(int) f] != nullptr ? raw[(int) f]->load(std::memory_order_relaxed) : 0.0f; };
        mag.exists = get(MagnetFlag::exists) > 0.5f;
        mag.speedLR = get(MagnetFlag::speedLR) > 0.5f;
        mag.speedDU = get(MagnetFlag::speedDU) > 0.5f;
        mag.openLR = get(MagnetFlag::openLR) > 0.5f;
        mag.openDU = get(MagnetFlag::openDU) > 0.5f;
        mag.anchored = get(MagnetFlag::anchored) > 0.5f;
        mag.reversed = get(MagnetFlag::reversed) > 0.5f;
        mag.muted = get(MagnetFlag::muted) > 0.5f;
        mag.parked = get(MagnetFlag::parked) > 0.5f;
        // Choice parameters become indices: keep them inside their ranges.
        mag.distortType = std::clamp((int32_t) get(MagnetFlag::distortType), 0, 11);
        // Unlike distortType, -1 is a legal value here and survives the clamp. Without a parameter
        // the magnet keeps its present cluster.
        if (clusterRaw[m] != nullptr)
            mag.cluster = std::clamp((int32_t) clusterRaw[m]->load(std::memory_order_relaxed), -1, 7);
    }
}

// Returns a bit mask in which bit s is set when router source s has a reader; a slot with source 3
// adds the value 8. processChunk uses it to fill rowConsumed. The unsigned comparison turns a
// negative source into a huge number, so it is rejected along with those that are too large and
// never reaches the shift. The summary must have been refreshed earlier in the chunk.
uint64_t VeskProcessor::sourceRowReaders() const noexcept
{
    uint64_t readers = routingSummary.sources;
    // Position-modulation slots are taken as readers even while switched off:
    // the editor may switch one on during the block.
    for (const auto& row : posModSlots)
        for (const auto& slot : row)
            if (static_cast<unsigned>(slot.source) < static_cast<unsigned>(ModRouter::numSources))
                readers |= uint64_t { 1 } << slot.source;
    return readers;
}

// position is written only when the host supplies one, so callers must test hasPosition before
// they use it. The flag is reset first, which makes both a missing play head and an empty answer
// come out as false.
void VeskProcessor::readTransport(bool& hasPosition, juce::AudioPlayHead::PositionInfo& position)
{
    hasPosition = false;
    if (auto* head = getPlayHead())
        if (auto pos = head->getPosition())
        {
            position = *pos;
            hasPosition = true;
        }
}

// Queues notes while the output is muted after a restore, for withHeldRestoreNotes to replay. The
// queue is a fixed array, so nothing is allocated for it; when it is full, further notes are
// dropped. Messages other than note-on and note-off are not kept.
void VeskProcessor::holdRestoreNotes(const juce::MidiBuffer& midi) noexcept
{
    for (const auto meta : midi)
    {
        const auto m = meta.getMessage();
        // A note-on with velocity 0 is a release in MIDI. Passing false here and true to isNoteOff
        // sends it to the release branch.
        if (m.isNoteOn(false))
        {
            if (heldRestoreNoteCount < kMaxHeldRestoreNotes)
            {
                auto& e = heldRestoreNotes[heldRestoreNoteCount++];
                e.bytes[0] = meta.data[0];
                e.bytes[1] = meta.data[1];
                e.bytes[2] = meta.data[2];
            }
        }
        else if (m.isNoteOff(true))
        {
            // A note released before it could sound is not started at all;
            // the release of a note from before the restore is kept.
            int32_t kept = 0;
            // The loop compacts the queue in place: kept never runs ahead of i, so no unread entry
            // is overwritten. With note-ons for 60 and 64 queued, a release of 60 leaves just 64
            // and stores no release. Every held note-on of that key and channel goes, duplicates
            // included.
            bool cancelled = false;
            for (int32_t i = 0; i < heldRestoreNoteCount; ++i)
            {
                const auto& e = heldRestoreNotes[i];
                const bool heldOn = (e.bytes[0] & 0xf0) == 0x90 && e.bytes[2] != 0;
                // The low half of the status byte counts channels from 0, while getChannel counts
                // from 1: status 0x93 is channel 4.
                if (heldOn && e.bytes[1] == m.getNoteNumber() && (e.bytes[0] & 0x0f) + 1 == m.getChannel())
                {
                    cancelled = true;
                    continue;
                }
                heldRestoreNotes[kept++] = e;
            }
            heldRestoreNoteCount = kept;
            if (!cancelled && heldRestoreNoteCount < kMaxHeldRestoreNotes)
            {
                auto& e = heldRestoreNotes[heldRestoreNoteCount++];
                // Builds a plain note-off whatever form the release arrived in: channel 1 gives
                // 0x80 and channel 16 gives 0x8f. The release velocity is not carried over.
                e.bytes[0] = (juce::uint8) (0x80 | (m.getChannel() - 1));
                e.bytes[1] = (juce::uint8) m.getNoteNumber();
                e.bytes[2] = 0;
            }
        }
    }
}

// Puts the held notes at sample 0 in the order they were queued, followed by the new events.
// MidiBuffer places an event after those already at the same time, so held notes stay ahead of new
// ones at sample 0. The result is a reference to a member and holds until the next call.
juce::MidiBuffer& VeskProcessor::withHeldRestoreNotes(const juce::MidiBuffer& midi)
{
    restoreMidi.clear();
    for (int32_t i = 0; i < heldRestoreNoteCount; ++i)
        restoreMidi.addEvent(heldRestoreNotes[i].bytes, 3, 0);
    // Emptying the queue makes the replay happen once; the next chunk then uses the host's buffer
    // directly.
    heldRestoreNoteCount = 0;
    for (const auto meta : midi)
        restoreMidi.addEvent(meta.data, meta.numBytes, meta.samplePosition);
    return restoreMidi;
}

// Publishes the host's beat position and whether it reports a tempo. A missing or non-finite
// position is published as 0, so readers never receive a NaN.
void VeskProcessor::publishTransport(bool hasPosition, const juce::AudioPlayHead::PositionInfo& position)
{
    const double ppq = hasPosition ? position.getPpqPosition().orFallback(0.0) : 0.0;
    hostPpqPosition.store(std::isfinite(ppq) ? ppq : 0.0, std::memory_order_relaxed);
    hostPositionHasTempo.store(hasPosition && position.getBpm().hasValue(), std::memory_order_relaxed);
}

// Renders one chunk of at most kMaxChunk samples. The order of the steps matters: modulation and
// options are settled before the voices use them, and effects and gain come last. Two cases leave
// the main path: a restore mute returns early with a silent buffer, and a freeze replaces the
// voices with the recorded loop or silence but still runs the output stage.
void VeskProcessor::processChunk(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& hostMidi)
{
    const int n = buffer.getNumSamples();
    const double rate = getSampleRate() > 0.0 ? getSampleRate() : currentSampleRate;

    // 1. Start.
    cpuMeter.beginBlock(n, rate);
    // Removes whatever the host left in the buffer, so the mute path can return silence at once.
    // It also sets the buffer's cleared flag, which applyOutputStage reads.
    buffer.clear();
    cpuMeter.markSection("Idle");

    // Structural changes asked for by the message thread happen here, before
    // anything reads the voices.
    synth.handlePendingRequests();
    routingSummary.refresh(modRouter);

    // 2. LFOs.
    const bool timeLfos = cpuMeter.profLfo.load(std::memory_order_relaxed);
    // The LFOs run before the mute check, so their process calls continue through a restore mute.
    for (int k = 0; k < kNumLfos; ++k)
    {
        if (timeLfos)
        {
            const auto t0 = std::chrono::steady_clock::now();
            lfos[k].process(n);
            lfoProcessMicros[k] = (float) std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
        }
        else
        {
            lfos[k].process(n);
        }
    }
    cpuMeter.markSection("LFOs");

    // 3. Silence after a restore.
    if (restoreMuteBlocks.load(std::memory_order_relaxed) > 0)
    {
        // The mute is counted in chunks, not samples or host blocks: a host block split in three
        // uses up three. endBlock is still called before returning, to match beginBlock.
        restoreMuteBlocks.fetch_sub(1, std::memory_order_relaxed);
        holdRestoreNotes(hostMidi);
        hostMidi.clear();
        cpuMeter.endBlock();
        return;
    }
    // From here on, midi may be restoreMidi instead of the host's buffer, which is why both are
    // cleared in step 21.
    juce::MidiBuffer& midi = heldRestoreNoteCount > 0 ? withHeldRestoreNotes(hostMidi) : hostMidi;

    // 4-6. Options, magnet switches, macros.
    refreshOptionMirrors();
    refreshMagnetFlags();
    processMacros();
    processMacroMacro();

    // 7. Note sequencer.
    stepSequencer.setBpm(hostBpm.load(std::memory_order_relaxed));
    // Runs before the note-on pass, so that pass and the voices work on the buffer as the
    // sequencer leaves it. The tempo it was given is the one stored by an earlier chunk, since
    // step 22 comes later.
    stepSequencer.processBlock(midi, n);
    cpuMeter.markSection("Sequencer");

    // 8. Transport of the step-sequencer sources.
    bool hasPosition = false;
    juce::AudioPlayHead::PositionInfo position;
    readTransport(hasPosition, position);
    publishTransport(hasPosition, position);
    // Without a host position the sources keep the transport values they were last given.
    if (hasPosition)
    {
        const bool playing = position.getIsPlaying();
        const double ppq = position.getPpqPosition().orFallback(0.0);
        const auto bpm = position.getBpm();
        // Beats per sample: 120 bpm at 48000 Hz gives 120 / 2880000, so one beat takes 24000
        // samples. Without a tempo the step is 0.
        const double ppqPerSample = bpm.hasValue() ? *bpm / (rate * 60.0) : 0.0;
        for (auto& s : stepSeqSources)
        {
            s.hostPlaying = playing;
            s.hostPpq = std::isfinite(ppq) ? ppq : 0.0;
            s.ppqPerSample = std::isfinite(ppqPerSample) ? ppqPerSample : 0.0;
        }
    }

    // 9. Note-on pass.
    for (const auto meta : midi)
    {
        const auto msg = meta.getMessage();
        if (!msg.isNoteOn())
            continue;
        // This runs for each note-on, so a chord of three notes calls it three times. The LFOs
        // have already rendered this chunk, so a phase reset below reaches their process call only
        // in the next one.
        for (auto& s : stepSeqSources)
            s.advanceOnNote();
        for (auto& lfo : lfos)
            if (on(lfo.retrigSwitch, false))
                lfo.phase = 0.0;
        if (looperNoteRetrigFlag && looperPlayingFlag.load(std::memory_order_relaxed))
            retriggerLooper();
    }

    // 10. Step-sequencer sources.
    const uint64_t rowReaders = sourceRowReaders();
    for (auto& s : stepSeqSources)
    {
        if (s.retrigSwitch != nullptr)
            s.retrigOn = s.retrigSwitch->load(std::memory_order_relaxed) > 0.5f;
        if (s.perNoteSwitch != nullptr)
            s.perNoteOn = s.perNoteSwitch->load(std::memory_order_relaxed) > 0.5f;
        if (s.noteSyncValue != nullptr)
            s.noteSyncBeats = s.noteSyncValue->load(std::memory_order_relaxed);
        // At least one step is kept, so a zero or negative parameter value cannot give an empty
        // pattern.
        if (s.stepCountValue != nullptr)
            s.stepCount = std::clamp((int) s.stepCountValue->load(std::memory_order_relaxed), 1, 16);
        // A source index outside the router has no bit in the mask and is treated as read. That
        // test comes first, which also keeps the shift within the router's range.
        s.rowConsumed = static_cast<unsigned>(s.sourceIndex) >= static_cast<unsigned>(ModRouter::numSources)
                        || ((rowReaders >> s.sourceIndex) & 1u) != 0;
        s.process(n);
    }

    // 11. Keep-alive: records whose readers depend on a fresh per-block value.
    {
        auto& r = paramRegistry;
        ModulatedParam* const keepAlive[] = {
            &r.allSpeed, &r.allDepth, &r.allSpeedDepth, &r.envSpeedScale, &r.envDepthScale, &r.lfoSpeedScale,
            &r.lfoDepthScale,
        };
        for (auto* p : keepAlive)
            p->getBlockValue();
        octaveShiftValue = r.octaveShift.getBlockValue();
        // The returned values are discarded, but step 25 reads the value field of several of these
        // records, such as centerX, warpX and magZoom, without calling getBlockValue itself.
        // Dropping an entry would leave those reads dependent on some other caller.
        ModulatedParam* const rest[] = {
            &r.attack, &r.decay, &r.sustain, &r.release, &r.attack2, &r.decay2, &r.sustain2, &r.release2,
            &r.envDepth, &r.envDepth2, &r.attackCurve, &r.decayCurve, &r.releaseCurve, &r.attackCurve2,
            &r.decayCurve2, &r.releaseCurve2, &r.pfCycleSkip, &r.pfCurvature, &r.pfCutoff, &r.pfReso,
            &r.pfDryWet, &r.magSp, &r.wfEnd, &r.magZoom, &r.magCenter, &r.pan12, &r.pan12Detune, &r.panSplit,
            &r.splitDetune, &r.oct2Up, &r.oct2Detune, &r.subMix, &r.sub2Mix, &r.subSource, &r.phaseGlobal,
            &r.centerX, &r.zoomX, &r.warpX, &r.centerY, &r.zoomY,
        };
        for (auto* p : rest)
            p->getBlockValue();
        for (int k = 0; k < 6; ++k)
        {
            r.attackN[k].getBlockValue();
            r.decayN[k].getBlockValue();
            r.sustainN[k].getBlockValue();
            r.releaseN[k].getBlockValue();
            r.envDepthN[k].getBlockValue();
            r.attackCurveN[k].getBlockValue();
            r.decayCurveN[k].getBlockValue();
            r.releaseCurveN[k].getBlockValue();
        }
    }
    cpuMeter.markSection("KeepAlive");

    // 12. Mono mode.
    if (monoShown.load(std::memory_order_relaxed))
        processMono(midi, n);
    else
        synth.setMonoMode(false);
    cpuMeter.markSection("Mono+Snap");

    // 13. Extra oscillators.
    if (extraOscShown.load(std::memory_order_relaxed))
        copyExtraOscSettings();
    cpuMeter.markSection("ExtraOsc");

    // 14. Freeze.
    auto& freeze = effectsChain.freeze.freezeBuffer;
    effectsChain.enabled[EffectsChain::freezeEffect].store(on(freezeEnabledRaw, false), std::memory_order_relaxed);
    // Restored freeze data is decoded on the restoring thread (or by
    // prepareToPlay once the loop has storage), never here.
    const bool hostPlaying = hasPosition && position.getIsPlaying();
    // Read before updateTransport, so playFrozen reflects the freeze state on entry and frozen the
    // state afterwards. A chunk in which frozen is true and playFrozen is false is silent.
    const bool playFrozen = freeze.frozen.load(std::memory_order_relaxed) && hostPlaying;
    const bool frozen = freeze.updateTransport(getPlayHead());
    cpuMeter.markSection("Freeze");

    bool skipSynthesis = false;
    // On the first chunk after a freeze ends, channel 0 addresses all channels and false asks for
    // a stop without tails, so notes left from before the freeze do not ring on. Synthesis resumes
    // in this same chunk, with its MIDI intact.
    if (wasFrozen && !frozen)
    {
        synth.allNotesOff(0, false);
        wasFrozen = false;
    }
    else
    {
        wasFrozen = frozen;
        if (frozen)
        {
            // Notes that arrive during a freeze are dropped, so the source devices in step 20 see
            // none of them either.
            midi.clear();
            if (playFrozen)
                freeze.renderFrozen(buffer);
            else
                buffer.clear();
            cpuMeter.markSection("Voices");
            skipSynthesis = true;
        }
    }

    auto* displayVoice = numVoices > 0 ? voices[0] : nullptr;
    auto* displayEngine = displayVoice != nullptr ? displayVoice->magnetEngine : nullptr;

    if (!skipSynthesis)
    {
        // 15. Magnets.
        for (int i = 0; i < numVoices; ++i)
            if (voices[i] != nullptr && voices[i]->magnetEngine != nullptr)
                voices[i]->magnetEngine->magnetsPaused = magnetsPaused;

        const float x = magSpRaw != nullptr ? magSpRaw->load(std::memory_order_relaxed) : 0.5f;
        magnetSpeedScale = control_curves::magnetSpeedScale(x);

        const bool actionOn = on(actionEnabledRaw, false);
        for (int m = 0; m < kNumMagnets; ++m)
            magnets[m].looperPlayback = looperPlayingFlag.load(std::memory_order_relaxed)
                                        && looperMagRec[m].load(std::memory_order_relaxed) && magnets[m].exists;

        if (!magnetsPaused)
        {
            // The newest voice that has started rendering lends its envelopes
            // to the router's envelope sources.
            for (int a = activeVoiceCount - 1; a >= 0; --a)
            {
                // The list is searched from its end and the first voice that qualifies wins. If
                // none does, or if the magnets are paused, the router's envelope rows are not
                // rewritten here.
                auto* v = activeVoiceList[a];
                if (v == nullptr || v->samplesSinceStart <= 0)
                    continue;
                if (v->envCompute != nullptr)
                    v->envCompute->holdRowsTo(n);
                // Rows 0 and 1 take the two main envelopes, and the extra ones start at row 14, so
                // k = 2 lands in row 16. holdRowsTo must come before the copies, which read n
                // samples of each envelope row.
                std::copy(v->env1Out, v->env1Out + n, modRouter.sourceBuffers[0]);
                std::copy(v->env2Out, v->env2Out + n, modRouter.sourceBuffers[1]);
                for (int k = 0; k < SynthVoice::kNumExtraEnvelopes; ++k)
                    std::copy(v->extraOut[k], v->extraOut[k] + n, modRouter.sourceBuffers[14 + k]);
                break;
            }
            if (displayEngine != nullptr)
                for (int k = 0; k < kNumLfos; ++k)
                    modRouter.lfoPerVoice[k] = on(displayVoice->lfoPerVoice[k], false);
        }
        if (displayEngine != nullptr)
        {
            // Both calls come before the voices render and after looperPlayback has been set for
            // each magnet. Moving them below the voices would make their changes arrive a chunk
            // late.
            moveMagnets(n, actionOn);
            runMagnetLooper(n);
        }

        // 16. Voices.
        synth.updateLayerVoices();
        modRouter.blockSize = n;
        if (monoActionCount > 0)
            renderSynthWithMonoActions(buffer, midi, n);
        else
            synth.renderNextBlock(buffer, midi, 0, n);
        // Voice 0 is the display voice, so the search starts at 1. The meter receives pointers
        // into the first active voice, not copies of its times.
        if (voiceProfilingMirror)
            for (int i = 1; i < numVoices; ++i)
                if (voices[i] != nullptr && voices[i]->isVoiceActive())
                {
                    for (int k = 0; k < SynthVoice::kNumStageTimes; ++k)
                        cpuMeter.voiceProbes[k] = &voices[i]->stageTimes[k];
                    if (auto* me = voices[i]->magnetEngine)
                        for (int k = 0; k < 8; ++k)
                            cpuMeter.magnetProbes[k] = &me->timings[k];
                    break;
                }
        cpuMeter.markSection("Voices");
        // Taken after the playing voices but before the display voice and the effects have run.
        displayBuffers[4].push(buffer.getReadPointer(0), n);

        // 17. Fresh captures for the wave followers, even without an editor.
        if (waveFollowerMask.load(std::memory_order_relaxed) != 0 && !editorOpen.load(std::memory_order_relaxed))
            captureRequested.store(true, std::memory_order_relaxed);

        // 18. Display voice.
        if (displayVoice != nullptr)
            displayVoice->renderNextBlock(buffer, 0, n);
        cpuMeter.markSection("Display");
    }

    // 19-20. Wave followers, source devices and the macro row.
    processWaveFollowers(n);
    // This lies outside the synthesis branch, so it also runs in frozen chunks.
    processSourceDevices(midi, n);

    // 21. The instrument produces no MIDI.
    midi.clear();
    monoActionCount = 0;
    hostMidi.clear();

    // 22. Host tempo for the next block.
    if (hasPosition)
        if (auto bpm = position.getBpm(); bpm.hasValue() && std::isfinite(*bpm) && *bpm > 0.0)
            hostBpm.store((float) *bpm, std::memory_order_relaxed);

    // 23. Delay settings.
    if (effectsChain.enabled[EffectsChain::delayEffect].load(std::memory_order_relaxed))
    {
        auto& r = paramRegistry;
        // hostBpm was updated just above, so the delay already follows this chunk's tempo, while
        // the sequencer ran on the earlier one.
        effectsChain.delay.storeSettings((int) r.delayTime.getBlockValue(), r.delayFeedback.getBlockValue(),
                                         r.delayMix.getBlockValue(), r.delayMs.getBlockValue(),
                                         r.delayPingPong.getBlockValue(), r.delayWidth.getBlockValue(),
                                         r.delayFilter.getBlockValue(), hostBpm.load(std::memory_order_relaxed),
                                         &delayFbMode);
    }

    // 24. Effects, then the freeze recorder.
    if (!frozen)
    {
        // Frozen audio skips this branch because the recorder stores the signal after the effects;
        // running them again would apply them twice, and pushing it would record the loop into
        // itself. The output gain is not part of the recording, so it still acts during playback.
        effectsChain.process(buffer);
        const float* l = buffer.getReadPointer(0);
        const float* r = buffer.getNumChannels() > 1 ? buffer.getReadPointer(1) : l;
        freeze.pushBlock(l, r, n);
        cpuMeter.markSection("Effects");
    }

    // 25. View values for the editor.
    {
        auto& r = paramRegistry;
        zoomXValue.store(r.zoomX.getBlockValue(), std::memory_order_relaxed);
        zoomYValue.store(r.zoomY.getBlockValue(), std::memory_order_relaxed);
        const float targets[5] = { r.centerX.value, r.zoomX.value, r.warpX.value, r.centerY.value, r.phaseGlobal.value };
        // Moves each view value 15 % of the remaining way once per chunk: from 0 towards 1 it goes
        // 0.15, 0.2775, 0.3859. The speed therefore depends on the chunk length. Only the editor's
        // values are smoothed here, not the parameters.
        for (int k = 0; k < 5; ++k)
            viewSmoothing[k] += (targets[k] - viewSmoothing[k]) * 0.15f;
        viewCentreX.store(viewSmoothing[0], std::memory_order_relaxed);
        viewZoomX.store(viewSmoothing[1], std::memory_order_relaxed);
        viewWarpX.store(viewSmoothing[2], std::memory_order_relaxed);
        viewCentreY.store(viewSmoothing[3], std::memory_order_relaxed);
        viewPhase.store(viewSmoothing[4], std::memory_order_relaxed);
        magZoomValue.store(r.magZoom.value, std::memory_order_relaxed);
        magCenterValue.store(r.magCenter.value, std::memory_order_relaxed);
    }

    // 26-28. Output stage and oscilloscope.
    applyOutputStage(buffer);

    // 29.
    cpuMeter.endBlock();
}

// Applies the last gain and filter steps to live and frozen audio alike. outputGain and the two
// dcPrev arrays carry over between calls; resetting them in mid-stream could cause a click.
void VeskProcessor::applyOutputStage(juce::AudioBuffer<float>& buffer)
{
    const int n = buffer.getNumSamples();
    const int channels = buffer.getNumChannels();

    // Gain ramp from the previous block's gain to this block's, then the DC
    // blocker on the left and right channels. Exact silence through a finite
    // ramp and a blocker at rest stays exact silence (the sign of a zero
    // aside) and leaves the blocker at rest: such a channel is passed over.
    const float target = paramRegistry.gain.getBlockValue();
    // The flag must be read before getWritePointer, which resets it. A cleared buffer needs no
    // gain, and n > 0 guards the division. From 0.5 to 1.0 over 4 samples the step is 0.125 and
    // the gains are 0.5, 0.625, 0.75 and 0.875; the next chunk starts at 1.0.
    const bool ramp = !buffer.hasBeenCleared() && n > 0;
    const float step = ramp ? (target - outputGain) / (float) n : 0.0f;
    // Zero times infinity or NaN is NaN, so silence may be skipped only when the gains are finite.
    // A NaN fails these comparisons, and the bound also keeps the difference of the two gains from
    // overflowing.
    const bool finiteRamp = std::abs(outputGain) < 1.0e30f && std::abs(target) < 1.0e30f;
    for (int c = 0; c < channels; ++c)
    {
        float* d = buffer.getWritePointer(c);
        const bool blocked = c < 2;
        // The sample scan comes last, so it is skipped when a cheaper test has already failed. A
        // blocker that is still decaying must run even on silent input, or its tail would be cut
        // off.
        if (finiteRamp && (!blocked || (dcPrevInput[c] == 0.0f && dcPrevOutput[c] == 0.0f)) && isExactSilence(d, n))
        {
            if (blocked)
                std::fill(d, d + n, 0.0f);
            continue;
        }
        if (ramp)
            for (int i = 0; i < n; ++i)
                d[i] *= outputGain + (float) i * step;
        if (!blocked)
            continue;
        float xPrev = dcPrevInput[c], yPrev = dcPrevOutput[c];
        for (int i = 0; i < n; ++i)
        {
            const float x = d[i];
            // A constant input fades out: a steady 1 gives 1, 0.9993, 0.9986 and so on towards 0.
            // At 48000 Hz the corner lies near 5 Hz, below the audible range.
            const float y = x - xPrev + 0.9993f * yPrev;
            xPrev = x;
            yPrev = y;
            d[i] = y;
        }
        dcPrevInput[c] = xPrev;
        dcPrevOutput[c] = yPrev;
    }
    // Stored even when the ramp was skipped, so after a silent chunk the sound starts at the new
    // gain rather than gliding from an old one.
    outputGain = target;
    cpuMeter.markSection("Gain");

    if (scopeOpen.load(std::memory_order_relaxed) && channels > 0)
    {
        const float* l = buffer.getReadPointer(0);
        // The ring takes the left channel after gain and DC blocking. pos is the next slot to
        // write and wraps to 0 at kScopeLength; it is published once, after the whole chunk has
        // been written.
        int pos = scopeWritePos.load(std::memory_order_relaxed);
        for (int i = 0; i < n; ++i)
        {
            scopeRing[pos] = l[i];
            pos = (pos + 1) % kScopeLength;
        }
        scopeWritePos.store(pos, std::memory_order_relaxed);
    }
}
