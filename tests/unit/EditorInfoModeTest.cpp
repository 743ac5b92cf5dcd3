/*
 * Checks info mode on real editors, where a click explains a control instead of operating it. Two
 * editors side by side show that each uses its own panel, while the global pointers follow the
 * newest editor and are cleared only when that one closes. The remaining cases click through a set
 * of buttons, comparing state before and after, and compare the structure of the action formula's
 * help texts.
 */
#include "support/EditorFixture.h"
#include "support/InterfaceFixture.h"

#include "editor/VeskEditor.h"
#include "widgets/KnobController.h"

#include <gtest/gtest.h>

#include <iterator>
#include <vector>

using vesk::test::InterfaceTest;
using vesk::test::MouseDriver;

namespace
{
class EditorInfoModeTest : public InterfaceTest
{
};
} // namespace

// Two instances, each with its editor; the first one closes.
TEST_F(EditorInfoModeTest, TwoEditorsKeepTheirOwnInfoObjectsAndClosingClearsOnlyItsOwn)
{
    // Declared before the editors, so it is destroyed after any that are still open on it.
    auto second = std::make_unique<VeskProcessor>();
    second->prepareToPlay(sampleRate, blockSize);

    auto a = std::make_unique<VeskEditor>(proc());
    auto b = std::make_unique<VeskEditor>(*second);
    EXPECT_EQ(gInfoPanel, &b->infoPanel);

    // The knob is placed in the first editor while the globals point at the second, so its help
    // must find the panel of its own editor.
    KnobController knob("Gain");
    knob.helpText = "Output level.";
    a->addAndMakeVisible(knob);
    knob.setBounds(100, 100, 80, 94);
    MouseDriver(a->infoButton).click({ 5.0f, 5.0f });
    ASSERT_TRUE(a->infoButton.isOn);
    MouseDriver(knob).click({ 40.0f, 40.0f });
    EXPECT_TRUE(a->infoPanel.isVisible());
    EXPECT_FALSE(b->infoPanel.isVisible());

    // Switching info mode off dismisses the panel.
    MouseDriver(a->infoButton).click({ 5.0f, 5.0f });
    EXPECT_FALSE(a->infoPanel.isVisible());

    b.reset();
    // Closing the published editor leaves the globals null; they do not fall back to the editor
    // still open.
    EXPECT_EQ(gInfoPanel, nullptr);
    EXPECT_EQ(gInfoButton, nullptr);
    // The knob belongs to the test and not to the editor, so it is taken out before the editor
    // goes.
    a->removeChildComponent(&knob);
    a.reset();
    EXPECT_EQ(gInfoPanel, nullptr);

    // Now the older editor closes first, the reverse of the case above.
    auto c = std::make_unique<VeskEditor>(*second);
    auto d = std::make_unique<VeskEditor>(proc());
    c.reset();
    EXPECT_EQ(gInfoPanel, &d->infoPanel) << "closing an older editor leaves the newer one published";
    d.reset();
    EXPECT_EQ(gInfoPanel, nullptr);
}

namespace
{
class EditorInfoModeHelpTest : public vesk::test::EditorTest
{
};
} // namespace

// The recorder's buttons and a step sequencer's four buttons explain
// themselves in info mode: no toggle flips, no menu opens, no parameter moves.
TEST_F(EditorInfoModeHelpTest, RecorderAndStepSequencerButtonsExplainInsteadOfActing)
{
    // Collects any menu a button opens, so it must exist before the first click.
    vesk::test::MenuCapture menus;
    auto& e = ed();
    auto& strip = e.stepSeqButtons[2];
    auto& loop = e.loopStrip;
    juce::Component* buttons[] = { &loop.cameraButton,  &loop.capRecButton, &loop.forwardButton,
                                   &loop.backwardButton, &loop.retrigButton, &loop.lengthButton,
                                   &strip.retrigButton, &strip.perNoteButton, &strip.noteValueButton,
                                   &strip.stepCountButton };
    std::vector<float> before;
    for (auto* p : proc().getParameters())
        before.push_back(p->getValue());
    const bool recording = proc().looperRecording.load();
    e.infoButton.isOn = true;

    juce::StringArray texts;
    for (auto* b : buttons)
    {
        b->setBounds(0, 0, 40, 30);
        // Null for a component that is not a juce::Button, in which case the toggle check is
        // skipped.
        auto* toggle = dynamic_cast<juce::Button*>(b);
        const bool was = toggle != nullptr && toggle->getToggleState();
        vesk::test::MouseDriver(*b).click({ 20.0f, 15.0f });
        EXPECT_TRUE(e.infoPanel.isVisible()) << texts.size();
        EXPECT_EQ(e.infoPanel.getTarget(), b) << texts.size();
        EXPECT_TRUE(e.infoPanel.description.isNotEmpty()) << texts.size();
        if (toggle != nullptr)
        {
            EXPECT_EQ(toggle->getToggleState(), was) << texts.size();
        }
        // A repeated text is not added, so two buttons sharing one would leave fewer than ten at
        // the end.
        texts.addIfNotAlreadyThere(e.infoPanel.description);
        // Closed after each button, so the next one has to open the panel itself.
        e.infoPanel.dismiss();
    }
    EXPECT_EQ(texts.size(), (int) std::size(buttons)) << "each button explains itself";
    EXPECT_TRUE(menus.shown.empty()) << "no menu opened";
    EXPECT_EQ(proc().looperRecording.load(), recording);
    std::vector<float> after;
    for (auto* p : proc().getParameters())
        after.push_back(p->getValue());
    EXPECT_EQ(after, before);
}

// The action formula's eight controls open with the same paragraph, and each
// goes on with one of its own.
TEST_F(EditorInfoModeHelpTest, TheActionFormulasControlsShareTheirFirstParagraph)
{
    auto& e = ed();
    const juce::String texts[] = { e.actionKnobs[0].helpText, e.actionKnobs[1].helpText, e.actionKnobs[2].helpText,
                                   e.actionKnobs[3].helpText, e.actionKnobs[4].helpText, e.actionArrow.helpText,
                                   e.autoDampButton.helpText, e.sameFormButton.helpText };
    // The shared paragraph is what precedes the first blank line. It is taken from the first knob,
    // and the others are measured against it.
    const auto first = texts[0].upToFirstOccurrenceOf("\n\n", false, false);
    EXPECT_TRUE(first.startsWith("Action Formula needs to have Action enabled (button on top of the magnet Number "
                                 "column) and have magnets of opposite Polarities."));
    juce::StringArray own;
    for (const auto& text : texts)
    {
        EXPECT_EQ(text.upToFirstOccurrenceOf("\n\n", false, false), first) << text;
        own.addIfNotAlreadyThere(text.fromFirstOccurrenceOf("\n\n", false, false));
    }
    // A text without a blank line yields an empty second part. Dropping those makes the count fall
    // short of eight, just as a duplicate would.
    own.removeEmptyStrings();
    EXPECT_EQ(own.size(), (int) std::size(texts)) << "a paragraph of its own each";
}
