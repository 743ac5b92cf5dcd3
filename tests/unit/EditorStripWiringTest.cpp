/*
 * Checks the table that gives each strip control a parameter and a modulation target. One test
 * walks every row and compares its target with the registry's number and with the gesture of the
 * live control, which a helper finds from the row. The other pins some targets as literals, so a
 * renumbering that moved table and registry together would still be noticed.
 */
#include "EditorStripWiringSupport.h"

#include "editor/KnobBinding.h"

namespace
{
using StripTableTest = vesk::test::StripWiringTest;

// The row's kind picks the strip and its control number indexes the knobs, so each array below
// must keep the table's control order. Null means that no such envelope strip exists.
ModAssignGesture* gestureFor(VeskEditor& e, const strips::TargetRow& row)
{
    switch (row.kind)
    {
        case strips::StripKind::lfo:
        {
            auto& s = e.lfoStrip(row.strip);
            KnobController* knobs[] = { &s.speedKnob, &s.depthKnob, &s.phaseKnob, &s.expKnob };
            return &knobs[row.control]->gesture;
        }
        case strips::StripKind::envelope:
        {
            auto* s = e.envelopeStrip(row.strip);
            if (s == nullptr)
                return nullptr;
            // Controls after the five knobs are the graph's dots: control 5 is dot 0. This must
            // come first, or they would index past the array.
            if (row.control >= strips::numEnvelopeKnobs)
                return &s->graph.dotGestures[row.control - strips::numEnvelopeKnobs];
            KnobController* knobs[] = { &s->attackKnob, &s->decayKnob, &s->sustainKnob, &s->releaseKnob, &s->depthKnob };
            return &knobs[row.control]->gesture;
        }
        case strips::StripKind::extraOsc:
        {
            auto& p = e.extraOscPanels[row.strip];
            KnobController* knobs[] = { &p.oscVolKnob, &p.detuneKnob, &p.panKnob, &p.fmKnob };
            return &knobs[row.control]->gesture;
        }
    }
    return nullptr;
}
} // namespace

TEST_F(StripTableTest, EveryStripControlModulatesItsOwnParameter)
{
    auto& e = open();
    int rows[3] = {};
    for (int i = 0; i < strips::numTargetRows; ++i)
    {
        const auto& row = strips::targetRows[i];
        SCOPED_TRACE(row.parameterId);
        ++rows[static_cast<int>(row.kind)];
        EXPECT_NE(proc().parameters.getParameter(row.parameterId), nullptr);
        // The registry numbers the parameter's modulation the same way.
        EXPECT_EQ(row.target, knobTargetFor(proc(), row.parameterId));
        auto* gesture = gestureFor(e, row);
        ASSERT_NE(gesture, nullptr);
        EXPECT_EQ(gesture->target, row.target);
        EXPECT_EQ(gesture->router, &router());
    }
    // Four per LFO, eight per envelope, four per extra oscillator.
    EXPECT_EQ(rows[0], 8 * strips::numLfoControls);
    EXPECT_EQ(rows[1], 8 * strips::numEnvelopeControls);
    EXPECT_EQ(rows[2], 5 * strips::numExtraOscControls);
}

TEST_F(StripTableTest, TheFixedNumbersOfLfosAndEnvelopesAreTheDocumentedOnes)
{
    struct Anchor
    {
        strips::StripKind kind;
        int strip, control, target;
    };
    // LFO targets run four per strip from 27: strip 7, control 3 gives 27 + 28 + 3 = 58.
    const Anchor anchors[] = {
        { strips::StripKind::lfo, 0, 0, 27 },      { strips::StripKind::lfo, 1, 0, 31 },
        { strips::StripKind::lfo, 7, 3, 58 },      { strips::StripKind::envelope, 0, 0, 2 },
        { strips::StripKind::envelope, 1, 4, 26 }, { strips::StripKind::extraOsc, 4, 3, 108 },
    };
    for (const auto& a : anchors)
    {
        const auto* row = strips::targetRow(a.kind, a.strip, a.control);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->target, a.target) << row->parameterId;
    }
    // One past the last strip, then one past the last control.
    EXPECT_EQ(strips::targetRow(strips::StripKind::lfo, 8, 0), nullptr);
    EXPECT_EQ(strips::targetRow(strips::StripKind::extraOsc, 0, 4), nullptr);
}
