/*
 * Drives the editor's spawn and despawn methods over a real processor and checks what they leave
 * behind: visible parts, the spawn order, the processor's order string, parameters and effect
 * switches. A table of member function pointers lets one loop body run every kind listed in it,
 * and the reset test looks up its spawn and removal there by code letter. Values are set by hand
 * between the steps, so that a passing check can be traced to the call under test. Spawning has to
 * come before removal, because removing a module that is not shown changes no parameter.
 */
#include "support/EditorFixture.h"

#include "editor/ModuleTables.h"
#include "editor/VeskEditor.h"
#include "engine/ExtraOscNode.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using vesk::test::EditorTest;

namespace
{
class EditorModulesTest : public EditorTest
{
protected:
    // Each case opens a fresh editor of its own; the fixture's stays closed.
    EditorModulesTest() : EditorTest(Opening::byTest) {}

    // Asks the editor for the module's parts and fails at the first whose visibility differs from
    // the wanted one.
    static bool partsVisible(VeskEditor& e, char code, int index, bool visible)
    {
        // The buffer has room for the largest module; moduleParts returns how many entries it
        // filled, and the loop reads no further than that.
        VeskEditor::ModulePart parts[VeskEditor::maxModuleParts];
        const int n = e.moduleParts(code, index, parts);
        for (int k = 0; k < n; ++k)
            if (parts[k].component->isVisible() != visible)
                return false;
        // A module without parts fails for both wanted states, so a code the editor does not know
        // cannot pass as hidden.
        return n > 0;
    }

    // Spells the chain's running order with the letters the modules use, so chorus followed by
    // delay reads "CD".
    juce::String effectOrder()
    {
        const auto& fx = proc().effectsChain;
        juce::String s;
        for (int i = 0; i < fx.getOrderCount(); ++i)
        {
            // Nodes are told apart by address. A node outside this list becomes "?", which makes
            // the comparison with the expected string fail.
            const auto* node = fx.getOrderEntry(i);
            s << (node == &fx.chorus ? "C" : node == &fx.delay ? "D" : node == &fx.reverb ? "R"
                  : node == &fx.extraFilter ? "F" : node == &fx.saturator ? "3" : node == &fx.mainVolume ? "G" : "?");
        }
        return s;
    }
};

// One module kind and what its spawn is expected to touch.
struct SingleCase
{
    // The same letter appears in spawnOrder.codes and in the processor's procOrder.
    char code;
    void (VeskEditor::*spawn)();
    void (VeskEditor::*despawn)();
    // Null where the tests have no switch parameter to check.
    const char* switchId; // written 1 by spawn, 0 by removal
    // Also the index into effectsChain.enabled, so it must be tested for -1 before use.
    int effect;           // -1: none
};

// A code may appear once here: the reset test searches by code and would silently take the last
// match.
const SingleCase singleCases[] = {
    { 'C', &VeskEditor::spawnChorus, &VeskEditor::despawnChorus, "chorusEnabled", EffectsChain::chorusEffect },
    { '3', &VeskEditor::spawnSaturator, &VeskEditor::despawnSaturator, "tanhCompEnabled", EffectsChain::saturatorEffect },
    { 'D', &VeskEditor::spawnDelay, &VeskEditor::despawnDelay, "delayEnabled", EffectsChain::delayEffect },
    { 'R', &VeskEditor::spawnReverb, &VeskEditor::despawnReverb, "reverbEnabled", EffectsChain::reverbEffect },
    { 'F', &VeskEditor::spawnExtraFilter, &VeskEditor::despawnExtraFilter, "efEnabled", EffectsChain::extraFilterEffect },
    { 'G', &VeskEditor::spawnMainVol, &VeskEditor::despawnMainVol, "mainVolEnabled", EffectsChain::mainVolumeEffect },
    { 'A', &VeskEditor::spawnActionFormula, &VeskEditor::despawnActionFormula, nullptr, -1 },
    { 'B', &VeskEditor::spawnRecorder, &VeskEditor::despawnRecorder, nullptr, -1 },
    { 'K', &VeskEditor::spawnMacro, &VeskEditor::despawnMacro, "macroSpawned", -1 },
    { 'M', &VeskEditor::spawnMono, &VeskEditor::despawnMono, nullptr, -1 },
    { 'J', &VeskEditor::spawnMagAbsolute, &VeskEditor::despawnMagAbsolute, nullptr, -1 },
    { '2', &VeskEditor::spawnMagZoom, &VeskEditor::despawnMagZoom, "magZoomSpawned", -1 },
    { '4', &VeskEditor::spawnMacroMacro, &VeskEditor::despawnMacroMacro, nullptr, -1 },
    { 'X', &VeskEditor::spawnHardWall, &VeskEditor::despawnHardWall, nullptr, -1 },
    { '5', &VeskEditor::spawnNormalize, &VeskEditor::despawnNormalize, nullptr, -1 },
    { 'W', &VeskEditor::spawnUnison, &VeskEditor::despawnUnison, nullptr, -1 },
    { 'T', &VeskEditor::spawnSettingsButton, &VeskEditor::despawnSettingsButton, nullptr, -1 },
    { 'P', &VeskEditor::spawnSaveLoadPanel, &VeskEditor::despawnSaveLoadPanel, nullptr, -1 },
    { 'U', &VeskEditor::spawnCpuMeter, &VeskEditor::despawnCpuMeter, nullptr, -1 },
};
} // namespace

TEST_F(EditorModulesTest, EverySingleKindShowsFlagsAndWritesOnceAndRemovalUndoesIt)
{
    for (const auto& c : singleCases)
    {
        SCOPED_TRACE(std::string(1, c.code));
        // A fresh editor for each row, so the entry count below starts from nothing.
        auto e = makeEditor();
        ((*e).*c.spawn)();
        EXPECT_TRUE(e->isSingleModuleShown(c.code));
        EXPECT_TRUE(partsVisible(*e, c.code, 0, true));
        // Stops the test on a wrong count, since codes[0] means something only when there is an
        // entry.
        ASSERT_EQ(e->spawnOrder.count, 1);
        EXPECT_EQ(e->spawnOrder.codes[0], c.code);
        // The processor keeps the order as a string, so a single module gives a string of one
        // letter.
        EXPECT_EQ(juce::String(proc().procOrder), juce::String::charToString(static_cast<juce::juce_wchar>(c.code)));
        if (c.switchId != nullptr)
        {
            EXPECT_EQ(plain(c.switchId), 1.0f);
        }
        if (c.effect >= 0)
        {
            EXPECT_TRUE(proc().effectsChain.enabled[c.effect].load());
        }

        // A second spawn is a no-op: no entry, no write.
        if (c.switchId != nullptr)
            setPlain(c.switchId, 0.0f);
        ((*e).*c.spawn)();
        EXPECT_EQ(e->spawnOrder.count, 1);
        if (c.switchId != nullptr)
        {
            // The 0 written by hand is still there; a spawn that wrote again would have put 1
            // back.
            EXPECT_EQ(plain(c.switchId), 0.0f);
        }

        ((*e).*c.despawn)();
        EXPECT_FALSE(e->isSingleModuleShown(c.code));
        EXPECT_TRUE(partsVisible(*e, c.code, 0, false));
        EXPECT_EQ(e->spawnOrder.count, 0);
        EXPECT_EQ(proc().procOrder, "");
        if (c.switchId != nullptr)
        {
            EXPECT_EQ(plain(c.switchId), 0.0f);
        }
        if (c.effect >= 0)
        {
            EXPECT_FALSE(proc().effectsChain.enabled[c.effect].load());
        }
    }
}

TEST_F(EditorModulesTest, RemovalResetsTheModulesParametersThroughTheirRanges)
{
    struct Reset
    {
        char code;
        const char* id;
        // In the parameter's own units, not 0 to 1. The two must differ, or the row would pass
        // without a reset.
        float before, after;
    };
    const Reset resets[] = {
        // The division index 8, not the normalised value 8.
        { 'D', "delayTime", 3.0f, 8.0f }, { 'D', "delayFeedback", 0.9f, 0.3f }, { 'D', "delayMix", 0.6f, 0.0f },
        { 'C', "chorusAmt", 0.8f, 0.0f }, { 'C', "chorusDetune", 0.9f, 0.3f },
        { 'R', "reverbSize", 0.9f, 0.5f }, { 'R', "reverbMix", 0.6f, 0.0f },
        { 'F', "efCutoff", 0.2f, 1.0f }, { 'F', "efSlope", 0.9f, 0.5f }, { 'F', "efFormantShift", 0.1f, 0.5f },
        { 'A', "attraction", 0.5f, 0.03f }, { 'A', "actionDepth", 0.2f, 1.0f }, { 'A', "autoDampEnabled", 0.0f, 1.0f },
        { 'A', "sameFormEnabled", 1.0f, 0.0f }, { 'A', "actionEnabled", 1.0f, 0.0f },
        { 'M', "monoEnabled", 1.0f, 0.0f }, { 'M', "monoRetrigger", 0.0f, 1.0f },
        { 'X', "hardWallEnabled", 1.0f, 0.0f }, { '5', "normalizeEnabled", 1.0f, 0.0f },
        { 'G', "mainVol", 0.9f, 0.5f },
        { 'B', "looperLoopStart", 0.3f, 0.0f }, { 'B', "looperLoopEnd", 0.8f, 0.0f },
    };
    for (const auto& r : resets)
    {
        SCOPED_TRACE(r.id);
        auto e = makeEditor();
        // Stays null when a row names a code missing from singleCases; the assertion then stops
        // before the member call.
        const SingleCase* kind = nullptr;
        for (const auto& c : singleCases)
            if (c.code == r.code)
                kind = &c;
        ASSERT_NE(kind, nullptr);
        ((*e).*kind->spawn)();
        // Written after the spawn, so the change seen at the end comes from the removal and not
        // from the spawn.
        setPlain(r.id, r.before);
        // Confirms that the range took the value as given, without snapping or clipping it.
        ASSERT_NEAR(plain(r.id), r.before, 1.0e-4f);
        ((*e).*kind->despawn)();
        EXPECT_NEAR(plain(r.id), r.after, 1.0e-4f);
    }
}

TEST_F(EditorModulesTest, RemovingAModuleThatIsNotShownResetsNothing)
{
    auto e = makeEditor();
    // 0.9 is not the 0.3 a real removal writes, so a reset that ran anyway would show.
    setPlain("delayFeedback", 0.9f);
    e->despawnDelay();
    EXPECT_NEAR(plain("delayFeedback"), 0.9f, 1.0e-4f);
}

TEST_F(EditorModulesTest, SpawnReadsTheModulesKnobsFromTheirParameters)
{
    auto e = makeEditor();
    // Set once the editor exists, so its constructor cannot have read these values.
    setPlain("chorusAmt", 0.8f);
    setPlain("reverbPreDelay", 0.25f);
    e->spawnChorus();
    e->spawnReverb();
    // The knob holds the normalised value, so the plain 0.8 goes through the parameter's range
    // before the comparison.
    EXPECT_NEAR(e->chorusKnobs[0].getValue(), proc().parameters.getParameterRange("chorusAmt").convertTo0to1(0.8f), 1.0e-6);
    EXPECT_NEAR(e->reverbKnobs[1].getValue(), proc().parameters.getParameterRange("reverbPreDelay").convertTo0to1(0.25f), 1.0e-6);
}

TEST_F(EditorModulesTest, TheEffectOrderFollowsEveryChangeIncludingTheFirst)
{
    auto e = makeEditor();
    e->spawnChorus();
    EXPECT_EQ(effectOrder(), "C") << "a spawned chorus must run";
    e->spawnDelay();
    EXPECT_EQ(effectOrder(), "CD");
    e->despawnChorus();
    EXPECT_EQ(effectOrder(), "D");
    e->despawnDelay();
    EXPECT_EQ(effectOrder(), "");

    e->spawnMainVol();
    // An LFO is no effect: it is spawned between the volume and the reverb, yet the chain reads
    // "GR".
    e->spawnLfo(-1);
    e->spawnReverb();
    EXPECT_EQ(effectOrder(), "GR");
    e->despawnMainVol();
    EXPECT_EQ(effectOrder(), "R");
}

TEST_F(EditorModulesTest, FreezeSwitchesTheEffectWithoutAnEntry)
{
    auto e = makeEditor();
    e->spawnFreeze();
    EXPECT_EQ(e->spawnOrder.count, 0);
    EXPECT_TRUE(proc().effectsChain.enabled[EffectsChain::freezeEffect].load());
    EXPECT_EQ(plain("freezeEnabled"), 1.0f);
    // Engages the freeze by hand, parameter and button both, so that removal has something to
    // clear.
    setPlain("freezeActive", 1.0f);
    e->freezeButton.setToggleState(true, juce::dontSendNotification);
    e->despawnFreeze();
    EXPECT_EQ(e->spawnOrder.count, 0);
    EXPECT_FALSE(proc().effectsChain.enabled[EffectsChain::freezeEffect].load());
    EXPECT_EQ(plain("freezeEnabled"), 0.0f);
    EXPECT_EQ(plain("freezeActive"), 0.0f);
    EXPECT_FALSE(e->freezeButton.getToggleState());
}

TEST_F(EditorModulesTest, TheRecorderStartsRecordingOnlyWhileTheLooperIsNotPlaying)
{
    // Not playing must give a live, recording strip; playing must give neither.
    for (const bool playing : { false, true })
    {
        // Both flags are put in place before the spawn, which decides from them.
        proc().looperRecording.store(false);
        proc().looperPlayingFlag.store(playing);
        auto e = makeEditor();
        e->spawnRecorder();
        EXPECT_TRUE(e->loopStrip.isVisible());
        EXPECT_TRUE(e->loopStrip.lengthButton.isVisible());
        EXPECT_EQ(e->loopStrip.live, !playing);
        EXPECT_EQ(proc().looperRecording.load(), !playing);
        // Moves both zoom values off their resting 1.0 and 0.5, so the reset is visible.
        e->loopStrip.zoom = 4.0f;
        proc().looperStripZoomCenter = 0.2f;
        e->despawnRecorder();
        EXPECT_FALSE(e->loopStrip.cameraButton.isVisible());
        EXPECT_EQ(e->loopStrip.zoom, 1.0f);
        EXPECT_FALSE(e->loopStrip.live);
        EXPECT_EQ(proc().looperStripZoomCenter, 0.5f);
    }
}

TEST_F(EditorModulesTest, SwitchModulesTakeTheirTogglesFromTheOptions)
{
    setPlain("hardWallEnabled", 1.0f);
    setPlain("autoDampEnabled", 0.0f);
    setPlain("sameFormEnabled", 1.0f);
    auto e = makeEditor();
    // Turns the button off behind the parameter's back, so the true seen next must come from the
    // spawn.
    e->hardWallButton.setToggleState(false, juce::dontSendNotification);
    e->spawnHardWall();
    EXPECT_TRUE(e->hardWallButton.getToggleState());
    e->spawnActionFormula();
    // The two options of this module hold opposite values, which would expose a mix-up between
    // their buttons.
    EXPECT_FALSE(e->autoDampButton.getToggleState());
    EXPECT_TRUE(e->sameFormButton.getToggleState());
    e->despawnHardWall();
    EXPECT_FALSE(e->hardWallButton.getToggleState());
    e->despawnActionFormula();
    EXPECT_FALSE(e->sameFormButton.getToggleState());
}

TEST_F(EditorModulesTest, MonoAndTheMeterSwitchTheProcessor)
{
    auto e = makeEditor();
    e->spawnMono();
    e->spawnCpuMeter();
    EXPECT_TRUE(proc().monoShown.load());
    EXPECT_TRUE(proc().cpuMeter.profilingEnabled.load());
    // Switched on by hand, so the last check shows that removal clears the button too.
    e->monoButton.setToggleState(true, juce::dontSendNotification);
    e->despawnMono();
    e->despawnCpuMeter();
    EXPECT_FALSE(proc().monoShown.load());
    EXPECT_FALSE(proc().cpuMeter.profilingEnabled.load());
    EXPECT_FALSE(e->monoButton.getToggleState());
}

TEST_F(EditorModulesTest, AKnobHoldingANormalisedValueFollowsTheRangesOwnMapping)
{
    auto& tree = proc().parameters;
    struct Case
    {
        const char* id;
        float raw;
        // The knob's own span, which decides the mapping: a knob from 0 to 1 takes the normalised
        // value, the one from -1 to 1 a linear position.
        double minimum, maximum;
    };
    // Cycle Skip maps its own way, the attack is skewed; the blend is linear.
    const Case cases[] = { { "pfCycleSkip", 0.3f, 0.0, 1.0 }, { "attack3", 1.0f, 0.0, 1.0 }, { "extraOsc1Blend", 0.5f, -1.0, 1.0 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.id);
        setPlain(c.id, c.raw);
        const auto range = tree.getParameterRange(c.id);
        // Read back, so the expectation uses what the tree holds after the range has had its say.
        const float raw = plain(c.id);
        // The value's linear position in its range. For the blend knob 0.75 would give -1 + 2 *
        // 0.75 = 0.5.
        const double linear = (raw - range.start) / (range.end - range.start);
        KnobController knob;
        knob.setRange(c.minimum, c.maximum, c.minimum);
        setKnobFromParameter(knob, tree, c.id);
        if (c.minimum == 0.0)
        {
            ASSERT_GT(std::abs(range.convertTo0to1(raw) - linear), 0.01) << "the case must tell the two apart";
            EXPECT_NEAR(knob.getValue(), range.convertTo0to1(raw), 1.0e-6);
        }
        else
            EXPECT_NEAR(knob.getValue(), c.minimum + (c.maximum - c.minimum) * linear, 1.0e-6);
    }
    // An unknown parameter id must leave the knob as it was.
    KnobController untouched;
    untouched.setValue(0.25, false);
    setKnobFromParameter(untouched, tree, "noSuchParameter");
    EXPECT_EQ(untouched.getValue(), 0.25);
}

TEST_F(EditorModulesTest, ASpawnedEnvelopesAttackKnobStandsWhereItsParameterIs)
{
    auto e = makeEditor();
    // Set after the editor is built, so the knob has to pick it up when envelope 0 is spawned.
    setPlain("attack3", 1.0f);
    e->spawnEnv(0);
    const auto range = proc().parameters.getParameterRange("attack3");
    EXPECT_NEAR(e->envStrips[0]->attackKnob.getValue(), range.convertTo0to1(plain("attack3")), 1.0e-6);
}

TEST_F(EditorModulesTest, ASpawnedChorusRunsInTheAudioBlockAndARemovedOneStops)
{
    auto e = makeEditor();
    // The write position serves as a witness: it moves when the chorus processes a block.
    const auto& engine = proc().effectsChain.chorus.engine;
    setPlain("chorusAmt", 0.8f);
    runBlocks(2, { 60 });
    ASSERT_EQ(engine.writePos, 0) << "no chorus before it is spawned";

    e->spawnChorus();
    runBlocks(2);
    const int afterSpawn = engine.writePos;
    EXPECT_NE(afterSpawn, 0) << "enabled but never run";

    e->despawnChorus();
    // Removal has put the amount back to 0. Raising it again shows that the chorus stopped because
    // it was removed, not because its amount was zero.
    setPlain("chorusAmt", 0.8f);
    runBlocks(2);
    EXPECT_EQ(engine.writePos, afterSpawn);
}
