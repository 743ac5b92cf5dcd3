#pragma once

#include "processor/CpuMeterCore.h"
#include "widgets/LastDrawn.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class CloseableWindow;

// The block profiler's component: the smoothed load and its sticky peak as
// text. A click opens the "CPU Monitor" window with the detail panel (or
// brings it to the front); a right-click resets the peak.
class CpuMeter : public juce::Component, private juce::Timer
{
public:
    class DetailPanel;

    explicit CpuMeter(CpuMeterCore& meterCore);
    ~CpuMeter() override;

    void paint(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent& e) override;

    // Closes the monitor window now, if it is open (the module's removal).
    void closeDetailWindow();
    CloseableWindow* getDetailWindow() const noexcept { return detailWindow.get(); }

    // What a tick does while profiling is on: repaint when the figures as
    // shown (to a tenth of a percent) or the load's colour changed and,
    // every fiftieth tick, catch the peak up and log the summary line.
    void tick();

    // Colour of a load figure: red above 50 %, amber above 25 %, else teal.
    static juce::Colour loadColour(float loadPercent);

    CpuMeterCore& core;

private:
    void timerCallback() override;
    void openDetailWindow();
    // The window's own close button: hidden now, deleted once its callback
    // has returned.
    void releaseDetailWindow();

    int ticks = 0;

    struct Figures
    {
        int loadTenths = 0, peakTenths = 0;
        juce::uint32 colour = 0;
        bool operator==(const Figures& o) const noexcept
        {
            return loadTenths == o.loadTenths && peakTenths == o.peakTenths && colour == o.colour;
        }
    };
    LastDrawn<Figures> drawnFigures;
    std::unique_ptr<CloseableWindow> detailWindow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CpuMeter)
};
