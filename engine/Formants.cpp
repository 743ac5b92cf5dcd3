/*
 * Turns a vowel position and a formant-shift amount into three formant frequencies. A caller picks
 * a set with vowelSetFor, gets multipliers from formantShiftFor and hands both to formantsAt,
 * which blends two neighbouring entries of the set's sequence. The sets point into constant tables
 * and row sequences, plus arrays of F1 logarithms filled during static initialisation. After that
 * nothing here is written, so the functions keep no state between calls and can run on several
 * threads at once.
 */
#include "engine/Formants.h"

#include <algorithm>
#include <cmath>

namespace
{
// Row order matters: the sequences below address rows by number, so moving or inserting a row
// means renumbering the sequences of the sets that use the table. Sets 1 and 2 share this one.
constexpr FormantRow tableA[] = {
    { 280, 2230, 2900 }, { 370, 2090, 2800 }, { 405, 2080, 2800 }, { 600, 1930, 2800 },
    { 860, 1550, 2800 }, { 850, 1610, 2800 }, { 480, 1600, 2500 }, { 500, 1500, 2500 },
    { 370, 1500, 2500 }, { 350, 1700, 2300 }, { 280, 1900, 2200 }, { 680, 1310, 2700 },
    { 830, 1170, 2800 }, { 560, 820, 2800 },  { 430, 980, 2830 },  { 400, 1100, 2500 },
    { 330, 1260, 2530 },
};

constexpr FormantRow tableB[] = {
    { 800, 1200, 2800 }, { 400, 2250, 2800 }, { 350, 2700, 2900 }, { 450, 800, 2830 }, { 325, 700, 2530 },
};

constexpr FormantRow tableC[] = {
    { 280, 2230, 2900 }, { 280, 1900, 2200 }, { 850, 1610, 2800 },
    { 400, 1300, 2500 }, { 330, 1260, 2530 }, { 430, 980, 2830 },
};

constexpr FormantRow tableD[] = {
    { 280, 2230, 2900 }, { 280, 1900, 2200 }, { 480, 2050, 2800 }, { 480, 1600, 2500 },
    { 300, 1100, 2500 }, { 330, 1260, 2530 }, { 850, 1610, 2800 }, { 430, 980, 2830 },
};

constexpr FormantRow tableE[] = {
    { 280, 2230, 2900 }, { 480, 2050, 2800 }, { 600, 1930, 2800 }, { 300, 1600, 2400 },
    { 450, 1500, 2500 }, { 850, 1610, 2800 }, { 650, 1300, 2700 }, { 400, 1300, 2500 },
    { 430, 980, 2830 },  { 560, 820, 2800 },  { 330, 1260, 2530 },
};

constexpr FormantRow tableF[] = {
    { 280, 2230, 2900 }, { 600, 1930, 2800 }, { 850, 1610, 2800 }, { 560, 820, 2800 },
    { 330, 1260, 2530 }, { 350, 1950, 2700 }, { 700, 1650, 2600 }, { 900, 1450, 2600 },
    { 650, 950, 2600 },  { 380, 1100, 2400 },
};

constexpr int set0Normal[] = { 0, 1, 2, 3, 4 };
constexpr int set0Contrast[] = { 4, 0, 3, 1, 2 };
constexpr int set1Normal[] = { 0, 2, 5, 16, 14 };
constexpr int set1Contrast[] = { 14, 5, 16, 2, 0 };
constexpr int set2Normal[] = { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16 };
constexpr int set2Contrast[] = { 13, 4, 14, 6, 15, 5, 12, 9, 16, 10, 11, 3, 8, 2, 7, 1, 0 };
constexpr int set3Normal[] = { 0, 1, 2, 3, 4, 5 };
constexpr int set3Contrast[] = { 5, 2, 4, 1, 3, 0 };
constexpr int set4Normal[] = { 0, 1, 2, 3, 6, 4, 5, 7 };
constexpr int set4Contrast[] = { 7, 6, 4, 1, 5, 2, 3, 0 };
constexpr int set5Normal[] = { 0, 1, 2, 3, 4, 5, 6, 7, 10, 8, 9 };
constexpr int set5Contrast[] = { 9, 4, 8, 3, 10, 5, 7, 2, 6, 1, 0 };
constexpr int set6Normal[] = { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 };
constexpr int set6Contrast[] = { 0, 5, 1, 6, 2, 7, 3, 8, 4, 9 };

template <typename T, int N>
constexpr int lengthOf(const T (&)[N])
{
    return N;
}

// The logarithms of the tables' F1 column, the same numbers std::log gives
// at every call, filled while the module loads.
float logA[lengthOf(tableA)], logB[lengthOf(tableB)], logC[lengthOf(tableC)], logD[lengthOf(tableD)],
    logE[lengthOf(tableE)], logF[lengthOf(tableF)];

template <int N>
bool fillLogs(const FormantRow (&table)[N], float (&logs)[N]) noexcept
{
    for (int i = 0; i < N; ++i)
        logs[i] = std::log(table[i].f1);
    return true;
}

// Each fillLogs returns true so that the && chain runs on through all six tables. Until this
// initialiser has run the arrays hold zeros, so a static initialiser elsewhere must not call
// formantsAt.
const bool logsFilled = fillLogs(tableA, logA) && fillLogs(tableB, logB) && fillLogs(tableC, logC)
                        && fillLogs(tableD, logD) && fillLogs(tableE, logE) && fillLogs(tableF, logF);

// The count is the sequence length less one, which makes it both the last valid index and the
// number of steps between vowels: five entries give 4.
#define VESK_VOWEL_SET(table, normal, contrast, logs) \
    { table, lengthOf(table), lengthOf(normal) - 1, normal, contrast, logs }

const VowelSet vowelSets[numVowelSets] = {
    VESK_VOWEL_SET(tableB, set0Normal, set0Contrast, logB),
    VESK_VOWEL_SET(tableA, set1Normal, set1Contrast, logA),
    VESK_VOWEL_SET(tableA, set2Normal, set2Contrast, logA),
    VESK_VOWEL_SET(tableC, set3Normal, set3Contrast, logC),
    VESK_VOWEL_SET(tableD, set4Normal, set4Contrast, logD),
    VESK_VOWEL_SET(tableE, set5Normal, set5Contrast, logE),
    VESK_VOWEL_SET(tableF, set6Normal, set6Contrast, logF),
};

#undef VESK_VOWEL_SET

// Each contrast sequence must be as long as its normal one.
static_assert(lengthOf(set0Normal) == lengthOf(set0Contrast), "vowel set 0");
static_assert(lengthOf(set1Normal) == lengthOf(set1Contrast), "vowel set 1");
static_assert(lengthOf(set2Normal) == lengthOf(set2Contrast), "vowel set 2");
static_assert(lengthOf(set3Normal) == lengthOf(set3Contrast), "vowel set 3");
static_assert(lengthOf(set4Normal) == lengthOf(set4Contrast), "vowel set 4");
static_assert(lengthOf(set5Normal) == lengthOf(set5Contrast), "vowel set 5");
static_assert(lengthOf(set6Normal) == lengthOf(set6Contrast), "vowel set 6");

inline float piecewise(float h, float atZero, float atHalf, float atOne) noexcept
{
    if (h <= 0.5f)
        return atZero + (atHalf - atZero) * (2.0f * h);
    return atHalf + (atOne - atHalf) * (2.0f * (h - 0.5f));
}

// NaN goes to the lower limit and an infinity to the limit on its side, so the result is finite
// whatever the shift was.
inline float limitFormant(float hz) noexcept
{
    if (std::isnan(hz))
        return 20.0f;
    return std::min(20000.0f, std::max(20.0f, hz));
}
} // namespace

const char* const vowelSetLabels[numVowelSets] = {
    "Vowels: Classic",  "Vowels: AEIOU",      "Vowels: Full Spectrum", "Vowels: Mandarin",
    "Vowels: Turkish",  "Vowels: Vietnamese", "Vowels: Taa",
};

const VowelSet& vowelSetFor(int index) noexcept
{
    if (index >= 1 && index < numVowelSets)
        return vowelSets[index];
    return vowelSets[0];
}

FormantShift formantShiftFor(float shift) noexcept
{
    FormantShift s;
    s.m1 = piecewise(shift, 0.9f, 1.0f, 1.1f);
    s.m2 = piecewise(shift, 0.6f, 1.0f, 1.5f);
    s.m3 = piecewise(shift, 0.35f, 1.0f, 1.9f);
    return s;
}

FormantFrequencies formantsAt(const VowelSet& set, bool contrast, float vowel,
                              const FormantShift& shift) noexcept
{
    const int n = set.count;
    const int* sequence = contrast ? set.contrast : set.normal;

    float pos = static_cast<float>(n) * vowel;
    if (!(pos >= 0.0f))
        pos = 0.0f; // NaN or a negative position stays on the first vowel
    // Capping pos as a float comes first, because casting a float beyond the range of int is
    // undefined. From vowel 1 upward k equals n, so both lookups below land on the last entry and
    // frac no longer matters.
    const int k = std::min(static_cast<int>(std::min(pos, static_cast<float>(n))), n);
    const float frac = std::min(pos - static_cast<float>(k), 1.0f);
    const int ia = sequence[k], ib = sequence[std::min(k + 1, n)];
    const FormantRow& a = set.table[ia];
    const FormantRow& b = set.table[ib];

    const float logA1 = set.logF1 != nullptr ? set.logF1[ia] : std::log(a.f1);
    const float logB1 = set.logF1 != nullptr ? set.logF1[ib] : std::log(b.f1);
    // Blending logarithms makes the midpoint a geometric mean. Set 0 in normal order at vowel
    // 0.625 has pos 2.5, so rows 2 and 3 mix equally: F1 is sqrt(350 * 450), about 397 Hz, while
    // F2 is the plain average 1750 Hz.
    const float f1 = std::exp((1.0f - frac) * logA1 + frac * logB1);
    const float f2 = (1.0f - frac) * a.f2 + frac * b.f2;
    const float f3 = (1.0f - frac) * a.f3 + frac * b.f3;
    return { limitFormant(f1 * shift.m1), limitFormant(f2 * shift.m2), limitFormant(f3 * shift.m3) };
}
