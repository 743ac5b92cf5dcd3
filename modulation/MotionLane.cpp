/*
 * Writes motion lanes to XML and reads them back, treating the stored numbers as possibly damaged.
 * Saving turns each path into comma-separated text and leaves out lanes with nothing to keep.
 * Loading empties all lanes first, then checks each field and point, and raises the path flag only
 * after the points are stored, since the audio thread plays a lane by that flag.
 */
#include "modulation/MotionLane.h"

#include <cmath>

namespace
{
// Fixed four decimals, each followed by a comma: 0.5 and -0.25 give "0.5000,-0.2500,". Finer
// detail is lost on a save and reload.
juce::String pathText(const MotionPath& path)
{
    juce::String text;
    text.preallocateBytes(path.size() * 8);
    for (float v : path)
        text << juce::String(v, 4) << ",";
    return text;
}

// A state file is outside input: numbers that are not finite become 0.
float finiteOrZero(double v)
{
    // Tested after narrowing, so a finite double too large for a float, such as 1e300, also ends
    // as 0.
    const auto f = static_cast<float>(v);
    return std::isfinite(f) ? f : 0.0f;
}

void resetLane(MotionLane& lane)
{
    // Lowered before the points are cleared, so that the audio thread is told to stop before the
    // path changes.
    lane.setHasPath(false);
    lane.pathX.clear();
    lane.pathY.clear();
    lane.mag = -1;
    lane.speed = lane.depth = lane.baseX = lane.baseY = 0.0f;
    lane.playPos = 0.0;
    lane.recording = false;
}
} // namespace

void saveMotionCapture(const MotionLane lanes[kNumMotionLanes], juce::XmlElement& root)
{
    for (int i = 0; i < kNumMotionLanes; ++i)
    {
        const auto& lane = lanes[i];
        // `!= 0` is deliberately true for NaN, so a damaged lane is kept rather than lost.
        if (!lane.hasPathNow() && !(lane.speed != 0.0f) && !(lane.depth != 0.0f))
            continue;

        auto* e = root.createNewChildElement("MotionCapture");
        e->setAttribute("idx", i);
        e->setAttribute("mag", lane.mag);
        e->setAttribute("speed", (double) lane.speed);
        e->setAttribute("depth", (double) lane.depth);
        e->setAttribute("baseX", (double) lane.baseX);
        e->setAttribute("baseY", (double) lane.baseY);
        // A lane kept only for its speed or depth is written without points and loads with no
        // path.
        if (lane.hasPathNow())
        {
            e->setAttribute("pathX", pathText(lane.pathX));
            e->setAttribute("pathY", pathText(lane.pathY));
        }
    }
}

void loadMotionCapture(MotionLane lanes[kNumMotionLanes], const juce::XmlElement& root)
{
    // Lanes that the XML doesn't mention therefore end up empty instead of keeping their old
    // content.
    for (int i = 0; i < kNumMotionLanes; ++i)
        resetLane(lanes[i]);

    for (auto* e = root.getChildByName("MotionCapture"); e != nullptr; e = e->getNextElementWithTagName("MotionCapture"))
    {
        const int idx = e->getIntAttribute("idx", -1);
        // A missing idx reads as -1 and is skipped here too, before it can index the array.
        if (idx < 0 || idx >= kNumMotionLanes)
            continue;

        auto& lane = lanes[idx];
        const int mag = e->getIntAttribute("mag", -1);
        // Accepts -1 to 7; a stored 8 falls back to -1.
        lane.mag = (mag >= -1 && mag < 8) ? mag : -1;
        lane.speed = finiteOrZero(e->getDoubleAttribute("speed", 0.0));
        lane.depth = finiteOrZero(e->getDoubleAttribute("depth", 0.0));
        lane.baseX = finiteOrZero(e->getDoubleAttribute("baseX", 0.0));
        lane.baseY = finiteOrZero(e->getDoubleAttribute("baseY", 0.0));

        const auto xText = e->getStringAttribute("pathX");
        const auto yText = e->getStringAttribute("pathY");
        if (xText.isNotEmpty() && yText.isNotEmpty())
        {
            juce::StringArray xs, ys;
            xs.addTokens(xText, ",", "");
            ys.addTokens(yText, ",", "");
            const int n = juce::jmin(xs.size(), ys.size());
            // The limit counts points kept, not tokens read, and equals MotionPath's capacity, so
            // neither push_back below can drop its value and leave x and y unequal.
            for (int k = 0; k < n && (int) lane.pathX.size() < kMaxMotionLanePoints; ++k)
            {
                // Both tokens must be there: the trailing comma of each list
                // leaves an empty last token, which is no point.
                if (xs[k].isEmpty() || ys[k].isEmpty())
                    continue;
                const float x = xs[k].getFloatValue();
                const float y = ys[k].getFloatValue();
                // One bad coordinate drops the whole pair, which keeps x and y aligned.
                if (!std::isfinite(x) || !std::isfinite(y))
                    continue;
                lane.pathX.push_back(x);
                lane.pathY.push_back(y);
            }
            // A path needs at least two points to be played. The release store comes last, so a
            // reader that sees the flag also sees the points.
            lane.setHasPath(lane.pathX.size() >= 2);
        }
        lane.playPos = 0.0;
        lane.recording = false;
    }
}
