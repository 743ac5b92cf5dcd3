/*
 * Opens and closes real VeskEditor instances and checks what they do to things that outlive the
 * window: processor flags, the router's assign source, the global info panel pointer and the
 * rendered sound. Tests create an editor through the fixture or directly on their own processor,
 * and end it by reset or by leaving a scope. The order matters, because assertions after a reset
 * read values that closing the editor is expected to have put back. One test goes further and
 * passes saved states between short-lived processors, so that renders with and without an unseen
 * editor can be compared sample by sample.
 */
#include "support/EditorFixture.h"
#include "support/RenderSupport.h"
#include "support/StateSupport.h"

#include "editor/VeskEditor.h"
#include "modulation/ModRouter.h"
#include "style/UiColours.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <typeinfo>

using vesk::test::InterfaceTest;
using vesk::test::MouseDriver;

namespace
{
class EditorLifecycleTest : public InterfaceTest
{
protected:
    // Ownership goes to the caller, so a test closes the editor by resetting the pointer and can
    // still inspect the fixture's processor afterwards.
    std::unique_ptr<VeskEditor> open() { return std::make_unique<VeskEditor>(proc()); }
};

struct StoredSizeCase
{
    // Kept as var so that a row can hold an int, a double, text or nothing; a void value means the
    // property is left out of the state.
    juce::var width, height;
    int expectedWidth, expectedHeight;
};
} // namespace

TEST_F(EditorLifecycleTest, ConstructionTellsTheProcessorAndStartsTheTimer)
{
    // Cleared first, so that a true value after opening has to come from opening the editor.
    proc().stateRestored.store(false);
    auto editor = open();

    EXPECT_TRUE(proc().editorOpen.load());
    EXPECT_TRUE(proc().stateRestored.load()) << "the first tick must rebuild the modules";
    EXPECT_TRUE(proc().fullVoiceDisplay.load());
    EXPECT_TRUE(editor->isConstructed());
    EXPECT_EQ(editor->getWidth(), 800);
    EXPECT_EQ(editor->getHeight(), 700);
    EXPECT_EQ(editor->pluginWindow.getParentComponent(), editor.get());
    EXPECT_EQ(editor->grid.getParentComponent(), &editor->pluginWindow);
    EXPECT_EQ(editor->waveformScreen.getParentComponent(), &editor->pluginWindow);
    EXPECT_EQ(editor->setButton.getParentComponent(), editor.get());
    EXPECT_EQ(editor->infoPanel.getParentComponent(), editor.get());
    EXPECT_FALSE(editor->infoPanel.isVisible());
    EXPECT_EQ(editor->stepSequencerView.getParentComponent(), &editor->pluginWindow);
    EXPECT_FALSE(editor->stepSequencerView.isVisible());
    EXPECT_EQ(editor->cpuMeterView.getParentComponent(), &editor->grid);
    // Compares addresses, since a non-null pointer alone could still name the panel of some other
    // editor.
    EXPECT_EQ(gInfoPanel, &editor->infoPanel);

    editor.reset();
    EXPECT_FALSE(proc().editorOpen.load());
}

TEST_F(EditorLifecycleTest, StoredWindowSizeIsUsedWithinTheLimitsAndOtherwiseReplaced)
{
    // Each axis is judged on its own. Under 400 wide or 300 high the default 800 or 700 takes
    // over, and above 4000 or 3000 the value is cut to that limit: 1200 x 299 opens as 1200 x 700,
    // and -7 x 5000 as 800 x 3000. Text that is no number counts as too small, and fractions are
    // dropped, so 1024.6 gives 1024.
    const StoredSizeCase cases[] = {
        { juce::var(), juce::var(), 800, 700 },
        { 400, 300, 400, 300 },
        { 399, 299, 800, 700 },
        { 1200, 299, 1200, 700 },
        { 1000000, 1000000, 4000, 3000 },
        { -7, 5000, 800, 3000 },
        { "wide", "tall", 800, 700 },
        { 1024.6, 768.2, 1024, 768 },
    };
    for (const auto& c : cases)
    {
        // A ValueTree is a shared handle, so edits through this local reach the processor's own
        // state. Both properties go first, or a void row would inherit the size of the row before
        // it.
        auto state = proc().parameters.state;
        state.removeProperty("windowWidth", nullptr);
        state.removeProperty("windowHeight", nullptr);
        if (!c.width.isVoid())
            state.setProperty("windowWidth", c.width, nullptr);
        if (!c.height.isVoid())
            state.setProperty("windowHeight", c.height, nullptr);

        auto editor = open();
        EXPECT_EQ(editor->getWidth(), c.expectedWidth) << c.width.toString();
        EXPECT_EQ(editor->getHeight(), c.expectedHeight) << c.height.toString();
    }
}

TEST_F(EditorLifecycleTest, PaintFillsTheBackgroundColour)
{
    auto editor = open();
    juce::Image image(juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
    juce::Graphics g(image);
    // Calling paint directly draws the editor's own background without its children, so the two
    // sampled points near opposite corners cannot be covered by a control.
    editor->paint(g);
    EXPECT_TRUE(vesk::test::pixelNear(image, 3, 3, backgroundColour, 0));
    EXPECT_TRUE(vesk::test::pixelNear(image, 790, 690, backgroundColour, 0));
}

TEST_F(EditorLifecycleTest, ClosingLeavesAssignModeSoTheNextEditorsFirstPressAddsNoMapping)
{
    auto first = open();
    router().enterAssignMode(ModRouter::lfoSource(0));
    ASSERT_GE(router().assignSource.load(), 0);
    // The router is still in use after this editor is gone. A source left armed would turn the
    // first press on a knob of the next editor into a mapping.
    first.reset();
    EXPECT_EQ(router().assignSource.load(), -1);

    auto second = open();
    auto& pitch = second->mainKnobs[0];
    // Gives the knob a known area, so that the press at (30, 40) lands inside it.
    pitch.setBounds(0, 0, 60, 74);
    const int target = pitch.gesture.target;
    // With a negative target the knob would have no mapping slots to look at, and the check below
    // would prove nothing.
    ASSERT_GE(target, 0);
    MouseDriver(pitch).dragBy({ 30.0f, 40.0f }, 0.0f, -30.0f);

    const auto* slots = router().getMappings(target);
    ASSERT_NE(slots, nullptr);
    for (int s = 0; s < 8; ++s)
        EXPECT_FALSE(slots[s].used) << "slot " << s;
}

TEST_F(EditorLifecycleTest, ClosingClearsTheOscilloscopeFlag)
{
    auto editor = open();
    // Set by hand with no oscilloscope opened, so the clearing has to come from closing the
    // editor.
    proc().scopeOpen.store(true);
    editor.reset();
    EXPECT_FALSE(proc().scopeOpen.load());
}

TEST_F(EditorLifecycleTest, TwentyOpenCloseCyclesLeaveNothingBehind)
{
    const int desktopWindows = juce::Desktop::getInstance().getNumComponents();
    for (int i = 0; i < 20; ++i)
    {
        auto editor = open();
        router().enterAssignMode(12);
        // Lets messages queued by opening run while the editor still exists, before it is
        // destroyed.
        ASSERT_TRUE(vesk::test::drainMessages());
        editor.reset();
        EXPECT_FALSE(proc().editorOpen.load());
        EXPECT_EQ(router().assignSource.load(), -1);
    }
    // Polls because a window may leave the desktop only after later messages are handled. If the
    // wait runs out, the plain comparison at the end reports both counts.
    EXPECT_TRUE(vesk::test::waitFor([desktopWindows] { return juce::Desktop::getInstance().getNumComponents() == desktopWindows; }));
    EXPECT_EQ(gInfoPanel, nullptr);
    EXPECT_EQ(gInfoButton, nullptr);
    EXPECT_EQ(juce::Desktop::getInstance().getNumComponents(), desktopWindows);
}

TEST_F(EditorLifecycleTest, AnEditorDeletedBeforeItsDelayedRelayoutIsNotReached)
{
    // The first callback proves that a relayout is pending while the editor lives. The second
    // waits for a timer of 101 ms, one more than the delay of 100, so the delayed call would have
    // come due before the result is judged.
    const auto touched = vesk::test::bytesTouchedAfterClosing(
        proc(), [](VeskEditor& doomed) { ASSERT_TRUE(doomed.pendingRelayoutDelay() > 0); },
        [] { EXPECT_TRUE(vesk::test::waitForTimerInterval(101)); });
    EXPECT_EQ(touched, 0u) << "the delayed relayout reached the closed editor";
}

TEST_F(EditorLifecycleTest, ItLaysItselfOutAgainAHundredMillisecondsLater)
{
    auto editor = open();
    auto& chorus = editor->chorusKnobs[0];
    ASSERT_FALSE(chorus.isVisible());
    // A module entry that no layout has placed yet.
    editor->spawnOrder.codes[0] = 'C';
    editor->spawnOrder.count = 1;
    chorus.setVisible(true);
    // The knob has no bounds although it is visible and its module is listed, so the relayout
    // still pending is what has to place it.
    ASSERT_TRUE(chorus.getBounds().isEmpty());
    EXPECT_EQ(editor->pendingRelayoutDelay(), 100);
    // The delay reads 100 while the relayout waits and 0 once it is no longer pending, which makes
    // it the signal to wait for.
    ASSERT_TRUE(vesk::test::waitFor([&editor] { return editor->pendingRelayoutDelay() == 0; }))
        << "the delayed relayout never ran";
    EXPECT_FALSE(chorus.getBounds().isEmpty());
}

TEST_F(EditorLifecycleTest, WhileHiddenTheTickLeavesARestoredStateWaiting)
{
    auto editor = open();
    ASSERT_TRUE(proc().stateRestored.load());
    // The editor has not been put in any window, so this tick must leave the flag set for a later
    // tick that runs while showing.
    editor->tickForTest();
    EXPECT_TRUE(proc().stateRestored.load());
}

TEST_F(EditorLifecycleTest, AnEditorThatIsNeverShownLeavesTheSoundAsItWas)
{
    // A patch whose reverb and delay are modules of its order, and a magnet
    // lifted off the centre line so that the notes sound.
    auto source = std::make_unique<VeskProcessor>();
    source->magnets[0].exists = true;
    vesk::test::setParam(*source, "magUpDown0", 0.8f);
    vesk::test::setParam(*source, "reverbEnabled", 1.0f);
    vesk::test::setParam(*source, "reverbMix", 0.6f);
    vesk::test::setParam(*source, "delayEnabled", 1.0f);
    vesk::test::setParam(*source, "delayMix", 0.7f);
    vesk::test::setParam(*source, "delayFeedback", 0.6f);
    source->setModuleOrder("R,D", "0,0");
    // Every run starts from this one saved state, so differences between renders come from what an
    // editor did.
    const auto blob = vesk::test::saveBlob(*source);

    // Says what happens between loading the state and rendering. The first three modes render the
    // processor that was loaded first; the two saved modes render a second processor, loaded from
    // what the first one saved.
    enum class Editor
    {
        none,
        createdUnseen,
        destroyedUnseen,
        // What the host saves while an unseen editor exists, loaded again:
        // the first editor of a restored state, and one opened after an
        // editor that has shown and closed.
        savedWhileUnseen,
        savedWhileReopenedUnseen
    };
    constexpr int block = 256;
    // The note starts at sample 4 x 256 + 10 = 1034, inside a block, and ends at 5120. The render
    // runs for 40 x 256 = 10240 samples, so its second half holds what still sounds after the
    // release.
    const std::vector<vesk::test::NoteEvent> notes = { { 4 * block + 10, 57, true }, { 20 * block, 57, false } };
    struct Result
    {
        vesk::test::Render render;
        juce::String order;
    };
    const auto render = [&](Editor mode) {
        auto p = std::make_unique<VeskProcessor>();
        vesk::test::loadBlob(*p, blob);
        p->prepareToPlay(44100.0, block);
        // Declared after the processor it is built on, so it is destroyed first when the lambda
        // returns. In createdUnseen it stays open during the render.
        std::unique_ptr<VeskEditor> editor;
        if (mode == Editor::savedWhileReopenedUnseen)
        {
            editor = std::make_unique<VeskEditor>(*p);
            editor->runTick(); // what a showing window's first tick does
            editor.reset();
        }
        if (mode != Editor::none)
        {
            editor = std::make_unique<VeskEditor>(*p);
            // Its timer and its delayed relayout run, the window never shows.
            pumpMessages(200);
        }
        if (mode == Editor::destroyedUnseen)
            editor.reset();
        if (mode == Editor::savedWhileUnseen || mode == Editor::savedWhileReopenedUnseen)
        {
            const auto saved = vesk::test::saveBlob(*p);
            // The editor was built on the processor that the next assignment destroys, so it has
            // to be closed first.
            editor.reset();
            p = std::make_unique<VeskProcessor>();
            vesk::test::loadBlob(*p, saved);
            p->prepareToPlay(44100.0, block);
        }
        Result r { vesk::test::renderProcessor(*p, 40 * block, block, notes), {} };
        const auto& fx = p->effectsChain;
        // Entries are recognised by address against the chain's own reverb and delay; any other
        // module adds a question mark and fails the comparison with RD.
        for (int i = 0; i < fx.getOrderCount(); ++i)
            r.order << (fx.getOrderEntry(i) == &fx.reverb ? "R" : fx.getOrderEntry(i) == &fx.delay ? "D" : "?");
        return r;
    };

    const auto reference = render(Editor::none);
    ASSERT_EQ(reference.order, "RD");
    // Silent renders would match each other too, so the reference has to be audible before the
    // comparisons mean anything.
    ASSERT_GT(vesk::test::peak(reference.render.left), 1e-3f);
    const struct
    {
        const char* name;
        Editor mode;
    } cases[] = { { "created, never shown", Editor::createdUnseen },
                  { "destroyed unseen", Editor::destroyedUnseen },
                  { "saved while unseen", Editor::savedWhileUnseen },
                  { "saved while reopened unseen", Editor::savedWhileReopenedUnseen } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto r = render(c.mode);
        EXPECT_EQ(r.order, "RD");
        // Holds the largest difference over both channels. All runs ask for the same number of
        // samples, so the reference's length can index the other render as well.
        float worst = 0.0f;
        for (size_t i = 0; i < reference.render.left.size(); ++i)
            worst = std::max({ worst, std::abs(r.render.left[i] - reference.render.left[i]),
                               std::abs(r.render.right[i] - reference.render.right[i]) });
        EXPECT_LT(worst, 1e-6f);
    }
}

TEST_F(EditorLifecycleTest, CaptionTextStartsBlackWhenTheSettingSaysSo)
{
    auto* setting = proc().parameters.getParameter("stripTextBlack");
    ASSERT_NE(setting, nullptr);
    setting->setValueNotifyingHost(1.0f);
    {
        auto editor = open();
        EXPECT_EQ(stripTextColour, juce::Colour(0xFF000000));
    }
    // The first editor is closed by now, so white has to come from opening the second one and not
    // from a live editor following the parameter.
    setting->setValueNotifyingHost(0.0f);
    auto editor = open();
    EXPECT_EQ(stripTextColour, juce::Colour(0xFFFFFFFF));
}

TEST_F(EditorLifecycleTest, InfoModeGivesTheCursorToExactlyTheControlsWithHelp)
{
    auto editor = open();
    // Has no help text, so it must keep the normal cursor while its neighbours in the grid change
    // theirs.
    juce::Component plain;
    editor->grid.addAndMakeVisible(plain);
    // Shown by hand, so that the second click, which leaves info mode, has a visible panel to
    // hide.
    editor->infoPanel.setVisible(true);

    // Works out the expected answer separately from the editor by trying each control type that
    // can carry help. A magnet button counts with either of its two texts, and a type not listed
    // counts as having none.
    auto carriesHelp = [](juce::Component* c) {
        if (auto* k = dynamic_cast<KnobController*>(c))
            return k->helpText.isNotEmpty();
        if (auto* b = dynamic_cast<SlotButton*>(c))
            return b->helpText.isNotEmpty();
        if (auto* d = dynamic_cast<DisplayButton*>(c))
            return d->helpText.isNotEmpty();
        if (auto* m = dynamic_cast<MagnetNumberButton*>(c))
            return m->helpText.isNotEmpty() || m->emptyHelpText.isNotEmpty();
        if (auto* a = dynamic_cast<ModArrowButton*>(c))
            return a->helpText.isNotEmpty();
        if (auto* s = dynamic_cast<MagnetLooper::LoopStrip*>(c))
            return s->helpText.isNotEmpty();
        if (auto* w = dynamic_cast<WaveFollowerDisplay*>(c))
            return w->helpText.isNotEmpty();
        if (auto* l = dynamic_cast<LfoDisplay*>(c))
            return l->helpText.isNotEmpty();
        return false;
    };
    const juce::MouseCursor normal(juce::MouseCursor::NormalCursor);

    MouseDriver(editor->infoButton).click({ 5.0f, 5.0f });
    ASSERT_TRUE(editor->infoButton.isOn);
    int withCursor = 0;
    for (auto* child : editor->grid.getChildren())
    {
        auto& strip = editor->loopStrip;
        // These buttons are left out of the comparison between cursor and help text; the freeze
        // button gets a check of its own after the loop.
        const juce::Component* always[] = { &editor->freezeButton, &editor->pauseButton, &editor->actionButton,
                                            &strip.cameraButton, &strip.capRecButton, &strip.forwardButton,
                                            &strip.backwardButton, &strip.retrigButton, &strip.lengthButton };
        if (std::find(std::begin(always), std::end(always), child) != std::end(always))
            continue;
        const bool changed = !(child->getMouseCursor() == normal);
        EXPECT_EQ(changed, carriesHelp(child)) << child->getName() << " " << typeid(*child).name();
        withCursor += changed ? 1 : 0;
    }
    // Without this, the loop would also pass if no cursor had changed and no control had help.
    EXPECT_GT(withCursor, 0);
    EXPECT_FALSE(editor->waveformScreen.getMouseCursor() == normal);
    EXPECT_FALSE(editor->freezeButton.getMouseCursor() == normal);
    EXPECT_TRUE(plain.getMouseCursor() == normal);

    MouseDriver(editor->infoButton).click({ 5.0f, 5.0f });
    EXPECT_FALSE(editor->infoPanel.isVisible());
    for (auto* child : editor->grid.getChildren())
        EXPECT_TRUE(child->getMouseCursor() == normal) << typeid(*child).name();
    editor->grid.removeChildComponent(&plain);
}

TEST_F(EditorLifecycleTest, ABoundKnobShowsHelpInItsOwnEditorsPanelWhileAnotherEditorIsNewer)
{
    auto second = std::make_unique<VeskProcessor>();
    second->prepareToPlay(sampleRate, blockSize);
    auto a = open();
    // Created last, so the global pointer names this editor's panel. Help for a knob in the older
    // editor would open in the wrong window if it were looked up through that pointer.
    auto b = std::make_unique<VeskEditor>(*second);
    ASSERT_EQ(gInfoPanel, &b->infoPanel);

    auto& cutoff = a->mainKnobs[2];
    cutoff.setBounds(10, 10, 60, 74);
    const double before = cutoff.getValue();
    MouseDriver(a->infoButton).click({ 5.0f, 5.0f });
    MouseDriver(cutoff).dragBy({ 30.0f, 40.0f }, 0.0f, -30.0f);
    EXPECT_TRUE(a->infoPanel.isVisible());
    EXPECT_FALSE(b->infoPanel.isVisible());
    EXPECT_EQ(cutoff.getValue(), before) << "info mode shows help instead of turning the knob";

    // The older editor goes first, because the pointer may be cleared only by the editor it names:
    // closing a keeps b's panel published, and closing b leaves null.
    a.reset();
    EXPECT_EQ(gInfoPanel, &b->infoPanel) << "closing the older editor leaves the newer one published";
    b.reset();
    EXPECT_EQ(gInfoPanel, nullptr);
}
