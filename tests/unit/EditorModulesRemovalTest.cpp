/*
 * Checks how a press or a drag on a control is traced back to the module that owns it, and what
 * the editor then does: remove it, move it in the order, or start a drag. Mouse events are built
 * by hand and given straight to the editor's mouseDown and mouseDrag, with remove or move mode
 * switched on first. Several tests walk every module the layout knows, through the same
 * moduleParts lookup for all, so a new kind is covered once its code is among the 36 tried.
 */
#include "support/EditorFixture.h"

#include "support/TestDesktop.h"

#include "editor/VeskEditor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <vector>

using vesk::test::EditorTest;

namespace
{
class EditorModulesRemovalTest : public EditorTest
{
protected:
    // Each case opens a fresh editor of its own; the fixture's stays closed.
    EditorModulesRemovalTest() : EditorTest(Opening::byTest) {}

    // An event as the grid's listener sees it: on component c, pressed at
    // `down`, now at `pos` (c's coordinates).
    static juce::MouseEvent eventOn(juce::Component& c, juce::Point<float> pos = { 3.0f, 3.0f },
                                    juce::Point<float> down = { 3.0f, 3.0f })
    {
        // One time serves for both the press and the event, and the click count is 1. The last
        // argument marks the mouse as dragged whenever the two positions differ.
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), pos,
                                juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier),
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                                juce::MouseInputSource::defaultTiltY, &c, &c, now, down, now, 1, pos != down);
    }

    // Switches the mode on before each press, because a press on anything but the spawn controls
    // ends it.
    static void pressInRemoveMode(VeskEditor& e, juce::Component& c)
    {
        e.spawnSystem.setRemoveMode(true);
        e.mouseDown(eventOn(c));
    }

    // Gives the codes alone, without indices or spaces: macro, chorus and mono in that order read
    // "KCM".
    static juce::String order(const VeskEditor& e)
    {
        juce::String s;
        for (int i = 0; i < e.spawnOrder.count; ++i)
            s << juce::String::charToString(static_cast<juce::juce_wchar>(e.spawnOrder.codes[i]));
        return s;
    }

    // Every instance of every kind the grid places, found through the
    // layout's own lookup over every code a saved order may carry: an
    // unknown code, or an index past its kind's limit, has no controls; a
    // single kind answers every index with the same ones.
    struct Instance
    {
        char code;
        int index;
        std::vector<juce::Component*> parts;
    };
    // Tries 36 codes with 8 indices each, 288 lookups, and keeps those that have controls. It does
    // not need the modules to be shown.
    static std::vector<Instance> everyPlacedInstance(VeskEditor& e)
    {
        std::vector<Instance> all;
        std::set<juce::Component*> firsts;
        for (char code : allCodes())
            for (int n = 0; n < 8; ++n)
            {
                VeskEditor::ModulePart parts[VeskEditor::maxModuleParts];
                const int count = e.moduleParts(code, n, parts);
                // The first control identifies the instance. A single kind returns the same one
                // for index 1 as for index 0, so the insertion fails and only index 0 is kept.
                if (count == 0 || !firsts.insert(parts[0].component).second)
                    continue;
                Instance instance { code, n, {} };
                for (int k = 0; k < count; ++k)
                    instance.parts.push_back(parts[k].component);
                all.push_back(std::move(instance));
            }
        return all;
    }
    static juce::String allCodes() { return "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"; }

    // A saved order naming every code eight times, with indices 0..7: what
    // no session can exceed.
    static void spawnEverything(VeskEditor& e)
    {
        // Two parallel lists of 288 items, where the nth index belongs to the nth code. The replay
        // has to drop the unknown codes and the indices past a kind's limit.
        juce::StringArray codes, indices;
        for (auto code : allCodes())
            for (int n = 0; n < 8; ++n)
            {
                codes.add(juce::String::charToString(code));
                indices.add(juce::String(n));
            }
        e.replaySpawnOrder(codes.joinIntoString(","), indices.joinIntoString(","));
    }

    // A multiset ignores the order but still counts repeats, so two LFOs are two entries of L.
    static std::multiset<char> entries(const VeskEditor& e)
    {
        return std::multiset<char>(e.spawnOrder.codes, e.spawnOrder.codes + e.spawnOrder.count);
    }

    struct DragCapture
    {
        juce::String description;
        juce::Component* source = nullptr;
        juce::Image image;
        int calls = 0;
    };
    // Replaces the editor's drag hook, so no real drag begins and the arguments can be inspected.
    // The hook keeps a reference to the capture, which must therefore live as long as drags can be
    // started.
    static void captureDrags(VeskEditor& e, DragCapture& capture)
    {
        e.startModuleDrag = [&capture](const juce::var& d, juce::Component* s, const juce::Image& i,
                                       const juce::MouseInputSource&) {
            capture.description = d.toString();
            capture.source = s;
            capture.image = i;
            ++capture.calls;
        };
    }
};
} // namespace

TEST_F(EditorModulesRemovalTest, APressOnAModulesControlRemovesThatModuleAndEndsRemoveMode)
{
    auto e = makeEditor();
    e->spawnMacro();
    e->spawnChorus();
    e->spawnMono();
    // The chorus stands between the other two, so "KM" also shows that neither the first nor the
    // last entry was taken in its place.
    pressInRemoveMode(*e, e->chorusKnobs[2]);
    EXPECT_EQ(order(*e), "KM");
    EXPECT_FALSE(e->spawnSystem.isRemoveMode());

    // Inside a control counts as the control; the mono buttons as their container.
    pressInRemoveMode(*e, e->macroKnob.face);
    EXPECT_EQ(order(*e), "M");
    pressInRemoveMode(*e, e->monoLeftButton);
    EXPECT_EQ(order(*e), "");
}

TEST_F(EditorModulesRemovalTest, APressOnEmptySpaceOrAFixedControlRemovesNothingAndEndsRemoveMode)
{
    auto e = makeEditor();
    e->spawnMacro();
    e->spawnMono();
    // Neither the grid itself nor a main knob belongs to a module. The press must find no owner
    // and still end the mode.
    for (juce::Component* c : { static_cast<juce::Component*>(&e->grid), static_cast<juce::Component*>(&e->mainKnobs[0]) })
    {
        pressInRemoveMode(*e, *c);
        EXPECT_EQ(order(*e), "KM") << "nothing the user did not press is reset";
        EXPECT_FALSE(e->spawnSystem.isRemoveMode());
    }
    pressInRemoveMode(*e, e->spawnSystem.minusButton);
    EXPECT_TRUE(e->spawnSystem.isRemoveMode()) << "a press on the spawn controls keeps the mode";
    e->spawnSystem.setRemoveMode(false);
    e->mouseDown(eventOn(e->chorusKnobs[0]));
    EXPECT_EQ(order(*e), "KM") << "outside remove mode a press removes nothing";
}

// Instances are spawned so that their number differs from their place in the list, which tells a
// removal by instance apart from one by position.
TEST_F(EditorModulesRemovalTest, IndexedModulesRemoveThePressedInstanceAndLanesTheLastOne)
{
    auto e = makeEditor();
    e->spawnStepSeq(5);
    e->spawnLfo(2);
    e->spawnLfo(0);
    for (int i = 0; i < 4; ++i)
        e->spawnMotionLane();

    pressInRemoveMode(*e, e->stepSeqDisplays[5]);
    EXPECT_EQ(e->spawnedStepSeqCount, 0) << "the only sequencer shown is number 5";
    // LFO 2 was spawned first and stands at position 0. Once it is removed, instance 0 moves up to
    // the front of the list.
    pressInRemoveMode(*e, e->lfoStrips[2].speedKnob);
    ASSERT_EQ(e->spawnedLfoCount, 1);
    EXPECT_EQ(e->spawnedLfos[0], 0);
    // Lanes have to stay a run from 0, so pressing lane 1 of four takes away lane 3 and leaves the
    // pressed one visible.
    pressInRemoveMode(*e, e->motionSpeedKnobs[1]);
    EXPECT_EQ(e->motionLaneCount, 3);
    EXPECT_FALSE(e->motionSpeedKnobs[3].isVisible());
    EXPECT_TRUE(e->motionSpeedKnobs[1].isVisible());
}

TEST_F(EditorModulesRemovalTest, NoControlBelongsToTwoModules)
{
    // What lets a press find its module by asking every kind in turn.
    auto e = makeEditor();
    const auto all = everyPlacedInstance(*e);
    ASSERT_FALSE(all.empty());
    // Compares each pair of instances once. Nesting is ruled out as well as equality, because a
    // press inside a control can count as the control around it and would then have two owners.
    for (size_t i = 0; i < all.size(); ++i)
        for (size_t j = i + 1; j < all.size(); ++j)
            for (auto* a : all[i].parts)
                for (auto* b : all[j].parts)
                {
                    const auto pair = juce::String::charToString(all[i].code) + juce::String(all[i].index) + " and "
                                      + juce::String::charToString(all[j].code) + juce::String(all[j].index);
                    EXPECT_NE(a, b) << pair;
                    EXPECT_FALSE(a->isParentOf(b) || b->isParentOf(a)) << pair;
                }
}

TEST_F(EditorModulesRemovalTest, APressOnAnyControlOfAnyShownModuleRemovesOneModuleOfThatCode)
{
    ASSERT_TRUE(vesk::test::prepareTestDesktop()) << "the oscilloscope opens a window: run under xvfb-run";
    auto e = makeEditor();
    spawnEverything(*e);
    // The list is collected once, and its component pointers are used through all the respawns
    // that follow.
    for (const auto& instance : everyPlacedInstance(*e))
        for (auto* part : instance.parts)
        {
            SCOPED_TRACE(juce::String::charToString(instance.code) + juce::String(instance.index) + " " + part->getName());
            spawnEverything(*e); // the previous press took one away
            ASSERT_TRUE(part->isVisible());
            auto expected = entries(*e);
            // Erasing through the iterator takes out one entry; erasing by value would drop all
            // entries with that code. Only codes are compared, since a press on a motion lane
            // removes the last lane and not the one pressed.
            expected.erase(expected.find(instance.code));
            pressInRemoveMode(*e, *part);
            EXPECT_EQ(entries(*e), expected);
            EXPECT_FALSE(e->spawnSystem.isRemoveMode());
        }
}

// Both ways of emptying the editor must meet the same conditions: no entry in the order, no single
// module still marked as shown, no visible control and no open oscilloscope window.
TEST_F(EditorModulesRemovalTest, TheWholeStateRemovalAndLoadInitLeaveNoModuleOfAnyKind)
{
    ASSERT_TRUE(vesk::test::prepareTestDesktop()) << "the oscilloscope opens a window: run under xvfb-run";
    for (bool loadInit : { false, true })
    {
        SCOPED_TRACE(loadInit ? "Load Init" : "whole-state removal");
        auto e = makeEditor();
        spawnEverything(*e);
        ASSERT_GT(e->spawnOrder.count, 0);
        if (loadInit)
            e->loadInitState();
        else
            e->despawnAllModules();
        EXPECT_EQ(e->spawnOrder.count, 0);
        for (auto code : allCodes())
            EXPECT_FALSE(e->isSingleModuleShown(static_cast<char>(code))) << juce::String::charToString(code);
        EXPECT_EQ(e->oscilloscopeWindow == nullptr || !e->oscilloscopeWindow->isVisible(), true);
        // The lookup also finds modules that are not shown, so the controls can still be reached
        // here after everything has been removed.
        for (const auto& instance : everyPlacedInstance(*e))
            for (auto* part : instance.parts)
                EXPECT_FALSE(part->isVisible()) << juce::String::charToString(instance.code) << instance.index << " "
                                                << part->getName();
    }
}

TEST_F(EditorModulesRemovalTest, MovingAnEntryPutsItBeforeTheInsertionPoint)
{
    struct Case
    {
        int from, to;
        const char* expected;
        bool moved;
    };
    // The target is a gap in the order before the move. Taking C from 0 to 2 puts it before R and
    // gives DCR. Targets past either end are clamped, as 99 and -4 show. A gap next to the entry
    // itself (1 to 1, or 1 to 2) changes nothing, and neither does a source outside 0..2.
    const Case cases[] = {
        { 0, 2, "DCR", true }, { 2, 0, "RCD", true }, { 0, 99, "DRC", true }, { 2, -4, "RCD", true },
        { 1, 1, "CDR", false }, { 1, 2, "CDR", false }, { -1, 0, "CDR", false }, { 3, 0, "CDR", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.from) + " -> " + juce::String(c.to));
        auto e = makeEditor();
        e->spawnChorus();
        e->spawnDelay();
        e->spawnReverb();
        e->spawnSystem.setMoveMode(true);
        ASSERT_TRUE(e->dropZone.active);
        const auto before = e->chorusKnobs[0].getBounds();
        e->moveSpawnedModule(c.from, c.to);
        EXPECT_EQ(order(*e), c.expected);
        // A completed move ends move mode and closes the drop zone. A refused one leaves both on,
        // so the user can try again.
        EXPECT_EQ(e->spawnSystem.isMoveMode(), !c.moved);
        EXPECT_EQ(e->dropZone.active, !c.moved);
        EXPECT_EQ(proc().procOrder.removeCharacters(","), c.expected) << "the new order persists";
        // The chorus changes its cell only if another module now comes first, which shows that the
        // grid was laid out again and not just the order rewritten.
        EXPECT_EQ(e->chorusKnobs[0].getBounds() != before, c.moved && c.expected[0] != 'C');
        const auto& fx = proc().effectsChain;
        ASSERT_EQ(fx.getOrderCount(), 3);
        // The audio chain has to follow the order on screen: its first node must be the effect
        // whose code now leads.
        const char first = c.expected[0];
        EXPECT_EQ(fx.getOrderEntry(0), first == 'C' ? fx.nodeFor(EffectsChain::chorusEffect)
                                                    : first == 'D' ? fx.nodeFor(EffectsChain::delayEffect)
                                                                   : fx.nodeFor(EffectsChain::reverbEffect));
        e->despawnAllModules(); // the next case's editor would show them again
    }
}

TEST_F(EditorModulesRemovalTest, TheDropZoneHandsItsDropToTheMove)
{
    auto e = makeEditor();
    e->spawnChorus();
    e->spawnDelay();
    ASSERT_TRUE(e->dropZone.onDrop != nullptr);
    e->spawnSystem.setMoveMode(true);
    // The arguments are the entry's position and the gap, in the same order as for
    // moveSpawnedModule: D at 1 goes before C at 0.
    e->dropZone.onDrop(1, 0);
    EXPECT_EQ(order(*e), "DC");
}

TEST_F(EditorModulesRemovalTest, OwnershipFollowsEachKindsRule)
{
    auto e = makeEditor();
    e->spawnChorus();
    e->spawnMacro();
    e->spawnMono();
    e->spawnWaveFollower(-1);
    struct Case
    {
        juce::Component* c;
        int expected;
    };
    // The expected number is the position in the spawn order: chorus 0, macro 1, mono 2, wave
    // follower 3. A control of no module, or a null pointer, gives -1.
    const Case cases[] = {
        { &e->chorusKnobs[1], 0 },
        { &e->chorusKnobs[1].face, -1 }, // a chorus owns only its controls themselves
        { &e->macroKnob.face, 1 },
        { &e->monoRightButton, 2 },
        { &e->glideKnob, 2 },
        { &e->followerSmoothKnobs[0], 3 },
        { &e->mainKnobs[0], -1 },
        { nullptr, -1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(e->moduleIndexAt(c.c), c.expected) << (c.c != nullptr ? c.c->getName() : "null");
}

TEST_F(EditorModulesRemovalTest, ADragStartsFromFivePixelsInMoveModeWithTheEntrysDescription)
{
    auto e = makeEditor();
    e->spawnChorus();
    e->spawnDelay();
    DragCapture capture;
    captureDrags(*e, capture);
    auto& knob = e->delayKnobs[0];

    // The press is at x = 3 by default, so this is a drag of 10 pixels, far enough for only the
    // mode to hold it back. The later ones, to 7 and 8, are 4 and 5 pixels and lie on either side
    // of the threshold.
    e->mouseDrag(eventOn(knob, { 13.0f, 3.0f }));
    EXPECT_EQ(capture.calls, 0) << "not in move mode";

    e->spawnSystem.setMoveMode(true);
    e->mouseDrag(eventOn(knob, { 7.0f, 3.0f }));
    EXPECT_EQ(capture.calls, 0) << "4 pixels are not a drag";
    e->mouseDrag(eventOn(knob, { 8.0f, 3.0f }));
    ASSERT_EQ(capture.calls, 1);
    // The number is the delay's position in the spawn order, after the chorus at 0.
    EXPECT_EQ(capture.description, "spawn:1");
    EXPECT_EQ(capture.source, &knob);
    EXPECT_FALSE(e->dragInProgress);

    // The image: the cell's width, the module's first value box's colour.
    const int s = e->grid.cellWidth;
    ASSERT_EQ(capture.image.getWidth(), s);
    // The middle of the image must have the caption colour at 70 percent opacity, within 8 to
    // allow for rounding. The corner is fully transparent, so the shape does not fill the square.
    const auto centre = capture.image.getPixelAt(s / 2, s / 2);
    EXPECT_TRUE(vesk::test::coloursNear(centre, e->delayTimeDisplay.captionColour.withAlpha(0.7f), 8))
        << centre.toDisplayString(true);
    EXPECT_EQ(capture.image.getPixelAt(0, 0).getAlpha(), 0);

    // The replaced hook starts nothing, so the flag a running drag would set is set by hand.
    e->dragInProgress = true;
    e->mouseDrag(eventOn(knob, { 20.0f, 3.0f }));
    EXPECT_EQ(capture.calls, 1) << "a drag under way is not started again";
}

// Here the event arrives on the drop zone and not on a module's control, so the owner has to be
// found from the place of the press.
TEST_F(EditorModulesRemovalTest, ADragOnTheDropZoneFindsTheModuleUnderThePress)
{
    auto e = makeEditor();
    e->spawnChorus();
    e->spawnNormalize();
    e->spawnSystem.setMoveMode(true);
    DragCapture capture;
    captureDrags(*e, capture);

    // Control bounds are relative to the grid while the event needs the drop zone's coordinates,
    // hence the conversion. The drags below go 6 pixels to the right, just past the threshold of
    // 5.
    const auto at = [&](juce::Component& c) { return e->dropZone.getLocalPoint(&e->grid, c.getBounds().getCentre()).toFloat(); };
    e->mouseDrag(eventOn(e->dropZone, at(e->normButton) + juce::Point<float>(6.0f, 0.0f), at(e->normButton)));
    ASSERT_EQ(capture.calls, 1);
    EXPECT_EQ(capture.description, "spawn:1");
    EXPECT_EQ(capture.source, &e->normButton);
    EXPECT_TRUE(vesk::test::coloursNear(capture.image.getPixelAt(capture.image.getWidth() / 2, capture.image.getHeight() / 2),
                                        juce::Colour(0xFF888888).withAlpha(0.7f), 8))
        << "a module without knobs drags grey";

    // With only two modules spawned, this cell is empty. The movement is long enough to be a drag,
    // so only the lack of a module can stop it.
    const auto empty = e->dropZone.getLocalPoint(&e->grid, e->grid.getCellBounds(20, 12, 1).getCentre()).toFloat();
    e->mouseDrag(eventOn(e->dropZone, empty + juce::Point<float>(6.0f, 0.0f), empty));
    EXPECT_EQ(capture.calls, 1) << "no module there";
}
