/*
 * Opens an editor and checks how its envelope strips are tied to the parameters, the mapping
 * router and the colour state. The tests call the callbacks found on the strips, or drag a knob
 * with the mouse, then read the result back from the strip, the parameter and the router. open()
 * comes first in each test because the strips belong to the editor it returns. Strip indices are
 * zero-based, so index 4 is ENV5.
 */
#include "EditorStripWiringSupport.h"

using vesk::test::MouseDriver;

namespace
{
using EditorStripWiringEnvelopeTest = vesk::test::StripWiringTest;

// x is the normalised value handed to the dot and curve the plain value expected on the graph. The
// rows follow 0.1 + 3.9 * x, so 0.5 gives 2.05 and 0.25 gives 1.075.
struct CurveCase
{
    int envelope; // index 0..7
    // 0 is attack, 1 decay and 2 release, the same order as the before and after arrays.
    int dot;
    float x;
    float curve;
    const char* parameterId;
};
} // namespace

TEST_F(EditorStripWiringEnvelopeTest, ACurveDotAssignValueSetsTheGraphAndTheParameter)
{
    const CurveCase cases[] = {
        { 0, 0, 0.0f, 0.1f, "attackCurve" },
        { 1, 1, 1.0f, 4.0f, "decayCurve2" },
        { 3, 2, 0.5f, 2.05f, "releaseCurve4" },
        { 7, 0, 0.25f, 1.075f, "attackCurve8" },
    };
    auto& e = open();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.parameterId);
        auto* strip = e.envelopeStrip(c.envelope);
        ASSERT_NE(strip, nullptr);
        auto& graph = strip->graph;
        // Copied before the call, so the loop can also show that the two other dots did not move.
        const float before[3] = { graph.attackCurve, graph.decayCurve, graph.releaseCurve };
        graph.dotGestures[c.dot].onBaseValue(c.x);
        const float after[3] = { graph.attackCurve, graph.decayCurve, graph.releaseCurve };
        for (int d = 0; d < 3; ++d)
            EXPECT_FLOAT_EQ(after[d], d == c.dot ? c.curve : before[d]) << "dot " << d;
        // The parameter is compared on its normalised scale, hence with x and not with the plain
        // curve.
        EXPECT_NEAR(normalised(c.parameterId), c.x, 1e-6);
    }
}

TEST_F(EditorStripWiringEnvelopeTest, AMappingDrawnOnASpawnableEnvelopeKnobEndsTheAssignment)
{
    auto& e = open();
    auto& strip = *e.envelopeStrip(4); // ENV5
    auto& attack = strip.attackKnob;
    attack.setBounds(0, 0, 60, 74);
    e.envStrip1.arrowButton.startBlinking();
    router().enterAssignMode(0);

    MouseDriver(attack).dragBy({ 30.0f, 40.0f }, 0.0f, -30.0f);

    // 132 is the attack target of ENV5: 116 + 8 * (5 - 3) + 0, by the layout the hidden-envelope
    // test below checks.
    const auto* slots = router().getMappings(132);
    ASSERT_NE(slots, nullptr);
    EXPECT_TRUE(slots[0].used);
    EXPECT_EQ(slots[0].source, 0);
    EXPECT_EQ(router().assignSource.load(), -1);
    EXPECT_FALSE(e.envStrip1.arrowButton.blinking);
    EXPECT_EQ(attack.face.sourceColourCount, 1);
}

TEST_F(EditorStripWiringEnvelopeTest, AMappingOnACurveDotEndsTheAssignment)
{
    auto& e = open();
    e.lfo1.display.setBlinking(true);
    router().enterAssignMode(2);
    auto& gesture = e.envelopeStrip(5)->graph.dotGestures[1]; // ENV6 decay curve
    // The router has to hold the mapping first; the callback on the next line only reports it.
    ASSERT_TRUE(router().addMapping(2, gesture.target, 0.3f));
    gesture.onMappingChanged(gesture.target, 2, true);
    EXPECT_EQ(router().assignSource.load(), -1);
    EXPECT_FALSE(e.lfo1.display.blinking);
}

TEST_F(EditorStripWiringEnvelopeTest, AGroupColourRecolorsTheKnobCaptionsNotTheArrow)
{
    auto& e = open();
    auto& strip = *e.envelopeStrip(5); // ENV6
    const auto arrowBefore = strip.arrowButton.arrowColour;
    const auto graphBefore = strip.graph.colour;
    const juce::Colour c(0xFF3355EE);
    ASSERT_NE(strip.arrowButton.onGroupColour, nullptr);
    strip.arrowButton.onGroupColour(c);

    for (auto* knob : { &strip.attackKnob, &strip.decayKnob, &strip.sustainKnob, &strip.releaseKnob, &strip.depthKnob })
    {
        EXPECT_EQ(knob->face.captionColour, c);
        EXPECT_EQ(knob->colourGroup, "ENV 6");
    }
    EXPECT_EQ(strip.arrowButton.arrowColour, arrowBefore);
    EXPECT_EQ(strip.graph.colour, graphBefore);
    EXPECT_EQ(strip.graph.colourGroup, "ENV 6");
    EXPECT_EQ(strip.arrowButton.colourGroup, "ENV 6");
    // The neighbour keeps its own.
    EXPECT_NE(e.envelopeStrip(6)->attackKnob.face.captionColour, c);
}

TEST_F(EditorStripWiringEnvelopeTest, SpawnableEnvelopesAreBoundWhileStillHidden)
{
    auto& e = open();
    for (int n = 3; n <= 8; ++n)
    {
        SCOPED_TRACE(n);
        auto& strip = *e.envelopeStrip(n - 1);
        EXPECT_FALSE(strip.attackKnob.isVisible());
        EXPECT_FALSE(strip.graph.isVisible());
        // Each spawnable envelope has a block of eight targets with release at offset 3, so ENV3
        // gives 119 and ENV8 gives 159.
        EXPECT_EQ(strip.releaseKnob.gesture.target, 116 + 8 * (n - 3) + 3);
        EXPECT_NE(strip.releaseKnob.gesture.onMappingChanged, nullptr);
        EXPECT_NE(strip.graph.dotGestures[2].onBaseValue, nullptr);
        // The envelope's source number is n + 11: 14 for ENV3, 19 for ENV8.
        EXPECT_EQ(router().getSourceColour(n + 11), 0xFF66BB6Au);
        EXPECT_EQ(strip.arrowButton.arrowColour, juce::Colour(0xFF66BB6A));
    }
}
