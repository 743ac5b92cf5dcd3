// Mono mode as a host plays it: a fresh instance whose start-up defaults
// switch mono on with the mono module shown, two overlapping keys, and the
// pitch of what comes out, followed window by window.
#include "hosted/HostedFixture.h"
#include "support/PitchTrack.h"

#include <cmath>
#include <string>
#include <vector>

using vesk::test::HostedVst3;
using vesk::test::PitchPoint;

namespace
{
constexpr double kRate = 48000.0;
constexpr int kC4 = 60, kE4 = 64;

double noteHz(int note)
{
    return 440.0 * std::pow(2.0, (note - 69) / 12.0);
}

struct MonoCase
{
    const char* name;
    int gap;              // samples from C4 to E4
    const char* retrigger; // "monoRetrigger" in the defaults file; null leaves it at its default
    double glide;         // "glideTime"
    int block;
};

// What a user who saved mono settings as start-up defaults has on disk: the
// parameters the case sets, the rest left to their defaults, and the mono
// module in the module order.
juce::String startupDefaults(const MonoCase& c)
{
    juce::XmlElement root("PARAMETERS");
    root.setAttribute("spawnOrder", "M");
    root.setAttribute("spawnExtraIdx", "0");
    auto param = [&root](const char* id, const juce::String& value) {
        auto* child = root.createNewChildElement("PARAM");
        child->setAttribute("id", id);
        child->setAttribute("value", value);
    };
    param("monoEnabled", "1");
    param("glideTime", juce::String(c.glide));
    param("oscShape", "3"); // saw
    if (c.retrigger != nullptr)
        param("monoRetrigger", c.retrigger);
    return root.toString();
}

struct Timeline
{
    int c4On, e4On, e4Off, end;
};

// The mid signal of the whole performance: C4 held, E4 pressed over it and
// held for two seconds, then released while C4 is still held.
std::vector<float> perform(juce::AudioPluginInstance& plugin, const Timeline& t, int block)
{
    std::vector<float> mid;
    juce::AudioBuffer<float> buffer(2, block);
    juce::MidiBuffer midi;
    for (int at = 0; at < t.end; at += block)
    {
        buffer.clear();
        midi.clear();
        auto put = [&](int when, const juce::MidiMessage& m) {
            if (when >= at && when < at + block)
                midi.addEvent(m, when - at);
        };
        put(t.c4On, juce::MidiMessage::noteOn(1, kC4, 0.8f));
        put(t.e4On, juce::MidiMessage::noteOn(1, kE4, 0.8f));
        put(t.e4Off, juce::MidiMessage::noteOff(1, kE4));
        plugin.processBlock(buffer, midi);
        for (int i = 0; i < block; ++i)
            mid.push_back(0.5f * (buffer.getSample(0, i) + buffer.getSample(1, i)));
    }
    return mid;
}

std::vector<PitchPoint> track(const std::vector<float>& mid, int from, int to)
{
    return vesk::test::pitchTrack(mid, kRate, (size_t) from, (size_t) to, 2048, 1200, 100.0, 1000.0);
}

std::string describe(const std::vector<PitchPoint>& points)
{
    // About one window in ten of a second.
    std::string text;
    for (size_t w = 0; w < points.size(); w += 4)
        text += juce::String(points[w].seconds, 2).toStdString() + " s " + juce::String(points[w].hz, 1).toStdString()
                + " Hz  ";
    return text;
}

// What is wrong with a stretch that should be one voice moving from one
// note to the other: every window a clear single tone between the two, never
// turning back, starting at the sounding note and ending on the target.
// Without glide the target sounds from the first window on. Empty when
// nothing is.
std::string moveFault(const std::vector<PitchPoint>& points, double fromHz, double toHz, bool glide)
{
    if (points.size() < 5)
        return "too short to follow";
    const double low = std::min(fromHz, toHz), high = std::max(fromHz, toHz);
    const double sign = toHz > fromHz ? 1.0 : -1.0;
    for (size_t w = 0; w < points.size(); ++w)
    {
        const auto& p = points[w];
        const std::string at = " at " + juce::String(p.seconds, 3).toStdString() + " s";
        if (p.clarity < 0.9)
            return "not one clear tone" + at;
        if (!glide)
        {
            if (std::abs(p.hz - toHz) > 0.01 * toHz)
                return "not on the new note" + at;
            continue;
        }
        if (p.hz < 0.99 * low || p.hz > 1.01 * high)
            return "outside the two notes" + at;
        if (w > 0 && sign * (p.hz - points[w - 1].hz) < -0.005 * high)
            return "the glide turns back" + at;
    }
    if (glide && std::abs(points.front().hz - fromHz) > 0.04 * fromHz)
        return "the glide does not start at the sounding note";
    if (std::abs(points.back().hz - toHz) > 0.01 * toHz)
        return "does not arrive on the new note";
    return {};
}
} // namespace

// C4 held, E4 pressed over it, E4 released: one voice that goes from C4 to
// E4 and back, gliding when a glide time is set, whether E4 comes in C4's own
// block or 300 ms later, with the retrigger switch on (its default) or off.
TEST_F(HostedVst3, MonoOverlappingKeysMoveOneVoiceFromTheHeldNote)
{
    const MonoCase cases[] = {
        { "legato, same block", 96, "0", 0.3, 512 },
        { "legato, 300 ms", 14400, "0", 0.3, 512 },
        { "legato, same block, no glide", 96, "0", 0.0, 512 },
        { "legato, 300 ms, no glide", 14400, "0", 0.0, 512 },
        { "retrigger, same block", 96, nullptr, 0.3, 512 },
        { "retrigger, 300 ms", 14400, nullptr, 0.3, 512 },
        { "retrigger, same block, no glide", 96, nullptr, 0.0, 512 },
        { "retrigger, 300 ms, no glide", 14400, nullptr, 0.0, 512 },
        { "legato, 300 ms, 1000-sample blocks", 14400, "0", 0.3, 1000 },
        { "retrigger, 300 ms, 64-sample blocks", 14400, nullptr, 0.3, 64 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(userFolder().createDirectory());
        ASSERT_TRUE(userFolder().getChildFile("default.start").replaceWithText(startupDefaults(c)));

        juce::String error;
        auto plugin = load(error, kRate, c.block);
        ASSERT_NE(plugin, nullptr) << error;
        plugin->prepareToPlay(kRate, c.block);

        // A tenth of a second of silence first, as a host starts a transport.
        Timeline t;
        t.c4On = (int) (0.1 * kRate);
        t.e4On = t.c4On + c.gap;
        t.e4Off = t.e4On + (int) (2.0 * kRate);
        t.end = t.e4Off + (int) (2.0 * kRate);
        const auto mid = perform(*plugin, t, c.block);
        plugin->releaseResources();

        if (c.gap > 4800)
        {
            // C4 alone: a steady C4 at the glide's starting point.
            const auto before = track(mid, t.c4On + 2400, t.e4On);
            EXPECT_EQ(moveFault(before, noteHz(kC4), noteHz(kC4), false), "") << describe(before);
        }
        const auto up = track(mid, t.e4On, t.e4Off);
        EXPECT_EQ(moveFault(up, noteHz(kC4), noteHz(kE4), c.glide > 0.0), "") << "E4 over C4: " << describe(up);
        const auto down = track(mid, t.e4Off, t.end);
        EXPECT_EQ(moveFault(down, noteHz(kE4), noteHz(kC4), c.glide > 0.0), "") << "E4 released: " << describe(down);
    }
}
