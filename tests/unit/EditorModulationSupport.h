#pragma once

#include "support/EditorFixture.h"

#include "style/UiColours.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

// The editor fixture, opened by each test, and the assign indicators
// named the way the user sees them, each with the group letter it belongs
// to: c ENV1/ENV2 arrows, LFO1 display, Macro and source-device arrows;
// l LFO2..LFO8 displays; e ENV3..ENV8 arrows; s step-sequencer arrows;
// a the action arrow; w the wave followers' arrows and displays.
namespace vesk::test
{
class EditorModulationTest : public EditorTest
{
protected:
    EditorModulationTest() : EditorTest(Opening::byTest) {}

    int assignSource() { return router().assignSource.load(); }
};

struct Indicator
{
    juce::String name;
    char group;
    std::function<void(VeskEditor&)> start;
    // Blinking as its owner drives it; for an arrow also its timer.
    std::function<bool(VeskEditor&)> blinking;
    // Stopped completely: flag, counter, timer and colour.
    std::function<bool(VeskEditor&)> stopped;
};

inline Indicator arrowIndicator(juce::String name, char group, std::function<ModArrowButton&(VeskEditor&)> arrow)
{
    return { std::move(name), group,
             [arrow](VeskEditor& e) { arrow(e).startBlinking(); },
             [arrow](VeskEditor& e) { return arrow(e).blinking && arrow(e).isTimerRunning(); },
             [arrow](VeskEditor& e) {
                 auto& a = arrow(e);
                 return !a.blinking && a.blinkCounter == 0 && !a.isTimerRunning()
                        && a.findColour(juce::TextButton::buttonColourId) == buttonFillColour;
             } };
}

inline Indicator lfoIndicator(int lfo, char group)
{
    const auto display = [lfo](VeskEditor& e) -> LfoDisplay& {
        return lfo == 0 ? e.lfo1.display : (lfo == 1 ? e.lfo2.display : e.lfoStrips[lfo - 2].display);
    };
    return { "LFO" + juce::String(lfo + 1) + " display", group,
             [display](VeskEditor& e) { display(e).setBlinking(true); },
             [display](VeskEditor& e) { return display(e).blinking; },
             [display](VeskEditor& e) { return !display(e).blinking; } };
}

inline std::vector<Indicator> allIndicators()
{
    std::vector<Indicator> all;
    all.push_back(arrowIndicator("ENV1 arrow", 'c', [](VeskEditor& e) -> ModArrowButton& { return e.envStrip1.arrowButton; }));
    all.push_back(arrowIndicator("ENV2 arrow", 'c', [](VeskEditor& e) -> ModArrowButton& { return e.envStrip2.arrowButton; }));
    all.push_back(lfoIndicator(0, 'c'));
    all.push_back(arrowIndicator("Macro arrow", 'c', [](VeskEditor& e) -> ModArrowButton& { return e.macroArrow; }));
    for (int d = 0; d < 4; ++d)
        all.push_back(arrowIndicator("Source" + juce::String(d + 1) + " arrow", 'c',
                                     [d](VeskEditor& e) -> ModArrowButton& { return e.sourceDevices[d].arrowButton; }));
    for (int l = 1; l < 8; ++l)
        all.push_back(lfoIndicator(l, 'l'));
    for (int i = 0; i < 6; ++i)
        all.push_back(arrowIndicator("ENV" + juce::String(i + 3) + " arrow", 'e',
                                     [i](VeskEditor& e) -> ModArrowButton& { return e.envStrips[i]->arrowButton; }));
    for (int s = 0; s < 8; ++s)
        all.push_back(arrowIndicator("StepSeq" + juce::String(s + 1) + " arrow", 's',
                                     [s](VeskEditor& e) -> ModArrowButton& { return e.stepSeqArrows[s]; }));
    all.push_back(arrowIndicator("Action arrow", 'a', [](VeskEditor& e) -> ModArrowButton& { return e.actionArrow; }));
    for (int n = 0; n < 3; ++n)
    {
        all.push_back(arrowIndicator("WF" + juce::String(n + 1) + " arrow", 'w',
                                     [n](VeskEditor& e) -> ModArrowButton& { return e.followerArrows[n]; }));
        all.push_back({ "WF" + juce::String(n + 1) + " display", 'w',
                        [n](VeskEditor& e) { e.followerDisplays[n]->blinking = true; e.followerDisplays[n]->blinkCounter = 5; },
                        [n](VeskEditor& e) { return e.followerDisplays[n]->blinking; },
                        [n](VeskEditor& e) { return !e.followerDisplays[n]->blinking && e.followerDisplays[n]->blinkCounter == 0; } });
    }
    return all;
}
} // namespace vesk::test
