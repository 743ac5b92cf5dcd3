#pragma once

// Formant tables and vowel sets shared by the voices' vowel filter and the
// master extra filter. Every row is one vowel: the centre frequencies of its
// first three formants in Hz.

struct FormantRow
{
    float f1, f2, f3;
};

// A vowel set walks a table along a sequence of count + 1 row numbers; the
// contrast sequence reorders the same rows for bigger jumps between vowels.
struct VowelSet
{
    const FormantRow* table;
    int tableRows;
    int count; // N: the sequence has N + 1 entries
    const int* normal;
    const int* contrast;
    const float* logF1; // std::log of each row's F1, worked out when the module loads
};

constexpr int numVowelSets = 7;

// The set for a vowel-set value; anything other than 1 .. 6 selects set 0.
const VowelSet& vowelSetFor(int index) noexcept;

// The settings panel's texts, in vowel-set order.
extern const char* const vowelSetLabels[numVowelSets];

// Per-formant multipliers of the formant-shift knob (0.5 is neutral); each
// is linear on either half of the knob.
struct FormantShift
{
    float m1 = 1.0f, m2 = 1.0f, m3 = 1.0f;
};

FormantShift formantShiftFor(float shift) noexcept;

struct FormantFrequencies
{
    float f1, f2, f3;
};

// Formants at vowel position v (0 .. 1 along the sequence): F1 interpolated
// on a logarithmic scale, F2 and F3 linearly, each shifted and then held
// within 20 Hz .. 20 kHz.
FormantFrequencies formantsAt(const VowelSet& set, bool contrast, float vowel,
                              const FormantShift& shift) noexcept;
