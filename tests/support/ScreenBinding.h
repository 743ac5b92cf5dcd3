#pragma once

// Shared by the screen tests and the screen benchmark, so neither carries
// its own copy of the wiring; free of any test framework for that reason.
#include "processor/VeskProcessor.h"
#include "widgets/WaveformScreen.h"

namespace vesk::test
{
// Binds a screen to a processor the way the editor does.
inline void bindScreen(WaveformScreen& s, VeskProcessor& p)
{
    s.parameters = &p.parameters;
    s.zoomYSource = &p.zoomYValue;
    s.centreXSource = &p.viewCentreX;
    s.centreYSource = &p.viewCentreY;
    s.phaseSource = &p.viewPhase;
    s.zoomXSource = &p.viewZoomX;
    s.warpXSource = &p.viewWarpX;
    s.magZoomSource = &p.magZoomValue;
    s.magCentreSource = &p.magCenterValue;
    s.pausedFlag = &p.magnetsPaused;
    s.outlineFlag = &p.outlineMagnets;
    s.looperPlayingFlag = &p.looperPlayingFlag;
    s.clusterDisplayFlag = &p.clusterViewEnabled;
    s.clusterCycleBuffers[0] = &p.displayBuffers[2];
    s.clusterCycleBuffers[1] = &p.displayBuffers[3];
    s.frameRequest = &p.captureRequested;
    s.magnets = p.magnets;
    s.magnetCount = kNumMagnets;
    s.editedLeftRight = dynamic_cast<juce::RangedAudioParameter*>(p.parameters.getParameter("magLeftRight0"));
    s.editedUpDown = dynamic_cast<juce::RangedAudioParameter*>(p.parameters.getParameter("magUpDown0"));
    s.motionRecordings.lanes = p.motionLanes;
    s.motionRecordings.recordingMagnet = &p.motionRecordingMagnet;
    s.motionRecordings.recordingDragMagnet = &p.motionRecordingDragMagnet;
    s.flickSpeedTarget = &p.flickSpeed;
    s.router = &p.modRouter;
    s.positionModSlots = p.posModSlots;
}
} // namespace vesk::test
