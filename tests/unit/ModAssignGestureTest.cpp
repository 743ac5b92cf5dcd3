/*
 * Sends mouse events through a small knob-shaped component and checks the mapping, base value and
 * reports that an assign gesture leaves behind. A test puts the router into assign mode, then
 * presses either the cap or the track; the gesture works out a sweep from start to end and turns
 * it into an amount according to the kind of source. Results are read back from the router's slots
 * and from the two callbacks recorded by the fixture. Assign mode must be entered before the
 * press, or the gesture declines it. The last test covers assignPositionModulation, which fills a
 * plain array of slots without any mouse input.
 */
#include "support/InterfaceFixture.h"

#include "modulation/ModRouter.h"
#include "widgets/KnobTrack.h"
#include "widgets/ModAssignGesture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

using vesk::test::InterfaceTest;
using vesk::test::MouseDriver;

namespace
{
constexpr int target = 7; // "filterCutoff"

// The smallest owner of a gesture: a knob-shaped component that forwards
// its mouse events as a knob does (caption 14, height given).
struct Owner : juce::Component
{
    ModAssignGesture gesture;
    AssignPreview preview;
    // Set by the tests and handed to the gesture on press and release. A new base value arrives
    // through onBaseValue and is not written back here, so consecutive presses in a test start
    // from the same value.
    float value = 0.5f;
    // The inverse of what gesture.mouseDown returned for the latest press.
    bool declined = false;

    void mouseDown(const juce::MouseEvent& e) override
    {
        declined = !gesture.mouseDown(e, value, (float) getWidth() / 2.0f, &preview, 14, (float) getHeight());
    }
    void mouseDrag(const juce::MouseEvent& e) override { gesture.mouseDrag(e, &preview); }
    void mouseUp(const juce::MouseEvent& e) override { gesture.mouseUp(e, value, &preview); }
};

// One call of onMappingChanged. A source of -1 with added false reports that the whole target was
// cleared.
struct Change
{
    int target, source;
    bool added;
};

class ModAssignGestureTest : public InterfaceTest
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first because router() comes from it.
        InterfaceTest::SetUp();
        owner.setSize(80, 94); // face 80 x 80 above a 14 px caption
        owner.gesture.router = &router();
        owner.gesture.target = target;
        owner.gesture.onBaseValue = [this](float v) { base = v; };
        owner.gesture.onMappingChanged = [this](int t, int s, bool a) { changes.push_back({ t, s, a }); };
    }

    // Geometry of the owner: centre (40, 43), track radius 34, cap 15.98.
    juce::Point<float> centre() const { return { 40.0f, 43.0f }; }
    // Turns a value position into a point on the track. The angle runs clockwise from straight up
    // and y grows downwards, hence (sin, -cos): angle 0 gives (40, 9), a quarter turn gives (74,
    // 43). At 34 px from the centre the point is well outside the cap.
    juce::Point<float> onTrack(float position) const
    {
        const float a = knobtrack::angleFor(position);
        return centre() + juce::Point<float>(std::sin(a), -std::cos(a)) * 34.0f;
    }

    void assign(int source) { router().enterAssignMode(source); }

    // Amount of the source's mapping on the target, if any.
    std::optional<float> amountOf(int source)
    {
        // An empty result means no mapping, which a plain 0 could not tell from a mapping with
        // amount 0. With duplicates the highest slot would win.
        std::optional<float> found;
        const auto* slots = router().getMappings(target);
        for (int i = 0; i < ModRouter::slotsPerTarget; ++i)
            if (slots[i].isUsed() && slots[i].getSource() == source)
                found = slots[i].getAmount();
        return found;
    }

    Owner owner;
    MouseDriver mouse { owner };
    std::optional<float> base;
    std::vector<Change> changes;
};

struct ClickCase
{
    const char* name;
    int source;
    float value;
    bool right;
    float amount;
};

const ClickCase centreClicks[] = {
    { "envelope at 0.75", 0, 0.75f, false, 0.25f },
    { "envelope at 0.75, right button", 0, 0.75f, true, -0.75f },
    { "envelope at 1", 14, 1.0f, false, 1.0f },
    { "envelope at 1, right button", 14, 1.0f, true, -1.0f },
    { "action formula at 0.4", 33, 0.4f, false, 0.6f },
    { "LFO at 0.5", 2, 0.5f, false, 0.5f },
    { "LFO at 0", 5, 0.0f, false, 0.5f },
    { "LFO at 0, right button", 5, 0.0f, true, -0.5f },
    { "LFO at 0.3, right button", 2, 0.3f, true, -0.3f },
    { "wave follower at 0.2", 28, 0.2f, false, 0.2f },
    { "step sequencer at 0.3", 20, 0.3f, false, 0.7f },
    { "step sequencer at 0.3, right button", 27, 0.3f, true, -0.7f },
    { "macro at 0.3", 12, 0.3f, false, 0.7f },
    { "source 1 at 0.8", 13, 0.8f, false, 0.8f },
};
} // namespace

TEST_F(ModAssignGestureTest, CentreClickAmountsPerSourceKind)
{
    for (const auto& c : centreClicks)
    {
        SCOPED_TRACE(c.name);
        // The first two rows share source 0; without this the second click would find a mapping
        // and remove it instead of adding one.
        router().clearAll();
        changes.clear();
        base.reset();
        assign(c.source);
        owner.value = c.value;
        mouse.click(centre(), c.right ? MouseDriver::right() : MouseDriver::left());
        ASSERT_FALSE(owner.declined);
        EXPECT_TRUE(owner.gesture.centreZone);
        ASSERT_TRUE(amountOf(c.source).has_value());
        EXPECT_NEAR(*amountOf(c.source), c.amount, 1e-5f);
        EXPECT_FALSE(base.has_value()) << "a click on the cap leaves the value alone";
        ASSERT_EQ(changes.size(), 1u);
        EXPECT_EQ(changes[0].target, target);
        EXPECT_EQ(changes[0].source, c.source);
        EXPECT_TRUE(changes[0].added);
    }
}

TEST_F(ModAssignGestureTest, CtrlInvertsLikeTheRightButton)
{
    assign(0);
    owner.value = 0.75f;
    mouse.click(centre(), MouseDriver::ctrlLeft());
    ASSERT_TRUE(amountOf(0).has_value());
    // The inverted amount is minus the value; a plain click would have given 1 - 0.75 = 0.25.
    EXPECT_NEAR(*amountOf(0), -0.75f, 1e-5f);
}

TEST_F(ModAssignGestureTest, TrackClickAssignsTowardsThePressedPosition)
{
    assign(2); // bipolar: half the distance, value moved to the middle
    owner.value = 0.2f;
    mouse.click(onTrack(0.8f));
    EXPECT_FALSE(owner.gesture.centreZone);
    ASSERT_TRUE(amountOf(2).has_value());
    // Half of 0.8 - 0.2 is 0.3, and the new base is the midpoint of 0.2 and 0.8.
    EXPECT_NEAR(*amountOf(2), 0.3f, 5e-3f);
    ASSERT_TRUE(base.has_value());
    EXPECT_NEAR(*base, 0.5f, 5e-3f);

    // Forgets the 0.5 reported above, so that the check below sees only the envelope's press.
    base.reset();
    assign(1); // envelope: the whole distance, value stays
    mouse.click(onTrack(0.8f));
    ASSERT_TRUE(amountOf(1).has_value());
    EXPECT_NEAR(*amountOf(1), 0.6f, 5e-3f);
    EXPECT_FALSE(base.has_value());

    changes.clear();
    assign(20); // a press at the value itself assigns nothing
    mouse.click(onTrack(0.2f));
    EXPECT_FALSE(amountOf(20).has_value());
    EXPECT_TRUE(changes.empty());
}

TEST_F(ModAssignGestureTest, PressInTheGapCountsAsTheNearerEnd)
{
    assign(2);
    owner.value = 0.5f;
    // 10 px left and 37 px below the centre is about 38 px away, outside the cap, so this counts
    // as a track press. The sweep runs from the value 0.5 to the end 0, and half of it is -0.25.
    mouse.down({ 30.0f, 80.0f }); // below the centre, left of it
    EXPECT_FALSE(owner.gesture.centreZone);
    EXPECT_EQ(owner.gesture.dragStart, 0.0f);
    mouse.up();
    EXPECT_NEAR(*amountOf(2), -0.25f, 1e-5f);

    // Assign mode outlasts the release, so it is not entered again. The mapping must go, though,
    // or the next click would remove it.
    router().clearAll();
    mouse.down({ 50.0f, 80.0f });
    EXPECT_EQ(owner.gesture.dragStart, 1.0f);
    mouse.up();
    EXPECT_NEAR(*amountOf(2), 0.25f, 1e-5f);
}

TEST_F(ModAssignGestureTest, DragsPerSourceKind)
{
    // 200 px of travel cover the whole range and upwards raises the value, so a dy of -80 adds
    // 0.4. LFOs and step sequencers get half the signed sweep and a base at its midpoint: 0.6 to
    // 0.2 gives -0.2 and 0.4. The macro does the same but its amount stays positive in both
    // directions. The envelope gets the full sweep, -0.5, and its base is the start.
    struct DragCase
    {
        const char* name;
        int source;
        bool fromCentre;
        float start, dy, amount, base;
    } cases[] = {
        { "LFO up 0.3 -> 0.7", 2, true, 0.3f, -80.0f, 0.2f, 0.5f },
        { "step sequencer down 0.6 -> 0.2", 21, true, 0.6f, 80.0f, -0.2f, 0.4f },
        { "envelope on the track 0.7 -> 0.2", 0, false, 0.7f, 100.0f, -0.5f, 0.7f },
        { "macro up 0.2 -> 0.6", 12, true, 0.2f, -80.0f, 0.2f, 0.4f },
        { "macro down 0.6 -> 0.2", 12, true, 0.6f, 80.0f, 0.2f, 0.4f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        router().clearAll();
        base.reset();
        changes.clear();
        assign(c.source);
        // For a track drag the knob stands at 0.1, away from the pressed position, so a base of
        // 0.7 proves that the sweep began at the press and not at the old value.
        owner.value = c.fromCentre ? c.start : 0.1f;
        mouse.dragBy(c.fromCentre ? centre() : onTrack(c.start), 0.0f, c.dy, 40);
        ASSERT_TRUE(amountOf(c.source).has_value());
        EXPECT_NEAR(*amountOf(c.source), c.amount, 2e-3f);
        ASSERT_TRUE(base.has_value());
        EXPECT_NEAR(*base, c.base, 2e-3f);
        // The whole drag makes one report, however many moves it had.
        ASSERT_EQ(changes.size(), 1u);
        EXPECT_TRUE(changes[0].added);
        EXPECT_FALSE(owner.preview.active) << "the release clears the preview";
    }
}

TEST_F(ModAssignGestureTest, ReversalRestartsTheSweepAtTheTurningPoint)
{
    assign(5);
    owner.value = 0.4f;
    mouse.down(centre());
    for (int dy = -1; dy >= -80; --dy)
        mouse.drag(centre() + juce::Point<float>(0.0f, (float) dy));
    // 80 px up from 0.4 is 0.4 + 80 / 200 = 0.8.
    EXPECT_NEAR(owner.gesture.dragEnd, 0.8f, 1e-4f);
    EXPECT_TRUE(owner.preview.active);
    EXPECT_NEAR(owner.preview.end, 0.8f, 1e-4f);
    // Down again to 0.6 in single-pixel steps.
    for (int dy = -79; dy <= -40; ++dy)
        mouse.drag(centre() + juce::Point<float>(0.0f, (float) dy));
    EXPECT_NEAR(owner.gesture.dragStart, 0.8f, 1e-4f);
    // One pixel is worth 0.005, so the tolerance allows for slightly more than one pixel around
    // the turn.
    EXPECT_NEAR(owner.gesture.dragEnd, 0.6f, 6e-3f);
    EXPECT_EQ(owner.gesture.direction, -1);
    mouse.up();
    // Only the last leg counts: half of 0.6 - 0.8 is -0.1, and the midpoint is 0.7. The first leg
    // from 0.4 leaves no trace.
    EXPECT_NEAR(*amountOf(5), -0.1f, 3e-3f);
    EXPECT_NEAR(*base, 0.7f, 3e-3f);
}

TEST_F(ModAssignGestureTest, ClickOnAnAssignedSourceRemovesItsMapping)
{
    router().addMapping(2, target, 0.3f);
    router().addMapping(0, target, 0.4f);
    assign(2);
    // A press and release without movement on a source that is already mapped toggles it off.
    mouse.click(centre());
    EXPECT_FALSE(amountOf(2).has_value());
    EXPECT_TRUE(amountOf(0).has_value()) << "other sources keep their mappings";
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].source, 2);
    EXPECT_FALSE(changes[0].added);
}

TEST_F(ModAssignGestureTest, DragOnAnAssignedSourceReplacesItsMapping)
{
    router().addMapping(2, target, 0.3f);
    assign(2);
    owner.value = 0.3f;
    mouse.down(centre());
    mouse.drag(centre() + juce::Point<float>(0.0f, -0.2f)); // inside the dead zone
    EXPECT_TRUE(amountOf(2).has_value());
    mouse.drag(centre() + juce::Point<float>(0.0f, -2.0f));
    EXPECT_FALSE(amountOf(2).has_value()) << "the first movement removes the old mapping";
    for (int dy = -3; dy >= -80; --dy)
        mouse.drag(centre() + juce::Point<float>(0.0f, (float) dy));
    mouse.up();
    // addMapping accepts duplicates, so the count shows that the old mapping was replaced and not
    // joined by a second one.
    EXPECT_EQ(router().getNumMappings(target), 1);
    EXPECT_NEAR(*amountOf(2), 0.2f, 1e-3f);
}

TEST_F(ModAssignGestureTest, DeclinesWithoutRouterAssignSourceOrTarget)
{
    mouse.down(centre());
    EXPECT_TRUE(owner.declined) << "no source is being assigned";
    assign(2);
    owner.gesture.target = -1;
    mouse.down(centre());
    EXPECT_TRUE(owner.declined);
    // The target is put back so that the missing router is the only reason left to decline.
    owner.gesture.target = target;
    owner.gesture.router = nullptr;
    mouse.down(centre());
    EXPECT_TRUE(owner.declined);
    EXPECT_FALSE(owner.gesture.active);
}

// With the target's eight slots in use, addMapping is refused: the gesture
// must neither move the owner's value nor report a mapping that does not exist.
TEST_F(ModAssignGestureTest, FullTargetChangesNothing)
{
    // Sources 14 to 19, then 14 and 15 again, fill the eight slots. Source 2 is not among them, so
    // the gesture tries to add rather than remove.
    for (int s = 0; s < ModRouter::slotsPerTarget; ++s)
        ASSERT_TRUE(router().addMapping(14 + s % 6, target, 0.1f));
    assign(2);
    owner.value = 0.3f;
    mouse.dragBy(centre(), 0.0f, -80.0f, 40);
    EXPECT_FALSE(base.has_value());
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(router().getNumMappings(target), 8);
    EXPECT_FALSE(amountOf(2).has_value());

    // The click paths on cap and track must cope with the refusal just as the drag does.
    mouse.click(centre());
    mouse.click(onTrack(0.9f));
    EXPECT_FALSE(base.has_value());
    EXPECT_TRUE(changes.empty());
}

TEST_F(ModAssignGestureTest, RightClickClearReportsAllMappingsCleared)
{
    EXPECT_FALSE(owner.gesture.clearTargetModulation()) << "nothing to clear";
    router().addMapping(2, target, 0.3f);
    router().addMapping(0, target, 0.4f);
    EXPECT_TRUE(owner.gesture.clearTargetModulation());
    EXPECT_EQ(router().getNumMappings(target), 0);
    // Two mappings went but there is one report, and the earlier call with nothing to clear made
    // none.
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].source, -1);
    EXPECT_FALSE(changes[0].added);
}

TEST(AssignPositionModulation, CentredAndDirectSourcesAndSlotReuse)
{
    // The positions are passed as start x, start y, end x, end y.
    PosModSlot slots[kPosModSlotsPerMagnet];
    // An LFO: the magnet rests midway and swings to both sides.
    auto rest = assignPositionModulation(3, slots, 0.2f, 0.4f, 0.6f, 0.8f);
    EXPECT_FLOAT_EQ(rest.x, 0.4f);
    EXPECT_FLOAT_EQ(rest.y, 0.6f);
    EXPECT_TRUE(slots[0].active);
    EXPECT_EQ(slots[0].source, 3);
    // A centred source records the span from the midpoint to the end: (0.2 + 0.6) / 2 = 0.4, up to
    // 0.6.
    EXPECT_FLOAT_EQ(slots[0].startX, 0.4f);
    EXPECT_FLOAT_EQ(slots[0].endX, 0.6f);

    // The macro counts as direct here: start and end kept, rest at the start.
    rest = assignPositionModulation(12, slots, 0.1f, 0.2f, 0.3f, 0.4f);
    EXPECT_FLOAT_EQ(rest.x, 0.1f);
    EXPECT_EQ(slots[1].source, 12);
    EXPECT_FLOAT_EQ(slots[1].startY, 0.2f);
    EXPECT_FLOAT_EQ(slots[1].endY, 0.4f);

    // The same source again reuses its slot; wave followers and 40+ are centred.
    assignPositionModulation(3, slots, 0.0f, 0.0f, 1.0f, 1.0f);
    EXPECT_FLOAT_EQ(slots[0].startX, 0.5f);
    EXPECT_FALSE(slots[2].active);
    // These two calls take slots 2 and 3, so the array now holds sources 3, 12, 29 and 41 and is
    // full for the last case.
    rest = assignPositionModulation(29, slots, 0.0f, 0.0f, 1.0f, 0.0f);
    EXPECT_FLOAT_EQ(rest.x, 0.5f);
    rest = assignPositionModulation(41, slots, 0.0f, 0.0f, 0.5f, 0.0f);
    EXPECT_FLOAT_EQ(rest.x, 0.25f);

    // All four in use by other sources: nothing recorded, the start returned.
    const PosModSlot before = slots[3];
    rest = assignPositionModulation(0, slots, 0.7f, 0.7f, 0.9f, 0.9f);
    EXPECT_FLOAT_EQ(rest.x, 0.7f);
    EXPECT_EQ(slots[3].source, before.source);
    EXPECT_FLOAT_EQ(slots[3].startX, before.startX);
}
