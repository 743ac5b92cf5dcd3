/*
 * Carries out the loop strip's buttons while keeping three places in agreement: the strip's own
 * drawing state, the processor's atomics and the host-visible parameters. resumeRecording returns
 * to live recording; captureLoop freezes what was recorded, selects a window ending at 1 and
 * starts playback; the remaining commands adjust direction, retriggering and window length. Loop
 * positions are fractions from 0 to 1, with 64 sixteenths filling the whole.
 */
#include "widgets/RecorderCommands.h"

#include "modulation/DebugLog.h"
#include "processor/VeskProcessor.h"
#include "widgets/LoopStrip.h"
#include "widgets/PopupMenus.h"

#include <algorithm>
#include <cmath>

namespace MagnetLooper
{
// Rows stay in menuId order, because applyLoopLength picks one by menuId - 1.
const LoopLength loopLengthTable[7] = {
    { 1, "4 bars", 64, "4" }, { 2, "2 bars", 32, "2" }, { 3, "1 bar", 16, "1" }, { 4, "1/2", 8, "1/2" },
    { 5, "1/4", 4, "1/4" },   { 6, "1/8", 2, "1/8" },   { 7, "1/16", 1, "1/16" },
};

namespace
{
constexpr auto relaxed = std::memory_order_relaxed;

// Takes the value in the parameter's own range and converts it, since the host is told 0..1. An
// unknown id is ignored.
void writeParameter(VeskProcessor& p, const char* id, float value)
{
    if (auto* param = p.parameters.getParameter(id))
        param->setValueNotifyingHost(param->convertTo0to1(value));
}

void log(const juce::String& line)
{
    auto& debug = DebugLog::getInstance();
    if (debug.isEnabled())
        debug.log(juce::String("looper"), line);
}

int barSixteenths(const VeskProcessor& p)
{
    const int s = p.looperBars.load(relaxed);
    return s < 1 ? 64 : s;
}

float lengthOf(int sixteenths)
{
    return juce::jlimit(0.01f, 1.0f, (float) sixteenths / 64.0f);
}
} // namespace

RecorderCommands::RecorderCommands(VeskProcessor& p, LoopStrip& s) : processor(p), strip(s) {}

void RecorderCommands::install()
{
    // The handlers capture `this`, so the object must live as long as the strip's buttons can be
    // clicked.
    strip.cameraButton.onClick = [this] { resumeRecording(); };
    strip.capRecButton.onClick = [this] { captureLoop(); };
    strip.forwardButton.onClick = [this] { setForwardDirection(); };
    strip.backwardButton.onClick = [this] { setBackwardDirection(); };
    strip.retrigButton.onClick = [this] { setNoteRetrigger(); };
    strip.lengthButton.onClick = [this] { showLoopLengthMenu(); };
}

void RecorderCommands::resumeRecording()
{
    strip.playPos = strip.playPosScale = 0;
    strip.frozen = false;
    strip.dirty = true;
    strip.selectedPill = -1;
    strip.live = true;
    processor.looperRecording.store(true, relaxed);
    // With captured and playing both off, the next captureLoop makes a fresh loop instead of
    // committing an overdub.
    processor.looperCaptured.store(false, relaxed);
    writeParameter(processor, "looperPlaying", 0.0f);
    for (auto& m : processor.magnets)
        m.looperPlayback = false;
}

void RecorderCommands::captureLoop()
{
    log("BLUE_CAMERA clicked");
    auto& p = processor;
    const int recorded = p.looperSamplesRecorded.load(relaxed);
    if (recorded < 2)
        return;

    auto* playingRaw = p.parameters.getRawParameterValue("looperPlaying");
    const bool playing = playingRaw != nullptr && playingRaw->load(relaxed) > 0.5f;
    if (playing || p.looperCaptured.load(relaxed))
    {
        // Magnets overdubbed into the playing loop become part of it.
        log(juce::String::fromUTF8("BLUE_CAMERA \xe2\x86\x92 COMMIT overdub (pill stays)"));
        // Flags are only raised here: a magnet already in the loop stays in it, and the loop
        // points, direction and play position are left alone.
        for (int k = 0; k < kNumMagnets; ++k)
            if (p.magnets[k].exists)
            {
                p.looperMagRec[k].store(true, relaxed);
                p.looperRecSpeed[k].store(p.paramRegistry.magSpeed[k].value, relaxed);
            }
        return;
    }

    strip.pillMoved = false;
    strip.live = false;
    strip.frozen = true;
    strip.dirty = true;

    p.looperRecording.store(false, relaxed);
    p.looperFrozenWriteHead.store(p.looperWriteHead.load(relaxed), relaxed);
    p.looperCaptured.store(true, relaxed);
    for (int k = 0; k < kNumMagnets; ++k)
    {
        p.looperRecSpeed[k].store(p.paramRegistry.magSpeed[k].value, relaxed);
        p.looperMagRec[k].store(p.magnets[k].exists, relaxed);
    }

    const int sixteenths = barSixteenths(p);
    const float len = lengthOf(sixteenths);
    strip.pills[0] = { 1.0f - len, 1.0f, true };
    strip.activatePill();
    writeParameter(p, "looperLoopStart", 1.0f - len);
    writeParameter(p, "looperLoopEnd", 1.0f);

    // Both lit means forward with ping-pong; backward alone gives -1.
    const bool fwd = strip.forwardButton.getToggleState();
    const bool bwd = strip.backwardButton.getToggleState();
    const int dir = fwd ? 1 : -1;
    writeParameter(p, "looperPlayDirFwd", dir > 0 ? 1.0f : 0.0f);
    writeParameter(p, "looperPingPong", fwd && bwd ? 1.0f : 0.0f);
    for (auto& d : p.looperMagnetDir)
        d.store(dir, relaxed);

    // The loop starts in step with the host's bar when the host has a tempo;
    // the audio block publishes the position it last saw.
    const int n = std::min(recorded, VeskProcessor::kLooperLength) - 1;
    // Counted from the last sample index: 1001 recorded samples and a length of 0.25 give 1000 -
    // 750 = 250. The minimum of 1 keeps even a tiny loop from having no length.
    const int loopSamples = std::max(1, (int) std::floor((double) n) - (int) std::floor((double) n * (1.0 - len)));
    double phase = 0.0;
    if (p.hostPositionHasTempo.load(relaxed))
    {
        const double q = p.hostPpqPosition.load(relaxed);
        // A one-bar loop is 4 beats: at host position 6 the remainder is 2, half the loop, so a
        // loop of 250 samples starts at 125. A negative position such as -1 wraps to 3 beats.
        // Without a finite position the phase stays 0.
        const double beats = sixteenths * 0.25;
        if (beats > 0.001 && std::isfinite(q))
        {
            double m = std::fmod(q, beats);
            if (m < 0.0)
                m += beats;
            phase = m / beats * loopSamples;
        }
    }
    for (auto& pos : p.looperPlayPos)
        pos.store(phase, relaxed);

    // Comes last, when loop points, directions and positions have been written.
    writeParameter(p, "looperPlaying", 1.0f);
}

void RecorderCommands::setDirection(int dir, bool forwardFlag)
{
    const bool fwd = strip.forwardButton.getToggleState();
    const bool bwd = strip.backwardButton.getToggleState();
    writeParameter(processor, "looperPlayDirFwd", forwardFlag ? 1.0f : 0.0f);
    for (auto& d : processor.looperMagnetDir)
        d.store(dir, relaxed);
    writeParameter(processor, "looperPingPong", fwd && bwd ? 1.0f : 0.0f);
}

void RecorderCommands::setForwardDirection()
{
    const bool fwd = strip.forwardButton.getToggleState();
    const bool bwd = strip.backwardButton.getToggleState();
    // Forward wins when both are lit, and turning forward off hands over to backward if that is
    // lit.
    const int dir = fwd ? 1 : bwd ? -1 : 1;
    setDirection(dir, dir > 0);
}

void RecorderCommands::setBackwardDirection()
{
    const bool bwd = strip.backwardButton.getToggleState();
    // Backward wins here, so with both lit the button handled last decides the direction the
    // ping-pong starts in.
    setDirection(bwd ? -1 : 1, !bwd);
}

void RecorderCommands::setNoteRetrigger()
{
    writeParameter(processor, "looperNoteRetrig", strip.retrigButton.getToggleState() ? 1.0f : 0.0f);
}

juce::PopupMenu RecorderCommands::buildLoopLengthMenu() const
{
    juce::PopupMenu menu;
    const int current = processor.looperBars.load(relaxed);
    // A current length that matches no row leaves the menu without a tick.
    for (const auto& row : loopLengthTable)
        menu.addItem(row.menuId, row.menuText, true, row.sixteenths == current);
    return menu;
}

void RecorderCommands::showLoopLengthMenu()
{
    // The menu answers later, perhaps after the strip is gone, so `this` is not captured. The
    // processor pointer is used only once the strip is found alive, which relies on the processor
    // outliving the strip.
    juce::Component::SafePointer<LoopStrip> safeStrip(&strip);
    VeskProcessor* p = &processor;
    PopupMenus::show(buildLoopLengthMenu(), juce::PopupMenu::Options().withTargetComponent(&strip.lengthButton),
               [p, safeStrip](int id) { applyLoopLength(*p, safeStrip, id); });
}

void RecorderCommands::setLoopLength(int menuId)
{
    applyLoopLength(processor, &strip, menuId);
}

void RecorderCommands::applyLoopLength(VeskProcessor& p, juce::Component::SafePointer<LoopStrip> safeStrip, int menuId)
{
    auto* s = safeStrip.getComponent();
    if (s == nullptr || menuId < 1 || menuId > 7)
        return;
    const auto& row = loopLengthTable[menuId - 1];
    const int n = row.sixteenths;
    writeParameter(p, "looperBarLength", (float) n);
    s->lengthButton.setButtonText(row.label);
    s->lengthButton.repaint();
    log("NOTE_BTN next=" + juce::String(n) + " frozen=" + juce::String(s->frozen ? 1 : 0)
        + " loopIdx=" + juce::String(s->selectedPill) + " pillMoved=" + juce::String(s->pillMoved ? 1 : 0));

    if (!s->frozen || s->selectedPill < 0 || s->selectedPill >= LoopStrip::kNumPills)
        return;
    auto& pill = s->pills[s->selectedPill];
    const float len = lengthOf(n);
    // A moved pill keeps its start: 0.5 with one bar becomes 0.5 to 0.75. If it would pass the end
    // it slides back, so a start of 0.9 becomes 0.75 to 1. An unmoved pill stays against the right
    // edge.
    const float end = s->pillMoved ? std::min(1.0f, pill.start + len) : 1.0f;
    pill.end = end;
    pill.start = end - len;
    writeParameter(p, "looperLoopStart", pill.start);
    writeParameter(p, "looperLoopEnd", pill.end);
    s->dirty = true;
    s->repaint();
}
} // namespace MagnetLooper
