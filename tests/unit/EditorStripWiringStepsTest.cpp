/*
 * Checks the step sequencer strips: how they look when opened on stored parameters, what clicks
 * and menu choices write, how a group colour spreads, and how the buttons repaint after a state
 * load. Buttons have to be shown and sized before they take clicks, and a MenuCapture has to exist
 * before the click that opens a menu; the test then answers that menu with an item id. Retrigger,
 * per-note and division are linked: retrigger decides whether the per-note button is visible, and
 * a division disables the Speed knob. Sequencer 0 uses parameter ids without a number, the others
 * carry their index.
 */
#include "EditorStripWiringSupport.h"

using vesk::test::MenuCapture;
using vesk::test::MouseDriver;

namespace
{
// The label of the note value button while no division is set. The bytes are passed as UTF-8
// because a plain char string given to juce::String is expected to be ASCII.
const juce::String kNote(juce::CharPointer_UTF8("\xe2\x99\xa9"));

class EditorStripWiringStepsTest : public vesk::test::StripWiringTest
{
protected:
    // The strip as its module shows it, sized so its buttons take clicks.
    StepSeqButtons& shownStrip(VeskEditor& e, int k)
    {
        auto& strip = e.stepSeqButtons[k];
        strip.setVisible(true);
        strip.setBounds(0, 0, 80, 40);
        return strip;
    }
    // The point is relative to the button, so the strip must have been laid out by shownStrip
    // first.
    void click(juce::Button& b) { MouseDriver(b).click({ 3.0f, 3.0f }); }
};

// The stored values of one sequencer and the look they must produce. A null division stands for
// the note symbol on the unlit fill.
struct StartCase
{
    int k;
    float retrig, perNote, noteSync, stepCount;
    const char* division;
    const char* countText;
    bool speedEnabled;
    float speedAlpha;
};
} // namespace

TEST_F(EditorStripWiringStepsTest, ButtonRowsStartFromTheirParameters)
{
    // Sequencer 0 has both per-note and a division, and opens with the division's alpha of 0.4.
    // Sequencer 3 has per-note without retrigger: the hidden switch still dims Speed to 0.3 but
    // leaves it enabled. In sequencer 7 the value 0.7 matches no menu entry, so the button shows
    // "?", yet it still counts as a division and disables Speed.
    const StartCase cases[] = {
        { 0, 1.0f, 1.0f, 0.33333f, 16.0f, "1/8t", "*", false, 0.4f },
        { 3, 0.0f, 1.0f, 0.0f, 5.0f, nullptr, "*5", true, 0.3f },
        { 7, 1.0f, 0.0f, 0.7f, 1.0f, "?", "*1", false, 0.4f },
    };
    for (const auto& c : cases)
    {
        // Written before open(), since the test is about what the strips read while the editor is
        // being built.
        setPlain(strips::stepSeqId(c.k, strips::StepRole::retrig), c.retrig);
        setPlain(strips::stepSeqId(c.k, strips::StepRole::perNote), c.perNote);
        setPlain(strips::stepSeqId(c.k, strips::StepRole::noteSyncBeat), c.noteSync);
        setPlain(strips::stepSeqId(c.k, strips::StepRole::stepCount), c.stepCount);
    }
    auto& e = open();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.k);
        auto& strip = e.stepSeqButtons[c.k];
        const bool retrig = c.retrig > 0.5f, perNote = c.perNote > 0.5f;
        EXPECT_EQ(strip.retrigButton.getToggleState(), retrig);
        EXPECT_EQ(strip.retrigButton.fillColour, juce::Colour(retrig ? 0xFF2A6A3E : 0xFF0A0A1E));
        EXPECT_EQ(strip.perNoteButton.getToggleState(), perNote);
        // Visibility follows retrigger alone; in the second case the button is switched on and
        // still hidden.
        EXPECT_EQ(strip.perNoteButton.isVisible(), retrig);
        EXPECT_EQ(strip.perNoteButton.fillColour,
                  perNote ? juce::Colour(0xFF44CCCC).withAlpha(0.4f) : juce::Colour(0xFF0A0A1E));
        EXPECT_EQ(strip.noteValueButton.getButtonText(), c.division != nullptr ? juce::String(c.division) : kNote);
        EXPECT_EQ(strip.noteValueButton.fillColour,
                  c.division != nullptr ? juce::Colour(0xFF44CCCC).withAlpha(0.4f) : juce::Colour(0xFF0A0A1E));
        EXPECT_EQ(strip.stepCountButton.getButtonText(), c.countText);
        EXPECT_EQ(e.stepSeqDisplays[c.k].stepCount, static_cast<int>(c.stepCount));
        EXPECT_EQ(e.stepSeqSpeedKnobs[c.k].isEnabled(), c.speedEnabled);
        // JUCE keeps a component's alpha in eight bits, so 0.3 does not come back exactly.
        EXPECT_NEAR(e.stepSeqSpeedKnobs[c.k].getAlpha(), c.speedAlpha, 0.01f);
    }
}

TEST_F(EditorStripWiringStepsTest, DrawingAStepWritesThatStepsParameter)
{
    struct Case
    {
        int k, step;
        const char* id;
    };
    const Case cases[] = { { 0, 15, "stepVal0_15" }, { 0, 0, "stepVal0_0" }, { 6, 3, "stepVal6_3" } };
    auto& e = open();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.id);
        auto& display = e.stepSeqDisplays[c.k];
        display.setBounds(0, 0, 160, 40);
        // At 160 pixels for 16 steps each step is 10 wide, and the click lands in its middle: step
        // 15 at x = 155. A y of 10 in a height of 40 gives 1 - 10/40 = 0.75.
        MouseDriver(display).click({ 10.0f * static_cast<float>(c.step) + 5.0f, 10.0f });
        EXPECT_NEAR(normalised(c.id), 0.75f, 1e-6);
        // The sequencer's own step array must take the value too, not just the parameter.
        EXPECT_FLOAT_EQ(proc().stepSeqSources[c.k].steps[c.step], 0.75f);
    }
    // Its neighbours keep the default.
    EXPECT_FLOAT_EQ(plain("stepVal0_14"), 0.5f);
    EXPECT_FLOAT_EQ(plain("stepVal6_4"), 0.5f);
}

TEST_F(EditorStripWiringStepsTest, TheDivisionMenuWritesQuarterNotesOverSixteen)
{
    auto& e = open();
    MenuCapture menus;
    auto& strip = shownStrip(e, 2);
    const auto id = strips::stepSeqId(2, strips::StepRole::noteSyncBeat);
    // Spelling the id out pins the text that the helper builds.
    ASSERT_EQ(id, "stepSeq2NoteSyncBeat");

    click(strip.noteValueButton);
    const auto items = menus.items();
    // "Off" and 18 divisions. Ids count from 1, so the entry at index 9 has id 10.
    ASSERT_EQ(items.size(), 19u);
    EXPECT_EQ(items.front(), std::make_pair(1, juce::String("Off")));
    EXPECT_EQ(items[9], std::make_pair(10, juce::String("1/8t")));
    ASSERT_TRUE(menus.choose(10));
    // A third of a quarter note over the range of sixteen: 0.33333 / 16 is about 0.0208.
    EXPECT_NEAR(normalised(id), 0.33333f * 0.0625f, 1e-7);
    EXPECT_EQ(strip.noteValueButton.getButtonText(), "1/8t");
    EXPECT_EQ(strip.noteValueButton.fillColour, juce::Colour(0xFF44CCCC).withAlpha(0.4f));
    EXPECT_FALSE(e.stepSeqSpeedKnobs[2].isEnabled());
    EXPECT_NEAR(e.stepSeqSpeedKnobs[2].getAlpha(), 0.4f, 0.01f);

    // Dismissed (0) and unknown ids change nothing.
    for (int ignored : { 0, 20, -1 })
    {
        click(strip.noteValueButton);
        // The assertion only shows that a menu was there to answer; 20 is one past the last id and
        // is still delivered to the strip.
        ASSERT_TRUE(menus.choose(ignored));
        EXPECT_NEAR(normalised(id), 0.33333f * 0.0625f, 1e-7) << ignored;
        EXPECT_EQ(strip.noteValueButton.getButtonText(), "1/8t");
    }

    // "Off" must undo everything the division did: value, label, fill, and the Speed knob's
    // enablement and alpha.
    click(strip.noteValueButton);
    ASSERT_TRUE(menus.choose(1));
    EXPECT_EQ(normalised(id), 0.0f);
    EXPECT_EQ(strip.noteValueButton.getButtonText(), kNote);
    EXPECT_EQ(strip.noteValueButton.fillColour, juce::Colour(0xFF0A0A1E));
    EXPECT_TRUE(e.stepSeqSpeedKnobs[2].isEnabled());
    EXPECT_FLOAT_EQ(e.stepSeqSpeedKnobs[2].getAlpha(), 1.0f);
}

TEST_F(EditorStripWiringStepsTest, TheStepCountMenuSetsDisplayTextAndParameter)
{
    auto& e = open();
    MenuCapture menus;
    auto& strip = shownStrip(e, 0);
    const auto id = strips::stepSeqId(0, strips::StepRole::stepCount);
    ASSERT_EQ(id, "stepSeqStepCount");

    click(strip.stepCountButton);
    ASSERT_EQ(menus.items().size(), 16u);
    // For this menu the item id is the step count itself.
    ASSERT_TRUE(menus.choose(7));
    EXPECT_EQ(e.stepSeqDisplays[0].stepCount, 7);
    EXPECT_EQ(strip.stepCountButton.getButtonText(), "*7");
    EXPECT_EQ(plain(id), 7.0f);

    click(strip.stepCountButton);
    ASSERT_TRUE(menus.choose(16));
    // Choosing 16 writes the number out, whereas a strip opened at 16 shows a bare "*".
    EXPECT_EQ(strip.stepCountButton.getButtonText(), "*16");
    // Sixteen steps is the top of the parameter's range, hence 1.0 when normalised.
    EXPECT_EQ(normalised(id), 1.0f);

    for (int ignored : { 0, 17 })
    {
        click(strip.stepCountButton);
        ASSERT_TRUE(menus.choose(ignored));
        EXPECT_EQ(e.stepSeqDisplays[0].stepCount, 16) << ignored;
        EXPECT_EQ(normalised(id), 1.0f);
    }
}

TEST_F(EditorStripWiringStepsTest, AMenuAnsweredAfterTheEditorClosedIsIgnored)
{
    auto& e = open();
    MenuCapture menus;
    click(shownStrip(e, 4).noteValueButton);
    click(shownStrip(e, 4).stepCountButton);
    // This destroys the editor while both menus are unanswered. The reference e dangles from here
    // on, so only the menus and the processor may be used.
    editor.reset();
    ASSERT_EQ(menus.shown.size(), 2u);
    // Both answers are valid ids that would change the parameters in an open editor, so finding
    // the defaults of 0 and 16 afterwards proves they were dropped.
    menus.shown[0].onResult(12);
    menus.shown[1].onResult(3);
    EXPECT_EQ(plain("stepSeq4NoteSyncBeat"), 0.0f);
    EXPECT_EQ(plain("stepSeq4StepCount"), 16.0f);
}

TEST_F(EditorStripWiringStepsTest, RetrigAndPerNoteSwitchesWriteTheirParametersAndColours)
{
    auto& e = open();
    auto& strip = shownStrip(e, 0);
    auto& speed = e.stepSeqSpeedKnobs[0];
    e.chooseStepSeqDivision(0, 12); // "1/4" disables Speed

    // Retrigger has to be switched on first, because the per-note button is hidden until then and
    // could not be clicked.
    click(strip.retrigButton);
    EXPECT_EQ(plain("stepSeqRetrig"), 1.0f);
    EXPECT_EQ(strip.retrigButton.fillColour, juce::Colour(0xFF2A6A3E));
    ASSERT_TRUE(strip.perNoteButton.isVisible());

    click(strip.perNoteButton);
    EXPECT_EQ(plain("stepSeqPerNote"), 1.0f);
    EXPECT_EQ(strip.perNoteButton.fillColour, juce::Colour(0xFF44CCCC).withAlpha(0.4f));
    // The division keeps the knob disabled; only its alpha follows "PN".
    EXPECT_FALSE(speed.isEnabled());
    EXPECT_NEAR(speed.getAlpha(), 0.3f, 0.01f);

    // Switching retrigger off hides the per-note button but keeps its parameter at 1, so that
    // choice is not lost.
    click(strip.retrigButton);
    EXPECT_EQ(plain("stepSeqRetrig"), 0.0f);
    EXPECT_EQ(strip.retrigButton.fillColour, juce::Colour(0xFF0A0A1E));
    EXPECT_FALSE(strip.perNoteButton.isVisible());
    EXPECT_EQ(plain("stepSeqPerNote"), 1.0f);
    // Sequencer 0 has unnumbered switches; the others carry their number.
    click(shownStrip(e, 5).retrigButton);
    EXPECT_EQ(plain("stepSeq5Retrig"), 1.0f);
}

TEST_F(EditorStripWiringStepsTest, AGroupColourReachesBarsKnobsAndButtonsButNotTheArrow)
{
    auto& e = open();
    // Saved first, because the arrow reports the group colour and must not take it on itself.
    const auto arrowBefore = e.stepSeqArrows[3].arrowColour;
    const juce::Colour c(0xFF20C060);
    ASSERT_NE(e.stepSeqArrows[3].onGroupColour, nullptr);
    e.stepSeqArrows[3].onGroupColour(c);

    EXPECT_EQ(e.stepSeqDisplays[3].barColour, c);
    // The active step's colour is derived from the group colour, not set separately.
    EXPECT_EQ(e.stepSeqDisplays[3].activeColour, c.brighter(0.5f));
    for (auto* knob : { &e.stepSeqSpeedKnobs[3], &e.stepSeqDepthKnobs[3], &e.stepSeqSwingKnobs[3],
                        &e.stepSeqSmoothKnobs[3] })
    {
        EXPECT_EQ(knob->face.captionColour, c);
        EXPECT_EQ(knob->colourGroup, "StepSeq3");
    }
    for (auto* button : e.stepSeqButtons[3].buttons)
        EXPECT_EQ(button->findColour(juce::TextButton::textColourOffId), c);
    EXPECT_EQ(e.stepSeqArrows[3].arrowColour, arrowBefore);
    EXPECT_EQ(e.stepSeqDisplays[3].colourGroup, "StepSeq3");
    EXPECT_EQ(e.stepSeqButtons[3].colourGroup, "StepSeq3");
    EXPECT_NE(e.stepSeqDisplays[2].barColour, c);
}

// A preset load and a host restore repaint the step sequencer's buttons in
// the colours of the restored switches, the on-colours of "R" and "PN"
// included.
TEST_F(EditorStripWiringStepsTest, ARestoreRepaintsTheButtonsInTheColoursOfItsSwitches)
{
    // Sets the three switches and returns the processor's whole state, so the two trees can be
    // loaded later in any order.
    const auto stateWith = [this](bool on) {
        setPlain("stepSeq2Retrig", on ? 1.0f : 0.0f);
        setPlain("stepSeq2PerNote", on ? 1.0f : 0.0f);
        setPlain("stepSeq2NoteSyncBeat", on ? 0.5f : 0.0f);
        return proc().getFullState();
    };
    // The initialisers run left to right, so the processor is left in the off state and loading
    // onState first is a real change.
    const auto onState = stateWith(true), offState = stateWith(false);
    auto& e = open();
    e.runTick();
    auto& strip = shownStrip(e, 2);
    // Reads a pixel of the painted button, which checks what is drawn and not just the fillColour
    // field.
    const auto fillOf = [](juce::Button& b) {
        b.setBounds(0, 0, 40, 20);
        // Left of the centred text, clear of the rounded corners.
        return vesk::test::paintToImage(b).getPixelAt(5, 10);
    };
    const juce::Colour off(0xFF0A0A1E), retrigOn(0xFF2A6A3E), cyan = juce::Colour(0xFF44CCCC).withAlpha(0.4f);

    using Load = std::function<void(const juce::ValueTree&)>;
    // A preset goes straight to the editor. A host restore goes to the processor as a binary blob,
    // and the editor picks it up on its next tick. Both must end in the same colours.
    const std::pair<const char*, Load> roads[] = {
        { "preset", [&e](const juce::ValueTree& tree) { e.applyStateToEditor(tree); } },
        { "host", [this, &e](const juce::ValueTree& tree) {
             juce::MemoryBlock blob;
             juce::AudioProcessor::copyXmlToBinary(*tree.createXml(), blob);
             proc().setStateInformation(blob.getData(), static_cast<int>(blob.getSize()));
             // Without this tick the editor would not yet have followed the restored state.
             e.runTick();
         } },
    };
    for (const auto& [road, load] : roads)
    {
        SCOPED_TRACE(road);
        load(onState);
        // Asserted before any colour, so that a load that never arrived is not mistaken for a
        // painting error.
        ASSERT_TRUE(strip.retrigButton.getToggleState());
        EXPECT_TRUE(vesk::test::coloursNear(fillOf(strip.retrigButton), retrigOn, 3));
        EXPECT_TRUE(vesk::test::coloursNear(fillOf(strip.perNoteButton), cyan, 3));
        EXPECT_TRUE(vesk::test::coloursNear(fillOf(strip.noteValueButton), cyan, 3));

        // Each road ends in the off state, so the second one starts from the same place as the
        // first.
        load(offState);
        ASSERT_FALSE(strip.retrigButton.getToggleState());
        for (auto* b : { &strip.retrigButton, &strip.perNoteButton, &strip.noteValueButton })
            EXPECT_TRUE(vesk::test::coloursNear(fillOf(*b), off, 3)) << b->getButtonText();
    }
}
