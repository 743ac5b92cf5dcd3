/*
 * Checks how the editor turns its spawn order into a grid of module rows, and what it saves while
 * doing so. A case opens an editor, fills the order either directly or through the spawn calls,
 * and compares the cells, bounds and drop boundaries that the layout yields. The same layout pass
 * writes the order and window size to the processor's state tree and the order to the processor's
 * own copy, so many cases read those too. The later cases cover the conditions that hold the
 * writing back: construction, a suspended layout, a restore, a closed editor and a lock held
 * elsewhere.
 */
#include "support/EditorFixture.h"

#include "editor/VeskEditor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

using vesk::test::EditorTest;

namespace
{
class EditorGridTest : public EditorTest
{
protected:
    // Each case opens a fresh editor of its own; the fixture's stays closed.
    EditorGridTest() : EditorTest(Opening::byTest) {}

    // Puts an order in place without spawning: the layout alone is tested.
    static void setOrder(VeskEditor& e, const char* codes)
    {
        // Each character becomes one entry with index 0, so "NQC2" gives four entries. A case that
        // needs another index sets it after this call and before resized().
        e.spawnOrder.count = 0;
        for (const char* c = codes; *c != 0; ++c)
        {
            e.spawnOrder.codes[e.spawnOrder.count] = *c;
            e.spawnOrder.indices[e.spawnOrder.count] = 0;
            ++e.spawnOrder.count;
        }
    }

    // The grid column and row of a component the grid has placed, or (-1, -1).
    static juce::Point<int> cellOf(VeskEditor& e, juce::Component* c)
    {
        // The scan runs row by row from the top left, so a component found in several cells is
        // reported at the leftmost one of its top row.
        for (int row = 0; row < e.grid.rows; ++row)
            for (int column = 0; column < e.grid.columns; ++column)
                if (e.grid.getComponentAt(column, row) == c)
                    return { column, row };
        return { -1, -1 };
    }
};
} // namespace

TEST_F(EditorGridTest, AnEmptyOrderGivesThirteenRowsAndPersistsEmptyTexts)
{
    auto e = makeEditor();
    e->resized();

    EXPECT_EQ(e->grid.columns, 25);
    EXPECT_EQ(e->grid.rows, 13);
    EXPECT_FALSE(e->spawnSystem.minusButton.isVisible());
    EXPECT_FALSE(e->spawnSystem.dragButton.isVisible());
    // The spawn control takes the first unit of the last row, which is why modules in that row
    // start at unit 1.
    EXPECT_EQ(cellOf(*e, &e->spawnSystem), juce::Point<int>(0, 12));
    // A copied ValueTree shares its data with the original, so this handle shows what the layout
    // wrote.
    const auto state = proc().parameters.state;
    EXPECT_EQ(state.getProperty("spawnOrder").toString(), "");
    EXPECT_EQ(state.getProperty("spawnExtraIdx").toString(), "");
    EXPECT_TRUE(e->dropZone.rows.empty());
}

TEST_F(EditorGridTest, CellMetricsFollowTheGridAreaAndTheRowCount)
{
    auto e = makeEditor();
    e->resized();

    // Content 800 x 700 shrunk by a pixel each side: 798 x 698 over 25 x 13.
    EXPECT_EQ(e->grid.getBounds(), juce::Rectangle<int>(1, 1, 798, 698));
    // Cells are the largest whole size that fits with a pixel between them. 25 * 30 + 24 = 774
    // fits in 798, while a width of 31 would need 799.
    EXPECT_EQ(e->grid.cellWidth, 30);
    // The same rule downwards: 13 * 52 + 12 = 688 fits in 698, while 53 would need 701. Positions
    // therefore step by 31 across and 53 down.
    EXPECT_EQ(e->grid.cellHeight, 52);
    EXPECT_EQ(e->grid.labelHeight, 11);
    // "Pitch" sits at (18, 9), "Volume" beside it at (17, 9).
    EXPECT_EQ(e->mainKnobs[0].getBounds(), juce::Rectangle<int>(18 * 31, 9 * 53, 30, 52));
    EXPECT_EQ(cellOf(*e, &e->mainKnobs[1]), juce::Point<int>(17, 9));
    EXPECT_EQ(e->mainKnobs[0].face.captionHeight, 11);
    EXPECT_EQ(e->chorusKnobs[0].face.captionHeight, 11) << "hidden knobs get it too";
    // The screen covers columns 0-21 of rows 1-8, beside the grid.
    EXPECT_EQ(e->waveformScreen.getBounds(), juce::Rectangle<int>(1, 1 + 53, 22 * 31 - 1, 8 * 53 - 1));
    // The three editor buttons split the first cell in thirds.
    EXPECT_EQ(e->setButton.getBounds(), juce::Rectangle<int>(1, 1, 30, 17));
    EXPECT_EQ(e->saveButton.getBounds(), juce::Rectangle<int>(1, 18, 30, 17));
    // A third of 52 is 17 rounded down, so the last button takes the remaining 18 and ends flush
    // with the cell.
    EXPECT_EQ(e->infoButton.getBounds(), juce::Rectangle<int>(1, 35, 30, 18));
    EXPECT_EQ(cellOf(*e, &e->magnetSlots[7]), juce::Point<int>(22, 8));
    EXPECT_EQ(cellOf(*e, &e->lfo2.buttonSlot), juce::Point<int>(16, 11));
    EXPECT_EQ(e->grid.getSpanAt(6, 10), 4) << "the first envelope's graph";
}

TEST_F(EditorGridTest, ModulesPackIntoRowsAndWrapWhereTheyNoLongerFit)
{
    // Cells beyond the length of an order stay at their default and are not read, because the loop
    // below stops at the order's count. A wrapped module starts at unit 0, and each extra row
    // raises the count above 13.
    struct Case
    {
        const char* order;
        int rows;
        juce::Point<int> cells[5]; // first part of each entry
    };
    // Each module starts where the one before it ends and may reach unit 25 at most. In "NAD" the
    // units used are 1 + 10 + 8 = 19, and the delay's 7 would end at 26, so it wraps.
    const Case cases[] = {
        // 1 + 10 + 10 = 21; the chorus still fits (25); the zoom knob wraps.
        { "NQC2", 14, { { 1, 12 }, { 11, 12 }, { 21, 12 }, { 0, 13 } } },
        // At most 24 units fit the first row: filter, action and recorder end at 25.
        { "FABC", 14, { { 1, 12 }, { 9, 12 }, { 17, 12 }, { 0, 13 } } },
        // Width w wraps at x = 26 - w: the delay at 19 wraps, at 18 it fits.
        { "NAD", 14, { { 1, 12 }, { 11, 12 }, { 0, 13 } } },
        { "NL2D", 13, { { 1, 12 }, { 11, 12 }, { 17, 12 }, { 18, 12 } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.order);
        auto e = makeEditor();
        setOrder(*e, c.order);
        e->resized();
        EXPECT_EQ(e->grid.rows, c.rows);
        for (int i = 0; i < e->spawnOrder.count; ++i)
        {
            VeskEditor::ModulePart parts[VeskEditor::maxModuleParts];
            // At least one part must be reported before parts[0] may be read, since the array
            // starts out unfilled.
            ASSERT_GT(e->moduleParts(e->spawnOrder.codes[i], 0, parts), 0);
            EXPECT_EQ(cellOf(*e, parts[0].component), c.cells[i]) << "entry " << i;
        }
    }
}

TEST_F(EditorGridTest, AnOscilloscopeEntryTakesNoRoomButCountsInTheSavedOrder)
{
    auto e = makeEditor();
    setOrder(*e, "NQCO2");
    // Only the last entry gets an index other than 0. A list that skipped the oscilloscope would
    // show the 7 one place too early.
    e->spawnOrder.indices[4] = 7;
    e->resized();
    // 'O' neither wraps nor places: the zoom knob still wraps to row 13.
    EXPECT_EQ(cellOf(*e, &e->magnetViewKnobs[0]), juce::Point<int>(0, 13));
    const auto state = proc().parameters.state;
    EXPECT_EQ(state.getProperty("spawnOrder").toString(), "N,Q,C,O,2");
    EXPECT_EQ(state.getProperty("spawnExtraIdx").toString(), "0,0,0,0,7");
    // The processor's copy holds the order both as text and as separate codes and indices, and the
    // two forms have to agree.
    EXPECT_EQ(proc().procOrder, "N,Q,C,O,2");
    EXPECT_EQ(proc().procCount, 5);
    EXPECT_EQ(proc().procCodes[3], 'O');
    EXPECT_EQ(proc().procIndices[4], 7);
}

TEST_F(EditorGridTest, TheMonoButtonsShareTheirContainerAndTheRecorderItsCells)
{
    auto e = makeEditor();
    setOrder(*e, "BM");
    e->resized();

    // The recorder from unit 1 of row 12: its small buttons in cells 6 and 8.
    const juce::Rectangle<int> six(6 * 31, 12 * 53, 30, 52), eight(8 * 31, 12 * 53, 30, 52);
    auto& strip = e->loopStrip;
    // The strip itself covers units 1 to 5. Its small buttons are expected in the grid's
    // coordinates, beyond the strip's right edge.
    EXPECT_EQ(strip.getBounds(), juce::Rectangle<int>(31, 12 * 53, 5 * 31 - 1, 52));
    // A cell keeps one pixel at its edges and two between buttons: 1 + 24 + 2 + 24 + 1 = 52 down,
    // and 1 + 13 + 2 + 13 + 1 = 30 across for a pair.
    EXPECT_EQ(strip.cameraButton.getBounds(), juce::Rectangle<int>(six.getX() + 1, six.getY() + 1, 28, 24));
    EXPECT_EQ(strip.capRecButton.getBounds(), juce::Rectangle<int>(six.getX() + 1, six.getY() + 27, 28, 24));
    EXPECT_EQ(strip.forwardButton.getBounds(), juce::Rectangle<int>(eight.getX() + 1, eight.getY() + 1, 13, 24));
    EXPECT_EQ(strip.backwardButton.getBounds(), juce::Rectangle<int>(eight.getX() + 16, eight.getY() + 1, 13, 24));
    EXPECT_EQ(strip.retrigButton.getBounds(), juce::Rectangle<int>(eight.getX() + 1, eight.getY() + 27, 13, 24));
    EXPECT_EQ(strip.lengthButton.getBounds(), juce::Rectangle<int>(eight.getX() + 16, eight.getY() + 27, 13, 24));
    EXPECT_EQ(cellOf(*e, &e->scrubKnob), juce::Point<int>(7, 12));

    // Mono from unit 9: a 30 x 52 container.
    EXPECT_EQ(cellOf(*e, &e->monoContainer), juce::Point<int>(9, 12));
    // These positions are relative to the container and not to the grid, so they start at 1
    // although the container sits at unit 9.
    EXPECT_EQ(e->monoButton.getBounds(), juce::Rectangle<int>(1, 1, 28, 24));
    EXPECT_EQ(e->monoLeftButton.getBounds(), juce::Rectangle<int>(1, 27, 13, 24));
    EXPECT_EQ(e->monoRightButton.getBounds(), juce::Rectangle<int>(16, 27, 13, 24));
}

TEST_F(EditorGridTest, TwoModulesInARowGiveThreeDropBoundaries)
{
    auto e = makeEditor();
    // There is no resized() call here: the spawn calls have to bring the layout and the drop rows
    // up to date themselves.
    e->spawnChorus();
    e->spawnDelay();

    ASSERT_EQ(e->dropZone.getBounds(), juce::Rectangle<int>(0, 12 * 53, 25 * 31 - 1, 52));
    ASSERT_EQ(e->dropZone.rows.size(), 1u);
    const auto& row = e->dropZone.rows[0];
    EXPECT_EQ(row.y, 0);
    EXPECT_EQ(row.height, 52);
    // Chorus spans x 31..154, delay 155..371.
    EXPECT_EQ(row.xs, (std::vector<int> { 29, 154, 373 }));
    // A position is the place in the order where a dropped module would go, so two modules give
    // three: before, between and after.
    EXPECT_EQ(row.positions, (std::vector<int> { 0, 1, 2 }));
}

TEST_F(EditorGridTest, TheActionFormulasDropSpanEndsAtItsSmoothKnob)
{
    auto e = makeEditor();
    e->spawnActionFormula();
    ASSERT_EQ(e->dropZone.rows.size(), 1u);
    // Auto Damp at unit 1, Smooth at unit 7 (its arrow at 8 is not counted).
    EXPECT_EQ(e->dropZone.rows[0].xs, (std::vector<int> { 29, 7 * 31 + 30 + 2 }));
}

TEST_F(EditorGridTest, ModulesOnASecondRowOpenASecondDropRow)
{
    auto e = makeEditor();
    // The first two envelopes fill the first row and the third wraps, so the second row holds
    // entry 2 alone, with drop places 2 and 3 around it.
    for (int i = 0; i < 3; ++i)
        e->spawnEnv(-1);
    ASSERT_EQ(e->dropZone.rows.size(), 2u);
    // Measured from the top of the drop zone: one cell plus the gap, 52 + 1 = 53.
    EXPECT_EQ(e->dropZone.rows[1].y, e->grid.cellHeight + 1);
    EXPECT_EQ(e->dropZone.rows[1].xs.front(), 2) << "a module at unit 0 is held off the zone's edge";
    EXPECT_EQ(e->dropZone.rows[1].positions, (std::vector<int> { 2, 3 }));
}

TEST_F(EditorGridTest, NothingIsPersistedBeforeConstructionEndsAndNoSizeBelowTheLimits)
{
    auto state = proc().parameters.state;
    // Cleared first, so that finding either property later can only mean that the new editor wrote
    // it.
    state.removeProperty("windowWidth", nullptr);
    state.removeProperty("spawnOrder", nullptr);
    auto e = std::make_unique<VeskEditor>(proc());
    EXPECT_FALSE(state.hasProperty("windowWidth")) << "the constructor's layouts persist nothing";
    EXPECT_FALSE(state.hasProperty("spawnOrder"));

    // The first resize after construction is the one that may write.
    e->setSize(1000, 650);
    EXPECT_EQ(static_cast<int>(state.getProperty("windowWidth")), 1000);
    EXPECT_EQ(static_cast<int>(state.getProperty("windowHeight")), 650);

    // The limits hold the window at 400 x 300 or more, and that is what persists.
    e->setSize(120, 80);
    EXPECT_EQ(e->getWidth(), 400);
    EXPECT_EQ(static_cast<int>(state.getProperty("windowWidth")), 400);
    EXPECT_EQ(static_cast<int>(state.getProperty("windowHeight")), 300);
}

TEST_F(EditorGridTest, TheProcessorCopyWaitsWhileNoEditorIsOpenOrAStateIsRestoring)
{
    auto e = makeEditor();
    // A marker that no layout here would produce. As long as it is still there, the processor's
    // copy has not been touched.
    proc().procOrder = "X";
    auto state = proc().parameters.state;

    setOrder(*e, "C");
    proc().restoring.store(true);
    e->resized();
    EXPECT_EQ(state.getProperty("spawnOrder").toString(), "C") << "the tree is still written";
    EXPECT_EQ(proc().procOrder, "X");

    // The two conditions are tried one at a time: the restore is over, but now no editor counts as
    // open.
    proc().restoring.store(false);
    proc().editorOpen.store(false);
    e->resized();
    EXPECT_EQ(proc().procOrder, "X");

    proc().editorOpen.store(true);
    // With both conditions lifted the copy catches up. It also contains the "C" put in place
    // earlier, because the whole order is written and not just the new entries.
    e->spawnMono();
    e->spawnLfo(2);
    EXPECT_EQ(proc().procOrder, "C,M,L");
    EXPECT_EQ(proc().procExtraIdx, "0,0,2");
    EXPECT_TRUE(static_cast<bool>(state.getProperty("monoSpawnedState")));
    // This is the number of LFOs, not the index: spawning LFO 2 alone gives 1.
    EXPECT_EQ(static_cast<int>(state.getProperty("numLfosSpawned")), 1);
    EXPECT_EQ(static_cast<int>(state.getProperty("numEnvsSpawned")), 0);
}

TEST_F(EditorGridTest, ASuspendedLayoutMovesAndWritesNothing)
{
    auto e = makeEditor();
    e->resized();
    const auto before = e->chorusKnobs[0].getBounds();
    auto state = proc().parameters.state;
    // Must be set before the size changes, because setSize() itself calls resized().
    e->layoutSuspended = true;
    setOrder(*e, "C");
    e->setSize(1200, 900);
    e->resized();
    // Still the width from the 800 pixel layout, so the new size has not reached the grid.
    EXPECT_EQ(e->grid.getWidth(), 798);
    EXPECT_EQ(e->chorusKnobs[0].getBounds(), before);
    EXPECT_EQ(state.getProperty("spawnOrder").toString(), "");
    EXPECT_NE(static_cast<int>(state.getProperty("windowWidth")), 1200);
}

TEST_F(EditorGridTest, TheStepSequencerViewGetsAPlaceWithoutHeightOnlyWhileVisible)
{
    auto e = makeEditor();
    e->resized();
    EXPECT_TRUE(e->stepSequencerView.getBounds().isEmpty());
    e->stepSequencerView.setVisible(true);
    e->resized();
    // The view is placed two pixels below the grid: 1 + 698 + 2 = 701. It gets the grid's width
    // but no height.
    EXPECT_EQ(e->stepSequencerView.getBounds(), juce::Rectangle<int>(1, 1 + 698 + 2, 798, 0));
}

TEST_F(EditorGridTest, CaptionHeightsReachTheShownInstancesWhicheverTheyAre)
{
    auto e = makeEditor();
    // Instances 3 and 4 are shown while 0 stays hidden, so code that took the first instances
    // instead of the shown ones would fail.
    e->spawnLfo(3);
    e->spawnExtraOsc(4);
    const int h = e->grid.labelHeight;
    // 14 is the caption height of a knob the layout has not reached. If the grid's value were the
    // same, the checks below could not tell the two apart.
    ASSERT_NE(h, 14);
    EXPECT_EQ(e->lfoStrips[3].speedKnob.face.captionHeight, h);
    EXPECT_EQ(e->lfoStrips[0].speedKnob.face.captionHeight, 14) << "not shown";
    EXPECT_EQ(e->extraOscPanels[4].oscVolKnob.face.captionHeight, h);
    EXPECT_EQ(e->extraOscPanels[0].oscVolKnob.face.captionHeight, 14);
}

TEST_F(EditorGridTest, TheStateSaveWaitsForTheEditorsHoldOnTheOrderCopy)
{
    auto e = makeEditor();
    e->spawnChorus();
    std::promise<void> held, release;
    // The lock is held on a thread of its own because a juce::CriticalSection is re-entrant: held
    // on the saving thread, it would not block the save.
    std::thread holder([&] {
        const juce::ScopedLock lock(proc().moduleOrderLock);
        held.set_value();
        release.get_future().wait();
    });
    // The save may start only once the lock is surely taken, otherwise it could finish first.
    held.get_future().wait();
    auto save = std::async(std::launch::async, [this] { return proc().getFullState(); });
    EXPECT_EQ(save.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout)
        << "the save must not read the copy while it is being written";
    // The holder has to let go before get(), which waits for the save to finish.
    release.set_value();
    holder.join();
    EXPECT_EQ(save.get().getProperty("spawnOrder").toString(), "C");
}
