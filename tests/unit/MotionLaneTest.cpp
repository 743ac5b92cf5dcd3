/*
 * Checks how motion lanes are written to and read from XML. saveMotionCapture adds a MotionCapture
 * child to a root element for each lane worth keeping, and loadMotionCapture fills a lane array
 * from such children. One helper gets its root by saving real lanes; the other builds it from
 * hand-written attributes, so the loader also meets text that the saver would not write.
 */
#include "modulation/MotionLane.h"

#include <gtest/gtest.h>

namespace
{
juce::XmlElement saved(const MotionLane (&lanes)[kNumMotionLanes])
{
    juce::XmlElement root("PARAMETERS");
    saveMotionCapture(lanes, root);
    return root;
}

// Values stay text all the way, so entries such as "nan" or an empty path reach the loader's own
// parsing unchanged.
juce::XmlElement rootWith(std::initializer_list<std::pair<const char*, juce::String>> attributes)
{
    juce::XmlElement root("PARAMETERS");
    auto* e = root.createNewChildElement("MotionCapture");
    for (const auto& [name, value] : attributes)
        e->setAttribute(name, value);
    return root;
}
} // namespace

TEST(MotionLane, OnlyLanesWithAPathOrNumbersAreSaved)
{
    MotionLane lanes[kNumMotionLanes];
    lanes[1].pathX = { 0.5f };
    lanes[1].pathY = { 0.5f }; // one point, no numbers: not saved
    lanes[2].pathX = { 0.1f, 0.2f };
    lanes[2].pathY = { 0.3f, 0.4f };
    lanes[2].hasPath = true;
    // A number alone is enough to save a lane. It becomes the second child, without path
    // attributes.
    lanes[5].depth = 0.5f;
    // NaN compares unequal to every number, zero included; the expected list shows that such a
    // lane is still saved.
    lanes[6].speed = std::numeric_limits<float>::quiet_NaN();

    const auto root = saved(lanes);
    juce::StringArray idx;
    for (auto* e : root.getChildIterator())
        idx.add(e->getStringAttribute("idx"));
    EXPECT_EQ(idx.joinIntoString(","), "2,5,6");

    // getChildByName returns the first match, which is lane 2 because lanes are written in index
    // order.
    auto* lane2 = root.getChildByName("MotionCapture");
    EXPECT_EQ(lane2->getStringAttribute("pathX"), "0.1000,0.2000,");
    EXPECT_EQ(lane2->getStringAttribute("pathY"), "0.3000,0.4000,");
    EXPECT_FALSE(root.getChildElement(1)->hasAttribute("pathX"));
}

TEST(MotionLane, SavedLanesLoadBack)
{
    MotionLane lanes[kNumMotionLanes];
    lanes[4].pathX = { 0.1f, 0.25f, 0.9f };
    // The closing y of 0 is a real coordinate and has to come back as a point.
    lanes[4].pathY = { 0.3f, 0.4f, 0.0f };
    lanes[4].hasPath = true;
    lanes[4].mag = 6;
    lanes[4].speed = 1.25f;
    lanes[4].depth = 0.5f;
    lanes[4].baseX = 0.2f;
    lanes[4].baseY = 0.7f;

    MotionLane loaded[kNumMotionLanes];
    // Lane 0 starts with stale content and has no element in the saved root, so it shows that
    // loading resets lanes the XML does not mention.
    loaded[0].pathX = { 1.0f, 2.0f };
    loaded[0].hasPath = true;
    loaded[0].recording = true;
    loadMotionCapture(loaded, saved(lanes));

    EXPECT_TRUE(loaded[0].pathX.empty());
    EXPECT_FALSE(loaded[0].hasPath);
    EXPECT_FALSE(loaded[0].recording);
    EXPECT_EQ(loaded[0].mag, -1);
    ASSERT_EQ(loaded[4].pathX.size(), 3u);
    EXPECT_FLOAT_EQ(loaded[4].pathX[1], 0.25f);
    EXPECT_FLOAT_EQ(loaded[4].pathY[2], 0.0f);
    EXPECT_TRUE(loaded[4].hasPath);
    EXPECT_EQ(loaded[4].mag, 6);
    EXPECT_FLOAT_EQ(loaded[4].speed, 1.25f);
    EXPECT_FLOAT_EQ(loaded[4].baseY, 0.7f);
}

// `points` is the expected length of both coordinate lists. One point is kept but is too short to
// count as a path, so hasPath needs two.
struct PathCase
{
    const char* name;
    const char* x;
    const char* y;
    size_t points;
    bool hasPath;
};

class MotionLanePaths : public ::testing::TestWithParam<PathCase>
{
};

TEST_P(MotionLanePaths, LoadCountsOnlyWholePoints)
{
    const auto c = GetParam();
    const auto root = rootWith({ { "idx", "0" }, { "pathX", c.x }, { "pathY", c.y } });
    MotionLane lanes[kNumMotionLanes];
    loadMotionCapture(lanes, root);
    EXPECT_EQ(lanes[0].pathX.size(), c.points);
    EXPECT_EQ(lanes[0].pathY.size(), c.points);
    EXPECT_EQ(lanes[0].hasPath, c.hasPath);
}

// Unpaired coordinates are dropped: three x values and two y values give 2 points. A nan in one
// list costs one point, so three pairs give 2. The names become part of the test names, so they
// must be unique and use only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, MotionLanePaths,
    ::testing::Values(PathCase { "trailingCommas", "0.1000,0.2000,", "0.3000,0.4000,", 2, true },
                      PathCase { "moreXThanY", "0.1,0.2,0.3,", "0.4,0.5,", 2, true },
                      // An empty y token is no point (it would have been y = 0).
                      PathCase { "yTokenMissing", "0.1,0.2,0.3,", "0.4,0.5,,", 2, true },
                      PathCase { "onePoint", "0.1,", "0.2,", 1, false },
                      PathCase { "notANumber", "0.1,nan,0.3", "0.1,0.2,0.3", 2, true },
                      PathCase { "emptyY", "0.1,0.2", "", 0, false }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MotionLane, ElementsWithoutAValidIndexAreIgnored)
{
    for (const char* idx : { "8", "-1", "" })
    {
        SCOPED_TRACE(idx);
        auto root = rootWith({ { "idx", idx }, { "mag", "3" }, { "speed", "2" } });
        // The empty entry stands for an element with no idx attribute at all, which must not end
        // up in lane 0.
        if (juce::String(idx).isEmpty())
            root.getChildElement(0)->removeAttribute("idx");
        MotionLane lanes[kNumMotionLanes];
        loadMotionCapture(lanes, root);
        for (const auto& lane : lanes)
        {
            EXPECT_EQ(lane.mag, -1);
            EXPECT_EQ(lane.speed, 0.0f);
        }
    }
}

TEST(MotionLane, HostileNumbersAreClamped)
{
    juce::String longPath;
    // Each "0.5," takes four bytes, plus one for the terminator, so the string is allocated once
    // instead of growing in the loop.
    longPath.preallocateBytes(4 * (kMaxMotionLanePoints + 100) + 1);
    for (int i = 0; i < kMaxMotionLanePoints + 100; ++i)
        longPath << "0.5,";
    const auto root = rootWith({ { "idx", "2" }, { "mag", "12" }, { "speed", "nan" }, { "depth", "inf" },
                                 { "pathX", longPath }, { "pathY", longPath } });
    MotionLane lanes[kNumMotionLanes];
    loadMotionCapture(lanes, root);
    // A mag out of range falls back to the unset value -1, not to the nearest bound.
    EXPECT_EQ(lanes[2].mag, -1);
    EXPECT_EQ(lanes[2].speed, 0.0f);
    EXPECT_EQ(lanes[2].depth, 0.0f);
    // The path offered 100 points too many; the surplus is cut off and the rest is kept.
    EXPECT_EQ(lanes[2].pathX.size(), (size_t) kMaxMotionLanePoints);
}

TEST(MotionLane, ALaterElementWithTheSameIndexAddsToThePath)
{
    juce::XmlElement root("PARAMETERS");
    for (const char* x : { "0.1,0.2,", "0.3," })
    {
        auto* e = root.createNewChildElement("MotionCapture");
        e->setAttribute("idx", 1);
        // x[2] is the digit after "0.", so the first element gets speed 1 and the second gets 2.
        e->setAttribute("speed", x[2] == '1' ? 1.0 : 2.0);
        e->setAttribute("pathX", x);
        e->setAttribute("pathY", x);
    }
    MotionLane lanes[kNumMotionLanes];
    loadMotionCapture(lanes, root);
    // Points accumulate, 2 + 1 = 3, while a plain number such as speed is overwritten by the later
    // element.
    EXPECT_EQ(lanes[1].pathX.size(), 3u);
    EXPECT_FLOAT_EQ(lanes[1].speed, 2.0f);
}
