/*
 * Draws a waveform that holds still for a steady tone. Each timer tick copies the ring into linear
 * order, looks for a rising crossing to start from, interpolates 1024 points from there into
 * `trace`, and repaints only if they differ visibly from the points remembered at the last
 * repaint. The paint reads `trace` alone, so a silent capture leaves the last picture standing.
 */
#include "widgets/OscilloscopeDisplay.h"

#include "processor/VeskProcessor.h"
#include "widgets/LastDrawn.h"

#include <cmath>

OscilloscopeDisplay::OscilloscopeDisplay(VeskProcessor& p) : processor(p)
{
    static_assert(kRingLength == VeskProcessor::kScopeLength, "the display copies the whole ring");
    startTimerHz(30);
}

OscilloscopeDisplay::~OscilloscopeDisplay()
{
    stopTimer();
}

void OscilloscopeDisplay::timerCallback()
{
    if (capture() && traceMovedSinceDrawn())
        repaint();
}

bool OscilloscopeDisplay::traceMovedSinceDrawn()
{
    // The paint scales a sample by 0.45 of the height.
    const float tolerance = lastdrawn::kPixelTolerance / juce::jmax(1.0f, 0.45f * (float) getHeight());
    const int count = juce::jmin(trace.size(), kTraceLength);
    bool moved = drawnHeight != getHeight() || drawnCount != count;
    for (int j = 0; !moved && j < count; ++j)
        moved = !lastdrawn::near(trace.getUnchecked(j), drawnTrace[j], tolerance);
    if (moved)
    {
        // Remembered only when a repaint is due, so slow drift adds up against the drawn trace
        // until it shows, instead of passing unnoticed tick by tick.
        std::copy_n(trace.begin(), count, drawnTrace);
        drawnCount = count;
        drawnHeight = getHeight();
    }
    return moved;
}

bool OscilloscopeDisplay::capture()
{
    // The ring is read while the audio thread writes it; a copy may mix two
    // blocks, which a display can live with.
    int head = processor.scopeWritePos.load(std::memory_order_relaxed);
    if (head < 0 || head >= kRingLength)
        head = 0;
    float peak = 0.0f;
    for (int i = 0; i < kRingLength; ++i)
    {
        const float s = processor.scopeRing[(head + i) % kRingLength];
        // An infinite sample would make the trigger level infinite too, and a NaN would reach the
        // path's coordinates.
        ordered[i] = std::isfinite(s) ? s : 0.0f;
        peak = std::max(peak, std::abs(ordered[i]));
    }
    if (peak < 0.001f)
        return false;

    // The signal must first fall to -level before a rise through level counts, so small ripple
    // around zero cannot trigger. With a peak of 0.5 the level is 0.05; samples 0.03 and 0.07
    // cross it halfway, giving a fraction of 0.5.
    const float level = 0.1f * peak;
    int start = 0;
    float fraction = 0.0f;
    bool armed = false;
    // Searching only the first 1024 samples leaves room for a full trace after the latest start;
    // without a crossing the trace starts at 0.
    for (int k = 1; k < kTraceLength; ++k)
    {
        if (!armed)
        {
            armed = ordered[k] <= -level;
            continue;
        }
        if (ordered[k - 1] < level && ordered[k] >= level)
        {
            start = k - 1;
            const float rise = ordered[k] - ordered[k - 1];
            fraction = rise > 0.0001f ? (level - ordered[k - 1]) / rise : 0.0f;
            break;
        }
    }

    trace.resize(kTraceLength);
    for (int j = 0; j < kTraceLength; ++j)
    {
        const float p = (float) (j + start) + fraction;
        const int n = (int) p;
        const float r = p - (float) n;
        float v = 0.0f;
        if (n < kRingLength - 1)
            v = (1.0f - r) * ordered[n] + r * ordered[n + 1];
        else if (n == kRingLength - 1)
            v = ordered[n];
        trace.set(j, v);
    }
    return true;
}

void OscilloscopeDisplay::paint(juce::Graphics& g)
{
    const auto b = getLocalBounds().toFloat();
    g.fillAll(juce::Colour(0xFF0A0A18u));
    g.setColour(juce::Colour(0xFF333333u));
    g.drawHorizontalLine((int) (b.getY() + b.getHeight() * 0.5f), b.getX(), b.getRight());

    const int count = trace.size();
    // Before the first audible capture there is just the centre line.
    if (count < 2)
        return;
    const float step = b.getWidth() / (float) (count - 1);
    const float mid = b.getY() + b.getHeight() * 0.5f, scale = 0.45f * b.getHeight();
    juce::Path path;
    path.preallocateSpace(3 * count + 3);
    path.startNewSubPath(b.getX(), mid - scale * trace.getUnchecked(0));
    for (int j = 1; j < count; ++j)
        path.lineTo(b.getX() + step * (float) j, mid - scale * trace.getUnchecked(j));
    g.setColour(juce::Colour(0xFF00E676u));
    g.strokePath(path, juce::PathStrokeType(1.5f));
}
