/*
 * Shows the magnets' heights over time, either as a live scrolling history or as a frozen
 * recording, with a loop region to drag and a zoom. refresh() copies the processor's state, writes
 * the loop bounds back to the parameters and ends in repaintWhatChanged, which compares every
 * pixel column with what was last asked for. Live history, recording, comparison, image and lines
 * all go through traceSource, columnIndex and traceSample, so a change there reaches them
 * together. Until the first refresh the recording pointers are null and the live cells are used.
 * Setting `dirty` makes the next paint rebuild the trace image.
 */
#include "widgets/LoopStrip.h"

#include "modulation/DebugLog.h"
#include "processor/VeskProcessor.h"
#include "widgets/InfoLink.h"
#include "widgets/LastDrawn.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace MagnetLooper
{
namespace
{
constexpr auto relaxed = std::memory_order_relaxed;

// The write-back runs every tick: the host hears of a change only.
void writeParameter(VeskProcessor& p, const char* id, float value)
{
    // An unknown id is skipped. The comparison is made on the normalised value, the form in which
    // the parameter stores and reports it.
    if (auto* param = p.parameters.getParameter(id))
    {
        const float normalised = param->convertTo0to1(value);
        if (param->getValue() != normalised)
            param->setValueNotifyingHost(normalised);
    }
}

float rawParameter(VeskProcessor& p, const char* id)
{
    auto* raw = p.parameters.getRawParameterValue(id);
    return raw != nullptr ? raw->load(relaxed) : 0.0f;
}

// One counter for the whole process: the write-back log line appears every
// thirtieth write-back, whichever strip made it.
int pillWriteBacks = 0;
} // namespace

// White around the middle, towards blue below and red above. Squaring t keeps the colour pale near
// the middle: 0.2325 gives t = 0.5 and a quarter of the blue. NaN fails both comparisons and stays
// white.
juce::Colour polarityColour(float p)
{
    const auto white = juce::Colours::white;
    if (p < 0.465f)
    {
        const float t = juce::jlimit(0.0f, 1.0f, (0.465f - p) / 0.465f);
        return white.interpolatedWith(juce::Colour(0xFF42A5F5u), t * t);
    }
    if (p > 0.535f)
    {
        const float t = juce::jlimit(0.0f, 1.0f, (p - 0.535f) / 0.465f);
        return white.interpolatedWith(juce::Colour(0xFFFF5252u), t * t);
    }
    return white;
}

LoopStrip::LoopStrip()
{
    // Held in a function object so that the pointer move can be replaced; mouseDrag skips it when
    // empty.
    warpPointer = [](juce::Point<float> screen) {
        juce::Desktop::getInstance().getMainMouseSource().setScreenPosition(screen);
    };
}

LoopStrip::~LoopStrip() = default;

void LoopStrip::setStripVisible(bool visible)
{
    setVisible(visible);
    for (juce::Component* c : std::initializer_list<juce::Component*> { &cameraButton, &capRecButton, &forwardButton,
                                                                        &backwardButton, &retrigButton, &lengthButton })
        c->setVisible(visible);
}

void LoopStrip::refresh(VeskProcessor& p)
{
    float bpm = p.hostBpm.load(relaxed);
    // Written as a negation so that NaN falls back to 120 along with zero and tempos below 20.
    if (!(bpm >= 20.0f))
        bpm = 120.0f;
    // The window is 16 beats, 960 / bpm seconds, at 30 columns a second: 120 BPM gives 8 seconds
    // and 240 columns. This counts on refresh() being called 30 times a second, since each live
    // call adds one column.
    columns = juce::jlimit(2, kMaxColumns, (int) std::floor(960.0 / bpm * 30.0));

    double sr = p.getSampleRate() > 0.0 ? p.getSampleRate() : p.currentSampleRate;
    if (!(sr >= 1.0))
        sr = 48000.0;
    // The same 16 beats in samples, cut to what the ring holds: 48000 Hz at 120 BPM asks for
    // 384000.
    windowSamples = (int) juce::jlimit(2.0, (double) kRecordingRing, std::floor(sr * 960.0 / bpm));

    if (live)
    {
        for (int k = 0; k < kMagnets; ++k)
        {
            const auto& m = p.magnets[k];
            cells[writeColumn][k] = { m.posY, m.polarity, m.exists };
        }
        // Moves on after writing, so writeColumn is one past the newest column; columnIndex relies
        // on that when it counts back from the head.
        writeColumn = (writeColumn + 1) % kMaxColumns;
        filledColumns = std::min(filledColumns + 1, kMaxColumns);
    }

    // Borrowed from the processor, not copied: the processor must outlive each paint that follows.
    // The heights lie magnet after magnet, one ring each, as traceSample indexes them.
    recordingY = &p.looperY[0][0];
    magnetStates = p.magnets;
    magRecFlags = p.looperMagRec;
    samplesRecorded = p.looperSamplesRecorded.load(relaxed);
    frozenWriteHead = p.looperFrozenWriteHead.load(relaxed);

    // The selected loop region is used if there is one; otherwise the first, provided it is
    // active. With neither, nothing is written back and the play position stays.
    int pill = selectedPill < kNumPills ? selectedPill : -1;
    if (pill < 0 && pills[0].active)
        pill = 0;
    if (pill >= 0)
    {
        writeParameter(p, "looperLoopStart", pills[pill].start);
        writeParameter(p, "looperLoopEnd", pills[pill].end);
        // The counter moves on even while the log is closed, as it is raised before isEnabled() is
        // asked.
        if (pillWriteBacks++ % 30 == 0 && DebugLog::getInstance().isEnabled())
        {
            // Formatted on the stack: the line comes round for as long as
            // the window is open.
            char line[DebugLog::lineLength];
            std::snprintf(line, sizeof(line), "TIMER_SYNC pillStart=%.3f pillEnd=%.3f apvtsStart=%.3f apvtsEnd=%.3f atomStart=%.3f atomEnd=%.3f",
                          (double) pills[pill].start, (double) pills[pill].end, (double) rawParameter(p, "looperLoopStart"),
                          (double) rawParameter(p, "looperLoopEnd"), (double) p.loopStart.load(relaxed), (double) p.loopEnd.load(relaxed));
            DebugLog::getInstance().log("looper", line);
        }

        if (p.looperPlayingFlag.load(relaxed))
        {
            // The play position becomes a whole number out of 10000, replacing the column scale of
            // activatePill: a playhead of 0.25 gives 2500. While playback is stopped the last
            // position stays.
            playPosScale = 10000;
            const float fraction = p.looperPlayhead.load(relaxed);
            playPos = std::isfinite(fraction) ? (int) std::floor(juce::jlimit(0.0f, 1.0f, fraction) * 10000.0f) : 0;
        }
    }

    repaintWhatChanged();
}

// True when repainting the column would show nothing new. Fade is compared exactly because it sets
// the opacity of both image and lines.
bool LoopStrip::ColumnPicture::near(const ColumnPicture& other, int height) const noexcept
{
    if (inside != other.inside || shown != other.shown || imaged != other.imaged || fade != other.fade)
        return false;
    // A value moves its line by the strip's height times the change, and its
    // pixel in the image by whole rows.
    const float tolerance = lastdrawn::kPixelTolerance / (float) std::max(1, height - 2);
    const int top = std::min(1, height - 1), bottom = std::max(top, height - 2);
    // Must stay the same formula as the row in rebuildTraceImage, or a moved pixel could go
    // unnoticed.
    const auto row = [&](float v) { return juce::jlimit(top, bottom, (int) std::floor((float) (height - 2) * v + 1.0f)); };
    for (int k = 0; k < kMagnets; ++k)
    {
        // A magnet drawn in neither the lines nor the image cannot change the picture, whatever
        // its value.
        if (((shown | imaged) >> k & 1) == 0)
            continue;
        if (!lastdrawn::near(value[k], other.value[k], tolerance) || polarity[k] != other.polarity[k])
            return false;
        // A change within the tolerance can still cross a row: at height 102, 0.4999 falls in row
        // 50 and 0.5 in row 51.
        if ((imaged >> k & 1) != 0 && row(value[k]) != row(other.value[k]))
            return false;
    }
    return true;
}

// Compares what affects the whole strip. The play head is left out because it has a narrow repaint
// of its own, and an inactive region's bounds and colour do not count.
bool LoopStrip::FramePicture::sameAround(const FramePicture& o) const noexcept
{
    return width == o.width && height == o.height && count == o.count && live == o.live && frozen == o.frozen
        && recording == o.recording && pill == o.pill && zoom == o.zoom && zoomCentre == o.zoomCentre
        && (!pill || (pillStart == o.pillStart && pillEnd == o.pillEnd && pillColour == o.pillColour));
}

LoopStrip::FramePicture LoopStrip::framePicture(const TraceSource& src) const
{
    FramePicture f;
    f.width = getWidth();
    f.height = getHeight();
    f.count = src.count;
    f.recording = src.recording;
    f.live = live;
    f.frozen = frozen;
    f.pill = pills[0].active;
    f.pillStart = pills[0].start;
    f.pillEnd = pills[0].end;
    f.pillColour = pillColours[0].getARGB();
    f.zoom = zoom;
    f.zoomCentre = zoomCentre;
    f.playHead = playHeadX();
    return f;
}

void LoopStrip::columnPicture(const TraceSource& src, int column, ColumnPicture& out) const
{
    // Cleared first, so a column outside the recording compares equal to any other such column.
    out = {};
    int index = 0;
    if (src.count < 1 || !columnIndex(src, column, getWidth(), index, out.fade))
        return;
    out.inside = true;
    for (int k = 0; k < kMagnets; ++k)
    {
        float value = 0.0f, polarity = 0.0f;
        // The lines ignore the record flags and the image honours them, hence two masks with one
        // bit per magnet. When the second call refuses a magnet of the recording, value and
        // polarity keep what the first call read.
        if (traceSample(src, index, k, false, value, polarity))
            out.shown |= (std::uint8_t) (1u << k);
        if (traceSample(src, index, k, true, value, polarity))
            out.imaged |= (std::uint8_t) (1u << k);
        out.value[k] = value;
        out.polarity[k] = polarity;
    }
}

// Gives the pixel column of the play head, or -1 when none is shown. The sum must match the one in
// paint. With a region from 0.2 to 0.6, position 2500 of 10000 is 0.3 of the recording, column 120
// of 400 without zoom.
int LoopStrip::playHeadX() const
{
    if (live || !frozen || selectedPill < 0 || selectedPill >= kNumPills || playPosScale <= 0)
        return -1;
    const auto& pill = pills[selectedPill];
    const float b = pill.start + ((float) playPos / (float) playPosScale) * (pill.end - pill.start);
    return (int) std::floor(recordingToView(b) * (float) getWidth());
}

void LoopStrip::repaintWhatChanged()
{
    const int w = getWidth(), h = getHeight();
    if (w <= 0 || h <= 0)
        return;
    const auto src = traceSource();
    const auto frame = framePicture(src);
    // The scratch columns are kept between ticks, so memory is allocated only when the width
    // changes.
    if ((int) columnScratch.size() != w)
        columnScratch.resize((size_t) w);
    for (int i = 0; i < w; ++i)
        columnPicture(src, i, columnScratch[(size_t) i]);

    // `dirty` only asks the paint to rebuild the trace image: what others
    // change (a zoom drag, a restore, the recorder's commands) shows in the
    // pictures compared here.
    const bool whole = !drawnKnown || !frame.sameAround(drawnFrame) || (int) drawnColumns.size() != w;
    // An empty range: `last` stays at -1 if no column differs.
    int first = w, last = -1;
    if (!whole)
    {
        for (int i = 0; i < w; ++i)
            if (!columnScratch[(size_t) i].near(drawnColumns[(size_t) i], h))
            {
                first = std::min(first, i);
                last = i;
            }
    }
    // Worked out before drawnFrame is overwritten below, as is the old position.
    const bool headMoved = drawnKnown && frame.playHead != drawnFrame.playHead;
    const int oldHead = drawnFrame.playHead;
    drawnKnown = true;
    drawnFrame = frame;
    if (whole)
    {
        drawnColumns = columnScratch;
        dirty = true;
        repaint();
        return;
    }
    if (last >= 0)
    {
        // Only the repainted range is recorded. Columns outside it keep the older values, so a
        // slow drift adds up against them and is repainted once it passes the tolerance; recording
        // each tick's values would hide it for good.
        std::copy(columnScratch.begin() + first, columnScratch.begin() + last + 1, drawnColumns.begin() + first);
        // A line joins each column to the one before it, and its joint's
        // mitre reaches a few pixels further.
        constexpr int reach = 8;
        dirty = true;
        repaint(lastdrawn::toRightEdge({ first - reach, 0, last - first + 2 * reach, h }, *this));
    }
    // The old position is repainted to erase the head and the new one to draw it.
    if (headMoved)
    {
        for (int x : { oldHead, frame.playHead })
            if (x >= -1 && x <= w)
                repaint(lastdrawn::toRightEdge({ x - 1, 0, 3, h }, *this));
    }
}

// Selects the first loop region and freezes the view, unless it is frozen already or has fewer
// than two columns to show.
void LoopStrip::activatePill()
{
    if (!pills[0].active)
        return;
    if (!frozen && filledColumns >= 2)
    {
        live = false;
        frozen = true;
        dirty = true;
    }
    selectedPill = 0;
    // The scale is the region's length in columns: with 240 columns, 0.25 to 0.75 gives 179 - 59 =
    // 120. The lower limit of 1 keeps the later division by it valid.
    const int a = std::min(filledColumns, kMaxColumns) - 1;
    playPosScale = std::max(1, (int) std::floor((float) a * pills[0].end) - (int) std::floor((float) a * pills[0].start));
    playPos = 0;
}

int LoopStrip::loopPillHitTest(float b) const
{
    // Eight pixels of slack on either side, turned into a share of the recording: a width of 400
    // at zoom 2 gives 0.01, so the grip feels the same at each zoom.
    const float t = 8.0f / (float) std::max(getWidth(), 1) / zoom;
    const auto& pill = pills[0];
    return pill.active && b >= pill.start - t && b <= pill.end + t ? 0 : -1;
}

// Maps a place in the strip, 0 to 1, to a place in the recording; recordingToView is its inverse.
// At zoom 4 around 0.5 the strip shows 0.375 to 0.625. Both must treat zooms up to 1.001 as none,
// or drawing and hit test would part.
float LoopStrip::viewToRecording(float u) const
{
    return zoom <= 1.001f ? u : zoomCentre - 0.5f / zoom + u / zoom;
}

float LoopStrip::recordingToView(float b) const
{
    return zoom > 1.001f ? (b - (zoomCentre - 0.5f / zoom)) * zoom : b;
}

// Chooses what the trace is read from. A frozen strip uses the recording only once it has two
// samples or more, and shows the live columns until then. In both cases `head` is the slot after
// the newest entry.
LoopStrip::TraceSource LoopStrip::traceSource() const
{
    TraceSource s;
    if (frozen && recordingY != nullptr && magnetStates != nullptr && samplesRecorded > 1)
    {
        s.recording = true;
        s.count = std::min({ windowSamples, kRecordingRing, samplesRecorded });
        s.ring = kRecordingRing;
        s.head = frozenWriteHead;
    }
    else
    {
        s.count = std::min(columns, filledColumns);
        s.ring = kMaxColumns;
        s.head = writeColumn;
    }
    return s;
}

bool LoopStrip::columnIndex(const TraceSource& src, int column, int width, int& index, float& fade) const
{
    // Dividing by width - 1 puts the last column exactly at the end of the view. Outside the
    // recording the function returns false and leaves index and fade as they were.
    const float b = viewToRecording((float) column / (float) std::max(1, width - 1));
    if (!(b >= 0.0f && b <= 1.0f))
        return false;
    const int n = src.count;
    // Counts back from the newest entry: with 240 entries the right end gives 0 and the left end
    // 239. The fade falls from 1 to about 0.6 with age.
    const int back = juce::jlimit(0, std::max(0, n - 1), (int) std::floor((1.0f - b) * (float) (n - 1)));
    fade = 1.0f - 0.4f * (float) back / (float) std::max(n, 1);
    const int i = (src.head - back - 1) % src.ring;
    // The remainder is negative in C++ when the count back passes slot 0: head 0 and back 0 give
    // -1, which becomes the last slot of the ring.
    index = i < 0 ? i + src.ring : i;
    return true;
}

void LoopStrip::rebuildTraceImage(const TraceSource& src, int width, int height)
{
    const int h = std::max(1, height);
    if (!traceImage.isValid() || traceImage.getWidth() != width || traceImage.getHeight() != h)
        traceImage = juce::Image(juce::Image::ARGB, width, h, true);
    else
        traceImage.clear(traceImage.getBounds());

    if (src.count < 1)
        return;

    // The first and last rows are left to the border: a height of 102 uses rows 1 to 100. The
    // inner limits keep top and bottom in range for an image one or two rows high.
    const int top = std::min(1, h - 1), bottom = std::max(top, h - 2);
    juce::Image::BitmapData pixels(traceImage, juce::Image::BitmapData::writeOnly);
    int previousRow[kMagnets];
    // -1 stands for no pixel in the column before, so no vertical join is drawn to it.
    std::fill(std::begin(previousRow), std::end(previousRow), -1);

    for (int i = 0; i < width; ++i)
    {
        int index = 0;
        float fade = 1.0f;
        if (!columnIndex(src, i, width, index, fade))
            continue;
        // The newest columns get an opacity of 220, the oldest about 132.
        const auto alpha = (juce::uint8) juce::jlimit(0, 255, (int) std::floor(fade * 220.0f));
        for (int k = 0; k < kMagnets; ++k)
        {
            float value = 0.0f, polarity = 0.0f;
            if (!traceSample(src, index, k, true, value, polarity))
            {
                previousRow[k] = -1;
                continue;
            }
            const int y = juce::jlimit(top, bottom, (int) std::floor((float) (h - 2) * value + 1.0f));
            const auto colour = polarityColour(polarity).withAlpha(alpha);
            const int prev = previousRow[k];
            // A jump is bridged in the current column by filling the rows strictly between the
            // two: from row 10 to 14 it fills 11, 12 and 13, and row 14 is set just below.
            if (prev >= 0 && prev != y)
                for (int r = std::min(prev, y) + 1; r < std::max(prev, y); ++r)
                    pixels.setPixelColour(i, r, colour);
            pixels.setPixelColour(i, y, colour);
            previousRow[k] = y;
        }
    }
}

// Reads one magnet at one entry; true when it is to be drawn. The live history keeps a polarity
// for each column, while the recording keeps heights only, so its whole trace takes the magnet's
// current polarity. Missing record flags count as all set, and a height that is not finite is not
// drawn.
bool LoopStrip::traceSample(const TraceSource& src, int index, int k, bool honourRecordFlags, float& value,
                            float& polarity) const
{
    bool drawn = false;
    if (src.recording)
    {
        drawn = magnetStates[k].exists
                && (!honourRecordFlags || magRecFlags == nullptr || magRecFlags[k].load(std::memory_order_relaxed));
        if (drawn)
        {
            // The index is widened before the multiplication, so magnet times ring length is not
            // computed in int.
            value = recordingY[(size_t) k * kRecordingRing + (size_t) index];
            polarity = magnetStates[k].polarity;
        }
    }
    else
    {
        const auto& cell = cells[index][k];
        drawn = cell.exists;
        value = cell.posY;
        polarity = cell.polarity;
    }
    return drawn && std::isfinite(value);
}

void LoopStrip::drawTraceLines(juce::Graphics& g, const TraceSource& src, int width, int height) const
{
    // A line needs two points; a single column shows only as pixels in the image.
    if (src.count <= 1)
        return;

    // Consecutive segments of one magnet that come out in the same colour are
    // stroked as one path: a stroke per segment costs far more than the
    // segment itself.
    struct Run
    {
        juce::Path path;
        juce::Colour colour;
        bool open = false;
    };
    Run runs[kMagnets];
    const juce::PathStrokeType stroke(1.0f);
    const auto finish = [&](Run& run) {
        if (run.open)
        {
            g.setColour(run.colour);
            g.strokePath(run.path, stroke);
            run.path.clear();
            run.open = false;
        }
    };

    float previousY[kMagnets];
    bool known[kMagnets] = {};
    for (int i = 0; i < width; ++i)
    {
        int index = 0;
        float fade = 1.0f;
        if (!columnIndex(src, i, width, index, fade))
        {
            // A gap breaks the line: the next point starts afresh instead of being joined across
            // it.
            std::fill(std::begin(known), std::end(known), false);
            continue;
        }
        for (int k = 0; k < kMagnets; ++k)
        {
            float value = 0.0f, polarity = 0.0f;
            if (!traceSample(src, index, k, false, value, polarity))
            {
                known[k] = false;
                continue;
            }
            const float y = (float) (height - 2) * value + 1.0f;
            if (known[k])
            {
                auto& run = runs[k];
                // Colours hold 8 bits a channel, so the slow fade often gives neighbouring columns
                // the same colour and the run goes on.
                const auto colour = polarityColour(polarity).withMultipliedAlpha(fade * 0.86f);
                const juce::Point<float> from((float) (i - 1), previousY[k]);
                // The exact comparison works because `from` repeats the very floats given to
                // lineTo one column earlier. After a gap the position differs and a new path
                // begins.
                const bool continues = run.open && colour == run.colour && run.path.getCurrentPosition() == from;
                if (!continues)
                {
                    finish(run);
                    run.colour = colour;
                    run.path.startNewSubPath(from);
                    run.open = true;
                }
                run.path.lineTo((float) i, y);
            }
            previousY[k] = y;
            known[k] = true;
        }
    }
    // Strokes the runs still open at the right edge, which no change of colour has closed.
    for (auto& run : runs)
        finish(run);
}

// Layers from back to front: background, loop region, trace image, play head, frozen mark, lines
// and border. The rounded clip keeps them all inside the corners.
void LoopStrip::paint(juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    const auto bounds = getLocalBounds().toFloat();
    {
        juce::Path clip;
        clip.addRoundedRectangle(bounds, 4.0f);
        g.reduceClipRegion(clip);
    }
    g.setColour(juce::Colour(0xFF1A1A2Eu));
    g.fillRoundedRectangle(bounds, 4.0f);

    const auto src = traceSource();
    // The image is rebuilt whole even for a partial repaint, so it matches the current state
    // wherever it is drawn next.
    if (w > 0 && dirty)
    {
        rebuildTraceImage(src, w, h);
        dirty = false;
    }

    if (pills[0].active)
    {
        const float u0 = recordingToView(pills[0].start), u1 = recordingToView(pills[0].end);
        // A region wholly outside the zoomed view is skipped; one partly outside is cut at the
        // edge, so -0.5 to 0.5 fills the left half.
        if (!(u1 < 0.0f || u0 > 1.0f))
        {
            const float x0 = juce::jlimit(0.0f, 1.0f, u0), x1 = juce::jlimit(0.0f, 1.0f, u1);
            const juce::Rectangle<float> r(x0 * (float) w, 1.0f, (x1 - x0) * (float) w, (float) h - 2.0f);
            g.setColour(pillColours[0].withAlpha(0.15f));
            g.fillRoundedRectangle(r, 2.0f);
            g.setColour(pillColours[0].withAlpha(0.4f));
            g.drawRoundedRectangle(r, 2.0f, 1.0f);
        }
    }

    if (traceImage.isValid())
        g.drawImageAt(traceImage, 0, 0);

    // Live, the newest column is at the right edge, so the marker stands still there; frozen, it
    // moves through the selected region.
    if (live)
    {
        g.setColour(juce::Colours::white.withAlpha(0.4f));
        g.fillRect((float) (w - 1), 0.0f, 1.0f, (float) h);
    }
    else if (frozen && selectedPill >= 0 && selectedPill < kNumPills && playPosScale > 0)
    {
        const auto& pill = pills[selectedPill];
        const float b = pill.start + ((float) playPos / (float) playPosScale) * (pill.end - pill.start);
        // Rounded down as in playHeadX, so the narrow repaint asked for covers this line.
        const float x = std::floor(recordingToView(b) * (float) w);
        g.setColour(pillColours[selectedPill].withAlpha(0.8f));
        g.fillRect(x, 0.0f, 1.0f, (float) h);
    }

    if (frozen)
    {
        g.setColour(juce::Colour(0xFFFF5252u).withAlpha(0.5f));
        g.fillRect(0.0f, 0.0f, 4.0f, 4.0f);
    }

    drawTraceLines(g, src, w, h);

    g.setColour(juce::Colour(0xFF3A3A5Eu));
    g.drawRoundedRectangle(0.5f, 0.5f, (float) std::max(0, w - 1), (float) std::max(0, h - 1), 4.0f, 1.0f);
}

// One press begins two gestures: vertical travel zooms and, if the press hit the loop region,
// horizontal travel moves it or one of its edges. The values at the press are kept, and the drag
// works from them.
void LoopStrip::mouseDown(const juce::MouseEvent& e)
{
    if (InfoLink {}.offerPress(*this, "Magnet Recorder", helpText))
        return;
    const float width = (float) std::max(1, getWidth());
    const float b = viewToRecording(e.position.x / width);
    dragPill = loopPillHitTest(b);
    zoomDragging = true;
    pressY = e.position.y;
    zoomAtPress = zoom;
    centreAtPress = zoomCentre;
    zoomTravel = 0.0f;
    if (dragPill >= 0)
    {
        const auto& pill = pills[dragPill];
        const float t = 8.0f / width / zoom;
        // Within eight pixels of an edge that edge is dragged, the start first if both are near;
        // elsewhere the whole region. At width 400 without zoom the slack is 0.02: in a region
        // from 0.30 to 0.50, 0.31 takes the start, 0.40 the whole and 0.485 the end.
        dragEdge = std::abs(b - pill.start) < t ? -1 : std::abs(b - pill.end) < t ? 1 : 0;
        dragStart = pill.start;
        dragEnd = pill.end;
        dragPointer = b;
    }
}

void LoopStrip::mouseDrag(const juce::MouseEvent& e)
{
    if (zoomDragging)
    {
        // The pointer is put back to the press height after each step, so the difference is the
        // travel since the last event and has to be summed.
        zoomTravel += e.position.y - pressY;
        // A hundred pixels downward double the zoom and upward halve it, within 1 to 32.
        zoom = juce::jlimit(1.0f, 32.0f, std::exp2(zoomTravel * 0.01f) * zoomAtPress);
        // Keeps the window inside the recording: at zoom 4 the centre stays in 0.125 to 0.875, at
        // zoom 1 it is 0.5. Starting from the centre at the press lets it return when the drag
        // zooms in again.
        zoomCentre = juce::jlimit(0.5f / zoom, 1.0f - 0.5f / zoom, centreAtPress);
        dirty = true;
        if (!cursorHidden)
        {
            cursorHidden = true;
            setMouseCursor(juce::MouseCursor::NoCursor);
        }
        if (warpPointer)
            warpPointer(localPointToGlobal(juce::Point<float>(e.position.x, pressY)));
    }

    if (dragPill >= 0)
    {
        const float width = (float) std::max(1, getWidth());
        // The pointer can leave the strip during a drag, so its place is limited both before and
        // after the mapping.
        const float b = juce::jlimit(0.0f, 1.0f, viewToRecording(juce::jlimit(0.0f, 1.0f, e.position.x / width)));
        auto& pill = pills[dragPill];
        if (dragEdge < 0)
        {
            // The edges stay at least 0.01 apart and cannot cross: with the end at 0.5, a pointer
            // at 0.6 leaves the start at 0.49.
            pill.start = std::min(pill.end - 0.01f, b);
            pillMoved = true;
        }
        else if (dragEdge > 0)
        {
            pill.end = std::max(pill.start + 0.01f, b);
        }
        else
        {
            // The length at the press is kept and the region stops at the ends. For 0.3 to 0.5
            // grabbed at 0.4, a pointer at 0.95 asks for a start of 0.85, which is held at 0.8.
            const float len = dragEnd - dragStart;
            const float s = b - dragPointer + dragStart;
            pill.start = s < 0.0f ? 0.0f : std::min(1.0f - len, s);
            pill.end = pill.start + len;
            pillMoved = true;
        }
        repaint();
    }
}

void LoopStrip::mouseUp(const juce::MouseEvent&)
{
    zoomDragging = false;
    if (cursorHidden)
    {
        cursorHidden = false;
        setMouseCursor(juce::MouseCursor::NormalCursor);
    }
    if (dragPill >= 0)
    {
        auto& pill = pills[dragPill];
        // Edge drags stop at 0.01, so this switches off only a region that was already shorter
        // than that.
        if (pill.active && pill.end - pill.start < 0.005f)
            pill.active = false;
    }
    dragPill = -1;
    repaint();
}

// Switches the loop region off. JUCE sends the second press before the double click and the
// release after it, so mouseUp still ends the drag that press began.
void LoopStrip::mouseDoubleClick(const juce::MouseEvent& e)
{
    const float b = viewToRecording(e.position.x / (float) std::max(1, getWidth()));
    const int pill = loopPillHitTest(b);
    if (pill >= 0)
        pills[pill].active = false;
    repaint();
}
} // namespace MagnetLooper
