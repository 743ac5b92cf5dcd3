#include "engine/Formants.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(Formants, EverySequenceStaysInsideItsTable)
{
    for (int set = 0; set < numVowelSets; ++set)
    {
        const VowelSet& v = vowelSetFor(set);
        ASSERT_GT(v.count, 0);
        for (int i = 0; i <= v.count; ++i)
        {
            EXPECT_GE(v.normal[i], 0);
            EXPECT_LT(v.normal[i], v.tableRows) << "set " << set;
            EXPECT_GE(v.contrast[i], 0);
            EXPECT_LT(v.contrast[i], v.tableRows) << "set " << set;
        }
    }
}

struct CentreCase
{
    int set;
    bool contrast;
    float vowel;
    float f1, f2, f3;
};

class FormantCentres : public ::testing::TestWithParam<CentreCase>
{
};

// Positions that land on a sequence entry give that row's formants exactly.
TEST_P(FormantCentres, PositionOnARowGivesItsFormants)
{
    const auto c = GetParam();
    const auto f = formantsAt(vowelSetFor(c.set), c.contrast, c.vowel, formantShiftFor(0.5f));
    EXPECT_NEAR(f.f1, c.f1, 0.05f);
    EXPECT_NEAR(f.f2, c.f2, 0.05f);
    EXPECT_NEAR(f.f3, c.f3, 0.05f);
}

INSTANTIATE_TEST_SUITE_P(
    Formants, FormantCentres,
    ::testing::Values(
        // set 0, table B: last entries of both sequences
        CentreCase { 0, false, 1.0f, 325, 700, 2530 }, CentreCase { 0, true, 1.0f, 350, 2700, 2900 },
        CentreCase { 0, false, 0.5f, 350, 2700, 2900 },
        // set 1, table A: position 2 is row 5, with contrast row 16
        CentreCase { 1, false, 0.5f, 850, 1610, 2800 }, CentreCase { 1, true, 0.5f, 330, 1260, 2530 },
        // set 2: vowel 1 is row 16 of table A
        CentreCase { 2, false, 1.0f, 330, 1260, 2530 }, CentreCase { 2, true, 1.0f, 280, 2230, 2900 },
        CentreCase { 2, true, 0.0f, 560, 820, 2800 },
        // set 3, table C
        CentreCase { 3, false, 1.0f, 430, 980, 2830 }, CentreCase { 3, true, 0.2f, 850, 1610, 2800 },
        // set 4, table D: fifth entry is row 6
        CentreCase { 4, false, 4.0f / 7.0f, 850, 1610, 2800 }, CentreCase { 4, true, 1.0f, 280, 2230, 2900 },
        // set 5, table E: ninth entry is row 10
        CentreCase { 5, false, 0.8f, 330, 1260, 2530 }, CentreCase { 5, true, 0.0f, 560, 820, 2800 },
        // set 6, table F
        CentreCase { 6, false, 1.0f, 380, 1100, 2400 }, CentreCase { 6, true, 1.0f / 9.0f, 350, 1950, 2700 }));

TEST(Formants, UnknownSetFallsBackToSetZero)
{
    for (int value : { -1, 7, 9, 1000 })
        EXPECT_EQ(&vowelSetFor(value), &vowelSetFor(0)) << value;
    EXPECT_NE(&vowelSetFor(6), &vowelSetFor(0));
}

TEST(Formants, InterpolatesFirstFormantLogarithmically)
{
    // Vowel 0.025 in set 0: position 0.1, a tenth of the way from row 0 to row 1.
    const auto f = formantsAt(vowelSetFor(0), false, 0.025f, formantShiftFor(0.5f));
    EXPECT_NEAR(f.f1, std::exp(0.9 * std::log(800.0) + 0.1 * std::log(400.0)), 0.05);
    EXPECT_NEAR(f.f2, 0.9f * 1200 + 0.1f * 2250, 0.05f);
    EXPECT_NEAR(f.f3, 2800.0f, 0.05f);
}

TEST(Formants, ShiftMultipliers)
{
    const auto low = formantShiftFor(0.0f), mid = formantShiftFor(0.5f), high = formantShiftFor(1.0f);
    EXPECT_FLOAT_EQ(low.m1, 0.9f);
    EXPECT_FLOAT_EQ(low.m2, 0.6f);
    EXPECT_FLOAT_EQ(low.m3, 0.35f);
    EXPECT_FLOAT_EQ(mid.m1, 1.0f);
    EXPECT_FLOAT_EQ(mid.m3, 1.0f);
    EXPECT_FLOAT_EQ(high.m2, 1.5f);
    EXPECT_FLOAT_EQ(formantShiftFor(0.75f).m3, 1.45f);

    // Shift 1 moves F3 of row 0 of table A to 2900 x 1.9.
    EXPECT_NEAR(formantsAt(vowelSetFor(1), false, 0.0f, high).f3, 5510.0f, 0.05f);
}

TEST(Formants, FrequenciesStayWithinAudioRange)
{
    FormantShift extreme;
    extreme.m1 = extreme.m2 = extreme.m3 = 100.0f;
    const auto up = formantsAt(vowelSetFor(2), false, 0.3f, extreme);
    EXPECT_EQ(up.f3, 20000.0f);
    extreme.m1 = extreme.m2 = extreme.m3 = 0.0f;
    const auto down = formantsAt(vowelSetFor(2), false, 0.3f, extreme);
    EXPECT_EQ(down.f1, 20.0f);
    // A modulated position beyond 1 stays on the last vowel.
    const auto beyond = formantsAt(vowelSetFor(2), false, 3.0f, formantShiftFor(0.5f));
    EXPECT_NEAR(beyond.f2, 1260.0f, 0.05f);
}

TEST(Formants, LabelsInSetOrder)
{
    EXPECT_STREQ(vowelSetLabels[0], "Vowels: Classic");
    EXPECT_STREQ(vowelSetLabels[2], "Vowels: Full Spectrum");
    EXPECT_STREQ(vowelSetLabels[6], "Vowels: Taa");
}
