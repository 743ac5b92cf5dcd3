// Restored states rendered through the real audio block, with no editor.

#include "processor/VeskProcessor.h"
#include "support/RenderSupport.h"
#include "support/StateSupport.h"
#include "support/TestSupport.h"

using namespace vesk::test;

namespace
{
// The first notes start after four blocks, at samples 1034 and 1224, both off a block boundary.
// They end at samples 7680 and 8192.
constexpr int kBlock = 256;
const std::vector<NoteEvent> kNotes = { { 4 * kBlock + 10, 57, true }, { 4 * kBlock + 200, 64, true },
                                        { 30 * kBlock, 57, false }, { 32 * kBlock, 64, false } };

// Root mean square of the sample differences over both channels, hence the division by twice the
// length. A constant gap of 0.1 on both sides gives sqrt(0.02 n / 2n) = 0.1. The first render must
// not be empty and the second must be at least as long.
double rmsDifference(const Render& a, const Render& b)
{
    double sum = 0.0;
    for (size_t i = 0; i < a.left.size(); ++i)
        sum += (a.left[i] - b.left[i]) * (a.left[i] - b.left[i]) + (a.right[i] - b.right[i]) * (a.right[i] - b.right[i]);
    return std::sqrt(sum / (2.0 * (double) a.left.size()));
}

class StateRenderTest : public ProcessorTest
{
};
} // namespace

TEST_F(StateRenderTest, ARestoredStateRendersLikeTheOriginal)
{
    auto original = makeProcessor();
    fillRichState(*original, 0);
    const auto blob = saveBlob(*original);

    auto restored = makeProcessor();
    loadBlob(*restored, blob);

    for (auto* p : { original.get(), restored.get() })
    {
        // Both processors get the same preparation, and the mute counter is set after it so that
        // preparing cannot change it again.
        p->prepareToPlay(44100.0, kBlock);
        p->restoreMuteBlocks.store(VeskProcessor::kRestoreMuteBlocks); // the same start for both
    }
    // 48 blocks leave 16 after the last note ends, so the releases are compared too.
    const int total = 48 * kBlock;
    const auto a = renderProcessor(*original, total, kBlock, kNotes);
    const auto b = renderProcessor(*restored, total, kBlock, kNotes);

    // Checked first because two silent renders would match without showing anything.
    ASSERT_GT(peak(a.left), 1e-3f);
    ASSERT_TRUE(allFinite(a.left) && allFinite(b.left));
    EXPECT_LT(rmsDifference(a, b), 1e-6);
}

TEST_F(StateRenderTest, ChorusAndDelayOfAStateRenderWithoutAnEditor)
{
    auto source = makeProcessor();
    // The patch's one magnet lifted off the centre line, so the silent
    // oscillator it bends makes a sound.
    source->magnets[0].exists = true;
    setParam(*source, "magUpDown0", 0.8f);
    setParam(*source, "chorusEnabled", 1.0f);
    setParam(*source, "delayEnabled", 1.0f);
    setParam(*source, "chorusAmt", 1.0f);
    setParam(*source, "delayMix", 0.8f);
    setParam(*source, "delayFeedback", 0.6f);
    source->procOrder = "C,D";
    source->procExtraIdx = "-1,-1";
    const auto wet = saveBlob(*source);
    // The dry state comes from the same source with the order lists emptied and both switches off.
    // The amounts stay as they were, so the renders differ only through whether the effects run.
    source->procOrder = "";
    source->procExtraIdx = "";
    setParam(*source, "chorusEnabled", 0.0f);
    setParam(*source, "delayEnabled", 0.0f);
    const auto dry = saveBlob(*source);

    auto withEffects = makeProcessor();
    loadBlob(*withEffects, wet);
    auto withoutEffects = makeProcessor();
    loadBlob(*withoutEffects, dry);
    ASSERT_FALSE(withEffects->editorOpen.load());

    withEffects->prepareToPlay(44100.0, kBlock);
    withoutEffects->prepareToPlay(44100.0, kBlock);
    // 120 blocks are 30720 samples, about 0.7 s. The last note ends at block 32, which leaves room
    // for the echoes.
    const int total = 120 * kBlock;
    const auto a = renderProcessor(*withEffects, total, kBlock, kNotes);
    const auto b = renderProcessor(*withoutEffects, total, kBlock, kNotes);

    ASSERT_TRUE(allFinite(a.left) && allFinite(a.right));
    // Asked of the dry render, since a silent voice would leave nothing to compare the effects
    // with.
    ASSERT_GT(peak(b.left), 1e-3f);
    EXPECT_TRUE(withEffects->effectsChain.enabled[EffectsChain::chorusEffect].load());
    EXPECT_TRUE(withEffects->effectsChain.enabled[EffectsChain::delayEffect].load());
    // The effects change the sound, and the delay's echoes ring on after the dry
    // voices have died away.
    EXPECT_GT(rmsDifference(a, b), 1e-3);
    // Block 100 starts 17408 samples after the last note ends, about 0.39 s.
    const size_t tailFrom = (size_t) (100 * kBlock);
    // The added 1e-4 matters when the dry tail is exactly zero: ten times nothing would let any
    // tiny residue pass as an echo.
    EXPECT_GT(peak(a.left, tailFrom), 10.0f * peak(b.left, tailFrom) + 1e-4f);
}
