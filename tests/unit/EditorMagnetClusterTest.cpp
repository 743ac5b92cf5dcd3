/*
 * Pins how a raw value becomes a cluster index: 0.4 rounds to 0 and 0.6 to 1, while the other
 * out-of-range values tried, NaN and infinity included, give -1, meaning no cluster.
 */
#include "editor/MagnetClusters.h"

#include <gtest/gtest.h>

#include <limits>

TEST(EditorMagnetCluster, OnlyTheTwoClustersAreIndexes)
{
    const std::pair<float, int> cases[] = {
        { -1.0f, -1 }, { 0.0f, 0 },   { 1.0f, 1 },   { 0.4f, 0 },  { 0.6f, 1 },
        { 2.0f, -1 },  { 7.0f, -1 },  { -3.0f, -1 }, { 1e9f, -1 }, { std::numeric_limits<float>::quiet_NaN(), -1 },
        { std::numeric_limits<float>::infinity(), -1 },
    };
    for (const auto& [raw, expected] : cases)
        EXPECT_EQ(magnetclusters::fromValue(raw), expected) << raw;
    for (int raw : { -2, -1, 0, 1, 2, 7, 1 << 30 })
        EXPECT_EQ(magnetclusters::fromValue(raw), raw == 0 || raw == 1 ? raw : -1) << raw;
}
