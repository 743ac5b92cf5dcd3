// The waveform screen writes the magnet records and the position-modulation
// slots on the message thread while the audio thread reads and moves them.
// Run under ThreadSanitizer in CI, where a plain field shared by the two is a
// report.
#include "bench/patches/ReferencePatches.h"
#include "processor/VeskProcessor.h"
#include "support/TestSupport.h"

#include <atomic>
#include <cmath>
#include <thread>

using vesk::test::ProcessorTest;

TEST_F(ProcessorTest, MagnetRecordsEditedWhileRendering)
{
    processor = makeProcessor();
    auto& p = *processor;
    const auto error = vesk::patches::applyReferencePatch(p, *vesk::patches::findReferencePatch("rich"), 48000.0, 256);
    ASSERT_TRUE(error.isEmpty()) << error;

    std::atomic<bool> stop { false };
    std::thread editor([&] {
        float t = 0.0f;
        while (!stop.load())
        {
            // What a drag, a resize, a flick and a position assignment write.
            for (int m = 0; m < kNumMagnets; ++m)
            {
                auto& rec = p.magnets[m];
                t += 0.001f;
                rec.fromInside = (m + (int) (t * 100.0f)) % 2 == 0;
                rec.posX = 0.5f + 0.4f * std::sin(t + (float) m);
                rec.posY = 0.5f + 0.4f * std::cos(t);
                rec.size = 0.05f + 0.04f * std::sin(t * 3.0f);
                rec.velocityX = 0.0f;
                rec.dirX = rec.posX > 0.5f ? 1.0f : -1.0f;
                auto& slot = p.posModSlots[m][0];
                slot.startX = rec.posX;
                slot.endX = rec.posX + 0.1f;
                slot.source = 2;
                slot.active = m % 3 == 0;
                // And what the drawing reads.
                volatile float seen = rec.posX + rec.velocityY + (rec.exists ? 1.0f : 0.0f);
                (void) seen;
            }
            std::this_thread::yield();
        }
    });

    juce::AudioBuffer<float> buffer(2, 256);
    juce::MidiBuffer midi;
    bool finite = true;
    for (int b = 0; b < 300; ++b)
    {
        midi.clear();
        if (b == 0)
            midi.addEvent(juce::MidiMessage::noteOn(1, 60, 0.8f), 0);
        p.processBlock(buffer, midi);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 256; ++i)
                finite = finite && std::isfinite(buffer.getSample(c, i));
    }
    stop.store(true);
    editor.join();
    EXPECT_TRUE(finite);
}

TEST(MagnetRecord, CopyCarriesEveryValue)
{
    // Duplicating a magnet copies its whole record, field by field.
    MagnetState a;
    a.exists = true;
    a.posX = 0.25f;
    a.polarity = 0.75f;
    a.cluster = 1;
    a.colour = 0xFF123456u;
    a.fromInside = true;
    MagnetState b;
    b = a;
    const MagnetState c(a);
    for (const MagnetState* m : { static_cast<const MagnetState*>(&b), &c })
    {
        EXPECT_TRUE(m->exists);
        EXPECT_FLOAT_EQ(m->posX, 0.25f);
        EXPECT_FLOAT_EQ(m->polarity, 0.75f);
        EXPECT_EQ(m->cluster, 1);
        EXPECT_EQ(m->colour, 0xFF123456u);
        EXPECT_TRUE(m->fromInside);
    }
    a.posX = 0.9f; // copies are independent
    EXPECT_FLOAT_EQ(b.posX, 0.25f);
}
