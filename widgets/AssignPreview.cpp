/*
 * Strokes one arc between two normalised positions three times, widest and faintest first, so the
 * opaque line lands on top of its own glow.
 */
#include "widgets/AssignPreview.h"

#include "modulation/DebugLog.h"

#include <algorithm>
#include <atomic>

namespace
{
// One count for every knob's preview: the debug line comes every 30th paint.
std::atomic<int> previewPaints { 0 };
} // namespace

void AssignPreview::paint(juce::Graphics& g, float centreX, float centreY, float radius, float trackWidth,
                          float startAngle, float angleRange) const
{
    if (!active)
        return;

    // min and max let a drag run either way: start 0.8 and end 0.3 over a range of 4 radians give
    // an arc from 1.2 to 3.2 past startAngle.
    const float from = startAngle + std::min(start, end) * angleRange;
    const float to = startAngle + std::max(start, end) * angleRange;
    juce::Path arc;
    arc.addCentredArc(centreX, centreY, radius, radius, 0.0f, from, to, true);
    const struct
    {
        float alpha, width;
    } strokes[] = { { 0.15f, trackWidth + 6.0f }, { 0.35f, trackWidth + 3.0f }, { 1.0f, trackWidth } };
    for (auto s : strokes)
    {
        g.setColour(juce::Colours::white.withAlpha(s.alpha));
        g.strokePath(arc, juce::PathStrokeType(s.width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    // The count advances on each active paint even when the log is off. fetch_add returns the old
    // value, so paints 1, 31 and 61 qualify.
    if (previewPaints.fetch_add(1, std::memory_order_relaxed) % 30 == 0 && DebugLog::wants("modassign"))
        DebugLog::getInstance().log("modassign", ("PAINT dragStartNorm=" + juce::String(start, 4)
                                                  + " dragEndNorm=" + juce::String(end, 4))
                                                     .toRawUTF8());
}
