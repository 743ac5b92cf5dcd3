#include "widgets/CpuMeter.h"

CpuMeter::CpuMeter()
{
    startTimerHz(10);
}

CpuMeter::~CpuMeter()
{
    stopTimer();
}
