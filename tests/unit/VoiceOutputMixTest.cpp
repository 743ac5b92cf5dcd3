// The voice's output step four samples at a time gives what one sample at a
// time gives, bit for bit, broken samples and spread included.

#include "engine/VoiceOutputMix.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

namespace
{
// Comparing with == would call two equal NaNs different and 0.0 and -0.0 the same, so the raw
// bytes are compared instead.
bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof(float)) == 0; }
} // namespace

TEST(VoiceOutputMix, FourAtATimeMatchesOneAtATime)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    // Broken inputs and gains that overflow to infinity, in the four-wide
    // part and in the remainder.
    const std::vector<float> left = { 0.5f, -0.25f, nan, inf, 1e38f, -0.0f, 0.75f, -1.0f, 3e-39f, 0.1f, -inf };
    // A gain of 4 turns the 1e38 samples into 4e38, past the largest float of about 3.4e38, so
    // infinities arise from the gain as well as from the input.
    const std::vector<float> right = { -0.5f, 0.3f, 0.2f, -inf, -1e38f, 0.0f, nan, 1.0f, 0.9f, -0.7f, 0.4f };
    const std::vector<float> marks = { 0.0f, 1.0f, 0.5f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.5f, 1.0f };
    const int n = static_cast<int>(left.size());

    struct Case
    {
        float g2, pl, pr, spread;
        bool withMarks;
    };
    for (const Case c : { Case { 0.8f, 1.0f, 1.0f, 0.0f, true }, Case { 4.0f, 0.7f, 0.3f, 0.6f, true },
                          Case { 0.5f, 1.0f, 0.0f, 0.0f, false }, Case { 1.3f, 0.2f, 0.98f, -0.4f, true } })
    {
        std::vector<float> out0(static_cast<size_t>(n)), out1(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
        {
            // The outputs start from different non-zero values, so overwriting instead of adding,
            // or swapping the two channels, would show.
            out0[static_cast<size_t>(i)] = 0.01f * static_cast<float>(i);
            out1[static_cast<size_t>(i)] = -0.02f * static_cast<float>(i);
        }
        auto expected0 = out0, expected1 = out1;
        const int done = voice_mix::mixFourAtATime(out0.data(), out1.data(), left.data(), right.data(), n, c.g2, c.pl,
                                                   c.pr, c.spread, c.withMarks ? marks.data() : nullptr);
#if defined(__SSE2__)
        // Eleven samples make two groups of four and leave three, so 8 is expected here. Without
        // SSE2 no particular count is required.
        EXPECT_EQ(done, n - n % 4);
#endif
        for (int i = 0; i < n; ++i)
        {
            const size_t k = static_cast<size_t>(i);
            // A null marks pointer must act like a spread of zero.
            const float m = c.withMarks ? c.spread * marks[k] : 0.0f;
            expected0[k] += voice_mix::finiteOr0(c.g2 * left[k]) * voice_mix::leftWeight(c.pl, c.pr, m);
            expected1[k] += voice_mix::finiteOr0(c.g2 * right[k]) * voice_mix::rightWeight(c.pl, c.pr, m);
            // Samples from done onwards are the caller's to finish. They are filled in with the
            // one-sample formula, so the comparison below tests the mixer on the samples before
            // done.
            if (i >= done)
            {
                out0[k] = expected0[k];
                out1[k] = expected1[k];
            }
            EXPECT_TRUE(sameBits(out0[k], expected0[k])) << "left " << i << ": " << out0[k] << " vs " << expected0[k];
            EXPECT_TRUE(sameBits(out1[k], expected1[k])) << "right " << i << ": " << out1[k] << " vs " << expected1[k];
        }
    }
}
