/*
 * Records stereo audio into a ring one loop long and, once frozen, plays that ring back in step
 * with the host's song position. updateTransport reads the host, sets the loop length and decides
 * between recording and playback; the push methods fill the ring and renderFrozen reads it. Two
 * flags guard the shared state: the audio side passes through enter and leave and gives up at once
 * if refused, while prepare, reset and loadState wait in takeOver until the audio side is out.
 * saveState and loadState carry the settings and, while frozen, the audio itself as text.
 */
#include "engine/FreezeBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <thread>

namespace
{
// Enough for single values that publish nothing else; the ordering of the sample data comes from
// the two gate flags and from allocated.
constexpr auto relaxed = std::memory_order_relaxed;

// Largest magnitude a sample offset may take before it is turned into an
// integer; far beyond any real song position, far inside int64.
constexpr double maxSampleOffset = 4.0e18;

// Seconds to samples for a span of quarter notes, kept in double and then in
// 64-bit so that a song position of many hours cannot overflow. Returns false
// for a result that is not finite.
bool quarterNotesToSamples(double quarterNotes, float bpm, double rate, int64_t& out) noexcept
{
    // Two quarter notes at 120 bpm and 48000 Hz give 2 * 60 / 120 * 48000 = 48000 samples. The
    // floor of 20 bpm keeps a zero or negative tempo out of the division. On failure out is left
    // untouched, and the callers then keep their previous position.
    const double samples = std::trunc(quarterNotes * 60.0 / std::max(static_cast<double>(bpm), 20.0) * rate);
    if (!std::isfinite(samples))
        return false;
    out = static_cast<int64_t>(std::clamp(samples, -maxSampleOffset, maxSampleOffset));
    return true;
}

// The remainder takes the sign of the position, so a negative one needs the length added: -3 in a
// loop of 10 gives 7. The length must be above zero.
int32_t wrapIndex(int64_t position, int32_t length) noexcept
{
    const int64_t m = position % length;
    return static_cast<int32_t>(m < 0 ? m + length : m);
}

int32_t clampIndex(int64_t position, int32_t length) noexcept
{
    // The inner max keeps the upper bound from dropping below the lower one, so an empty loop
    // yields index 0.
    return static_cast<int32_t>(std::clamp<int64_t>(position, 0, std::max(length - 1, 0)));
}

// A state value as a finite double, or the fallback.
double readFinite(const juce::ValueTree& tree, const char* key, double fallback)
{
    if (!tree.hasProperty(key))
        return fallback;
    const double v = static_cast<double>(tree.getProperty(key));
    return std::isfinite(v) ? v : fallback;
}

// A state value as an int, clamped into [lo, hi] before conversion (a huge or
// non-finite stored number must not reach an int cast).
int32_t readInt(const juce::ValueTree& tree, const char* key, int32_t fallback, int32_t lo, int32_t hi)
{
    const double v = readFinite(tree, key, static_cast<double>(fallback));
    return static_cast<int32_t>(std::clamp(std::trunc(v), static_cast<double>(lo), static_cast<double>(hi)));
}

// The framework's alphabet is ".ABC...XYZabc...xyz0123456789+"; characters
// 43..122 outside it decode as 0 and every other character is skipped, as in
// MemoryBlock::fromBase64Encoding.
struct Base64Table
{
    // Six-bit value of each character, or -1 for one to skip. It is indexed by unsigned char, so
    // bytes above 127 stay inside the table.
    int8_t value[256];

    constexpr Base64Table() : value()
    {
        for (int c = 0; c < 256; ++c)
            value[c] = (c >= 43 && c <= 122) ? 0 : -1;
        for (int c = 'A'; c <= 'Z'; ++c)
            value[c] = static_cast<int8_t>(c - 'A' + 1);
        for (int c = 'a'; c <= 'z'; ++c)
            value[c] = static_cast<int8_t>(c - 'a' + 27);
        for (int c = '0'; c <= '9'; ++c)
            value[c] = static_cast<int8_t>(c - '0' + 53);
        value[static_cast<int>('+')] = 63;
    }
};

constexpr Base64Table base64Table;
} // namespace

// Reads the text made by MemoryBlock::toBase64Encoding: a decimal byte count, a dot, then six bits
// per character. Returns the number of floats filled, which follows the announced count and not
// the characters found, or 0 without a dot or a destination.
int64_t decodeFloatsFromBase64(const juce::String& text, float* dest, int64_t maxSamples) noexcept
{
    const char* s = text.toRawUTF8();
    const char* dot = std::strchr(s, '.');
    if (dot == nullptr || dest == nullptr || maxSamples <= 0)
        return 0;

    const int64_t announcedBytes = juce::String(s, static_cast<size_t>(dot - s)).getLargeIntValue();
    // The announced count comes from the stored text, so it is held to what dest can take. A
    // negative count gives 0, and a trailing partial float is dropped: 10 bytes make 2 samples.
    const int64_t samples = std::clamp<int64_t>(announcedBytes / 4, 0, maxSamples);
    const int64_t bytesWanted = samples * 4;

    auto* out = reinterpret_cast<unsigned char*>(dest);
    int64_t bytes = 0;
    uint32_t bits = 0;
    int numBits = 0;

    for (const char* p = dot + 1; *p != 0 && bytes < bytesWanted; ++p)
    {
        const int8_t v = base64Table.value[static_cast<unsigned char>(*p)];
        if (v < 0)
            continue;
        // Characters fill the accumulator from the low end. For "BA", the values 2 and 1 give 2 |
        // 1 << 6 = 66, which goes out as one byte and leaves 4 bits waiting. At most 13 bits are
        // held at a time.
        bits |= static_cast<uint32_t>(v) << numBits;
        numBits += 6;
        if (numBits >= 8)
        {
            out[bytes++] = static_cast<unsigned char>(bits & 0xff);
            bits >>= 8;
            numBits -= 8;
        }
    }

    // Text that ends early leaves silence in the rest of the announced span, not old samples.
    std::fill(out + bytes, out + bytesWanted, static_cast<unsigned char>(0));

#if JUCE_BIG_ENDIAN
    for (int64_t i = 0; i < samples; ++i)
    {
        uint32_t w;
        std::memcpy(&w, dest + i, 4);
        w = juce::ByteOrder::swap(w);
        std::memcpy(dest + i, &w, 4);
    }
#endif
    return samples;
}

//==============================================================================
void FreezeBuffer::takeOver() noexcept
{
    bool expected = false;
    while (!ownedElsewhere.compare_exchange_weak(expected, true))
    {
        expected = false;
        std::this_thread::yield();
    }
    while (audioInside.load())
        std::this_thread::yield();
}

void FreezeBuffer::handBack() noexcept
{
    ownedElsewhere.store(false, std::memory_order_release);
}

// Mirror image of takeOver: announce first, then check. Both sides rely on the default
// sequentially consistent order here; with a weaker one each could miss the other's flag and both
// go in. The flag is a plain yes or no, so calls must not nest or overlap, since the first leave
// would clear it for both.
bool FreezeBuffer::enter() noexcept
{
    audioInside.store(true);
    if (ownedElsewhere.load())
    {
        audioInside.store(false, std::memory_order_release);
        return false;
    }
    return true;
}

void FreezeBuffer::leave() noexcept
{
    audioInside.store(false, std::memory_order_release);
}

// Called between takeOver and handBack. Both channels get the full capacity, so a later change of
// loop length needs no allocation. If memory runs out both are emptied and allocated stays false,
// which makes the audio methods do nothing.
bool FreezeBuffer::ensureChannels()
{
    if (allocated.load(std::memory_order_acquire))
        return true;
    try
    {
        left.assign(static_cast<size_t>(capacity), 0.0f);
        right.assign(static_cast<size_t>(capacity), 0.0f);
    }
    catch (const std::bad_alloc&)
    {
        left = {};
        right = {};
        return false;
    }
    // Set last, with release order, so that a thread which sees it true also sees both vectors at
    // full size.
    allocated.store(true, std::memory_order_release);
    return true;
}

//==============================================================================
void FreezeBuffer::prepare(double newSampleRate)
{
    takeOver();
    // An unusable rate keeps the previous one. The rate has to be stored before updateLoopLength,
    // which multiplies by it.
    if (std::isfinite(newSampleRate) && newSampleRate > 0.0)
        sampleRate.store(newSampleRate, relaxed);
    ensureChannels();
    updateLoopLength();
    handBack();
}

// Silences the ring and rewinds the positions, but leaves the frozen and captured flags and the
// loop length as they are.
void FreezeBuffer::reset()
{
    takeOver();
    writePos.store(0, relaxed);
    playPos = 0;
    loopStartBufPos.store(0, relaxed);
    playing = false;
    std::fill(left.begin(), left.end(), 0.0f);
    std::fill(right.begin(), right.end(), 0.0f);
    handBack();
}

// Length is bars * beats per bar * 60 / bpm * rate: 4 bars of 4 at 120 bpm last 8 s, or 384000
// samples at 48000 Hz before the cap. A bar count of zero or less stands for a quarter of a bar.
// The result lies between 1 and capacity, so indexes below it fit the vectors.
void FreezeBuffer::updateLoopLength()
{
    const int32_t b = bars.load(relaxed);
    const float barCount = b <= 0 ? 0.25f : static_cast<float>(b);
    const float numerator = static_cast<float>(std::max(timeSigNumerator.load(relaxed), 1));
    const float seconds = barCount * numerator * 60.0f / std::max(bpm.load(relaxed), 20.0f);
    double samples = std::trunc(static_cast<double>(seconds) * sampleRate.load(relaxed));
    if (!(samples >= 1.0)) // NaN as well
        samples = 1.0;
    if (samples > static_cast<double>(capacity))
        samples = static_cast<double>(capacity);
    loopLength.store(static_cast<int32_t>(samples), relaxed);
}

//==============================================================================
bool FreezeBuffer::updateTransport(juce::AudioPlayHead* playHead)
{
    if (!enter())
        return false;

    // Position and play state start afresh on each call, so a host that reports nothing counts as
    // stopped at 0. Tempo and signature instead keep their last known values.
    hostPpq = 0.0;
    hostPlaying = hostLooping = false;
    const bool isFrozen = frozen.load(relaxed);

    if (playHead != nullptr)
    {
        if (const auto pos = playHead->getPosition())
        {
            if (const auto tempo = pos->getBpm(); tempo && std::isfinite(*tempo))
                bpm.store(static_cast<float>(*tempo), relaxed);
            if (const auto sig = pos->getTimeSignature())
                timeSigNumerator.store(sig->numerator, relaxed);
            if (const auto ppq = pos->getPpqPosition(); ppq && std::isfinite(*ppq))
                hostPpq = *ppq;
            hostPlaying = pos->getIsPlaying();
            hostLooping = pos->getIsLooping();

            if (!hostLooping && !isFrozen)
                bars.store(4, relaxed);
            if (hostLooping)
            {
                if (const auto loop = pos->getLoopPoints();
                    loop && std::isfinite(loop->ppqStart) && std::isfinite(loop->ppqEnd))
                {
                    loopStartPpq = loop->ppqStart;
                    loopEndPpq = loop->ppqEnd;
                    if (!isFrozen)
                    {
                        const double perBar = static_cast<double>(std::max(timeSigNumerator.load(relaxed), 1));
                        // A host loop from quarter note 8 to 24 with 4 beats per bar gives 16 / 4
                        // = 4 bars. A very short or reversed loop still counts as one bar.
                        const double loopBars = std::round((loopEndPpq - loopStartPpq) / perBar);
                        // The loop length caps itself at the capacity; the bar count only
                        // has to stay a sane int.
                        bars.store(static_cast<int32_t>(std::clamp(loopBars, 1.0, 1.0e6)), relaxed);
                    }
                }
            }
            // While frozen the length must hold still, since the recorded audio was laid out for
            // it. The exception is the first host position after loadState, which worked out its
            // length before this host's tempo and signature were known.
            if (!isFrozen || lengthPending)
            {
                updateLoopLength();
                lengthPending = false;
            }
        }
    }

    const int32_t length = loopLength.load(relaxed);
    const bool haveChannels = allocated.load(std::memory_order_acquire);

    if (isFrozen && length > 0 && haveChannels)
    {
        // Runs once per freeze. The write position is where the next sample would have gone, so in
        // a full ring it holds the oldest one and playback begins there. After a restore captured
        // is already true, which protects the stored start and song position from being
        // overwritten.
        if (!playing && !captured)
        {
            const int32_t start = clampIndex(writePos.load(relaxed), length);
            loopStartBufPos.store(start, relaxed);
            playPos = start;
            freezePpq.store(hostPpq, relaxed);
            captured = true;
        }
        playing = true;
        leave();
        return true;
    }

    playing = false;
    if (!isFrozen)
        captured = false;
    if (length <= 0 || !haveChannels)
    {
        leave();
        return false;
    }
    if (hostPlaying && hostLooping)
    {
        int64_t offset = 0;
        // While the host loops, the write position follows the song, so that ring index 0 matches
        // the loop start: 48000 samples into the host loop records at index 48000, wrapped to the
        // length. Positions ahead of the loop start count as 0.
        if (quarterNotesToSamples(std::max(0.0, hostPpq - loopStartPpq), bpm.load(relaxed),
                                  sampleRate.load(relaxed), offset))
            writePos.store(wrapIndex(offset, length), relaxed);
    }
    // A restore may have left the write position past a shorter loop; the
    // recorder wraps it on its next sample, the display must not see it.
    playPosition.store(static_cast<float>(clampIndex(writePos.load(relaxed), length)) / static_cast<float>(length),
                       relaxed);
    leave();
    return false;
}

// The caller must have passed enter and checked allocated. A write position left outside a loop
// that has since become shorter restarts at 0.
void FreezeBuffer::pushOne(float l, float r) noexcept
{
    const int32_t length = loopLength.load(relaxed);
    if (length <= 0)
        return;
    int32_t w = writePos.load(relaxed);
    if (w < 0 || w >= length)
        w = 0;
    left[static_cast<size_t>(w)] = l;
    right[static_cast<size_t>(w)] = r;
    writePos.store(w + 1 >= length ? 0 : w + 1, relaxed);
}

void FreezeBuffer::pushSample(float l, float r)
{
    if (!enter())
        return;
    if (allocated.load(std::memory_order_acquire))
        pushOne(l, r);
    leave();
}

void FreezeBuffer::pushBlock(const float* l, const float* r, int numSamples)
{
    // The null test comes before enter, so this return has no gate to release. A null right
    // channel records the left one on both sides.
    if (l == nullptr || !enter())
        return;
    if (allocated.load(std::memory_order_acquire))
    {
        if (r == nullptr)
            r = l;
        // The ring takes the block in at most a few straight runs, ending
        // where pushing sample by sample would.
        const int32_t length = loopLength.load(relaxed);
        if (length > 0 && numSamples > 0)
        {
            int32_t w = writePos.load(relaxed);
            if (w < 0 || w >= length)
                w = 0;
            for (int i = 0; i < numSamples;)
            {
                // Each run stops at the end of the input or of the ring, whichever is nearer. With
                // length 10, w = 8 and 5 samples, the runs are 2 and 3 and w ends at 3. Wrapping w
                // straight after a run keeps the next one above zero, so the loop ends.
                const int run = static_cast<int>(std::min<int64_t>(numSamples - i, length - w));
                std::copy(l + i, l + i + run, left.data() + w);
                std::copy(r + i, r + i + run, right.data() + w);
                i += run;
                w += run;
                if (w >= length)
                    w = 0;
            }
            writePos.store(w, relaxed);
        }
    }
    leave();
}

// Overwrites the first two channels with the loop; a mono buffer gets the left side only. When the
// gate is refused or there is no loop, the buffer stays as it came in.
void FreezeBuffer::renderFrozen(juce::AudioBuffer<float>& buffer)
{
    if (!enter())
        return;
    const int32_t length = loopLength.load(relaxed);
    if (length <= 0 || !allocated.load(std::memory_order_acquire) || buffer.getNumChannels() < 1)
    {
        leave();
        return;
    }

    // With the host running, the read position is worked out anew for each block from the distance
    // to the freeze point, so jumps in the song carry over. For length 100 and start 30, an offset
    // of 250 wraps to 50 and reads at 80; -20 wraps to 80 and reads at 10. With the host stopped,
    // playback carries on from the last position.
    if (hostPlaying)
    {
        int64_t offset = 0;
        if (quarterNotesToSamples(hostPpq - freezePpq.load(relaxed), bpm.load(relaxed), sampleRate.load(relaxed),
                                  offset))
        {
            const int32_t start = clampIndex(loopStartBufPos.load(relaxed), length);
            playPos = wrapIndex(static_cast<int64_t>(wrapIndex(offset, length)) + start, length);
        }
    }
    if (playPos < 0 || playPos >= length)
        playPos = 0;

    float* out0 = buffer.getWritePointer(0);
    float* out1 = buffer.getNumChannels() >= 2 ? buffer.getWritePointer(1) : nullptr;
    const int n = buffer.getNumSamples();
    for (int i = 0; i < n; ++i)
    {
        out0[i] = left[static_cast<size_t>(playPos)];
        if (out1 != nullptr)
            out1[i] = right[static_cast<size_t>(playPos)];
        if (++playPos >= length)
            playPos = 0;
    }
    playPosition.store(static_cast<float>(playPos) / static_cast<float>(length), relaxed);
    leave();
}

//==============================================================================
void FreezeBuffer::saveState(juce::ValueTree& tree) const
{
    const bool isFrozen = frozen.load(relaxed);
    const int32_t length = loopLength.load(relaxed);
    tree.setProperty("freezeActive", isFrozen, nullptr);
    tree.setProperty("freezeLength", length, nullptr);
    tree.setProperty("freezeWritePos", writePos.load(relaxed), nullptr);
    tree.setProperty("freezeBpm", static_cast<double>(bpm.load(relaxed)), nullptr);
    tree.setProperty("freezeTimeSigNum", timeSigNumerator.load(relaxed), nullptr);
    tree.setProperty("freezeBars", bars.load(relaxed), nullptr);
    tree.setProperty("freezeSampleRate", sampleRate.load(relaxed), nullptr);
    tree.setProperty("freezePpq", freezePpq.load(relaxed), nullptr);
    tree.setProperty("freezeLoopStartBufPos", loopStartBufPos.load(relaxed), nullptr);

    // The audio is written only while frozen, as just the first length samples of each channel.
    // The length is read once above, so the stored figure and the encoded size agree.
    if (isFrozen && length > 0 && hasChannels())
    {
        static_assert(sizeof(float) == 4, "the saved loop is 32-bit floats");
        const auto bytes = static_cast<size_t>(length) * sizeof(float);
        auto encode = [bytes](const std::vector<float>& channel)
        {
#if JUCE_BIG_ENDIAN
            juce::MemoryBlock block(bytes);
            auto* dest = static_cast<uint32_t*>(block.getData());
            for (size_t i = 0; i < bytes / 4; ++i)
            {
                uint32_t w;
                std::memcpy(&w, channel.data() + i, 4);
                // Stored samples are little-endian, which is what decodeFloatsFromBase64 swaps
                // back from.
                dest[i] = juce::ByteOrder::swap(w);
            }
#else
            juce::MemoryBlock block(channel.data(), bytes);
#endif
            return block.toBase64Encoding();
        };
        tree.setProperty("freezeBufL", encode(left), nullptr);
        tree.setProperty("freezeBufR", encode(right), nullptr);
    }
}

// Restores under takeOver, so the audio side sees the old state or the new one, not a mix. An
// early return added here would have to call handBack first, or the audio methods would stay shut
// out.
void FreezeBuffer::loadState(const juce::ValueTree& tree)
{
    takeOver();

    // Stored positions are refused when not finite and clamped into the loop
    // once its length is known; the stored length, tempo, signature and rate
    // are not read back (the loop follows the current host).
    frozen.store(static_cast<bool>(tree.getProperty("freezeActive", false)), relaxed);
    bars.store(readInt(tree, "freezeBars", 4, -1000000, 1000000), relaxed);
    freezePpq.store(readFinite(tree, "freezePpq", 0.0), relaxed);
    const int32_t storedStart = readInt(tree, "freezeLoopStartBufPos", 0, 0, capacity);
    const int32_t storedWrite = readInt(tree, "freezeWritePos", 0, 0, capacity);

    // A restored freeze counts as captured already, so updateTransport keeps the start and song
    // position loaded here. lengthPending lets it recompute the length once.
    captured = frozen.load(relaxed);
    lengthPending = true;
    playing = false;
    playPos = 0;

    // Needs the bar count loaded above, and has to come before the clamping below, which depends
    // on the new length.
    updateLoopLength();
    const int32_t length = loopLength.load(relaxed);
    writePos.store(length < 2 ? 0 : clampIndex(storedWrite, length), relaxed);
    loopStartBufPos.store(length < 2 ? 0 : clampIndex(storedStart, length), relaxed);

    if (ensureChannels())
    {
        const juce::String textL = tree.getProperty("freezeBufL").toString();
        const juce::String textR = tree.getProperty("freezeBufR").toString();
        // Both channels must be present, otherwise the ring keeps what it held. Decoding is capped
        // at capacity, the size ensureChannels gave each vector.
        if (textL.isNotEmpty() && textR.isNotEmpty())
        {
            decodeFloatsFromBase64(textL, left.data(), capacity);
            decodeFloatsFromBase64(textR, right.data(), capacity);
        }
    }

    handBack();
}
