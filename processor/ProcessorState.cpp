// Whole-state save and restore. A state blob is outside input: every value
// that becomes an index, a size or a number the engine computes with is
// clamped or refused here, and nothing else of the processor changes when a
// blob is refused.

#include "processor/VeskProcessor.h"
#include "processor/SafeXml.h"

#include "modulation/DebugLog.h"
#include "modulation/ModTargets.h"
#include "engine/BufferOscNode.h"
#include "engine/ExtraOscNode.h"
#include "engine/SynthVoice.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <vector>

namespace
{
constexpr auto relaxed = std::memory_order_relaxed;
constexpr int kRing = VeskProcessor::kLooperLength;

// The fifteen dynamics parameters saved per magnet ("magForce" + m ...).
constexpr const char* kDynamicsBases[] = {
    "magForce", "magSpeed", "magSpeedY", "magUpDown", "magLeftRight", "magPhase", "magSize", "magPolarity",
    "magShape", "magResolution", "magFx", "magUnfold", "magBend", "magDelay", "magFeedback",
};

// The save goes by what the parameters say as well as by the records: the
// records follow their "_exists" parameters only at the next audio block, and
// a state saved before it must not lose magnets switched on meanwhile.
bool savedAsPresent(VeskProcessor& p, int magnet)
{
    if (p.magnets[magnet].exists)
        return true;
    const auto* raw = p.parameters.getRawParameterValue("mag" + juce::String(magnet) + "_exists");
    return raw != nullptr && raw->load(std::memory_order_relaxed) > 0.5f;
}

constexpr const char* kStalePrefixes[] = {
    "mag", "mod_", "stepVal_", "lfoSync_", "lfoBeatMult_", "looper", "posMod", "eoShape", "eoOctave",
};

constexpr const char* kStaleNames[] = {
    "autoZoomEnabled", "hardWallEnabled", "delayFeedbackLoop", "magnetAddMode", "brickwallLimiter", "reverbBroken",
    "zoomOutRepeat", "vowelSet", "vowelContrast", "idleEnabled", "source1Type", "source2Type", "source3Type",
    "source4Type", "presetName", "presetCategory",
};

constexpr const char* kPosModValueKeys[] = { "startX", "startY", "endX", "endY" };

const juce::Identifier kParam { "PARAM" };
const juce::Identifier kId { "id" };
const juce::Identifier kValue { "value" };
const juce::Identifier kMotionCapture { "MotionCapture" };

juce::String str(int v) { return juce::String(v); }

void logState(const juce::String& message)
{
    if (DebugLog::wants("statedbg"))
        DebugLog::getInstance().log(juce::String("statedbg"), message);
}

// A property as a finite number, else the default (absent, text that is no
// number, NaN and infinities alike).
double readFinite(const juce::ValueTree& tree, const juce::Identifier& key, double fallback)
{
    if (!tree.hasProperty(key))
        return fallback;
    const auto& v = tree.getProperty(key);
    const double d = v.isString() ? v.toString().trim().getDoubleValue() : static_cast<double>(v);
    return std::isfinite(d) ? d : fallback;
}

// The same for a float field: a finite double beyond a float's range would
// still arrive as an infinity.
float readFloat(const juce::ValueTree& tree, const juce::Identifier& key, float fallback)
{
    const auto f = static_cast<float>(readFinite(tree, key, fallback));
    return std::isfinite(f) ? f : fallback;
}

// A property as an integer within [lo, hi] (clamped); non-finite gives the default.
int readInt(const juce::ValueTree& tree, const juce::Identifier& key, int fallback, int lo, int hi)
{
    const double d = readFinite(tree, key, fallback);
    return static_cast<int>(juce::jlimit(static_cast<double>(lo), static_cast<double>(hi), std::trunc(d)));
}

int ringIndex(long long index) noexcept
{
    const long long r = index % kRing;
    return static_cast<int>(r < 0 ? r + kRing : r);
}

juce::ValueTree findParamChild(juce::ValueTree& tree, const juce::String& id)
{
    for (int i = 0; i < tree.getNumChildren(); ++i)
    {
        auto child = tree.getChild(i);
        if (child.hasType(kParam) && child.getProperty(kId).toString() == id)
            return child;
    }
    return {};
}

void setParamChildValue(juce::ValueTree& tree, const juce::String& id, double value)
{
    if (auto child = findParamChild(tree, id); child.isValid())
        child.setProperty(kValue, value, nullptr);
}

bool isStaleProperty(const juce::String& name)
{
    for (auto* prefix : kStalePrefixes)
        if (name.startsWith(prefix))
            return true;
    for (auto* stale : kStaleNames)
        if (name == stale)
            return true;
    return name.startsWith("freeze") && name != "freezeActive";
}

juce::String encodeFloats(const float* data, int count)
{
    static_assert(sizeof(float) == 4, "the looper rings are saved as 32-bit floats");
#if JUCE_BIG_ENDIAN
    std::vector<uint32_t> words(static_cast<size_t>(count));
    std::memcpy(words.data(), data, static_cast<size_t>(count) * 4);
    for (auto& w : words)
        w = juce::ByteOrder::swap(w);
    return juce::MemoryBlock(words.data(), words.size() * 4).toBase64Encoding();
#else
    return juce::MemoryBlock(data, static_cast<size_t>(count) * 4).toBase64Encoding();
#endif
}

// Decodes a ring saved by encodeFloats into dest, only when it holds exactly
// count floats; otherwise dest keeps its content.
void decodeFloats(const juce::ValueTree& tree, const juce::Identifier& key, float* dest, int count)
{
    if (!tree.hasProperty(key))
        return;
    const auto text = tree.getProperty(key).toString();
    // The text announces its byte count before the "."; the decoder would
    // allocate whatever it says, so the count is checked first.
    const int dot = text.indexOfChar('.');
    if (dot <= 0 || !text.substring(0, dot).containsOnly("0123456789")
        || text.substring(0, dot).getLargeIntValue() != static_cast<juce::int64>(count) * 4)
        return;
    juce::MemoryBlock block;
    if (!block.fromBase64Encoding(text))
        return;
    if (block.getSize() != static_cast<size_t>(count) * 4)
        return;
#if JUCE_BIG_ENDIAN
    auto* words = static_cast<uint32_t*>(block.getData());
    for (int i = 0; i < count; ++i)
        words[i] = juce::ByteOrder::swap(words[i]);
#endif
    std::memcpy(dest, block.getData(), static_cast<size_t>(count) * 4);
}

// A ring position: any finite number, reduced into the ring.
int readRingPosition(const juce::ValueTree& tree, const juce::Identifier& key)
{
    const double d = juce::jlimit(-1.0e15, 1.0e15, readFinite(tree, key, 0.0));
    return ringIndex(static_cast<long long>(d));
}

// Copies len samples of a ring in ring order, starting at ring-order
// position first, where ring-order position 0 lies at ring index start.
void copyRingOrder(const float* ring, int start, int first, int len, std::vector<float>& out)
{
    out.resize(static_cast<size_t>(len));
    for (int i = 0; i < len; ++i)
        out[static_cast<size_t>(i)] = ring[ringIndex(static_cast<long long>(start) + first + i)];
}
} // namespace

//==============================================================================
void VeskProcessor::getStateInformation(juce::MemoryBlock& destData)
{
    auto tree = getFullState();
    logState("getStateInformation: props=" + str(tree.getNumProperties()) + " children=" + str(tree.getNumChildren()));
    if (auto xml = tree.createXml())
        copyXmlToBinary(*xml, destData);
}

void VeskProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return;
    // A host blob is outside input: nesting deep enough to exhaust the
    // parser's stack is refused before it is parsed.
    auto xml = parseBinaryUserXml(data, (size_t) sizeInBytes);
    if (xml == nullptr || !xml->hasTagName(parameters.state.getType().toString()))
        return;

    auto tree = juce::ValueTree::fromXml(*xml);
    if (!tree.isValid())
        return;
    logState("setStateInformation: size=" + str(sizeInBytes) + " props=" + str(tree.getNumProperties()));
    restoreFullState(tree);
    stateRestored.exchange(true);
}

//==============================================================================
void VeskProcessor::clearAbsentMagnets(juce::ValueTree& tree)
{
    for (int i = 0; i < kNumMagnets; ++i)
    {
        if (savedAsPresent(*this, i))
            continue;

        const juce::String prefix = "mag" + str(i) + "_";
        tree.removeProperty(prefix + "exists", nullptr);
        tree.removeProperty(prefix + "x", nullptr);
        tree.removeProperty(prefix + "y", nullptr);

        for (auto* base : kDynamicsBases)
        {
            const juce::String id = base + str(i);
            auto* param = parameters.getParameter(id);
            if (param == nullptr)
                continue;
            const float normalised = juce::jlimit(0.0f, 1.0f, param->getDefaultValue());
            setParamChildValue(tree, id, param->getNormalisableRange().convertFrom0to1(normalised));
        }
    }
}

void VeskProcessor::writeLooper(juce::ValueTree& tree)
{
    const int recorded = looperSamplesRecorded;
    if (recorded <= 0 || !(looperPlayingFlag || looperCaptured.load(relaxed)))
        return;

    const int n = juce::jmin(recorded, kRing);
    const int frozenHead = ringIndex(looperFrozenWriteHead);
    const int ringStart = ringIndex(static_cast<long long>(frozenHead) - n);

    const auto loopPos = [](float v) { return std::isfinite(v) ? juce::jlimit(0.0f, 1.0f, v) : 0.0f; };
    const float startPos = loopPos(loopStart.load(relaxed));
    const float endPos = loopPos(loopEnd.load(relaxed));
    const int s = static_cast<int>(startPos * static_cast<float>(n - 1));
    const int e = static_cast<int>(endPos * static_cast<float>(n - 1));
    const int s0 = s - 64 > 0 ? s - 64 : 0;
    const int len = juce::jmin(e + 64, n - 1) - s0 + 1;

    // A loop that ends before it starts, or that is a single sample, cannot
    // be rescaled into a trimmed recording; it is kept whole.
    const bool trimmed = e >= s && len >= 2 && len < n && (startPos > 0.001f || endPos < 0.999f);
    const int first = trimmed ? s0 : 0;
    const int count = trimmed ? len : n;

    // Saved in ring order, so position 0 of the saved ring is the oldest
    // sample, with all three counters at the saved length.
    tree.setProperty("looperSamplesRecorded", count, nullptr);
    tree.setProperty("looperWriteHead", count, nullptr);
    tree.setProperty("looperFrozenWriteHead", count, nullptr);

    std::vector<float> scratch;
    for (int j = 0; j < kNumMagnets; ++j)
    {
        if (!magnets[j].exists)
            continue;
        copyRingOrder(looperX[j], ringStart, first, count, scratch);
        tree.setProperty("looperX" + str(j), encodeFloats(scratch.data(), count), nullptr);
        copyRingOrder(looperY[j], ringStart, first, count, scratch);
        tree.setProperty("looperY" + str(j), encodeFloats(scratch.data(), count), nullptr);
    }

    if (trimmed)
    {
        const float span = static_cast<float>(len - 1);
        setParamChildValue(tree, "looperLoopStart", static_cast<float>(s - s0) / span);
        setParamChildValue(tree, "looperLoopEnd", static_cast<float>(e - s0) / span);
    }

    for (int j = 0; j < kNumMagnets; ++j)
    {
        if (!magnets[j].exists)
            continue;
        tree.setProperty("looperRecSpeed" + str(j), static_cast<double>(looperRecSpeed[j]), nullptr);
        if (looperMagRec[j])
            tree.setProperty("looperMagRec" + str(j), true, nullptr);
    }
}

juce::ValueTree VeskProcessor::getFullState()
{
    juce::ValueTree tree;
    juce::String savedOrder, savedExtraIdx;
    {
        const juce::ScopedLock orderLock(moduleOrderLock);
        tree = parameters.copyState();
        savedOrder = procOrder;
        savedExtraIdx = procExtraIdx;
    }

    for (int i = 0; i < kNumMagnets; ++i)
    {
        const auto& m = magnets[i];
        if (!savedAsPresent(*this, i))
            continue;
        for (auto* base : kDynamicsBases)
        {
            const juce::String id = base + str(i);
            if (auto* raw = parameters.getRawParameterValue(id))
                setParamChildValue(tree, id, raw->load(relaxed));
        }
        // A magnet the audio block has not placed yet has no live position;
        // its position parameters stand as they are.
        if (!m.exists)
            continue;
        const juce::String prefix = "mag" + str(i) + "_";
        setParamChildValue(tree, prefix + "posX", m.posX);
        setParamChildValue(tree, prefix + "posY", m.posY);
        setParamChildValue(tree, prefix + "dirX", m.dirX);
        setParamChildValue(tree, prefix + "dirY", m.dirY);
    }

    for (int i = tree.getNumProperties(); --i >= 0;)
    {
        const auto name = tree.getPropertyName(i);
        if (isStaleProperty(name.toString()))
            tree.removeProperty(name, nullptr);
    }

    for (int i = tree.getNumChildren(); --i >= 0;)
        if (tree.getChild(i).hasType(kMotionCapture))
            tree.removeChild(i, nullptr);

    clearAbsentMagnets(tree);

    logState("getFullState: spawnOrder=" + savedOrder + " spawnExtraIdx=" + savedExtraIdx);
    tree.setProperty("spawnOrder", savedOrder, nullptr);
    tree.setProperty("spawnExtraIdx", savedExtraIdx, nullptr);

    tree.setProperty("looperStripZoom", static_cast<double>(looperStripZoom), nullptr);
    tree.setProperty("looperStripZoomCenter", static_cast<double>(looperStripZoomCenter), nullptr);

    writeLooper(tree);

    effectsChain.freeze.freezeBuffer.saveState(tree);

    for (int t = 0; t < ModRouter::numTargets; ++t)
        for (int s = 0; s < ModRouter::slotsPerTarget; ++s)
        {
            const auto& slot = modRouter.mappings[t][s];
            if (!slot.isUsed())
                continue;
            const juce::String key = "mod_" + str(t) + "_" + str(s);
            tree.setProperty(key + "_src", slot.getSource(), nullptr);
            tree.setProperty(key + "_amt", static_cast<double>(slot.getAmount()), nullptr);
        }

    for (int j = 0; j < kNumMagnets; ++j)
        for (int k = 0; k < kPosModSlotsPerMagnet; ++k)
        {
            const auto& slot = posModSlots[j][k];
            if (!slot.active)
                continue;
            const juce::String key = "posMod" + str(j) + "_" + str(k) + "_";
            tree.setProperty(key + "active", true, nullptr);
            tree.setProperty(key + "src", slot.source.get(), nullptr);
            tree.setProperty(key + "startX", static_cast<double>(slot.startX), nullptr);
            tree.setProperty(key + "startY", static_cast<double>(slot.startY), nullptr);
            tree.setProperty(key + "endX", static_cast<double>(slot.endX), nullptr);
            tree.setProperty(key + "endY", static_cast<double>(slot.endY), nullptr);
        }

    // The motion lanes are written as XML children; appending them to the
    // tree directly gives the same document without a copy of the whole tree.
    {
        juce::XmlElement lanes("PARAMETERS");
        saveMotionCapture(motionLanes, lanes);
        for (auto* e : lanes.getChildIterator())
            tree.appendChild(juce::ValueTree::fromXml(*e), nullptr);
    }

    if (auto* display = synth.getSynthVoice(0))
        for (int e = 0; e < SynthVoice::kNumExtraOscs; ++e)
            if (auto* osc = display->extraOscs[e])
            {
                tree.setProperty("eoShape" + str(e), osc->shape.load(), nullptr);
                tree.setProperty("eoOctave" + str(e), osc->octave.load(), nullptr);
            }

    const auto preset = getPresetIdentity();
    if (preset.name.isNotEmpty())
        tree.setProperty("presetName", preset.name, nullptr);
    if (preset.category.isNotEmpty())
        tree.setProperty("presetCategory", preset.category, nullptr);

    return tree;
}

//==============================================================================
void VeskProcessor::restoreLooper(const juce::ValueTree& tree)
{
    const int n = readInt(tree, "looperSamplesRecorded", 0, -1, kRing + 1);
    if (n < 1 || n > kRing)
    {
        looperWriteHead = 0;
        looperSamplesRecorded = 0;
        looperCaptured.store(false, relaxed);
        looperPlayingFlag = false;
        looperRecording.store(true, relaxed);
        return;
    }

    looperSamplesRecorded = n;
    // Positions are ring positions whatever the blob says.
    looperWriteHead = readRingPosition(tree, "looperWriteHead");
    looperFrozenWriteHead = readRingPosition(tree, "looperFrozenWriteHead");

    for (int j = 0; j < kNumMagnets; ++j)
    {
        decodeFloats(tree, "looperX" + str(j), looperX[j], n);
        decodeFloats(tree, "looperY" + str(j), looperY[j], n);
        const juce::Identifier speedKey { "looperRecSpeed" + str(j) };
        if (tree.hasProperty(speedKey))
            looperRecSpeed[j] = readFloat(tree, speedKey, looperRecSpeed[j]);
        looperMagRec[j] = static_cast<bool>(tree.getProperty("looperMagRec" + str(j), false));
    }

    looperCaptured.store(true, relaxed);
    looperPlayingFlag = true;
    looperRecording.store(false, relaxed);
    if (auto* playing = parameters.getParameter("looperPlaying"))
        playing->setValueNotifyingHost(1.0f);
}

void VeskProcessor::restoreFullState(const juce::ValueTree& source)
{
    // Silence first: every block from here until four blocks after the swap
    // is muted, whatever the audio thread is doing.
    restoreMuteBlocks.store(kRestoreMuteBlocks, relaxed);
    restoring.store(true, relaxed);

    // The wrappers run no audio block while processing is suspended (they
    // wait for the current one and output silence instead), so the resets
    // and table rewrites below never meet a running block, and the audio
    // path takes no lock of its own.
    const bool wasSuspended = isSuspended();
    suspendProcessing(true);

    // Work on a private copy: its values are made safe before use, and a
    // root tag that differs only in case still fits the parameter tree.
    juce::ValueTree tree(parameters.state.getType());
    tree.copyPropertiesAndChildrenFrom(source, nullptr);
    sanitiseParameterValues(tree);

    modRouter.exitAssignMode();
    looperPlayingFlag = false;
    looperRecording.store(false, relaxed);

    // Carried out by the audio thread at the top of its next block.
    synth.requestAllNotesOff();
    synth.requestVoiceReset();
    effectsChain.resetAll();
    for (auto& lfo : lfos)
        lfo.resetPhase();
    modRouter.clearAll();

    for (auto& row : posModSlots)
        for (auto& slot : row)
            slot = PosModSlot {};
    for (auto& m : magnets)
        m.looperPlayback = false;
    for (auto& t : macroTargets)
        t = MacroTarget {};
    for (auto& binding : magMacroBindings)
    {
        for (auto& entry : binding.entries)
            entry = MacroTarget {};
        binding.settleTicks = 0;
        binding.writing = false;
        binding.asleep = true;
    }

    paramRegistry.resetRefreshCounters();

    // Parameters the tree does not mention (a state saved before they
    // existed) go back to their defaults; the parameter tree adds children
    // for them while it takes the state, so the list is taken first.
    std::set<juce::String> present;
    for (const auto& child : tree)
        if (child.hasType(kParam))
            present.insert(child.getProperty(kId).toString());

    {
        const juce::ScopedLock orderLock(moduleOrderLock);
        parameters.replaceState(tree);
    }
    for (auto* p : getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(p))
            if (present.count(ranged->getParameterID()) == 0)
                ranged->setValueNotifyingHost(ranged->getDefaultValue());

    const auto raw = [this](const juce::String& id) -> float {
        auto* value = parameters.getRawParameterValue(id);
        return value != nullptr ? value->load(relaxed) : 0.0f;
    };

    for (int i = 0; i < kNumMagnets; ++i)
    {
        auto& m = magnets[i];
        const juce::String prefix = "mag" + str(i) + "_";
        m.exists = raw(prefix + "exists") > 0.5f;
        m.speedLR = raw(prefix + "speedLR") > 0.5f;
        m.speedDU = raw(prefix + "speedDU") > 0.5f;
        m.openLR = raw(prefix + "openLR") > 0.5f;
        m.openDU = raw(prefix + "openDU") > 0.5f;
        m.anchored = raw(prefix + "anchored") > 0.5f;
        m.reversed = raw(prefix + "reversed") > 0.5f;
        m.muted = raw(prefix + "muted") > 0.5f;
        m.parked = raw(prefix + "parked") > 0.5f;
        m.posX = raw(prefix + "posX");
        m.posY = raw(prefix + "posY");
        m.dirX = raw(prefix + "dirX");
        m.dirY = raw(prefix + "dirY");
        m.distortType = static_cast<int32_t>(raw(prefix + "distortType"));
        m.cluster = static_cast<int32_t>(raw(prefix + "cluster"));
        m.motionX = m.motionY = 0.0f;
        m.velocityX = m.velocityY = 0.0f;
    }

    const juce::String orderStr = tree.getProperty("spawnOrder", juce::String()).toString();
    const juce::String extraStr = tree.getProperty("spawnExtraIdx", juce::String()).toString();
    logState("restoreFullState: spawnOrder=" + orderStr + " spawnExtraIdx=" + extraStr);
    // Always taken, also when empty: a state without modules must not bring
    // back the order of the one it replaces.
    setModuleOrder(orderStr, extraStr);
    {
        const juce::ScopedLock orderLock(moduleOrderLock);
        parameters.state.setProperty("spawnOrder", procOrder, nullptr);
        parameters.state.setProperty("spawnExtraIdx", procExtraIdx, nullptr);
    }

    looperStripZoom = readFloat(tree, "looperStripZoom", 1.0f);
    looperStripZoomCenter = readFloat(tree, "looperStripZoomCenter", 0.5f);

    restoreLooper(tree);

    auto& freezeBuffer = effectsChain.freeze.freezeBuffer;
    if (freezeBuffer.hasChannels())
    {
        freezeBuffer.loadState(tree);
    }
    else
    {
        // No storage before the first prepare; the loop is decoded there, off
        // the audio thread, rather than allocated at construction.
        pendingFreezeState = tree.createCopy();
        freezeRestorePending.store(true, std::memory_order_release);
    }

    // The saved mappings, found in one pass over the root keys rather than
    // by probing all 3200 possible names; added target by target and slot by
    // slot, as a probe in that order would add them.
    {
        struct SavedMapping
        {
            int target, slot, source;
            float amount;
        };
        std::vector<SavedMapping> saved;
        for (int i = 0; i < tree.getNumProperties(); ++i)
        {
            const auto name = tree.getPropertyName(i).toString();
            if (!name.startsWith("mod_") || !name.endsWith("_src"))
                continue;
            const auto parts = juce::StringArray::fromTokens(name.substring(4, name.length() - 4), "_", "");
            if (parts.size() != 2 || !parts[0].containsOnly("0123456789") || !parts[1].containsOnly("0123456789")
                || parts[0].isEmpty() || parts[1].isEmpty() || parts[0].length() > 3 || parts[1].length() > 1)
                continue;
            const int t = parts[0].getIntValue(), s = parts[1].getIntValue();
            // Only the names the writer produces ("mod_7_0_src", never "mod_07_0_src").
            if (t >= ModRouter::numTargets || s >= ModRouter::slotsPerTarget || juce::String(t) != parts[0])
                continue;
            const juce::String key = "mod_" + str(t) + "_" + str(s);
            const int src = readInt(tree, key + "_src", -1, -1, ModRouter::numSources);
            if (src >= 0)
                saved.push_back({ t, s, src, readFloat(tree, key + "_amt", 1.0f) });
        }
        std::sort(saved.begin(), saved.end(),
                  [](const SavedMapping& a, const SavedMapping& b) { return a.target != b.target ? a.target < b.target : a.slot < b.slot; });
        for (int t = 0; t < ModRouter::numTargets; ++t)
            modRouter.clearTarget(t);
        for (const auto& m : saved)
            modRouter.addMapping(m.source, m.target, m.amount);
    }

    for (int k = 0; k < kNumStepSeqSources; ++k)
        for (int l = 0; l < StepSeqSource::kNumSteps; ++l)
            stepSeqSources[k].steps[l] = raw("stepVal" + str(k) + "_" + str(l));

    {
        const float bpm = hostBpm.load(relaxed);
        const double tempo = bpm < 20.0f ? 120.0 : static_cast<double>(bpm);
        for (int l = 0; l < kNumLfos; ++l)
        {
            const double beats = raw("lfoBeatMult" + str(l));
            lfos[l].syncBeats = beats;
            lfos[l].syncPeriodMs = beats > 0.0 ? 60000.0 / tempo * beats : 0.0;
            for (int v = 0; v < Synth::kNumVoices; ++v)
                if (auto* voice = synth.getSynthVoice(v))
                {
                    voice->voiceLfos[l].syncBeats = lfos[l].syncBeats.load();
                    voice->voiceLfos[l].syncPeriodMs = lfos[l].syncPeriodMs.load();
                }
        }
    }

    // The unison count follows the state, with or without an editor.
    synth.unisonVoiceCount.store(juce::jlimit(1, 8, juce::roundToInt(raw("unisonVoices"))));

    for (int n = 1; n <= kNumSourceDevices; ++n)
        sourceDevices[n - 1].type = static_cast<int32_t>(raw("sourceType" + str(n)));

    for (int j = 0; j < kNumMagnets; ++j)
        for (int k = 0; k < kPosModSlotsPerMagnet; ++k)
        {
            auto& slot = posModSlots[j][k];
            slot = PosModSlot {};
            const juce::String key = "posMod" + str(j) + "_" + str(k) + "_";
            if (!tree.hasProperty(key + "active"))
                continue;
            const int src = readInt(tree, key + "src", -1, -1, ModRouter::numSources);
            // A slot whose source is no router source stays free.
            if (src < 0 || src >= ModRouter::numSources)
                continue;
            slot.source = src;
            slot.startX = readFloat(tree, key + "startX", 0.0f);
            slot.startY = readFloat(tree, key + "startY", 0.0f);
            slot.endX = readFloat(tree, key + "endX", 0.0f);
            slot.endY = readFloat(tree, key + "endY", 0.0f);
            slot.active = static_cast<bool>(tree.getProperty(key + "active", false));
        }

    {
        // Only the "MotionCapture" children matter to the lanes; the rest of
        // the tree (looper rings included) is not turned into XML for them.
        juce::XmlElement lanes("PARAMETERS");
        for (const auto& child : tree)
            if (child.hasType(kMotionCapture))
                if (auto xml = child.createXml())
                    lanes.addChildElement(xml.release());
        loadMotionCapture(motionLanes, lanes);
    }

    for (int e = 0; e < SynthVoice::kNumExtraOscs; ++e)
    {
        const auto shape = static_cast<int32_t>(raw("eoShape" + str(e)));
        const auto octave = static_cast<int32_t>(raw("eoOctave" + str(e)));
        for (int v = 0; v < Synth::kNumVoices; ++v)
            if (auto* voice = synth.getSynthVoice(v); voice != nullptr && voice->extraOscs[e] != nullptr)
            {
                voice->extraOscs[e]->shape = shape;
                voice->extraOscs[e]->octave = octave;
            }
    }

    setPresetIdentity({ tree.getProperty("presetName", juce::String()).toString(),
                        tree.getProperty("presetCategory", juce::String()).toString() });

    {
        const int shape = static_cast<int>(raw("oscShape"));
        for (int v = 0; v < Synth::kNumVoices; ++v)
            if (auto* voice = synth.getSynthVoice(v); voice != nullptr && voice->bufferOsc != nullptr)
                voice->bufferOsc->osc.setWaveform(shape);
    }

    deriveModuleSwitchesFromState();

    suspendProcessing(wasSuspended);
}

void VeskProcessor::sanitiseParameterValues(juce::ValueTree& tree)
{
    for (auto child : tree)
    {
        if (!child.hasType(kParam) || !child.hasProperty(kValue))
            continue;
        const auto& v = child.getProperty(kValue);
        const double d = v.isString() ? v.toString().trim().getDoubleValue() : static_cast<double>(v);
        auto* param = parameters.getParameter(child.getProperty(kId).toString());
        if (param == nullptr)
            continue;
        // Values beyond the range (or beyond a float) would reach the
        // parameter's curve as infinities; non-finite ones take the default.
        const auto& range = param->getNormalisableRange();
        const double value = std::isfinite(d) ? juce::jlimit(static_cast<double>(range.start), static_cast<double>(range.end), d)
                                              : range.convertFrom0to1(juce::jlimit(0.0f, 1.0f, param->getDefaultValue()));
        if (value != d)
            child.setProperty(kValue, value, nullptr);
    }

    for (int i = 0; i < tree.getNumProperties(); ++i)
    {
        const auto name = tree.getPropertyName(i);
        const auto& v = tree.getProperty(name);
        if ((v.isDouble() || v.isInt() || v.isInt64()) && !std::isfinite(static_cast<double>(v)))
            tree.setProperty(name, 0.0, nullptr);
    }
}

//==============================================================================
VeskProcessor::PresetIdentity VeskProcessor::getPresetIdentity() const
{
    std::shared_ptr<const PresetIdentity> current;
    {
        const juce::ScopedLock lock(presetLock);
        current = presetIdentity;
    }
    return *current;
}

void VeskProcessor::setPresetIdentity(PresetIdentity identity)
{
    auto next = std::make_shared<const PresetIdentity>(std::move(identity));
    {
        const juce::ScopedLock lock(presetLock);
        presetIdentity.swap(next);
    }
    // The identity it replaces goes here, outside the lock, once no reader holds it.
}

//==============================================================================
void VeskProcessor::setModuleOrder(const juce::String& order, const juce::String& extraIndices)
{
    const juce::ScopedLock orderLock(moduleOrderLock);
    procOrder = order;
    procExtraIdx = extraIndices;
    const auto codes = juce::StringArray::fromTokens(order, ",", "");
    const auto extras = juce::StringArray::fromTokens(extraIndices, ",", "");
    procCount = codes.size();
    for (int i = 0; i < procCount && i < kMaxModules; ++i)
    {
        procCodes[i] = codes[i].isEmpty() ? 0 : static_cast<char>(codes[i][0]);
        // Instance indices stay within what any module kind can hold.
        procIndices[i] = i < extras.size() ? juce::jlimit(-1, kMaxModules - 1, extras[i].getIntValue()) : 0;
    }
}

void VeskProcessor::deriveModuleSwitchesFromState()
{
    // The editor's layout rewrites the order copy on the message thread.
    const juce::ScopedLock orderLock(moduleOrderLock);
    const int count = juce::jlimit(0, kMaxModules, procCount);

    bool hasCode[128] = {};
    uint32_t followers = 0;
    for (int i = 0; i < count; ++i)
    {
        const auto c = static_cast<unsigned char>(procCodes[i]);
        if (c < 128)
            hasCode[c] = true;
        // The editor shows at most three wave followers.
        if (c == 'H' && procIndices[i] >= 0 && procIndices[i] < 3)
            followers |= 1u << procIndices[i];
    }

    // The editor respawns every module of the order, which switches each
    // effect on; without any order (a state no editor ever saw) the enable
    // parameters are the only record.
    const auto enableParam = [this](const char* id) {
        auto* value = parameters.getRawParameterValue(id);
        return value != nullptr && value->load(relaxed) > 0.5f;
    };
    struct EffectSwitch
    {
        int effect;
        char code;
        const char* parameter;
    };
    static constexpr EffectSwitch effects[] = {
        { EffectsChain::chorusEffect, 'C', "chorusEnabled" },
        { EffectsChain::delayEffect, 'D', "delayEnabled" },
        { EffectsChain::reverbEffect, 'R', "reverbEnabled" },
        { EffectsChain::extraFilterEffect, 'F', "efEnabled" },
        { EffectsChain::saturatorEffect, '3', "tanhCompEnabled" },
        { EffectsChain::mainVolumeEffect, 'G', "mainVolEnabled" },
    };
    for (const auto& e : effects)
        effectsChain.enabled[e.effect].store(count > 0 ? hasCode[(int) e.code] : enableParam(e.parameter), relaxed);
    // Freeze has no module entry; its switch is its parameter.
    effectsChain.enabled[EffectsChain::freezeEffect].store(enableParam("freezeEnabled"), relaxed);

    if (count > 0)
        effectsChain.setOrder(procCodes, count);

    monoShown.store(hasCode[(int) 'M'], relaxed);
    extraOscShown.store(hasCode[(int) 'E'], relaxed);
    waveFollowerMask.store(followers, relaxed);
    waveFollowerCount.store(juce::countNumberOfBits(followers), relaxed);
}

void VeskProcessor::applyPendingFreezeState()
{
    if (!freezeRestorePending.exchange(false, std::memory_order_acq_rel))
        return;
    effectsChain.freeze.freezeBuffer.loadState(pendingFreezeState);
    pendingFreezeState = {};
}
