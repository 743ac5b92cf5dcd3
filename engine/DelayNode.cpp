/*
 * Echoes the input through one circular line per channel, with filtered, saturated feedback. For
 * each sample the engine glides the delay time, reads an interpolated tap, removes its DC, writes
 * input plus feedback back to the line, then pans and mixes the tap into the output. The channels
 * never feed each other; ping-pong is a moving output gain. Settings arrive through
 * storeSettings() and are picked up by the next process() call, while prepare() sizes the lines
 * beforehand.
 */
#include "engine/DelayNode.h"

#include <algorithm>
#include <cmath>

// From index 1 on, each group of three holds the dotted, plain and triplet length of one note.
const float DelayEngine::divisionQuarterNotes[numDivisions] = {
    0.0f,   0.1875f, 0.125f, 0.08333f, 0.375f, 0.25f, 0.16667f, 0.75f, 0.5f,    0.33333f,
    1.5f,   1.0f,    0.66667f, 3.0f,   2.0f,   1.33333f, 6.0f,  4.0f,  2.66667f,
};

namespace
{
constexpr auto relaxed = std::memory_order_relaxed;

// The feedback filters' cutoff, kept below Nyquist at every sample rate.
double feedbackCutoff(float setting, double sampleRate) noexcept
{
    // Setting 0.5 gives about 316 Hz and -0.5 gives 2000 Hz. Positive settings up to about 0.167
    // all end at the 20 Hz floor below.
    double hz = setting > 0.0f ? 5.0 * std::pow(4000.0, static_cast<double>(setting))
                               : 200.0 * std::pow(100.0, static_cast<double>(setting) + 1.0);
    // Must come before the limits, because clamp, max and min would let NaN through.
    if (std::isnan(hz))
        hz = 1000.0;
    hz = std::max(std::clamp(hz, 5.0, 20000.0), 20.0);
    return std::min(hz, maxFilterCutoff(sampleRate));
}

// Limits what enters the line: mode 0 bends softly towards k, mode 1 clips at k, any other mode
// bends towards 2k. With k = 1, an s of 2 becomes 0.96, 1 and 1.52.
float saturateWrite(float s, float k, int mode) noexcept
{
    if (mode == 0)
        s = std::tanh(s / k) * k;
    else if (mode == 1)
        s = std::clamp(s, -k, k);
    else
        s = std::tanh(s / (2.0f * k)) * 2.0f * k;
    // The tiny offset keeps a fading line out of slow denormal numbers. A NaN is stored as
    // silence, or it would circulate in the feedback.
    s += 1.0e-20f;
    return std::isfinite(s) ? s : 0.0f;
}
} // namespace

DelayEngine::DelayEngine()
{
    // Gives the lines a size at once, so process() can run before the host's first prepare().
    prepare(44100.0);
}

double DelayEngine::delaySeconds(int division, float tempo, float extraMilliseconds) noexcept
{
    const int index = std::clamp(division, 0, numDivisions - 1);
    // Index 8 at 120 BPM gives 0.5 s * 0.5 = 0.25 s. Tempos under 20 count as 20.
    const double beatSeconds = 60.0 / std::max(static_cast<double>(std::isfinite(tempo) ? tempo : 120.0f), 20.0);
    const double seconds = beatSeconds * divisionQuarterNotes[index] + static_cast<double>(extraMilliseconds) * 0.001;
    return std::isfinite(seconds) ? seconds : 0.0;
}

void DelayEngine::clearPositions() noexcept
{
    writePos = 0;
    // From 0 the delay time glides up to its target again.
    smoothedDelay = 0.0f;
    pingPongPhase = 0.0f;
    lastTapLeft = lastTapRight = 0.0f;
    dcLeft = dcRight = 0.0f;
}

void DelayEngine::prepare(double newSampleRate)
{
    if (std::isfinite(newSampleRate) && newSampleRate > 0.0)
        sampleRate = newSampleRate;
    // Two seconds, and never so short that the clamp of the delay time inverts.
    length = std::max(static_cast<int32_t>(2.0 * sampleRate), 4);
    lineLeft.resize(static_cast<size_t>(length), 0.0f);
    lineRight.resize(static_cast<size_t>(length), 0.0f);
    // The old write position could lie beyond a shortened line.
    clearPositions();
    for (auto* f : { &filterLeft, &filterRight })
    {
        f->sampleRate = sampleRate;
        f->cutoff = std::min(f->cutoff, maxFilterCutoff(sampleRate));
        f->computeCoefficients();
    }
}

void DelayEngine::reset() noexcept
{
    std::fill(lineLeft.begin(), lineLeft.end(), 0.0f);
    std::fill(lineRight.begin(), lineRight.end(), 0.0f);
    clearPositions();
    filterLeft.reset();
    filterRight.reset();
}

void DelayEngine::updateFeedbackFilters(float setting) noexcept
{
    const double hz = feedbackCutoff(setting, sampleRate);
    const double morph = setting > 0.0f ? 1.0 : 0.0;
    for (auto* f : { &filterLeft, &filterRight })
    {
        f->morph = morph;
        // Runs on every process() call with the filter on, so coefficients are recomputed only
        // after a change.
        if (f->cutoff != hz || f->q != 0.5)
        {
            f->cutoff = hz;
            f->q = 0.5;
            f->computeCoefficients();
        }
    }
}

void DelayEngine::process(float* left, float* right, int n) noexcept
{
    const float wet = mix.load(relaxed);
    // Also leaves on NaN. The buffers stay dry and the lines keep their contents and positions.
    if (length <= 0 || !(wet >= 0.001f))
        return;

    const double seconds = delaySeconds(syncIndex.load(relaxed), bpm.load(relaxed), extraMs.load(relaxed));
    float fb = feedback.load(relaxed);
    // clamp would pass NaN on. The 0.95 ceiling makes repeats fade.
    fb = std::isnan(fb) ? 0.0f : std::clamp(fb, 0.0f, 0.95f);
    if (seconds < 0.0001)
        fb = 0.0f;

    // The tap also reads one sample further back, so length - 2 keeps both reads within one turn.
    // At 44.1 kHz a 3 s delay is held to 88198 samples. The minimum is 1 because the tap is read
    // before the current sample is written.
    const float maxDelay = static_cast<float>(length - 2);
    const float target = std::min(std::max(static_cast<float>(sampleRate * seconds), 1.0f), maxDelay);

    const float filterSetting = filter.load(relaxed);
    const bool filterOn = std::abs(filterSetting) > 0.001f;
    if (filterOn)
        updateFeedbackFilters(filterSetting);

    const float pp = pingPong.load(relaxed);
    const float ppAmount = std::abs(pp);
    const bool pingPongOn = ppAmount > 0.001f;
    const float w = width.load(relaxed);
    const int32_t* modePointer = feedbackMode.load(relaxed);

    for (int i = 0; i < n; ++i)
    {
        const float xL = left[i];
        const float xR = right[i];

        // Covers 0.2 percent of the remaining distance per sample, a time constant of about 500
        // samples, so a new delay time slides in without a jump.
        smoothedDelay += (target - smoothedDelay) * 0.002f;
        smoothedDelay = std::clamp(smoothedDelay, 1.0f, maxDelay);

        // A delay of 100.25 takes 0.75 of the sample 100 back and 0.25 of the one 101 back.
        const int whole = static_cast<int>(smoothedDelay);
        const float t = smoothedDelay - static_cast<float>(whole);
        int p = writePos - whole;
        if (p < 0)
            p += length;
        int q = p - 1;
        if (q < 0)
            q += length;
        const float tapL = lineLeft[static_cast<size_t>(p)] + t * (lineLeft[static_cast<size_t>(q)] - lineLeft[static_cast<size_t>(p)]);
        const float tapR = lineRight[static_cast<size_t>(p)] + t * (lineRight[static_cast<size_t>(q)] - lineRight[static_cast<size_t>(p)]);

        // DC blocker, with its corner near 5 Hz at 44.1 kHz; it stops an offset from building up
        // in the loop. Its state is stored before the width gains below change yL and yR.
        float yL = tapL - lastTapLeft + 0.9993f * dcLeft;
        float yR = tapR - lastTapRight + 0.9993f * dcRight;
        lastTapLeft = tapL;
        lastTapRight = tapR;
        dcLeft = yL;
        dcRight = yR;

        float fL = yL * fb;
        float fR = yR * fb;
        if (filterOn)
        {
            fL = static_cast<float>(filterLeft.processSample(fL));
            fR = static_cast<float>(filterRight.processSample(fR));
        }
        // Without ping-pong, width acts inside the loop, so the first echo is unaffected. Width
        // 0.5 silences the left feedback and 1 inverts it; negative values do the same on the
        // right.
        if (!pingPongOn)
        {
            if (w > 0.001f)
                fL *= 1.0f - 2.0f * w;
            else if (w < -0.001f)
                fR *= 1.0f + 2.0f * w;
        }

        const int mode = modePointer != nullptr ? *modePointer : 0;
        // The ceiling follows the input so that loud input is hardly bent: a peak of 1 gives k =
        // 4, and mode 0 writes 4 * tanh(0.25), about 0.98.
        const float k = std::max(1.0f, 4.0f * std::max(std::abs(xL), std::abs(xR)));
        lineLeft[static_cast<size_t>(writePos)] = saturateWrite(xL + fL, k, mode);
        lineRight[static_cast<size_t>(writePos)] = saturateWrite(xR + fR, k, mode);
        if (++writePos >= length)
            writePos = 0;

        // The phase gains 1 per delay time, so side runs from 0 to 1 during one echo and back
        // during the next. A delay above one sample keeps the step below 1, so one subtraction
        // wraps it.
        if (seconds >= 0.0001 && smoothedDelay > 1.0f)
        {
            pingPongPhase += 1.0f / smoothedDelay;
            if (pingPongPhase >= 2.0f)
                pingPongPhase -= 2.0f;
        }
        float side = pingPongPhase < 1.0f ? pingPongPhase : 2.0f - pingPongPhase;
        if (pp < 0.0f)
            side = 1.0f - side;

        // With ping-pong, width shapes the output and leaves the loop alone. At width 0.25 and
        // side 0 the left factor is 0.5 and the right 1; at side 1 they swap.
        if (pingPongOn && std::abs(w) > 0.001f)
        {
            const float a = std::abs(w);
            if (w > 0.0f)
            {
                yL *= 1.0f - 2.0f * a * (1.0f - side);
                yR *= 1.0f - 2.0f * a * side;
            }
            else
            {
                yL *= 1.0f - 2.0f * a * side;
                yR *= 1.0f - 2.0f * a * (1.0f - side);
            }
        }

        // At full ping-pong and side 0.25, left gets 0.75 of its echo and right 0.25.
        float outL = (1.0f - ppAmount * side) * yL * wet + (1.0f - wet) * xL;
        float outR = (1.0f - ppAmount * (1.0f - side)) * yR * wet + (1.0f - wet) * xR;
        if (mode != 0)
        {
            outL = std::clamp(outL, -1.0f, 1.0f);
            outR = std::clamp(outR, -1.0f, 1.0f);
        }
        left[i] = outL;
        right[i] = outR;
    }
}

void DelayNode::processStereo(float* left, float* right, int numSamples)
{
    if (enabled == nullptr || !enabled->load(relaxed) || left == nullptr)
        return;
    engine.process(left, right != nullptr ? right : left, numSamples);
}

void DelayNode::storeSettings(int syncIndex, float feedback, float mix, float extraMs, float pingPong, float width,
                              float filter, float bpm, const int32_t* feedbackMode) noexcept
{
    // The feedbackMode target must outlive its use here, since process() reads through the pointer
    // for every sample.
    engine.syncIndex.exchange(syncIndex, relaxed);
    engine.feedback.exchange(feedback, relaxed);
    engine.mix.exchange(mix, relaxed);
    engine.extraMs.exchange(extraMs, relaxed);
    engine.pingPong.exchange(pingPong, relaxed);
    engine.width.exchange(width, relaxed);
    engine.filter.exchange(filter, relaxed);
    engine.bpm.exchange(bpm, relaxed);
    engine.feedbackMode.exchange(feedbackMode, relaxed);
}
