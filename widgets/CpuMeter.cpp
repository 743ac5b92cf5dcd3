#include "widgets/CpuMeter.h"

CpuMeter::CpuMeter(CpuMeterCore& meterCore) : core(meterCore)
{
    startTimerHz(10);
}

CpuMeter::~CpuMeter()
{
    stopTimer();
}

void CpuMeter::timerCallback()
{
    if (core.profilingEnabled.load(std::memory_order_relaxed) && isShowing())
        repaint();
}
