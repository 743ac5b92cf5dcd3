// The reference patches rendered through the real processor across block
// sizes and sample rates, and under random parameter values.
#include "bench/patches/ReferencePatches.h"
#include "support/RenderSupport.h"
#include "support/TestSupport.h"

#include <cmath>
#include <random>

using vesk::patches::ReferencePatch;
using vesk::test::allFinite;
using vesk::test::NoteEvent;

namespace
{
// Events are grouped by note and not sorted by time: chord(2, 0, 100) gives positions 0, 100, 0,
// 100, so whatever takes the list has to place each event by its position.
std::vector<NoteEvent> chord(int notes, int at, int releaseAt)
{
    std::vector<NoteEvent> events;
    for (int i = 0; i < notes; ++i)
    {
        events.push_back({ at, vesk::patches::chordNote(i), true });
        events.push_back({ releaseAt, vesk::patches::chordNote(i), false });
    }
    return events;
}

// Exact zeros classify as FP_ZERO, so a silent buffer counts as 0 here.
int countSubnormals(const std::vector<float>& x)
{
    int n = 0;
    for (float v : x)
        n += std::fpclassify(v) == FP_SUBNORMAL ? 1 : 0;
    return n;
}

// Sums in double so that long renders do not lose small squares, and returns 0 for an empty
// buffer, where the division would give NaN.
double rms(const std::vector<float>& x)
{
    double sum = 0.0;
    for (float v : x)
        sum += (double) v * v;
    return x.empty() ? 0.0 : std::sqrt(sum / (double) x.size());
}

class ReferencePatchTest : public vesk::test::ProcessorTest
{
protected:
    const ReferencePatch& patch(const char* name)
    {
        const auto* p = vesk::patches::findReferencePatch(name);
        EXPECT_NE(p, nullptr) << name;
        return *p;
    }

    // Prepares before applying, with the same rate and block for both steps. The helper returns
    // void because ASSERT_TRUE needs that, and a failed assertion leaves this helper but not the
    // calling test.
    void apply(VeskProcessor& p, const ReferencePatch& patch, double rate, int block)
    {
        p.prepareToPlay(rate, block);
        const auto error = vesk::patches::applyReferencePatch(p, patch, rate, block);
        ASSERT_TRUE(error.isEmpty()) << error;
    }
};
} // namespace

// The defaults play a silent waveform whose one magnet sits on the centre
// line: a held chord is silence until the user bends the cycle. The two
// richer patches sound, and differently.
TEST_F(ReferencePatchTest, InitIsSilentAndTheRicherPatchesSoundDifferently)
{
    // Kept in table order; the indices 0, 1 and 2 below stand for the silent defaults and the two
    // richer patches.
    std::vector<vesk::test::Render> renders;
    for (const auto& reference : vesk::patches::referencePatches())
    {
        // A new processor for each patch, so no voice or effect tail of the one before can leak
        // into the comparison.
        processor = makeProcessor();
        apply(*processor, reference, 48000.0, 512);
        // 24000 samples are half a second at 48 kHz. The release at 18000 leaves the last 6000
        // samples for the tail.
        renders.push_back(vesk::test::renderProcessor(*processor, 24000, 512, chord(4, 0, 18000)));
        EXPECT_TRUE(allFinite(renders.back().left) && allFinite(renders.back().right)) << reference.name;
    }
    // Fatal, because the lines below index three renders.
    ASSERT_EQ(renders.size(), 3u);
    EXPECT_LT(vesk::test::peak(renders[0].left), 1e-6);
    EXPECT_GT(rms(renders[1].left), 1e-3);
    EXPECT_GT(rms(renders[2].left), 1e-3);
    // The mean absolute difference per sample. Both renders have the same length, so one index
    // serves both.
    double difference = 0.0;
    for (size_t i = 0; i < renders[1].left.size(); ++i)
        difference += std::abs(renders[2].left[i] - renders[1].left[i]);
    EXPECT_GT(difference / (double) renders[1].left.size(), 1e-3);
}

TEST_F(ReferencePatchTest, AnUnknownParameterIsReportedAndStopsThePatch)
{
    // The order matters: a valid entry, the unknown one, then a valid one that must not be
    // reached.
    ReferencePatch broken { "broken", { { "gain", 0.2f }, { "noSuchParameter", 1.0f }, { "pitch", 5.0f } }, {}, "" };
    processor = makeProcessor();
    const auto error = vesk::patches::applyReferencePatch(*processor, broken, 48000.0, 512);
    EXPECT_TRUE(error.contains("noSuchParameter")) << error;
    // Had the patch gone on past the unknown name, pitch would read 5 here.
    EXPECT_FLOAT_EQ(processor->parameters.getRawParameterValue("pitch")->load(), 0.0f);
}

// One processor per patch and rate, prepared again for every block size, as a
// host does when its settings change.
class PatchAcrossHostSettings : public ReferencePatchTest,
                                public ::testing::WithParamInterface<std::tuple<const char*, double>>
{
};

TEST_P(PatchAcrossHostSettings, RendersFiniteOutputWithoutSubnormals)
{
    const auto [name, rate] = GetParam();
    processor = makeProcessor();
    for (int block : { 1, 17, 64, 512, 2048, 4096, 8192 })
    {
        SCOPED_TRACE("block " + std::to_string(block));
        apply(*processor, patch(name), rate, block);
        // At least four blocks and at least 12000 samples: block 64 renders 12000, block 8192
        // renders 32768. The chord starts half a block in, so for blocks above 1 the note-on falls
        // inside a block and not on its edge.
        const int total = std::max(4 * block, 12000);
        const auto out = vesk::test::renderProcessor(*processor, total, block, chord(3, block / 2, total * 3 / 4));
        EXPECT_TRUE(allFinite(out.left) && allFinite(out.right));
        EXPECT_EQ(countSubnormals(out.left) + countSubnormals(out.right), 0);
        // The name is a const char*, so without the std::string this would compare pointers.
        if (std::string(name) != "init") // the defaults are silent
        {
            EXPECT_GT(vesk::test::peak(out.left), 1e-4);
        }
        // A loose ceiling that catches runaway feedback or gain, not a loudness target.
        EXPECT_LT(vesk::test::peak(out.left), 8.0f);
        processor->releaseResources();
    }
}

INSTANTIATE_TEST_SUITE_P(ReferencePatches, PatchAcrossHostSettings,
                         ::testing::Combine(::testing::Values("init", "rich", "heavy"),
                                            ::testing::Values(22050.0, 44100.0, 48000.0, 96000.0, 192000.0)),
                         [](const auto& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names. The cast to int turns 44100.0 into "rich_44100"; the double
                             // itself would print with a decimal point.
                             return std::string(std::get<0>(info.param)) + "_"
                                    + std::to_string((int) std::get<1>(info.param));
                         });

// Every parameter at a random normalised value each round while a chord
// sounds; a fixed seed makes any failure repeatable.
TEST_F(ReferencePatchTest, RandomParameterValuesKeepTheOutputFinite)
{
    processor = makeProcessor();
    auto& p = *processor;
    apply(p, patch("rich"), 48000.0, 256);
    const auto& all = p.getParameters();
    // The loop below draws one value per parameter in list order, so a parameter added or removed
    // shifts each later draw and the same seed then tests other values.
    ASSERT_EQ(all.size(), 778);

    std::mt19937 random(20261221u);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    juce::AudioBuffer<float> buffer(2, 256);
    juce::MidiBuffer midi;
    float worst = 0.0f;
    for (int round = 0; round < 300; ++round)
    {
        for (auto* parameter : all)
            parameter->setValueNotifyingHost(unit(random));
        if (round % 50 == 0)
            p.prepareToPlay(48000.0, 256); // let the module switches follow
        // Without this the events of an earlier round would be played again.
        midi.clear();
        // Notes start in rounds 0, 20, 40 and so on, and stop 15 rounds later. Integer division
        // pairs them: rounds 20 and 35 both give 1, so the same four notes are released. The
        // offsets, at most 39 and 51, stay inside the 256-sample block.
        if (round % 20 == 0)
            for (int i = 0; i < 4; ++i)
                midi.addEvent(juce::MidiMessage::noteOn(1, vesk::patches::chordNote(i + round / 20), 0.9f), i * 13);
        if (round % 20 == 15)
            for (int i = 0; i < 4; ++i)
                midi.addEvent(juce::MidiMessage::noteOff(1, vesk::patches::chordNote(i + round / 20)), i * 17);
        p.processBlock(buffer, midi);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 256; ++i)
            {
                const float v = buffer.getSample(c, i);
                ASSERT_TRUE(std::isfinite(v)) << "round " << round << " channel " << c << " sample " << i;
                worst = std::max(worst, std::abs(v));
            }
    }
    // The peak is recorded for the report and not limited, since random gains may be loud; the
    // test demands finite samples.
    RecordProperty("worstPeak", std::to_string(worst));
}
