// The colour groups and the colour-scheme writes of the editor: what a group
// colour recolours, how often each colour edit writes the scheme, the delay
// box's late recolouring, and palettes applied from the browser.

#include "support/EditorFixture.h"

#include "style/PresetFiles.h"
#include "widgets/DismissableColourSelector.h"
#include "widgets/GroupColourPickerPanel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <vector>

using vesk::test::EditorTest;
using vesk::test::MouseDriver;
using vesk::test::PickerCapture;

namespace
{
// Several tests also assert that controls outside a group differ from this colour, so it must not
// match the starting colour of any of those.
const juce::Colour kPicked(0xFF2E7D32);

// Picks colours the way a user does, with a right-click and a picker, then reads the result back
// from the editor's controls, from the editor's count of scheme writes and from the scheme file on
// disk.
class EditorColoursTest : public EditorTest
{
protected:
    // The captured panels hold native cursors of the display the framework
    // closes in the base class's tear-down; they go first.
    void TearDown() override
    {
        capture.opened.clear();
        EditorTest::TearDown();
    }

    // Right-clicks a point of a control and answers its group panel with the
    // scope "Group" and then one colour.
    void pickGroupColour(juce::Component& control, juce::Point<float> at, juce::Colour c)
    {
        // A control that has no width yet gets 80 by 94, so that the click has somewhere to land.
        // A control the caller has already sized keeps its bounds.
        if (control.getWidth() == 0)
            control.setBounds(0, 0, 80, 94);
        // The capture is read straight after the click, so the panel has to be open by the time
        // rightClick returns.
        MouseDriver(control).rightClick(at);
        auto* panel = capture.last<GroupColourPickerPanel>();
        // A failed ASSERT leaves only this helper. The calling test runs on, with writesAfterScope
        // still at its earlier value.
        ASSERT_NE(panel, nullptr) << "no group panel opened";
        panel->chooseGroup();
        // Taken between the two choices, so that a test can tell the writes caused by choosing the
        // scope from those caused by the colour that follows.
        writesAfterScope = editor->colourSchemeWrites;
        panel->selector.setCurrentColour(c, juce::sendNotification);
        // sendNotification only queues the selector's change message. Dispatching it here delivers
        // it at once without running the rest of the message queue, which the delay box tests
        // depend on.
        panel->selector.dispatchPendingMessages();
    }

    // The caption sits at the bottom of a knob: for one of 80 by 94 this gives (40, 92). The size
    // must be set first, as an unsized knob would give a point above its own top edge.
    static juce::Point<float> caption(const KnobController& knob)
    {
        return { knob.getWidth() * 0.5f, knob.getHeight() - 2.0f };
    }

    // Sets the bounds before asking for the caption point, since that point is derived from them.
    // Any earlier layout of the knob is replaced.
    void pickOnKnob(KnobController& knob, juce::Colour c)
    {
        knob.setBounds(0, 0, 80, 94);
        pickGroupColour(knob, caption(knob), c);
    }

    // Reads the file afresh on each call, so it shows what was last written and not colours that
    // have changed in the editor since.
    juce::String schemeText() { return getColourSchemeFile().loadFileAsString(); }

    // The lines of the scheme file that differ from `expected`.
    juce::StringArray linesDifferingFrom(const juce::String& expected)
    {
        // Lines are compared by position, so one inserted line makes the lines after it differ
        // too. Reading past the end of a StringArray gives an empty string, so a line missing from
        // the file is reported as "K:x=1 / ", with the expected text first.
        juce::StringArray got, want, differing;
        got.addLines(schemeText());
        want.addLines(expected);
        for (int i = 0; i < juce::jmax(got.size(), want.size()); ++i)
            if (got[i] != want[i])
                differing.add(want[i] + " / " + got[i]);
        return differing;
    }

    PickerCapture capture;
    // The editor's write count just after the scope was chosen in the latest pick. Each pick
    // overwrites it, so it must be read before the next one.
    int writesAfterScope = 0;
};

// The pointers lead into the strip itself and are good only while its editor lives.
std::vector<KnobController*> knobsOf(LfoStrip& s) { return { &s.speedKnob, &s.depthKnob, &s.phaseKnob, &s.expKnob }; }
} // namespace

// One pick makes two writes: the first when the scope "Group" is chosen, the second when the
// colour changes.
TEST_F(EditorColoursTest, AGroupColourOnCutoffRecoloursTheEightFilterKnobsAndEachChangeWritesOnce)
{
    // Counts are compared with this starting value, because opening the editor may already have
    // written the scheme.
    const int before = editor->colourSchemeWrites;
    const auto pitch = editor->mainKnobs[0].face.captionColour;
    pickOnKnob(editor->mainKnobs[2], kPicked);

    // Cutoff is knob 2, and its group runs from 2 to 9. Knob 0 is checked afterwards to show that
    // the group does not reach below it.
    for (int k = 2; k < 10; ++k)
        EXPECT_EQ(editor->mainKnobs[k].face.captionColour, kPicked) << k;
    EXPECT_EQ(editor->mainKnobs[0].face.captionColour, pitch) << "Pitch is in another group";
    EXPECT_EQ(writesAfterScope, before + 1) << "choosing the scope reports the colour once";
    EXPECT_EQ(editor->colourSchemeWrites, before + 2);
    // The file stores a colour as a signed decimal of its ARGB value, so kPicked, 0xFF2E7D32, is
    // expected as "K:cutoff=-13730510".
    const auto text = schemeText();
    for (auto* key : { "K:cutoff=", "K:reso=", "K:vowel=", "K:dryWet=" })
        EXPECT_TRUE(text.contains(key + juce::String(static_cast<int>(kPicked.getARGB())))) << key;
}

TEST_F(EditorColoursTest, GroupMembersThatKeepTheirColourRecolourTheRestAndWriteNothing)
{
    // The action arrow: the five action knobs change, the arrow and the
    // router's action sources do not.
    const auto arrowColour = editor->actionArrow.arrowColour;
    int writes = editor->colourSchemeWrites;
    // The arrow is not sized here and relies on the helper's fallback bounds if it has no width.
    pickGroupColour(editor->actionArrow, { 10.0f, 10.0f }, kPicked);
    for (auto& k : editor->actionKnobs)
        EXPECT_EQ(k.face.captionColour, kPicked);
    EXPECT_EQ(editor->actionArrow.arrowColour, arrowColour);
    // Source 32 keeps its starting colour, so recolouring the action knobs must not pass through
    // the router.
    EXPECT_EQ(router().getSourceColour(32), 0xFFFF8A65u);
    EXPECT_EQ(editor->colourSchemeWrites, writes);

    // The LFO 2 display: its four knobs and its buttons' text, not the display.
    const auto displayColour = editor->lfo2.display.colour;
    // Taken again so that the LFO half of the test stands by itself and does not inherit a
    // miscount from the first half.
    writes = editor->colourSchemeWrites;
    editor->lfo2.display.setBounds(0, 0, 80, 60);
    // The point lies inside the 80 by 60 set just above, which also keeps the helper from applying
    // its own size.
    pickGroupColour(editor->lfo2.display, { 40.0f, 20.0f }, kPicked);
    for (auto* k : knobsOf(editor->lfo2))
        EXPECT_EQ(k->face.captionColour, kPicked);
    EXPECT_EQ(editor->lfo2.buttonSlot.retrigButton.findColour(juce::TextButton::textColourOffId), kPicked);
    EXPECT_EQ(editor->lfo2.display.colour, displayColour);
    // The other LFO shows that the group ends at its own strip.
    EXPECT_NE(editor->lfo1.speedKnob.face.captionColour, kPicked);
    EXPECT_EQ(editor->colourSchemeWrites, writes);
}

TEST_F(EditorColoursTest, AWaveFollowerGroupColourReachesItsSourceAndWritesTwice)
{
    const int before = editor->colourSchemeWrites;
    // Follower 1 is router source 29. Picking on its depth knob has to reach the smooth knob, the
    // display, the arrow and the source, while follower 0 stays as it was.
    pickOnKnob(editor->followerDepthKnobs[1], kPicked);

    EXPECT_EQ(editor->followerDepthKnobs[1].face.captionColour, kPicked);
    EXPECT_EQ(editor->followerSmoothKnobs[1].face.captionColour, kPicked);
    EXPECT_NE(editor->followerDepthKnobs[0].face.captionColour, kPicked);
    ASSERT_NE(editor->followerDisplays[1], nullptr);
    EXPECT_EQ(editor->followerDisplays[1]->colour, kPicked);
    EXPECT_EQ(editor->followerArrows[1].arrowColour, kPicked);
    EXPECT_EQ(router().getSourceColour(29), kPicked.getARGB());
    // The source colour is also kept as a property of the parameter state, in the same signed form
    // as in the scheme file, so both copies have to agree after a pick.
    EXPECT_EQ(static_cast<int>(proc().parameters.state.getProperty("sourceColour_29")),
              static_cast<int>(kPicked.getARGB()));
    // Per change: the group's own save, then the knob's hook.
    EXPECT_EQ(editor->colourSchemeWrites - writesAfterScope, 2);
    EXPECT_EQ(writesAfterScope - before, 2);
    EXPECT_TRUE(schemeText().contains("S:29=" + juce::String(static_cast<int>(kPicked.getARGB()))));
}

TEST_F(EditorColoursTest, GroupsWithBoxesGraphsAndButtonsRecolourInTheirOrder)
{
    // The controls are reached through functions because the colours come back by value:
    // recoloured() must be called after the pick, or it would return the old ones.
    struct Case
    {
        const char* what;
        std::function<KnobController&()> knob;
        std::function<std::vector<juce::Colour>()> recoloured;
    };
    // The lambdas hold this plain pointer, so the editor must not be replaced while the cases are
    // in use.
    auto* e = editor.get();
    const Case cases[] = {
        { "Transform", [e]() -> KnobController& { return e->waveViewKnobs[0]; },
          [e] {
              return std::vector<juce::Colour> { e->octaveDisplay.captionColour, e->octaveDisplay.textColour,
                                                 e->waveViewKnobs[3].face.captionColour, e->waveViewKnobs[7].face.captionColour };
          } },
        { "Oscillator", [e]() -> KnobController& { return e->unisonKnobs[1]; },
          [e] {
              return std::vector<juce::Colour> { e->voicesDisplay.captionColour, e->voicesDisplay.textColour,
                                                 e->unisonKnobs[0].face.captionColour };
          } },
        { "ENV 1", [e]() -> KnobController& { return e->envStrip1.releaseKnob; },
          [e] {
              return std::vector<juce::Colour> { e->envStrip1.graph.colour, e->envStrip1.attackKnob.face.captionColour,
                                                 e->envStrip1.depthKnob.face.captionColour };
          } },
        { "LFO 6", [e]() -> KnobController& { return e->lfoStrips[3].phaseKnob; },
          [e] {
              return std::vector<juce::Colour> {
                  e->lfoStrips[3].speedKnob.face.captionColour,
                  e->lfoStrips[3].buttonSlot.perVoiceButton.findColour(juce::TextButton::textColourOnId)
              };
          } },
        { "Magnet Shape", [e]() -> KnobController& { return e->selectedMagnetKnobs[4]; },
          [e] {
              return std::vector<juce::Colour> { e->allMagnetKnobs[13].knob.face.captionColour,
                                                 e->selectedMagnetKnobs[0].face.captionColour };
          } },
    };
    // Each case adds 0x111111 and so gets a grey of its own, from 0xFF212121 for the first to
    // 0xFF656565 for the fifth. A colour left over from an earlier case therefore cannot satisfy a
    // later one, and alpha stays at FF.
    juce::uint32 argb = 0xFF101010;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const juce::Colour colour(argb += 0x00111111);
        pickOnKnob(c.knob(), colour);
        EXPECT_EQ(c.knob().face.captionColour, colour);
        for (const auto& got : c.recoloured())
            EXPECT_EQ(got, colour);
        // Counts only the write made by the colour itself. The scope's own write falls before
        // writesAfterScope is taken.
        EXPECT_EQ(editor->colourSchemeWrites - writesAfterScope, 1);
    }
    // The magnet groups keep to their rows.
    EXPECT_NE(editor->selectedMagnetKnobs[1].face.captionColour, juce::Colour(argb));
}

TEST_F(EditorColoursTest, TheDelayBoxTakesTheGroupColourOnlyAfterTheNextMessageTurn)
{
    const auto boxBefore = editor->delayTimeDisplay.captionColour;
    // The helper delivers the selector's message directly and leaves the message queue alone, so
    // the box's own update is still waiting when the checks below run.
    pickOnKnob(editor->delayKnobs[1], kPicked);

    for (auto& k : editor->delayKnobs)
        EXPECT_EQ(k.face.captionColour, kPicked);
    EXPECT_EQ(editor->delayTimeDisplay.captionColour, boxBefore);
    // The knob's hook wrote the box's previous colours.
    EXPECT_TRUE(schemeText().contains("D:delayTime=" + juce::String(static_cast<int>(boxBefore.getARGB()))));

    // Running the queue delivers the waiting update, which sets the caption and the value text of
    // the box together.
    ASSERT_TRUE(vesk::test::drainMessages());
    EXPECT_EQ(editor->delayTimeDisplay.captionColour, kPicked);
    EXPECT_EQ(editor->delayTimeDisplay.textColour, kPicked);
}

TEST_F(EditorColoursTest, TheDelayBoxMessageArrivingAfterTheWindowClosedTouchesNothing)
{
    editor.reset();
    bool hooked = false;
    // The first callback fires the group hook on the editor about to be closed, which leaves the
    // box's message queued. The queue is run only in the last callback, because draining it
    // earlier would deliver the message while the editor still lived.
    const auto touched = vesk::test::bytesTouchedAfterClosing(
        proc(),
        [&hooked](VeskEditor& doomed) {
            hooked = static_cast<bool>(doomed.delayKnobs[0].onGroupColour);
            if (hooked)
                doomed.delayKnobs[0].onGroupColour(kPicked);
        },
        [] { EXPECT_TRUE(vesk::test::drainMessages()); });
    // Without a hook no message would have been queued, and zero touched bytes would prove
    // nothing.
    EXPECT_TRUE(hooked);
    EXPECT_EQ(touched, 0u);
}

TEST_F(EditorColoursTest, EditsOutsideTheSaveHooksLeaveTheSchemeFileAlone)
{
    const int before = editor->colourSchemeWrites;
    // An octave-layer knob is in a group but has no hook.
    pickOnKnob(editor->octaveKnobs[2], kPicked);
    for (auto& k : editor->octaveKnobs)
        EXPECT_EQ(k.face.captionColour, kPicked);
    EXPECT_EQ(editor->colourSchemeWrites, before);

    // A knob of no group opens the single picker, which saves nothing.
    auto& glide = editor->glideKnob;
    // The bounds come first because the caption point is computed from them.
    glide.setBounds(0, 0, 80, 94);
    MouseDriver(glide).rightClick(caption(glide));
    auto* selector = capture.last<DismissableColourSelector>();
    ASSERT_NE(selector, nullptr);
    selector->setCurrentColour(juce::Colour(0xFF00897B), juce::sendNotification);
    selector->dispatchPendingMessages();
    EXPECT_EQ(glide.face.captionColour, juce::Colour(0xFF00897B));
    EXPECT_EQ(editor->colourSchemeWrites, before);

    // The next save of anything writes both.
    editor->saveColoursToDisk();
    const auto text = schemeText();
    EXPECT_TRUE(text.contains("K:panSplit=" + juce::String(static_cast<int>(kPicked.getARGB()))));
    EXPECT_TRUE(text.contains("K:glide=" + juce::String(static_cast<int>(0xFF00897Bu))));
}

TEST_F(EditorColoursTest, AStepSequencerRowColourWritesTheSchemeOnce)
{
    auto& row = editor->stepSeqButtons[2];
    row.setBounds(0, 0, 80, 40);
    // No scope is chosen in this test, so the single write expected below comes from the colour
    // change alone.
    const int before = editor->colourSchemeWrites;
    MouseDriver(row).rightClick({ 40.0f, 20.0f });
    auto* selector = capture.last<DismissableColourSelector>();
    auto* panel = capture.last<GroupColourPickerPanel>();
    auto& chooser = panel != nullptr ? panel->selector : *selector;
    ASSERT_TRUE(panel != nullptr || selector != nullptr);
    chooser.setCurrentColour(juce::Colour(0xFFAB47BC), juce::sendNotification);
    chooser.dispatchPendingMessages();
    EXPECT_EQ(row.retrigButton.findColour(juce::TextButton::textColourOffId), juce::Colour(0xFFAB47BC));
    EXPECT_EQ(editor->colourSchemeWrites, before + 1);
    // The row at index 2 is stored as ss3, as the file counts the rows from one.
    EXPECT_TRUE(schemeText().contains("B:ss3Btn=" + juce::String(static_cast<int>(0xFFAB47BCu))));
}

TEST_F(EditorColoursTest, APaletteLoadedFromTheBrowserRecoloursEveryControlAndSurvivesReopening)
{
    // A palette in which every line of the scheme has its own colour; the
    // source devices' depth knobs follow their sources, so they carry the
    // same colours as those.
    editor->saveColoursToDisk();
    juce::StringArray lines;
    lines.addLines(schemeText());
    // Guards the comparisons further down: a short or empty scheme would make a palette that
    // matches too easily.
    ASSERT_GT(lines.size(), 300);
    std::map<juce::String, juce::String> values;
    for (int i = 0; i < lines.size(); ++i)
    {
        const auto key = lines[i].upToFirstOccurrenceOf("=", false, false);
        const auto argb = 0xFF000000u | (static_cast<juce::uint32>(i + 1) * 2654435761u & 0x00FFFFFFu);
        // A key that occurs on two lines, as K:magForce does, keeps the value of the later one.
        // Both of its lines then get that value in the palette.
        values[key] = juce::String(static_cast<int>(argb));
    }
    const std::pair<const char*, const char*> followers[] = {
        { "K:sourceDepth", "S:13" }, { "K:source2Depth", "S:40" }, { "K:source3Depth", "S:41" }, { "K:source4Depth", "S:42" }
    };
    for (const auto& [knob, source] : followers)
        values[knob] = values[source];
    juce::StringArray palette;
    // The palette is built in a second pass, once repeated keys and the followers' copied colours
    // are settled. It keeps the scheme's line order, so the two texts can later be compared line
    // by line.
    for (const auto& line : lines)
    {
        const auto key = line.upToFirstOccurrenceOf("=", false, false);
        palette.add(key + "=" + values[key]);
    }
    const auto paletteText = palette.joinIntoString("\n");
    getPalettesFolder().createDirectory();
    ASSERT_TRUE(getPalettesFolder().getChildFile("Meadow.veskpalette").replaceWithText(paletteText));

    ASSERT_TRUE(editor->settingsPanel.onOpenColourPalette);
    editor->settingsPanel.onOpenColourPalette();
    // Opening the browser lists the folder. With exactly one entry, index 0 has to be the palette
    // just written.
    ASSERT_EQ(editor->paletteBrowser.entries.size(), 1u);
    editor->paletteBrowser.loadPalette(0);

    const auto argbOf = [&values](const char* key) { return static_cast<juce::uint32>(values[key].getIntValue()); };
    EXPECT_EQ(editor->mainKnobs[2].face.captionColour.getARGB(), argbOf("K:cutoff"));
    EXPECT_EQ(editor->delayTimeDisplay.textColour.getARGB(), argbOf("D:delayTimeVal"));
    EXPECT_EQ(editor->envStrip2.graph.colour.getARGB(), argbOf("E:env2Graph"));
    EXPECT_EQ(editor->stepSeqDisplays[7].barColour.getARGB(), argbOf("B:ss8Bar"));
    EXPECT_EQ(editor->lfo1.display.colour.getARGB(), argbOf("S:2")) << "source colours reach the displays";

    // Every colour the scheme holds is the palette's, and stays so in a
    // new editor.
    editor->saveColoursToDisk();
    EXPECT_EQ(linesDifferingFrom(paletteText).joinIntoString("; "), "");
    // The old editor goes first, so the new one can take its colours only from what was stored,
    // not from a window that is still open.
    editor.reset();
    editor = std::make_unique<VeskEditor>(proc());
    EXPECT_EQ(editor->mainKnobs[2].face.captionColour.getARGB(), argbOf("K:cutoff"));
    editor->saveColoursToDisk();
    EXPECT_EQ(linesDifferingFrom(paletteText).joinIntoString("; "), "");
}

TEST_F(EditorColoursTest, TheSchemeKeepsTheMagnetsOwnColoursAndForgetsThemWhenAFileHasNone)
{
    auto& slot = editor->magnetSlots[3];
    // The fields are set directly, without a picker, so nothing reaches the file until the
    // explicit save.
    slot.hasOwnColours = true;
    slot.ownPlus = juce::Colour(0xFF112233);
    slot.ownMinus = juce::Colour(0xFF445566);
    editor->saveColoursToDisk();
    const auto text = schemeText();
    // The line ending in b holds ownPlus and the one ending in r holds ownMinus. A slot without
    // colours of its own, such as slot 2, gets no such line.
    EXPECT_TRUE(text.contains("P:m3b=" + juce::String(static_cast<int>(0xFF112233u))));
    EXPECT_TRUE(text.contains("P:m3r=" + juce::String(static_cast<int>(0xFF445566u))));
    EXPECT_FALSE(text.contains("P:m2b="));

    editor.reset();
    editor = std::make_unique<VeskEditor>(proc());
    // The reference slot led into the editor that was just destroyed, so the slot is looked up
    // again in the new one.
    EXPECT_TRUE(editor->magnetSlots[3].hasOwnColours);
    EXPECT_EQ(editor->magnetSlots[3].ownMinus.getARGB(), 0xFF445566u);

    // An empty file has no lines for the slot, and loading it has to clear the flag rather than
    // leave the slot as it was.
    getColourSchemeFile().replaceWithText("");
    editor->paletteBrowser.loadColours();
    EXPECT_FALSE(editor->magnetSlots[3].hasOwnColours);
}

TEST_F(EditorColoursTest, TheSchemeFileHoldsTheEditorsRowsInFileOrder)
{
    editor->saveColoursToDisk();
    juce::StringArray lines;
    lines.addLines(schemeText());
    const auto keyAt = [&lines](int i) { return lines[i].upToFirstOccurrenceOf("=", false, false); };
    // Gives the first line with the key, or -1 if there is none.
    const auto indexOf = [&](const juce::String& key) {
        for (int i = 0; i < lines.size(); ++i)
            if (keyAt(i) == key)
                return i;
        return -1;
    };

    // 301 lines, and six for each of the six extra envelope strips, which
    // the editor always builds.
    EXPECT_EQ(lines.size(), 301 + 6 * 6);
    EXPECT_EQ(keyAt(0), "S:0");
    EXPECT_EQ(keyAt(42), "S:42");
    EXPECT_EQ(keyAt(43), "K:pitch");
    EXPECT_EQ(keyAt(lines.size() - 1), "P:globalRed");
    EXPECT_FALSE(schemeText().endsWithChar('\n'));

    int forceLines = 0;
    for (int i = 0; i < lines.size(); ++i)
        forceLines += keyAt(i) == "K:magForce" ? 1 : 0;
    // The key stands on two lines, so a lookup by key alone finds only the first of them.
    EXPECT_EQ(forceLines, 2);

    // The sections follow one another as the loader expects them.
    const juce::StringArray order { "K:wf3Smooth", "D:octave", "D:delayTimeVal", "E:env1Graph", "E:env2Graph",
                                    "K:env1Attack", "K:env2Depth", "K:env3Attack", "E:env3Graph", "K:env8Depth",
                                    "E:env8Graph", "K:lfo1Speed", "K:lfo8Exp", "K:eo1Blend", "K:eo5MainVoice",
                                    "B:lfo1Btn", "B:lfo8Btn", "B:eo1Oct", "B:eo5OctVal", "B:ss1Btn", "B:ss8Bar",
                                    "P:globalBlue" };
    for (int i = 1; i < order.size(); ++i)
        EXPECT_GT(indexOf(order[i]), indexOf(order[i - 1])) << order[i - 1] << " then " << order[i];
    // Where the sections meet, nothing comes between.
    for (const auto& [first, next] : { std::pair<const char*, const char*> { "K:wf3Smooth", "D:octave" },
                                       { "D:delayTimeVal", "E:env1Graph" }, { "K:env2Depth", "K:env3Attack" },
                                       { "E:env8Graph", "K:lfo1Speed" }, { "K:eo5MainVoice", "B:lfo1Btn" },
                                       { "B:ss8Bar", "P:globalBlue" } })
        EXPECT_EQ(indexOf(next), indexOf(first) + 1) << first << " then " << next;
}

TEST_F(EditorColoursTest, LoadedSourceColoursWinOverTheSourceDepthKnobsOwnLines)
{
    // The knob's own line asks for 0xFF00FF00 and source 13 for 0xFFFF5252, and both the knob and
    // the device's arrow must end with the source's colour. K:gain is 0xFF0000FF, an ordinary line
    // that must still be applied.
    getColourSchemeFile().replaceWithText("K:sourceDepth=-16711936\nS:13=-44462\nK:gain=-16776961\nK:pitch=0");
    const auto pitch = editor->mainKnobs[0].face.captionColour;
    editor->paletteBrowser.loadColours();

    EXPECT_EQ(editor->sourceDepthKnobs[0].face.captionColour.getARGB(), 0xFFFF5252u);
    EXPECT_EQ(editor->sourceDevices[0].arrowButton.arrowColour.getARGB(), 0xFFFF5252u);
    EXPECT_EQ(editor->mainKnobs[1].face.captionColour.getARGB(), 0xFF0000FFu);
    // Taken literally, 0 would be a fully transparent black. The loader has to pass over it and
    // leave the knob as it was.
    EXPECT_EQ(editor->mainKnobs[0].face.captionColour, pitch) << "a value of 0 is no colour";
}
