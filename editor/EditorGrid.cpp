/*
 * Lays the whole editor out on a cell grid and mirrors the window size and module order into the
 * processor's state. resized() drives it all: it saves first, derives the row count from the spawn
 * order, sizes the grid, then places the fixed controls, the spawned modules and finally the drop
 * targets. That order matters, since each step reads cell sizes or component bounds set by an
 * earlier one. The wrap rule is applied both when rows are counted and when modules are placed,
 * and the two walks must agree or modules land outside the counted rows.
 */
#include "editor/VeskEditor.h"

#include "editor/ModuleTables.h"
#include "modulation/DebugLog.h"
#include "processor/VeskProcessor.h"

using modules::gridColumns;

namespace
{
// The minimums have a second use: persistLayout() refuses to save a window smaller than 400 by
// 300.
constexpr int kMinWidth = 400, kMinHeight = 300, kMaxWidth = 4000, kMaxHeight = 3000;

juce::String joinedCodes(const controls::SpawnOrder& order)
{
    juce::StringArray codes;
    // The step through unsigned char keeps a code above 127 from turning negative where char is
    // signed. Codes L and N come out as "L,N".
    for (int i = 0; i < order.count; ++i)
        codes.add(juce::String::charToString(static_cast<juce::juce_wchar>(static_cast<unsigned char>(order.codes[i]))));
    return codes.joinIntoString(",");
}

// Runs parallel to joinedCodes(): the number at position i belongs to the code at position i, so
// both strings have to be built from the same order.
juce::String joinedIndices(const controls::SpawnOrder& order)
{
    juce::StringArray indices;
    for (int i = 0; i < order.count; ++i)
        indices.add(juce::String(order.indices[i]));
    return indices.joinIntoString(",");
}

// The category is tested here, but the caller has already built the whole string by then, so a log
// line costs its concatenation even when its category is off.
void logLine(const char* category, const juce::String& line)
{
    if (DebugLog::wants(category))
        DebugLog::getInstance().log(category, line.toRawUTF8());
}

// How many module rows the order needs: the first starts at unit 1 (unit 0
// holds the spawn controls), later ones at unit 0; a module never wraps.
int moduleRowsFor(const controls::SpawnOrder& order, int (*widthOf)(char code) noexcept)
{
    // An empty order still gives one row, which the spawn controls need.
    int x = 1, rows = 1;
    for (int i = 0; i < order.count; ++i)
    {
        const int w = widthOf(order.codes[i]);
        // A module that ends exactly at the last column still fits. With 25 columns and three
        // modules of width 10, x goes 1, 11, 21; the third would end at 31, so it opens row 2 and
        // leaves x at 10.
        if (x + w > gridColumns)
        {
            ++rows;
            x = 0;
        }
        x += w;
    }
    return rows;
}

// Gives the part of a cell a control takes, with a one pixel margin at its left and top. In a 41
// by 61 cell a quarter is 18 by 28, the right column starts 21 pixels in and the lower row 31
// pixels down; integer halving leaves the odd pixel at the right and bottom.
juce::Rectangle<int> partBounds(juce::Rectangle<int> r, VeskEditor::CellPart part)
{
    using Part = VeskEditor::CellPart;
    const int w = r.getWidth(), h = r.getHeight();
    // Clamped at zero because a very small cell would otherwise give a negative width or height.
    const int halfW = juce::jmax(0, w - 2), halfH = juce::jmax(0, h / 2 - 2);
    const int qW = juce::jmax(0, w / 2 - 2), qH = juce::jmax(0, h / 2 - 2);
    switch (part)
    {
        case Part::whole: return r;
        case Part::topHalf: return { r.getX() + 1, r.getY() + 1, halfW, halfH };
        case Part::bottomHalf: return { r.getX() + 1, r.getY() + h / 2 + 1, halfW, halfH };
        case Part::topLeft: return { r.getX() + 1, r.getY() + 1, qW, qH };
        case Part::topRight: return { r.getX() + w / 2 + 1, r.getY() + 1, qW, qH };
        case Part::bottomLeft: return { r.getX() + 1, r.getY() + h / 2 + 1, qW, qH };
        case Part::bottomRight: return { r.getX() + w / 2 + 1, r.getY() + h / 2 + 1, qW, qH };
    }
    return r;
}
} // namespace

void VeskEditor::resized()
{
    // This leaves before the save as well, so a change made while suspended is neither laid out
    // nor stored by this call; a later resized() has to pick it up.
    if (layoutSuspended)
        return;

    // Needs only the window size and the spawn order, so it can run before any child has its new
    // bounds.
    persistLayout();

    pluginWindow.setBounds(getLocalBounds());
    const auto content = pluginWindow.getContentArea();
    // Inset by one pixel on each side, and clamped so that a tiny window gives an empty area and
    // not a negative one.
    const juce::Rectangle<int> gridArea(content.getX() + 1, content.getY() + 1, juce::jmax(0, content.getWidth() - 2),
                                        juce::jmax(0, content.getHeight() - 2));

    const int moduleRows = moduleRowsFor(spawnOrder, &VeskEditor::moduleWidth);
    const int rows = modules::fixedRows + moduleRows;
    logLine("rowdbg", "PRE-GRID spawnCount=" + juce::String(spawnOrder.count) + " spawnRows=" + juce::String(moduleRows)
                          + " totalGridRows=" + juce::String(rows) + " gridH=" + juce::String(gridArea.getHeight())
                          + " slotVecSize=" + juce::String(gridColumns * rows) + " editor=" + juce::String(getWidth())
                          + "x" + juce::String(getHeight()));

    // The limits don't depend on the row count: further module rows have to fit into the same grid
    // area and do not make the window taller.
    setResizeLimits(kMinWidth, kMinHeight, kMaxWidth, kMaxHeight);
    if (auto* constrainer = getConstrainer())
        constrainer->setMinimumSize(kMinWidth, kMinHeight);

    // Row count and bounds have to be set before anything below asks the grid for a cell, a cell
    // height or a label height, or the controls would be placed by the previous layout's measures.
    grid.setGridSize(gridColumns, rows);
    grid.setBounds(gridArea);
    logLine("rowdbg", "POST-GRID bounds=" + juce::String(gridArea.getX()) + " " + juce::String(gridArea.getY()) + " "
                          + juce::String(gridArea.getWidth()) + " " + juce::String(gridArea.getHeight())
                          + " slotW=" + juce::String(grid.cellWidth) + " slotH=" + juce::String(grid.cellHeight));

    applyCaptionHeights();
    placeFixedArea();

    // The spawn controls take column 0 of the first module row, which is why both module walks
    // start at x = 1 there and at 0 on later rows.
    grid.place(&spawnSystem, 0, modules::fixedRows, 1);
    spawnSystem.setEditButtonsVisible(spawnOrder.count > 0);
    placeModules(rows);
    logLine("rowdbg", "SPAWN LAYOUT DONE");

    // The mono buttons fill their container whether or not it is shown.
    const int mw = monoContainer.getWidth(), mh = monoContainer.getHeight();
    // Takes one pixel off each side, so neighbouring buttons end up two pixels apart.
    const auto shrunk = [](juce::Rectangle<int> r) {
        return juce::Rectangle<int>(r.getX() + 1, r.getY() + 1, juce::jmax(0, r.getWidth() - 2), juce::jmax(0, r.getHeight() - 2));
    };
    monoButton.setBounds(shrunk({ 0, 0, mw, mh / 2 }));
    // The second half is the total minus the first, so an odd pixel isn't lost: a height of 41
    // splits into 20 above and 21 below.
    monoLeftButton.setBounds(shrunk({ 0, mh / 2, mw / 2, mh - mh / 2 }));
    monoRightButton.setBounds(shrunk({ mw / 2, mh / 2, mw - mw / 2, mh - mh / 2 }));

    logLine("rowdbg", "PRE-DROPZONE spawnRows=" + juce::String(moduleRows));
    // Reads the bounds the modules have just been given, so it has to follow placeModules().
    updateDropRows(rows);

    if (stepSequencerView.isVisible())
        stepSequencerView.setBounds(gridArea.getX(), gridArea.getY() + gridArea.getHeight() + 2,
                                    juce::jmax(0, gridArea.getWidth()), 0);
}

// Stores the size, the spawn order and the state of each kind in the parameter tree, and copies
// the order into the processor's own fields when the editor is open and no restore is running.
void VeskEditor::persistLayout()
{
    // Only a finished editor persists (the timer runs from the end of the
    // constructor until the destructor), and never a size the limits refuse.
    if (!isTimerRunning() || getWidth() < kMinWidth || getHeight() < kMinHeight)
        return;

    // Both strings are built before the lock is taken, which shortens the time the host's thread
    // may have to wait.
    const auto order = joinedCodes(spawnOrder);
    const auto indices = joinedIndices(spawnOrder);
    // Each flag is read once, so the decision below and the log lines report the same values even
    // if another thread changes the flag meanwhile.
    const bool open = processor.editorOpen.load();
    const bool restoring = processor.restoring.load();

    // The host may save the state on its own thread while this runs.
    const juce::ScopedLock lock(processor.moduleOrderLock);
    // A ValueTree is a reference to shared data, so writing through this copy changes the
    // processor's own tree. The null undo manager keeps these writes out of the undo history.
    auto state = processor.parameters.state;
    // The size goes in ahead of the stateRestored check, so a resize is kept even while the module
    // rebuild is pending.
    state.setProperty("windowWidth", getWidth(), nullptr);
    state.setProperty("windowHeight", getHeight(), nullptr);
    // Until the pending rebuild has run (a window that never shows never
    // runs it), the editor's module list is not the state's: writing it would
    // save the modules away.
    if (processor.stateRestored.load())
        return;
    state.setProperty("spawnOrder", order, nullptr);
    state.setProperty("spawnExtraIdx", indices, nullptr);

    // Only the copy in the processor's fields is skipped here; the tree has already received the
    // order above.
    if (!open || restoring)
    {
        logLine("statedbg", "SYNC_SKIPPED editorOpen=" + juce::String(open ? 1 : 0) + " restoring="
                                + juce::String(restoring ? 1 : 0) + " editorOrder=" + order
                                + " procOrder=" + processor.procOrder);
    }
    else
    {
        processor.procOrder = order;
        processor.procExtraIdx = indices;
        // The arrays take at most kMaxModules entries, so a longer order is cut for them while the
        // procOrder string keeps all of its codes.
        const int count = juce::jmin(spawnOrder.count, static_cast<int>(VeskProcessor::kMaxModules));
        processor.procCount = count;
        for (int i = 0; i < count; ++i)
        {
            processor.procCodes[i] = spawnOrder.codes[i];
            processor.procIndices[i] = spawnOrder.indices[i];
        }
    }
    logLine("statedbg", "EDITOR_SAVE spawnOrder=" + order + " count=" + juce::String(spawnOrder.count)
                            + " editorOpen=" + juce::String(open ? 1 : 0) + " procStr=" + processor.procOrder);

    // Kinds without a savedAs name are left out. A kind with a shown member is stored as true or
    // false, the others as their count.
    for (const auto& kind : kinds())
        if (kind.savedAs != nullptr)
            state.setProperty(kind.savedAs, kind.shown != nullptr ? juce::var(this->*kind.shown != 0) : juce::var(this->*kind.count),
                              nullptr);
}

// Passes the grid's current label height to the controls that draw captions. It changes with the
// layout, so this is repeated on each pass.
void VeskEditor::applyCaptionHeights()
{
    const int h = grid.labelHeight;
    const auto apply = [h](KnobController& knob) {
        knob.face.captionHeight = h;
        knob.face.repaint();
    };
    // The table names knobs by group and index; an entry for which knobFor() returns null is
    // skipped.
    for (int i = 0; i < controls::numKnobRows; ++i)
        if (auto* knob = knobFor(controls::knobRows[i].group, controls::knobRows[i].index))
            apply(*knob);
    for (auto* knob : { &unisonKnobs[0], &unisonKnobs[1], &flipPanKnob, &macroKnob })
        apply(*knob);
    for (auto* display : { &octaveDisplay, &voicesDisplay, &delayTimeDisplay })
    {
        display->captionHeight = h;
        display->repaint();
    }
    lfo1.setLabelHeight(h);
    lfo2.setLabelHeight(h);
    envStrip1.setLabelHeight(h);
    envStrip2.setLabelHeight(h);
    // The shown instances, whichever they are.
    for (int i = 0; i < spawnedLfoCount; ++i)
        lfoStrips[spawnedLfos[i]].setLabelHeight(h);
    // Envelope strips are held by pointer and may be null, unlike the LFO strips and oscillator
    // panels, which are used directly. Hidden instances are not touched: spawning one ends in
    // resized(), which brings its height up to date.
    for (int i = 0; i < spawnedEnvCount; ++i)
        if (envStrips[spawnedEnvs[i]] != nullptr)
            envStrips[spawnedEnvs[i]]->setLabelHeight(h);
    for (int i = 0; i < spawnedExtraOscCount; ++i)
        extraOscPanels[spawnedExtraOscs[i]].setLabelHeight(h);
}

void VeskEditor::placeFixedArea()
{
    // Column and row count from zero, and the span is in columns; each entry is one row high.
    struct Placement
    {
        juce::Component* component;
        int column, row, span;
    };
    auto& sm = selectedMagnetKnobs;
    auto& am = allMagnetKnobs;
    // Rows 1 to 8 use only columns 22 to 24 here, because the waveform screen covers columns 0 to
    // 21 of those rows. An entry moved into that block would overlap it. The gaps in rows 10 and
    // 11, columns 1 to 16, are filled by the loop further down.
    const Placement fixed[] = {
        { &compactPresetBrowser, 0, 0, 3 },
        { &octaveDisplay, 3, 0, 1 }, { &waveViewKnobs[5], 4, 0, 1 }, { &waveViewKnobs[1], 5, 0, 1 },
        { &waveViewKnobs[2], 6, 0, 1 }, { &waveViewKnobs[3], 7, 0, 1 }, { &waveViewKnobs[7], 8, 0, 1 },
        { &waveViewKnobs[0], 9, 0, 1 }, { &autoZoomButton, 10, 0, 1 },
        { &magnetViewKnobs[1], 11, 0, 1 }, { &waveViewKnobs[4], 12, 0, 1 }, { &waveViewKnobs[6], 13, 0, 1 },
        { &globalScaleKnobs[1], 14, 0, 1 }, { &globalScaleKnobs[3], 15, 0, 1 }, { &globalScaleKnobs[0], 16, 0, 1 },
        { &globalScaleKnobs[2], 17, 0, 1 }, { &globalScaleKnobs[4], 18, 0, 1 }, { &globalScaleKnobs[5], 19, 0, 1 },
        { &globalScaleKnobs[6], 20, 0, 1 }, { &globalScaleKnobs[7], 21, 0, 1 },
        { &actionButton, 22, 0, 1 }, { &pauseButton, 23, 0, 1 }, { &freezeButton, 24, 0, 1 },
        // The selected magnet's knobs in pairs beside the slot buttons.
        { &sm[0], 23, 1, 1 }, { &sm[4], 24, 1, 1 },
        { &sm[5], 23, 2, 1 }, { &sm[6], 24, 2, 1 },
        { &sm[10], 23, 3, 1 }, { &sm[9], 24, 3, 1 },
        { &sm[7], 23, 4, 1 }, { &sm[8], 24, 4, 1 },
        { &sm[13], 23, 5, 1 }, { &magnetFxButton, 24, 5, 1 },
        { &sm[11], 23, 6, 1 }, { &sm[12], 24, 6, 1 },
        { &sm[1], 23, 7, 1 }, { &sm[2], 24, 7, 1 },
        { &sm[3], 23, 8, 1 }, { &magnetTravel, 24, 8, 1 },
        // Row 9: the oscillator shape and the all-magnet knobs.
        { &waveformSelector, 0, 9, 1 }, { &am[0].knob, 1, 9, 1 }, { &am[4].knob, 2, 9, 1 }, { &am[5].knob, 3, 9, 1 },
        { &am[6].knob, 4, 9, 1 }, { &am[10].knob, 5, 9, 1 }, { &am[9].knob, 6, 9, 1 }, { &am[7].knob, 7, 9, 1 },
        { &am[8].knob, 8, 9, 1 }, { &am[13].knob, 9, 9, 1 }, { &allMagnetFxButton, 10, 9, 1 },
        { &am[11].knob, 11, 9, 1 }, { &am[12].knob, 12, 9, 1 }, { &am[1].knob, 13, 9, 1 }, { &am[2].knob, 14, 9, 1 },
        { &am[3].knob, 15, 9, 1 }, { &allMagnetTravel, 16, 9, 1 },
        { &mainKnobs[1], 17, 9, 1 }, { &mainKnobs[0], 18, 9, 1 },
        { &octaveKnobs[0], 19, 9, 1 }, { &octaveKnobs[1], 20, 9, 1 }, { &octaveKnobs[2], 21, 9, 1 },
        { &octaveKnobs[3], 22, 9, 1 }, { &octaveKnobs[4], 23, 9, 1 }, { &octaveKnobs[5], 24, 9, 1 },
        { &minusButton, 0, 10, 1 }, { &plusButton, 0, 11, 1 },
        { &preFilterKnobs[0], 17, 10, 1 }, { &preFilterKnobs[1], 18, 10, 1 }, { &preFilterKnobs[2], 19, 10, 1 },
        { &preFilterKnobs[3], 20, 10, 1 }, { &preFilterKnobs[4], 21, 10, 1 },
        { &subKnobs[0], 22, 10, 1 }, { &subKnobs[1], 23, 10, 1 }, { &subKnobs[2], 24, 10, 1 },
        { &mainKnobs[2], 17, 11, 1 }, { &mainKnobs[3], 18, 11, 1 }, { &mainKnobs[4], 19, 11, 1 },
        { &mainKnobs[5], 20, 11, 1 }, { &mainKnobs[6], 21, 11, 1 }, { &mainKnobs[7], 22, 11, 1 },
        { &mainKnobs[8], 23, 11, 1 }, { &mainKnobs[9], 24, 11, 1 },
    };
    for (const auto& p : fixed)
        grid.place(p.component, p.column, p.row, p.span);
    // Slot i sits in row 1 + i, so the eight buttons run down column 22 from row 1 to row 8, next
    // to the selected magnet's knobs.
    for (int i = 0; i < 8; ++i)
        grid.place(&magnetSlots[i], 22, 1 + i, 1);

    EnvStrip* envelopes[2] = { &envStrip1, &envStrip2 };
    LfoStrip* lfos[2] = { &lfo1, &lfo2 };
    // Pass r fills row 10 + r with one envelope and one LFO: knobs in columns 1 to 5, the graph in
    // 6 to 9, its arrow in 10 and the LFO parts in 11 to 16. That ends just before the table's
    // entries at column 17.
    for (int r = 0; r < 2; ++r)
    {
        auto& env = *envelopes[r];
        const int row = 10 + r;
        KnobController* envKnobs[5] = { &env.attackKnob, &env.decayKnob, &env.sustainKnob, &env.releaseKnob, &env.depthKnob };
        for (int k = 0; k < 5; ++k)
            grid.place(envKnobs[k], 1 + k, row, 1);
        grid.place(&env.graph, 6, row, 4);
        grid.place(&env.arrowButton, 10, row, 1);
        auto& lfo = *lfos[r];
        juce::Component* lfoParts[6] = { &lfo.display, &lfo.speedKnob, &lfo.depthKnob, &lfo.phaseKnob, &lfo.expKnob, &lfo.buttonSlot };
        for (int k = 0; k < 6; ++k)
            grid.place(lfoParts[k], 11 + k, row, 1);
    }

    // The screen is a sibling of the grid, so its cells move by the grid's offset.
    const auto screen = grid.getCellBounds(0, 1, 1).getUnion(grid.getCellBounds(21, 8, 1));
    waveformScreen.setBounds(screen + grid.getPosition());

    // "SET", "SAVE" and the info button are the editor's own children, over
    // the first cell.
    const auto cell = grid.getCellBounds(0, 0, 1) + grid.getPosition() + pluginWindow.getPosition();
    // The last button takes what the division leaves: a cell 50 pixels high gives 16, 16 and 18.
    const int third = cell.getHeight() / 3;
    setButton.setBounds(cell.getX(), cell.getY(), cell.getWidth(), third);
    saveButton.setBounds(cell.getX(), cell.getY() + third, cell.getWidth(), third);
    infoButton.setBounds(cell.getX(), cell.getY() + 2 * third, cell.getWidth(), cell.getHeight() - 2 * third);
}

// Walks the order with the same start and wrap test as moduleRowsFor(), so a change to one has to
// be made in the other. The rows argument only feeds the log line.
void VeskEditor::placeModules(int rows)
{
    int x = 1, row = modules::fixedRows;
    for (int i = 0; i < spawnOrder.count; ++i)
    {
        const char code = spawnOrder.codes[i];
        const int w = moduleWidth(code);
        if (x + w > gridColumns)
        {
            ++row;
            x = 0;
        }
        ModulePart parts[maxModuleParts];
        // Part columns are relative to the module's first column: a part at column 2 of a module
        // placed at x = 11 lands in grid column 13.
        const int n = moduleParts(code, spawnOrder.indices[i], parts);
        for (int k = 0; k < n; ++k)
        {
            const auto& p = parts[k];
            // Only whole parts use their span. A half or quarter is cut from a single cell and set
            // directly, in the grid's own coordinates.
            if (p.part == CellPart::whole)
                grid.place(p.component, x + p.column, row, p.span);
            else
                p.component->setBounds(partBounds(grid.getCellBounds(x + p.column, row, 1), p.part));
        }
        logLine("rowdbg", "PLACE s=" + juce::String(i) + " char=" + juce::String::charToString(static_cast<unsigned char>(code))
                              + " col=" + juce::String(x) + " row=" + juce::String(row) + " size=" + juce::String(w)
                              + " gridRows=" + juce::String(rows));
        x += w;
    }
}

void VeskEditor::updateDropRows(int rows)
{
    // Covers the first through the last module row at full width, so the coordinates below are
    // relative to this zone and must be computed after it is set.
    dropZone.setBounds(grid.getCellBounds(0, modules::fixedRows, gridColumns).getUnion(grid.getCellBounds(0, rows - 1, gridColumns)));
    const int zoneWidth = dropZone.getWidth();

    std::vector<DropRow> dropRows;
    int lastRight = 0, lastIndex = -1;
    // Adds the target after a row's last module, so a row of k modules gets k + 1 targets. With
    // modules 0 and 1 on one row and 2 on the next, the positions are 0, 1, 2 and then 2, 3: the
    // end of one row and the start of the next mean the same place in the order.
    const auto closeRow = [&] {
        if (dropRows.empty())
            return;
        dropRows.back().xs.push_back(juce::jmin(zoneWidth - 2, lastRight + 2));
        dropRows.back().positions.push_back(lastIndex + 1);
    };
    for (int j = 0; j < spawnOrder.count; ++j)
    {
        ModulePart parts[maxModuleParts];
        const int n = moduleParts(spawnOrder.codes[j], spawnOrder.indices[j], parts);
        // A module without a visible first part gives no target. The others keep their place in
        // the full order, because j and not a running count is stored.
        if (n == 0 || parts[0].component == nullptr || !parts[0].component->isVisible())
            continue;
        // The right edge comes from the last part marked inDropSpan, or from the first part when
        // none is marked.
        const ModulePart* last = &parts[0];
        for (int k = 0; k < n; ++k)
            if (parts[k].inDropSpan)
                last = &parts[k];
        const auto first = dropZone.getLocalArea(&grid, parts[0].component->getBoundsInParent());
        const auto end = dropZone.getLocalArea(&grid, last->component->getBoundsInParent());
        const int left = first.getX(), right = end.getRight(), top = first.getY();
        // A new top edge means the modules have wrapped, so the row before is closed while
        // lastRight and lastIndex still describe it.
        if (dropRows.empty() || dropRows.back().y != top)
        {
            closeRow();
            DropRow r;
            r.y = top;
            r.height = grid.cellHeight;
            // Two pixels left of the first module, but no closer than two to the zone's edge: left
            // = 40 gives 38, left = 0 gives 2.
            r.xs.push_back(juce::jmax(2, left - 2));
            r.positions.push_back(j);
            dropRows.push_back(std::move(r));
        }
        else
        {
            // Between two modules the target is the middle of the gap: edges at 98 and 102 give
            // 100.
            dropRows.back().xs.push_back((lastRight + left) / 2);
            dropRows.back().positions.push_back(j);
        }
        lastRight = right;
        lastIndex = j;
    }
    // No later module closes the final row, so it is done here. With nothing shown this does
    // nothing and the drop zone gets an empty list.
    closeRow();
    dropZone.setRows(dropRows);
}
