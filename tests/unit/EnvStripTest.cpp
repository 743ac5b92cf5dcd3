/*
 * Drives the envelope graph and its strip as a user and the audio engine would, then checks the
 * numbers, callbacks and pixels that result. The graph tests use a bare graph whose callbacks fill
 * vectors. They paint before they read a dot or the sustain area, because those positions belong
 * to the last painted state. The strip tests build a strip on a real processor and follow values
 * both ways: knobs and graph edits go out to the parameters, and timer ticks bring parameters,
 * modulated records and voices back in. The timer is called by hand, so nothing depends on real
 * time.
 */
#include "support/ControlTestSupport.h"
#include "support/InterfaceFixture.h"
#include "support/RepaintCounter.h"

#include "engine/AdsrEnvelope.h"
#include "widgets/EnvStrip.h"
#include "widgets/GroupColourPickerPanel.h"

#include <cmath>
#include <functional>
#include <vector>

using vesk::test::ControlTest;
using vesk::test::InterfaceTest;
using vesk::test::MouseDriver;
using vesk::test::PickerCapture;

namespace
{
// A graph 300 x 100: drawing area (4, 4, 292, 92), bottom 96.
struct EnvGraphTest : ControlTest
{
    // Each test gets a fresh graph at its start values, with every edit callback recording. A test
    // can therefore check what was reported and also that a vector stayed empty.
    void SetUp() override
    {
        ControlTest::SetUp();
        graph = std::make_unique<EnvGraph>();
        graph->setSize(300, 100);
        graph->onCurveChanged = [this](int i, float v) { curves.push_back({ i, v }); };
        graph->onEnvelopeChanged = [this](float a, float d, float s, float r) { envelopes.push_back({ a, d, s, r }); };
        graph->onAdrChanged = [this](bool on) { adr.push_back(on); };
    }
    void TearDown() override
    {
        // The graph goes before the base fixture is torn down, the reverse of the order in SetUp.
        graph.reset();
        ControlTest::TearDown();
    }
    // Call this after changing a field or the size and before reading sustainArea or dotPositions,
    // or the test compares against the previous layout.
    void paint() { paintedImage = vesk::test::paintOver(*graph); }

    std::unique_ptr<EnvGraph> graph;
    juce::Image paintedImage;
    // Pairs of segment index and new curve value: 0 is attack, 1 decay, 2 release.
    std::vector<std::pair<int, float>> curves;
    // Each entry is attack, decay, sustain, release. Index 2 is a level from 0 to 1, the others
    // are times in seconds.
    std::vector<std::vector<float>> envelopes;
    std::vector<bool> adr;
};
} // namespace

TEST_F(EnvGraphTest, SegmentsShareTheWidthWithAFixedSustainSegment)
{
    // The drawing area is 292 px wide from x = 4; the sustain segment always
    // counts as 0.3 s of the whole.
    struct Case
    {
        float a, d, r;
        float sustainX, sustainWidth, attackDotX;
    };
    // Worked for the first row: x = 4 + 292 * 0.11 / 0.71 = 49.24 for the sustain, and 4 + 292 *
    // 0.01 / 0.71 / 2 = 6.06 for the attack dot.
    const Case cases[] = {
        // The start values: 0.71 s in all, the sustain 0.3 / 0.71 of the width.
        { 0.01f, 0.1f, 0.3f, 49.2394f, 123.3803f, 6.0563f },
        // Everything short: the sustain takes 0.3 / 0.303 of it.
        { 0.001f, 0.001f, 0.001f, 5.9274f, 289.1089f, 4.4818f },
        // 7.3 s in all: 3 s before the sustain is 120 px, the sustain 12 px.
        { 2.0f, 1.0f, 4.0f, 124.0f, 12.0f, 44.0f },
    };
    for (const auto& c : cases)
    {
        // The attack times differ between the cases, so this value is enough to tell which one
        // failed.
        SCOPED_TRACE(c.a);
        graph->attack = c.a;
        graph->decay = c.d;
        graph->release = c.r;
        paint();
        EXPECT_NEAR(graph->sustainArea.getWidth(), c.sustainWidth, 1e-3f);
        EXPECT_NEAR(graph->sustainArea.getX(), c.sustainX, 1e-3f);
        EXPECT_FLOAT_EQ(graph->sustainArea.getY(), 4.0f);
        EXPECT_FLOAT_EQ(graph->sustainArea.getHeight(), 92.0f);
        // The attack dot sits half-way along the attack segment.
        EXPECT_NEAR(graph->dotPositions[0].x, c.attackDotX, 1e-3f);
    }
}

TEST_F(EnvGraphTest, DepthSetsWhereTheCurveHangs)
{
    graph->attackCurve = 2.0f; // the attack dot's level: 0.5^2 = 0.25
    struct Case
    {
        float depth, dotY;
    };
    // A positive depth scales the level up from the bottom: 0.25 * 92 = 23 px, or 11.5 px at depth
    // 0.5. A negative depth hangs the curve from the top, (1 - 0.25) * 92 = 69 px. Depth 0
    // flattens it onto the bottom edge.
    for (const auto c : { Case { 1.0f, 96.0f - 23.0f }, Case { -1.0f, 96.0f - 69.0f }, Case { 0.0f, 96.0f },
                          Case { 0.5f, 96.0f - 11.5f } })
    {
        graph->depth = c.depth;
        paint();
        EXPECT_NEAR(graph->dotPositions[0].y, c.dotY, 1e-3f) << c.depth;
    }
    // Depth -1: the curve starts at the top edge; depth 1 at the bottom.
    const juce::Rectangle<int> topLeft(4, 3, 3, 3);
    // The attack starts at level 0, which depth -1 turns into full height. The small square begins
    // one pixel above the drawing area, so it also catches the part of the line that spills over
    // the edge.
    graph->depth = -1.0f;
    paint();
    EXPECT_GT(vesk::test::countNear(paintedImage, topLeft, graph->colour, 90), 0);
    graph->depth = 1.0f;
    paint();
    EXPECT_EQ(vesk::test::countNear(paintedImage, topLeft, graph->colour, 90), 0);
}

TEST_F(EnvGraphTest, CurveDotsDragUpwardToLiftTheirSegment)
{
    paint();
    struct Case
    {
        int dot;
        float dy, expected;
    };
    // Ten pixels change a curve by 0.1, and the long drags run into the limits 0.1 and 4. Upward
    // is negative y. The attack moves the other way from decay and release, because a smaller
    // exponent lifts a rising curve: 0.5^0.9 is about 0.54 against 0.5.
    for (const auto c : { Case { 0, -10.0f, 0.9f }, Case { 1, -10.0f, 1.1f }, Case { 2, -10.0f, 1.1f },
                          Case { 0, -1000.0f, 0.1f }, Case { 2, -1000.0f, 4.0f }, Case { 1, 1000.0f, 0.1f } })
    {
        // All three curves return to 1 and the graph is painted again, since the previous case
        // moved a dot and the next press must land on its new position.
        graph->attackCurve = graph->decayCurve = graph->releaseCurve = 1.0f;
        paint();
        // Without this, a drag that reported nothing would pass on the previous case's last entry.
        curves.clear();
        // The press lands one pixel off the dot's centre in both directions, so the dot must
        // accept more than an exact hit.
        MouseDriver(*graph).dragBy(graph->dotPositions[c.dot] + juce::Point<float>(1.0f, 1.0f), 0.0f, c.dy, 5);
        ASSERT_FALSE(curves.empty());
        EXPECT_EQ(curves.back().first, c.dot);
        EXPECT_NEAR(curves.back().second, c.expected, 1e-4f);
        EXPECT_EQ(graph->dragMode, 0);
    }
    // Curve drags report through onCurveChanged alone and must not be mistaken for an edit of the
    // times or the sustain level.
    EXPECT_TRUE(envelopes.empty());
}

TEST_F(EnvGraphTest, SustainDragMovesTimeShareAndLevel)
{
    paint();
    // Both drags below are measured from this stored press point, so the second one replaces the
    // first offset and does not add to it.
    const auto start = graph->sustainArea.getCentre();
    MouseDriver mouse(*graph);
    mouse.down(start);
    EXPECT_EQ(graph->dragMode, 2);
    mouse.drag(start + juce::Point<float>(30.0f, 0.0f));
    ASSERT_EQ(envelopes.size(), 1u);
    // This refers into the vector, so it must not be used after the next drag, whose push_back may
    // move the entries.
    const auto& e = envelopes.back();
    // The three adjustable times, 0.41 s, without the fixed sustain segment. The share of attack
    // and decay goes from 0.268 to 0.320, so they grow from 0.11 s to about 0.131 s and the
    // release gives up the same amount.
    const float T = 0.01f + 0.1f + 0.3f;
    // The attack+decay share rises by 0.5 * 30 / 292, the total stays, attack:decay stays 1:10.
    EXPECT_NEAR((e[0] + e[1]) / T, 0.11f / T + 0.5f * 30.0f / 292.0f, 1e-4f);
    EXPECT_NEAR(e[0] + e[1] + e[3], T, 1e-5f);
    EXPECT_NEAR(e[1] / e[0], 10.0f, 1e-3f);
    EXPECT_FLOAT_EQ(e[2], 0.8f);

    // Far beyond both limits. The share stops at 0.95, which leaves the release 5 % of the total,
    // and a full height of 92 px would add 1.0 to the level of 0.8, so it stops at 1.
    mouse.drag(start + juce::Point<float>(3000.0f, -92.0f));
    EXPECT_NEAR((envelopes.back()[0] + envelopes.back()[1]) / T, 0.95f, 1e-4f);
    EXPECT_FLOAT_EQ(envelopes.back()[2], 1.0f);
    mouse.up();
    EXPECT_EQ(graph->dragMode, 0);
}

TEST_F(EnvGraphTest, AGraphWithNoRoomNeitherDrawsNorDrags)
{
    paint();
    MouseDriver mouse(*graph);
    mouse.down(graph->sustainArea.getCentre());
    // The drawing area is inset by 4 px on each side, so a width of 8 leaves 0 px. A drag that
    // still divided by that width would produce infinite or NaN times.
    graph->setSize(8, 60); // the drawing area collapses mid-drag
    mouse.drag(graph->sustainArea.getCentre() + juce::Point<float>(10.0f, -10.0f));
    EXPECT_TRUE(envelopes.empty());
    EXPECT_TRUE(std::isfinite(graph->attack) && std::isfinite(graph->sustain) && std::isfinite(graph->release));
    mouse.up();

    // No width, no height, and neither. Every pixel must keep the red laid underneath, so not even
    // a background is drawn.
    for (auto size : { juce::Point<int>(8, 60), juce::Point<int>(60, 5), juce::Point<int>(2, 2) })
    {
        graph->setSize(size.x, size.y);
        const auto img = vesk::test::paintOver(*graph, juce::Colours::red);
        EXPECT_EQ(vesk::test::countNotNear(img, img.getBounds(), juce::Colours::red), 0) << size.toString();
    }
}

TEST_F(EnvGraphTest, RightClickSwitchesAdrInTheSustainAreaAndPicksAColourElsewhere)
{
    PickerCapture capture;
    int colourChanges = 0;
    std::vector<juce::Colour> grouped;
    graph->onColourChanged = [&] { ++colourChanges; };
    graph->onGroupColour = [&](juce::Colour c) { grouped.push_back(c); };
    paint();
    MouseDriver mouse(*graph);
    mouse.rightClick(graph->sustainArea.getCentre());
    mouse.rightClick(graph->sustainArea.getCentre());
    // The first click switches ADR on and the second switches it off again, each reported once.
    EXPECT_EQ(adr, (std::vector<bool> { true, false }));
    EXPECT_TRUE(capture.opened.empty());

    // This point is right of the sustain area, which ends near x = 173 with the start values.
    mouse.rightClick({ 290.0f, 10.0f });
    auto* selector = capture.last<juce::ColourSelector>();
    ASSERT_NE(selector, nullptr);
    selector->setCurrentColour(juce::Colour(0xFFFF00FF), juce::sendNotification);
    // A ColourSelector posts its change message asynchronously. Dispatching it here lets the graph
    // receive the colour before the checks, with no message loop running.
    selector->dispatchPendingMessages();
    EXPECT_EQ(graph->colour, juce::Colour(0xFFFF00FF));
    EXPECT_EQ(colourChanges, 1);

    // With a group name set, the same click opens the group panel in place of the plain selector.
    graph->colourGroup = "Envelopes";
    mouse.rightClick({ 290.0f, 10.0f });
    auto* panel = capture.last<GroupColourPickerPanel>();
    ASSERT_NE(panel, nullptr);
    // Choosing the group calls onGroupColour once, and onColourChanged also fires again, which
    // makes two in all.
    panel->chooseGroup();
    EXPECT_EQ(grouped.size(), 1u);
    EXPECT_EQ(colourChanges, 2);
}

TEST_F(EnvGraphTest, VoiceDotsSitWhereEachVoiceStands)
{
    graph->attack = 0.2f;
    graph->decay = 0.2f;
    graph->release = 0.3f;
    graph->sustain = 0.5f; // total 1.0: attack 58.4 px, decay 58.4, sustain 87.6, release 87.6
    struct Case
    {
        int stage;
        float level, x;
    };
    // Stages 1 to 4 are attack, decay, sustain and release. Each level is half-way through its
    // segment, so the dot belongs in the segment's middle: a decay from 1 to 0.5 passes 0.75
    // there. A sustaining voice has no progress to show and sits in the centre.
    const Case cases[] = { { 1, 0.5f, 4.0f + 29.2f }, { 2, 0.75f, 62.4f + 29.2f }, { 3, 0.5f, 120.8f + 43.8f },
                           { 4, 0.25f, 208.4f + 43.8f } };
    for (const auto& c : cases)
    {
        graph->voiceCount = 1;
        graph->voiceStages[0] = c.stage;
        graph->voiceLevels[0] = c.level;
        paint();
        const int y = (int) std::lround(96.0f - c.level * 92.0f);
        // More than 3 of the 9 pixels around the expected centre must be close to white, which
        // allows for smoothed edges and rounding to whole pixels.
        EXPECT_GT(vesk::test::countNear(paintedImage, { (int) c.x - 1, y - 1, 3, 3 }, juce::Colours::white, 70), 3)
            << "stage " << c.stage;
    }
}

TEST_F(EnvGraphTest, SustainPressDuringAssignHandsBothSnapshots)
{
    ModRouter router;
    // The router is given to the first dot's gesture only, and that is enough for a press in the
    // sustain area to notice assign mode.
    graph->dotGestures[0].router = &router;
    std::vector<float> before, after;
    int source = -1;
    graph->onAdsrAssign = [&](int s, const float* b, const float* a) {
        source = s;
        // The callback hands over bare pointers to four floats in the order attack, decay,
        // sustain, release, so the values are copied while the call lasts.
        before.assign(b, b + 4);
        after.assign(a, a + 4);
    };
    paint();
    router.enterAssignMode(5);
    MouseDriver mouse(*graph);
    mouse.down(graph->sustainArea.getCentre());
    EXPECT_TRUE(graph->assignSnapshotTaken);
    mouse.drag(graph->sustainArea.getCentre() + juce::Point<float>(0.0f, -46.0f)); // sustain + 0.5
    mouse.up();
    EXPECT_EQ(source, 5);
    EXPECT_EQ(before, (std::vector<float> { 0.01f, 0.1f, 0.8f, 0.3f }));
    ASSERT_EQ(after.size(), 4u);
    // 46 of 92 px adds 0.5 to the start level 0.8, and the result is held at 1.
    EXPECT_FLOAT_EQ(after[2], 1.0f);
    // The release of the mouse ends the snapshot, so the next press has to take a new one.
    EXPECT_FALSE(graph->assignSnapshotTaken);
}

//==============================================================================
namespace
{
struct EnvStripTest : InterfaceTest
{
    // Gives null for an unknown id, and the tests use the result unchecked, so an id passed here
    // must exist.
    juce::RangedAudioParameter* param(const juce::String& id)
    {
        return dynamic_cast<juce::RangedAudioParameter*>(proc().parameters.getParameter(id));
    }
    // The suffix picks the envelope: empty for the first, a number for the others. Knobs read
    // their parameters on construction, so set start values before calling this.
    std::unique_ptr<EnvStrip> makeStrip(const juce::String& suffix)
    {
        return std::make_unique<EnvStrip>(suffix, proc().parameters, proc().paramRegistry);
    }
};
} // namespace

TEST_F(EnvStripTest, KnobsStartFromTheParametersAndWriteThem)
{
    // setValueNotifyingHost expects a value from 0 to 1, so real units such as seconds go through
    // convertTo0to1 first.
    param("attack2")->setValueNotifyingHost(param("attack2")->convertTo0to1(1.5f));
    param("envDepth2")->setValueNotifyingHost(param("envDepth2")->convertTo0to1(-0.5f));
    param("env2Adr")->setValueNotifyingHost(1.0f);
    auto strip = makeStrip("2");

    ASSERT_EQ(strip->getNumChildComponents(), 7);
    const juce::Component* order[] = { &strip->attackKnob, &strip->decayKnob, &strip->sustainKnob, &strip->releaseKnob,
                                       &strip->depthKnob,  &strip->graph,     &strip->arrowButton };
    // Child order is also the drawing order in JUCE, back to front, so the sequence matters as
    // well as the membership.
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(strip->getChildComponent(i), order[i]);
    EXPECT_EQ(strip->arrowButton.arrowColour, juce::Colour(0xFFFFFFBB));
    EXPECT_EQ(makeStrip("")->arrowButton.arrowColour, juce::Colour(0xFF88FF88));

    // The time knobs hold the 0..1 position, not seconds, while the depth knob holds -1..1.
    EXPECT_NEAR(strip->attackKnob.getValue(), param("attack2")->convertTo0to1(1.5f), 1e-6);
    EXPECT_NEAR(strip->depthKnob.getValue(), -0.5, 1e-6);
    EXPECT_TRUE(strip->depthKnob.face.bipolar);
    EXPECT_TRUE(strip->graph.adrMode);
    EXPECT_TRUE(strip->sustainKnob.face.dim);

    strip->releaseKnob.setValue(0.25, true);
    EXPECT_NEAR(param("release2")->getValue(), 0.25f, 1e-6f);
    strip->depthKnob.setValue(0.5, true); // shown -1..1, stored 0..1
    EXPECT_NEAR(param("envDepth2")->getValue(), 0.75f, 1e-6f);
    EXPECT_NEAR(param("envDepth2")->convertFrom0to1(param("envDepth2")->getValue()), 0.5f, 1e-5f);
}

TEST_F(EnvStripTest, GestureBaseValueIsShownOnEachKnobsOwnScale)
{
    auto strip = makeStrip("");
    // The numbers are modulation targets, among them 4 for sustain and 6 for depth.
    strip->bindModulation(&router(), 2, 3, 4, 5, 6, {});
    struct Case
    {
        KnobController* knob;
        const char* id;
        float base;
        double shown;
    };
    // Depth is the one scale that differs: a base of 0.75 shows as 0.75 * 2 - 1 = 0.5, and 0 shows
    // as -1. The parameter keeps the unscaled base.
    const Case cases[] = { { &strip->attackKnob, "attack", 0.4f, 0.4 },
                           { &strip->sustainKnob, "sustain", 0.9f, 0.9 },
                           { &strip->depthKnob, "envDepth", 0.75f, 0.5 },
                           { &strip->depthKnob, "envDepth", 0.0f, -1.0 } };
    for (const auto& c : cases)
    {
        ASSERT_TRUE(c.knob->gesture.onBaseValue);
        c.knob->gesture.onBaseValue(c.base);
        EXPECT_NEAR(c.knob->getValue(), c.shown, 1e-6) << c.id;
        EXPECT_NEAR(param(c.id)->getValue(), c.base, 1e-6f) << c.id;
    }
    EXPECT_EQ(strip->depthKnob.gesture.target, 6);
    EXPECT_EQ(strip->attackKnob.gesture.router, &router());
}

TEST_F(EnvStripTest, GraphEditsWriteParametersAndKnobs)
{
    auto strip = makeStrip("3");
    // Calls the callback directly, as a drag would: times in seconds, the sustain as a level. The
    // strip has to convert the times to knob positions itself.
    strip->graph.onEnvelopeChanged(0.5f, 1.0f, 0.25f, 2.0f);
    EXPECT_NEAR(param("attack3")->convertFrom0to1(param("attack3")->getValue()), 0.5f, 1e-4f);
    EXPECT_NEAR(param("release3")->convertFrom0to1(param("release3")->getValue()), 2.0f, 1e-4f);
    EXPECT_NEAR(param("sustain3")->getValue(), 0.25f, 1e-6f);
    EXPECT_NEAR(strip->decayKnob.getValue(), param("decay3")->convertTo0to1(1.0f), 1e-6);
    EXPECT_NEAR(strip->sustainKnob.getValue(), 0.25, 1e-6);

    strip->graph.onCurveChanged(2, 3.0f);
    EXPECT_NEAR(param("releaseCurve3")->convertFrom0to1(param("releaseCurve3")->getValue()), 3.0f, 1e-4f);
    EXPECT_FALSE(strip->graph.onAdrChanged); // envelopes 3..8 have no ADR parameter
}

TEST_F(EnvStripTest, FindEnvParamKnowsTheEnvelopeFamilies)
{
    auto strip = makeStrip("");
    auto& r = proc().paramRegistry;
    EXPECT_EQ(strip->findEnvParam("attack"), &r.attack);
    EXPECT_EQ(strip->findEnvParam("envDepth2"), &r.envDepth2);
    // The arrays begin at envelope 3, so the index is the number minus 3: envelope 8 is at 5 and
    // envelope 3 at 0.
    EXPECT_EQ(strip->findEnvParam("release8"), &r.releaseN[5]);
    EXPECT_EQ(strip->findEnvParam("sustain3"), &r.sustainN[0]);
    // Curves, ADR switches and envelope numbers past 8 give null, so callers have to check the
    // result.
    EXPECT_EQ(strip->findEnvParam("attackCurve"), nullptr);
    EXPECT_EQ(strip->findEnvParam("attack9"), nullptr);
    EXPECT_EQ(strip->findEnvParam("env1Adr"), nullptr);
}

TEST_F(EnvStripTest, SkewedModulationIsAddedInKnobPosition)
{
    // The difference between value and base counts as a share of the range and is added to the
    // knob position, not to the seconds. In the third case half a range from the bottom gives
    // position 0.5, and 0.5^(1 / 0.3) * 4.999 + 0.001 is about 0.5 s, not 2.5 s. The last case
    // falls far below the range and stops at its minimum.
    ModulatedParam p;
    struct Case
    {
        float base, value, expected;
    };
    // Range 0.001..5, skew 0.3.
    for (const auto c : { Case { 1.3f, 1.3f, 1.3f }, Case { 0.001f, 0.001f + 4.999f, 5.0f },
                          Case { 0.001f, 0.001f + 0.5f * 4.999f, std::pow(0.5f, 1.0f / 0.3f) * 4.999f + 0.001f },
                          Case { 2.0f, -50.0f, 0.001f } })
    {
        p.base = c.base;
        p.value = c.value;
        EXPECT_NEAR(skewedModulatedValue(p, 0.001f, 5.0f, 0.3f), c.expected, 1e-4f);
    }
    // Equal limits would mean dividing by a range of zero, so the conversion is skipped.
    p.base = 0.2f;
    p.value = 0.7f;
    EXPECT_FLOAT_EQ(skewedModulatedValue(p, 1.0f, 1.0f, 0.3f), 0.7f); // no range: the value itself
}

TEST_F(EnvStripTest, TimerMirrorsTheModulatedRecords)
{
    auto strip = makeStrip("2");
    auto& r = proc().paramRegistry;
    r.attack2.base = 0.001f;
    r.attack2.value = 0.001f + 4.999f; // a full knob range of modulation
    // Base and value agree, so there is no modulation and the time must come through the
    // conversion unchanged.
    r.release2.base = r.release2.value = 3.0f;
    // Modulation can push a record past its range. The graph gets sustain held at 1, depth at -1
    // and the curve at 4, while the attack curve of 0.5 is within limits and passes as it is.
    r.sustain2.value = 1.4f;
    r.envDepth2.value = -2.0f;
    r.decayCurve2.value = 9.0f;
    r.attackCurve2.value = 0.5f;
    strip->timerCallback();
    EXPECT_NEAR(strip->graph.attack, 5.0f, 1e-4f);
    EXPECT_NEAR(strip->graph.release, 3.0f, 1e-4f);
    EXPECT_FLOAT_EQ(strip->graph.sustain, 1.0f);
    EXPECT_FLOAT_EQ(strip->graph.depth, -1.0f);
    EXPECT_FLOAT_EQ(strip->graph.decayCurve, 4.0f);
    EXPECT_FLOAT_EQ(strip->graph.attackCurve, 0.5f);

    auto other = makeStrip("9"); // no such envelope: the graph keeps its values
    other->timerCallback();
    EXPECT_FLOAT_EQ(other->graph.attack, 0.01f);
}

TEST_F(EnvStripTest, VoiceDotsTakeTheFirstSevenSoundingVoices)
{
    auto strip = makeStrip("");
    std::vector<AdsrEnvelope> envs(EnvStrip::maxVoiceEnvelopes);
    std::vector<const AdsrEnvelope*> pointers;
    for (int i = 0; i < (int) envs.size(); ++i)
    {
        // Every third voice is idle and the rest cycle through stages 1 to 4. The level encodes
        // the index, so a dot's level shows which voice it came from: voice 4 has stage 1 and
        // level 0.04.
        envs[i].stage = (i % 3 == 0) ? AdsrEnvelope::idle : 1 + i % 4;
        envs[i].level = 0.01f * (float) i;
        // The vector got its full size at the start, so these addresses stay valid.
        pointers.push_back(&envs[i]);
    }
    // An empty slot must be skipped like an idle voice. This takes out voice 1, so the first dot
    // belongs to voice 2.
    pointers[1] = nullptr;
    strip->bindVoiceEnvelopes(pointers.data(), (int) pointers.size());
    strip->timerCallback();
    ASSERT_EQ(strip->graph.voiceCount, 7);
    const int expected[] = { 2, 4, 5, 7, 8, 10, 11 };
    for (int k = 0; k < 7; ++k)
    {
        EXPECT_EQ(strip->graph.voiceStages[k], 1 + expected[k] % 4);
        EXPECT_FLOAT_EQ(strip->graph.voiceLevels[k], 0.01f * (float) expected[k]);
    }
}

TEST_F(EnvStripTest, VoiceCountIsClampedToTheArray)
{
    auto strip = makeStrip("");
    std::vector<AdsrEnvelope> envs(200);
    std::vector<const AdsrEnvelope*> pointers;
    for (auto& e : envs)
        pointers.push_back(&e); // all idle
    // The only sounding voice lies past the limit, so any dot at all would mean the strip read too
    // far.
    envs[150].stage = AdsrEnvelope::sustain;

    strip->bindVoiceEnvelopes(pointers.data(), 200);
    EXPECT_EQ(strip->voiceEnvelopeCount, EnvStrip::maxVoiceEnvelopes);
    strip->timerCallback();
    EXPECT_EQ(strip->graph.voiceCount, 0); // the 151st record is beyond the array
    // A negative count becomes 0, so no loop runs on it.
    strip->bindVoiceEnvelopes(pointers.data(), -3);
    EXPECT_EQ(strip->voiceEnvelopeCount, 0);

    // A count written past the array by hand is read as clamped.
    strip->bindVoiceEnvelopes(pointers.data(), 64);
    // Voice 63 is the last of those bound, so finding it shows that the clamped count still
    // reaches the whole bound list.
    envs[63].stage = AdsrEnvelope::release;
    strip->voiceEnvelopeCount = 100000;
    strip->timerCallback();
    EXPECT_EQ(strip->graph.voiceCount, 1);
    EXPECT_EQ(strip->graph.voiceStages[0], AdsrEnvelope::release);
}

TEST_F(EnvStripTest, KnobSyncSkipsDraggedAndMacroDrivenKnobs)
{
    auto strip = makeStrip("");
    strip->bindModulation(&router(), 2, 3, 4, 5, 6, {});
    const auto setRaw = [&](const char* id, float normalised) { param(id)->setValueNotifyingHost(normalised); };
    // Kept so that the test can tell a knob left alone from one that was synced.
    const double decayAtStart = strip->decayKnob.getValue();

    setRaw("attack", 0.6f);
    setRaw("decay", 0.6f);
    setRaw("sustain", 0.6f);
    setRaw("envDepth", 0.1f);
    strip->decayKnob.dragging = true;
    // Target 4 is the number bound to sustain above, which is how the strip can tell that this
    // knob is driven.
    ASSERT_TRUE(router().addMapping(12, 4, 0.5f)); // the macro drives Sustain
    strip->timerCallback();
    EXPECT_NEAR(strip->attackKnob.getValue(), 0.6, 1e-6);
    EXPECT_NEAR(strip->decayKnob.getValue(), decayAtStart, 1e-6); // left alone
    // Still the start level 0.8, although the parameter now says 0.6.
    EXPECT_NEAR(strip->sustainKnob.getValue(), param("sustain")->convertTo0to1(0.8f), 1e-6);
    EXPECT_NEAR(strip->depthKnob.getValue(), 1.0, 1e-6); // Depth is never synced

    strip->decayKnob.dragging = false;
    strip->graph.dragMode = 2; // a graph drag holds all four
    setRaw("attack", 0.2f);
    strip->timerCallback();
    EXPECT_NEAR(strip->attackKnob.getValue(), 0.6, 1e-6);
    strip->graph.dragMode = 0;
    // Once the drag ends, the next tick catches up with everything held back: attack takes the 0.2
    // set during the drag, and decay takes the 0.6 that its own drag had blocked.
    strip->timerCallback();
    EXPECT_NEAR(strip->attackKnob.getValue(), 0.2, 1e-6);
    EXPECT_NEAR(strip->decayKnob.getValue(), 0.6, 1e-6);
}

TEST_F(EnvStripTest, AdrRightClickWritesTheParameterAndDimsSustain)
{
    auto strip = makeStrip("");
    // The sustain area has no usable position until the graph has a size and has been painted.
    strip->graph.setSize(300, 100);
    vesk::test::paintOver(strip->graph);
    MouseDriver(strip->graph).rightClick(strip->graph.sustainArea.getCentre());
    EXPECT_GT(param("env1Adr")->getValue(), 0.5f);
    // No timer tick comes in between, so the click itself must update the knob's look along with
    // the parameter.
    EXPECT_TRUE(strip->sustainKnob.face.dim);
    MouseDriver(strip->graph).rightClick(strip->graph.sustainArea.getCentre());
    EXPECT_LT(param("env1Adr")->getValue(), 0.5f);
    EXPECT_FALSE(strip->sustainKnob.face.dim);
}

TEST_F(EnvGraphTest, CurveDotTakesModulationWhileASourceIsAssigned)
{
    ModRouter router;
    router.setSourceColour(3, 0xFFFF2020);
    for (auto& g : graph->dotGestures)
    {
        g.router = &router;
        // The index comes from the element's address in the array, so dot 0 gets target 80 and dot
        // 1 gets 81.
        g.target = 80 + (int) (&g - graph->dotGestures);
    }
    paint();
    const auto dot = graph->dotPositions[1];
    // With no mapping yet the dot is white, which gives the colour check at the end something to
    // differ from.
    EXPECT_TRUE(vesk::test::colourNear(paintedImage.getPixelAt((int) dot.x, (int) dot.y), juce::Colours::white, 80));

    router.enterAssignMode(3);
    MouseDriver mouse(*graph);
    mouse.down(dot);
    EXPECT_TRUE(graph->dotGestures[1].active);
    EXPECT_TRUE(graph->dotGestures[1].centreZone);
    EXPECT_EQ(graph->dragMode, 0); // the gesture has the press, not the curve drag
    mouse.up();
    router.exitAssignMode();
    // The press and release made one mapping, on the pressed dot's target and not on its
    // neighbour's, and the curve value was left untouched.
    EXPECT_EQ(router.getNumMappings(81), 1);
    EXPECT_EQ(router.getNumMappings(80), 0);
    EXPECT_TRUE(curves.empty());

    paint(); // a modulated dot takes its first source's colour
    EXPECT_TRUE(vesk::test::colourNear(paintedImage.getPixelAt((int) dot.x, (int) dot.y), juce::Colour(0xFFFF2020), 40));
}

TEST_F(EnvStripTest, TheTimerRepaintsTheGraphOnlyWhenWhatItDrawsChanged)
{
    auto strip = makeStrip("2");
    strip->setSize(300, 120);
    strip->graph.setBounds(0, 0, 300, 80);
    // JUCE ignores repaint requests on an invisible component, so the strip has to be visible for
    // the counter to see any.
    strip->setVisible(true);
    AdsrEnvelope voice;
    const AdsrEnvelope* voices[] = { &voice };
    strip->bindVoiceEnvelopes(voices, 1);
    // This tick takes in the start state, so the first update of the graph is not counted against
    // the first step.
    strip->timerCallback();
    vesk::test::RepaintCounter counter(*strip);
    struct Step
    {
        const char* name;
        std::function<void()> change;
        bool repaints;
    };
    // The steps run in order and each builds on the state the last one left. A still voice must
    // cost no repaint even while it sounds, and a voice that ends needs one more to clear its dot.
    const Step steps[] = {
        { "nothing sounds", [] {}, false },
        { "a voice starts", [&] { voice.stage = AdsrEnvelope::attack; voice.level = 0.5f; }, true },
        { "it stands still", [] {}, false },
        { "it rises", [&] { voice.level = 0.6f; }, true },
        { "the attack is turned", [&] {
              param("attack2")->setValueNotifyingHost(0.8f);
              runBlocks(1);
          }, true },
        { "the voice ends", [&] { voice.stage = AdsrEnvelope::idle; }, true },
        { "and all is still again", [] {}, false },
    };
    for (const auto& step : steps)
    {
        // Reset before the change, so requests made by the change itself count as well as those
        // made by the tick.
        counter.reset();
        step.change();
        strip->timerCallback();
        EXPECT_EQ(counter.requestsOf(strip->graph) > 0, step.repaints) << step.name;
    }
}
