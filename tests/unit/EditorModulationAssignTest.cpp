/*
 * Checks how modulation assignment starts and ends in the editor: which source the router has
 * armed, which arrows and displays blink, and which mappings result. Most of the blinking tests
 * start every indicator, arm a source, run one handler and compare each indicator with a set of
 * group letters written out here, separate from the tables in modassign. The later tests cover
 * envelope graph drags, which add or remove mappings on four targets at once, and the source
 * colours, source types and macro knob. An assignSource() of -1 means that nothing is armed.
 */
#include "EditorModulationSupport.h"

#include "modulation/ModRouter.h"
#include "style/ColourScheme.h"

#include <functional>
#include <set>

using vesk::test::EditorModulationTest;
using vesk::test::Indicator;
using modassign::Arming;
using modassign::Finish;

namespace
{
// The groups each handler stops, written out by group letter.
const char* expectedStops(Finish handler)
{
    // Each letter is matched against Indicator::group. Handlers differ in what they stop, so a new
    // Finish value needs its own case here; without one it gets the empty string, which demands
    // that nothing stops.
    switch (handler)
    {
        case Finish::boundKnob: return "clesaw";
        case Finish::envelopeKnobs: return "cle";
        case Finish::fixedCurveDots: return "c";
        case Finish::spawnedCurveDots: return "cle";
        case Finish::octaveDisplay: return "cl";
        case Finish::macroKnob: return "cl";
        case Finish::envelopeGraph: return "c";
        case Finish::lfo1Knobs: return "cl";
        case Finish::lfoKnobs: return "cle";
        case Finish::delayTimeDisplay: return "cl";
        case Finish::magnetDrop: return "clesa";
    }
    return "";
}

const char* expectedStops(Arming kind)
{
    // These sets apply to the other indicators. The one being armed is checked apart, since it has
    // to blink even if its group is in the set.
    switch (kind)
    {
        case Arming::fixedEnvelope: return "c";
        case Arming::spawnedEnvelope: return "cle";
        case Arming::macro: return "cs";
        case Arming::sourceDevice: return "cs";
        case Arming::stepSequencer: return "cs";
        case Arming::lfo: return "cl";
    }
    return "";
}

// An empty set contains no letter, so every indicator is then expected to keep blinking.
bool in(const char* groups, char g) { return juce::String(groups).containsChar(g); }

class EditorModulationAssignTest : public EditorModulationTest
{
protected:
    // With everything blinking beforehand, a test can notice both an indicator that was missed and
    // one that was stopped by mistake.
    void startAll(VeskEditor& e)
    {
        for (auto& i : indicators)
            i.start(e);
    }
    // Runs the handler the way its control reports a changed mapping; the
    // rows of controls wired elsewhere go through the editor's entry.
    void trigger(VeskEditor& e, Finish handler)
    {
        switch (handler)
        {
            case Finish::boundKnob: e.mainKnobs[2].gesture.onMappingChanged(7, 2, true); break;
            case Finish::envelopeKnobs: e.envStrip2.sustainKnob.gesture.onMappingChanged(24, 2, true); break;
            case Finish::fixedCurveDots: e.envStrip1.graph.dotGestures[1].onMappingChanged(80, 2, true); break;
            case Finish::octaveDisplay: e.octaveDisplay.gesture.onMappingChanged(72, 2, true); break;
            case Finish::macroKnob: e.macroKnob.gesture.onMappingChanged(59, 2, true); break;
            case Finish::envelopeGraph:
            {
                // Start and end are the same array, so no stage changes and no mapping is added;
                // the handler must still end the assignment.
                const float same[4] = { 0.1f, 0.2f, 0.5f, 0.3f };
                e.envStrip1.graph.onAdsrAssign(assignSource(), same, same);
                break;
            }
            // The remaining rows test the editor's common entry only. The delay box and the magnet
            // drop are run through their own callbacks in a later test.
            default: e.finishAssignment(handler); break;
        }
    }
    std::vector<Indicator> indicators = vesk::test::allIndicators();
};
} // namespace

TEST_F(EditorModulationAssignTest, EveryFinishingHandlerStopsExactlyItsGroups)
{
    auto& e = open();
    // The loop follows the editor's own table, so a row added there is tested without a change
    // here, provided expectedStops() knows its handler.
    for (int r = 0; r < modassign::numFinishRows; ++r)
    {
        const auto& row = modassign::finishRows[r];
        startAll(e);
        // A source is armed first so that the -1 expected afterwards shows that the handler left
        // assign mode.
        router().enterAssignMode(9);
        trigger(e, row.handler);
        EXPECT_EQ(assignSource(), -1) << row.name;
        const char* stops = expectedStops(row.handler);
        for (auto& i : indicators)
        {
            if (in(stops, i.group))
                EXPECT_TRUE(i.stopped(e)) << row.name << ": " << i.name << " still blinks";
            else
                EXPECT_TRUE(i.blinking(e)) << row.name << ": " << i.name << " was stopped";
        }
    }
}

TEST_F(EditorModulationAssignTest, EveryArmingKindStopsItsGroupsAndBlinksItsOwnIndicator)
{
    auto& e = open();
    struct Case
    {
        Arming kind;
        int source;
        std::function<void(VeskEditor&)> click;
        juce::String own;
    };
    // The source numbers follow from the index within each kind: envStrips[3] is 14 + 3 = 17,
    // sourceDevices[2] is 39 + 2 = 41 and stepSeqArrows[4] is 20 + 4 = 24. The captions count
    // differently, so envStrips[3] is labelled ENV6.
    const std::vector<Case> cases = {
        { Arming::fixedEnvelope, 1, [](VeskEditor& e) { e.envStrip2.arrowButton.onClick(); }, "ENV2 arrow" },
        { Arming::spawnedEnvelope, 17, [](VeskEditor& e) { e.envStrips[3]->arrowButton.onClick(); }, "ENV6 arrow" },
        { Arming::macro, 12, [](VeskEditor& e) { e.macroArrow.onClick(); }, "Macro arrow" },
        { Arming::sourceDevice, 41, [](VeskEditor& e) { e.sourceDevices[2].arrowButton.onClick(); }, "Source3 arrow" },
        { Arming::stepSequencer, 24, [](VeskEditor& e) { e.stepSeqArrows[4].onClick(); }, "StepSeq5 arrow" },
        { Arming::lfo, 7, [](VeskEditor& e) { e.lfoStrips[1].display.onClick(); }, "LFO4 display" },
    };
    // An arming row added to the table without a case here fails at this point.
    ASSERT_EQ(static_cast<int>(cases.size()), modassign::numArmingRows);
    for (const auto& c : cases)
    {
        startAll(e);
        // Another source is already armed, so the click has to switch sources and not merely arm
        // from idle.
        router().enterAssignMode(33);
        c.click(e);
        EXPECT_EQ(assignSource(), c.source) << c.own;
        const char* stops = expectedStops(c.kind);
        for (auto& i : indicators)
        {
            // The armed indicator must be tested before the groups, because its own group may be
            // among those that stop.
            if (i.name == c.own)
                EXPECT_TRUE(i.blinking(e)) << c.own;
            else if (in(stops, i.group))
                EXPECT_TRUE(i.stopped(e)) << c.own << " armed: " << i.name << " still blinks";
            else
                EXPECT_TRUE(i.blinking(e)) << c.own << " armed: " << i.name << " was stopped";
        }

        // A second click disarms and stops only its own indicator.
        c.click(e);
        EXPECT_EQ(assignSource(), -1) << c.own;
        // Groups in the stop set went dark at the first click and say nothing about the second, so
        // only the armed indicator and the groups outside the set are compared.
        for (auto& i : indicators)
            if (i.name == c.own)
            {
                EXPECT_TRUE(i.stopped(e)) << c.own << " after the second click";
            }
            else if (!in(stops, i.group))
            {
                EXPECT_TRUE(i.blinking(e)) << c.own << " second click: " << i.name;
            }
    }
}

TEST_F(EditorModulationAssignTest, TheDelayBoxAndAMagnetDropStopTheSetsOfTheirRowsThroughTheirOwnControls)
{
    auto& e = open();
    struct Case
    {
        Finish handler;
        std::function<void(VeskEditor&)> act;
    };
    // These two rows reached finishAssignment() directly in the earlier test; here the callbacks
    // of the controls themselves must lead to the same sets.
    const Case cases[] = {
        { Finish::delayTimeDisplay, [](VeskEditor& e) { e.delayTimeDisplay.gesture.onMappingChanged(60, 9, true); } },
        { Finish::magnetDrop, [](VeskEditor& e) { e.waveformScreen.onPositionModulationSet(0); } },
    };
    for (const auto& c : cases)
    {
        startAll(e);
        router().enterAssignMode(9);
        c.act(e);
        EXPECT_EQ(assignSource(), -1);
        const char* stops = expectedStops(c.handler);
        for (auto& i : indicators)
        {
            if (in(stops, i.group))
                EXPECT_TRUE(i.stopped(e)) << stops << ": " << i.name << " still blinks";
            else
                EXPECT_TRUE(i.blinking(e)) << stops << ": " << i.name << " was stopped";
        }
    }
}

TEST_F(EditorModulationAssignTest, AStateAppliedThroughTheEditorStopsEveryArrowAndEveryLfoDisplay)
{
    auto& e = open();
    // The state is taken and applied unchanged, so the indicators must stop because a state was
    // applied and not because a value differs.
    const auto state = proc().getFullState();
    startAll(e);
    router().enterAssignMode(9);
    e.applyStateToEditor(state);
    EXPECT_EQ(assignSource(), -1);
    // The condition picks every name that does not end in " display", plus the LFO displays. Other
    // displays are left out, and the test makes no claim about them.
    for (auto& i : indicators)
        if (!i.name.endsWith(" display") || i.name.startsWith("LFO"))
        {
            EXPECT_TRUE(i.stopped(e)) << i.name << " still blinks";
        }
}

TEST_F(EditorModulationAssignTest, ArmingRestartsTheBlinkCountAndSwitchingSourcesPassesThroughExit)
{
    auto& e = open();
    // The second click comes while source 0 is still armed. It must stop the first arrow and arm
    // source 12 in one go, without a click in between to disarm.
    e.envStrip1.arrowButton.onClick();
    EXPECT_EQ(assignSource(), 0);
    e.macroArrow.onClick();
    EXPECT_EQ(assignSource(), 12);
    EXPECT_FALSE(e.envStrip1.arrowButton.blinking);
    // A count of zero with the timer running means the blinking has just begun from its start.
    EXPECT_EQ(e.macroArrow.blinkCounter, 0);
    EXPECT_TRUE(e.macroArrow.isTimerRunning());
}

TEST_F(EditorModulationAssignTest, InInfoModeTheTogglesChangeNothing)
{
    auto& e = open();
    e.infoButton.isOn = true;
    // One arrow of each of four kinds is clicked; in info mode neither the router nor the arrow
    // may react.
    for (auto* arrow : { &e.envStrip1.arrowButton, &e.macroArrow, &e.stepSeqArrows[0], &e.sourceDevices[0].arrowButton })
    {
        arrow->onClick();
        EXPECT_EQ(assignSource(), -1);
        EXPECT_FALSE(arrow->blinking);
    }
}

TEST_F(EditorModulationAssignTest, EnvelopeGraphAddsTheSkewedChangeOfEachStage)
{
    auto& e = open();
    // The router and the arrow are set up separately, as nothing is clicked here; both must be
    // reset by the drag's end.
    router().enterAssignMode(2);
    e.envStrip1.arrowButton.startBlinking();
    // Attack 0.01 s -> 1 s on a skewed range; decay unchanged; sustain
    // 0.2 -> 0.9; release changes by less than 0.01 of its range.
    const float start[4] = { 0.01f, 0.3f, 0.2f, 0.5f };
    const float end[4] = { 1.0f, 0.3f, 0.9f, 0.505f };
    e.envStrip1.graph.onAdsrAssign(2, start, end);

    const auto range = proc().parameters.getParameterRange("attack");
    // The amount expected is the distance between the two normalised positions, not the difference
    // in seconds divided by the range.
    const float skewed = range.convertTo0to1(1.0f) - range.convertTo0to1(0.01f);
    const float linear = (1.0f - 0.01f) / (range.end - range.start);
    // The two ways of computing the amount must lie well apart, or the comparison below could not
    // tell which one the graph uses.
    ASSERT_GT(std::abs(skewed - linear), 0.05f) << "the attack range is meant to be skewed";
    // The four targets come in the order attack, decay, sustain, release, matching the start and
    // end arrays.
    const int* t = controls::envelopeTargets[0];
    ASSERT_EQ(router().getNumMappings(t[0]), 1);
    EXPECT_EQ(router().getMappings(t[0])[0].getSource(), 2);
    EXPECT_NEAR(router().getMappings(t[0])[0].getAmount(), skewed, 1e-5f);
    EXPECT_EQ(router().getNumMappings(t[1]), 0);
    const auto sustain = proc().parameters.getParameterRange("sustain");
    ASSERT_EQ(router().getNumMappings(t[2]), 1);
    EXPECT_NEAR(router().getMappings(t[2])[0].getAmount(), sustain.convertTo0to1(0.9f) - sustain.convertTo0to1(0.2f), 1e-5f);
    EXPECT_EQ(router().getNumMappings(t[3]), 0);
    // The knobs show the new arcs at once, and the assignment is over.
    EXPECT_EQ(e.envStrip1.attackKnob.face.sourceColourCount, 1);
    EXPECT_EQ(e.envStrip1.decayKnob.face.sourceColourCount, 0);
    EXPECT_EQ(assignSource(), -1);
    EXPECT_FALSE(e.envStrip1.arrowButton.blinking);
}

TEST_F(EditorModulationAssignTest, EnvelopeGraphWithTinyChangesAddsNothingButEndsAssignMode)
{
    auto& e = open();
    router().enterAssignMode(5);
    const float start[4] = { 0.5f, 0.5f, 0.5f, 0.5f };
    // The largest change is 0.005 on the sustain, too small to count as an assignment.
    const float end[4] = { 0.5f, 0.5f, 0.505f, 0.5f };
    e.envStrip2.graph.onAdsrAssign(5, start, end);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(router().getNumMappings(controls::envelopeTargets[1][k]), 0) << k;
    EXPECT_EQ(assignSource(), -1);
}

TEST_F(EditorModulationAssignTest, EnvelopeGraphWithAPresentSourceRemovesItsFirstSlotFromAllFour)
{
    auto& e = open();
    const int* t = controls::envelopeTargets[1]; // ENV2: 22..25
    // Source 0 shares the attack target and must be left alone when source 5 is removed.
    router().addMapping(0, t[0], 0.4f);
    router().addMapping(5, t[0], 0.3f);
    router().addMapping(5, t[1], 0.3f);
    router().addMapping(5, t[2], 0.3f); // the sustain: found here
    // Source 5 sits on the sustain twice. One drag removes only the first of the two, so the 0.6
    // stays.
    router().addMapping(5, t[2], 0.6f);
    router().addMapping(5, t[3], 0.3f);
    router().enterAssignMode(5);
    const float start[4] = { 0.01f, 0.1f, 0.1f, 0.1f };
    // These changes are large enough to add mappings if the source were new. Because it is already
    // mapped, the drag removes it.
    const float end[4] = { 2.0f, 2.0f, 0.9f, 2.0f };
    e.envStrip2.graph.onAdsrAssign(5, start, end);
    EXPECT_EQ(router().getNumMappings(t[0]), 1);
    EXPECT_EQ(router().getMappings(t[0])[0].getSource(), 0);
    EXPECT_EQ(router().getNumMappings(t[1]), 0);
    ASSERT_EQ(router().getNumMappings(t[2]), 1);
    // The remaining mapping is read at index 1: removal leaves a hole at index 0 and does not move
    // later slots down. The number of mappings is therefore no upper bound for a slot index.
    EXPECT_FLOAT_EQ(router().getMappings(t[2])[1].getAmount(), 0.6f);
    EXPECT_EQ(router().getNumMappings(t[3]), 0);
    EXPECT_EQ(assignSource(), -1);
}

TEST_F(EditorModulationAssignTest, EnvelopeGraphLeavesAFullTargetAsItIs)
{
    auto& e = open();
    const int* t = controls::envelopeTargets[0];
    // Eight mappings, from sources 20 to 27, fill the sustain target. None of them is source 2, so
    // finding 2 there later would mean that one had been pushed out.
    for (int s = 20; s < 28; ++s)
        router().addMapping(s, t[2], 0.1f);
    const float start[4] = { 0.01f, 0.1f, 0.1f, 0.1f };
    const float end[4] = { 0.5f, 0.5f, 0.9f, 0.5f };
    router().enterAssignMode(2);
    e.envStrip1.graph.onAdsrAssign(2, start, end);
    EXPECT_EQ(router().getNumMappings(t[2]), 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_NE(router().getMappings(t[2])[i].getSource(), 2);
    // The full sustain does not stop the other stages: attack and release still receive their
    // mapping.
    EXPECT_EQ(router().getNumMappings(t[0]), 1);
    EXPECT_EQ(router().getNumMappings(t[3]), 1);
}

TEST_F(EditorModulationAssignTest, ASourceColourGoesToTheRouterTheStateAndTheColourFile)
{
    auto& e = open();
    struct Case
    {
        int source;
        ModArrowButton* arrow;
    };
    const Case cases[] = { { 12, &e.macroArrow }, { 0, &e.envStrip1.arrowButton }, { 15, &e.envStrips[1]->arrowButton },
                           { 40, &e.sourceDevices[1].arrowButton }, { 26, &e.stepSeqArrows[6] } };
    const juce::Colour colour(0xFF804020u); // negative as a signed 32-bit value
    for (const auto& c : cases)
    {
        c.arrow->onColourChange(colour);
        EXPECT_EQ(router().getSourceColour(c.source), colour.getARGB()) << c.source;
        // The colour is kept as a signed int under a property named after the source. 0xFF804020
        // becomes -8372192, and the check on the type rules out a wider integer or a string.
        const auto stored = proc().parameters.state.getProperty("sourceColour_" + juce::String(c.source));
        EXPECT_TRUE(stored.isInt()) << c.source;
        EXPECT_EQ(static_cast<int>(stored), static_cast<int>(static_cast<int32_t>(0xFF804020u))) << c.source;
        // The file is read again for each source and must contain a whole line such as
        // "S:12=-8372192".
        const auto lines = juce::StringArray::fromLines(getColourSchemeFile().loadFileAsString());
        EXPECT_TRUE(lines.contains("S:" + juce::String(c.source) + "=" + juce::String(static_cast<int32_t>(0xFF804020u))))
            << c.source;
    }
    // A source device's Depth knob takes the colour too.
    EXPECT_EQ(e.sourceDepthKnobs[1].face.captionColour, colour);
    // The neighbouring device's knob serves as the control: only the device whose colour changed
    // may take it.
    EXPECT_NE(e.sourceDepthKnobs[0].face.captionColour, colour);
}

TEST_F(EditorModulationAssignTest, ASourceTypeIsWrittenAsItsNormalisedKind)
{
    auto& e = open();
    // Each kind is stored as its index divided by 11: velocityPerVoice is 1/11, modWheel 5/11 and
    // cc74 the full 1. Parameter names count from one, so device 1 writes sourceType2. The none
    // row follows cc74 on the same device and so has to bring the value back from 1 to 0.
    const std::tuple<int, ExtSource, const char*, float> cases[] = {
        { 1, ExtSource::cc74, "sourceType2", 1.0f },
        { 1, ExtSource::none, "sourceType2", 0.0f },
        { 3, ExtSource::modWheel, "sourceType4", 5.0f / 11.0f },
        { 0, ExtSource::velocityPerVoice, "sourceType1", 1.0f / 11.0f },
    };
    for (const auto& [device, type, id, expected] : cases)
    {
        e.sourceDevices[device].onSourceChanged(type);
        EXPECT_NEAR(normalised(id), expected, 1e-6f) << id;
    }
}

TEST_F(EditorModulationAssignTest, TheMacroKnobWritesMacro1AndFinishesWithItsGroups)
{
    auto& e = open();
    // Counts the starts and ends of gestures, which must pair up around a drag.
    struct Gestures : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged(int, float) override {}
        void parameterGestureChanged(int, bool starting) override { (starting ? begins : ends)++; }
        int begins = 0, ends = 0;
    } gestures;
    auto& macro = param("macro1");
    macro.addListener(&gestures);
    e.macroKnob.onDragStart();
    e.macroKnob.setValue(0.8, true);
    e.macroKnob.onDragEnd();
    EXPECT_NEAR(macro.getValue(), 0.8f, 1e-6f);
    // The raw value is bipolar: 0.8 on the knob becomes 2 * 0.8 - 1 = 0.6.
    EXPECT_NEAR(proc().parameters.getRawParameterValue("macro1")->load(), 0.6f, 1e-5f);
    EXPECT_EQ(gestures.begins, 1);
    EXPECT_EQ(gestures.ends, 1);

    e.macroKnob.gesture.onBaseValue(0.25f);
    EXPECT_DOUBLE_EQ(e.macroKnob.getValue(), 0.25);
    EXPECT_NEAR(macro.getValue(), 0.25f, 1e-6f);
    // Setting the base value moves both knob and parameter but opens no further gesture, so the
    // count stays at one.
    EXPECT_EQ(gestures.begins, 1);
    // The listener is a local object and must be detached before it goes out of scope, or the
    // parameter would keep a dangling pointer.
    macro.removeListener(&gestures);

    // The mapping shows on the knob at once.
    router().addMapping(2, e.macroKnob.gesture.target, 0.3f);
    // Adding the mapping in the router does not go through the knob, so its callback is run by
    // hand; that is what must bring the colour onto the face.
    e.macroKnob.gesture.onMappingChanged(e.macroKnob.gesture.target, 2, true);
    EXPECT_EQ(e.macroKnob.face.sourceColourCount, 1);
}
