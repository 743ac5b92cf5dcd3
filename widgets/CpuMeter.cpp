/*
 * Shows the core's load and peak as two lines of text, polling ten times a second and repainting
 * only when something visible changes. The peak lives in the core and is raised by both the paint
 * and every fiftieth tick, so it can be written from either. The monitor window is built on the
 * first click and held here, and its close button hands it back through releaseDetailWindow.
 */
#include "widgets/CpuMeter.h"

#include "modulation/DebugLog.h"
#include "widgets/CloseableWindow.h"
#include "widgets/CpuMeterDetailPanel.h"

#include <cmath>

CpuMeter::CpuMeter(CpuMeterCore& meterCore) : core(meterCore)
{
    startTimerHz(10);
}

CpuMeter::~CpuMeter()
{
    stopTimer();
    // The window's panel refers to the core too, so it goes before this meter does.
    closeDetailWindow();
}

juce::Colour CpuMeter::loadColour(float load)
{
    // The limits are exclusive: exactly 50 is amber and exactly 25 is teal.
    if (load > 50.0f)
        return juce::Colour(0xFFFF5252u);
    if (load > 25.0f)
        return juce::Colour(0xFFFFAB40u);
    return juce::Colour(0xFF80CBC4u);
}

void CpuMeter::timerCallback()
{
    if (core.profilingEnabled.load(std::memory_order_relaxed))
        tick();
}

void CpuMeter::tick()
{
    // The figures the paint would show: it raises the peak to the load.
    const float load = core.loadPercent.load(std::memory_order_relaxed);
    const float peak = std::max(core.peakPercent, load);
    // Rounding to tenths hides changes the text can't show: 12.31 and 12.34 both give 123. A
    // non-finite value has no integer form, so it becomes -1.
    const auto tenths = [](float percent) { return std::isfinite(percent) ? juce::roundToInt(percent * 10.0f) : -1; };
    if (drawnFigures.differs({ tenths(load), tenths(peak), loadColour(load).getARGB() }))
        repaint();
    // At 10 Hz this passes every five seconds of profiling; ticks don't advance while profiling is
    // off.
    if (++ticks % 50 != 0)
        return;
    // A hidden meter isn't painted, so its peak is caught up here before the log line is built.
    core.peakPercent = std::max(core.peakPercent, core.loadPercent.load(std::memory_order_relaxed));
    auto& log = DebugLog::getInstance();
    if (log.isEnabled())
        log.log(juce::String("filtcpu"), core.buildDiagnosticLine());
}

void CpuMeter::paint(juce::Graphics& g)
{
    const auto b = getLocalBounds().toFloat();
    const float m = std::min(b.getWidth(), b.getHeight());
    g.setColour(juce::Colour(0xFF0A0A1Eu));
    g.fillRoundedRectangle(b, 0.08f * m);

    const float load = core.loadPercent.load(std::memory_order_relaxed);
    if (load > core.peakPercent)
        core.peakPercent = load;

    const float topHeight = std::min(b.getHeight(), 0.55f * b.getHeight());
    g.setColour(loadColour(load));
    g.setFont(juce::Font(0.22f * m));
    g.drawText("CPU: " + juce::String(load, 1) + "%", b.withHeight(topHeight), juce::Justification::centred, false);

    g.setColour(juce::Colour(0xFF808080u));
    g.setFont(juce::Font(0.16f * m));
    g.drawText("Pk: " + juce::String(core.peakPercent, 1) + "%", b.withTrimmedTop(topHeight), juce::Justification::centred,
               false);
}

void CpuMeter::mouseDown(const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
    {
        core.peakPercent = 0.0f;
        repaint();
        return;
    }
    if (detailWindow != nullptr)
        detailWindow->toFront(true);
    else
        openDetailWindow();
}

void CpuMeter::openDetailWindow()
{
    auto window = std::make_unique<CloseableWindow>("CPU Monitor", juce::Colour(0xFF141428u),
                                                    juce::DocumentWindow::closeButton, true);
    window->setUsingNativeTitleBar(false);
    window->setContentOwned(new DetailPanel(core), true);
    window->setResizable(true, true);
    window->centreWithSize(340, 1000);
    window->setVisible(true);
    window->setAlwaysOnTop(true);
    // The weak pointer turns a late close press into a no-op once the meter is gone.
    window->onClose = [safe = juce::Component::SafePointer<CpuMeter>(this)] {
        if (safe != nullptr)
            safe->releaseDetailWindow();
    };
    detailWindow = std::move(window);
}

void CpuMeter::releaseDetailWindow()
{
    if (detailWindow == nullptr)
        return;
    detailWindow->setVisible(false);
    // The window is still inside its close button's callback: the message
    // that owns it deletes it later, or when the queue is dropped at shutdown.
    std::shared_ptr<CloseableWindow> doomed(detailWindow.release());
    // The lambda is stored in a copyable std::function, which a captured unique_ptr would not
    // allow; hence the shared_ptr.
    juce::MessageManager::callAsync([doomed] {});
}

void CpuMeter::closeDetailWindow()
{
    // Deletes at once, so it must not be reached from the window's own close callback.
    detailWindow.reset();
}
