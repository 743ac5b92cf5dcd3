// Compares two renders sample by sample: the proof that an optimisation left
// the sound alone beyond float rounding.
//
//   vesk_compare before.wav after.wav [--tolerance 1e-5]
//
// Prints the largest difference, absolute and relative to the louder file's
// peak, and where it is; exits with 1 when the relative difference is above
// the tolerance or the files differ in length, rate or channels.
#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstdio>

int main(int argc, char** argv)
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add(argv[i]);
    if (args.size() < 2)
    {
        std::fprintf(stderr, "usage: vesk_compare before.wav after.wav [--tolerance 1e-5]\n");
        return 2;
    }
    const int t = args.indexOf("--tolerance");
    const double tolerance = t >= 0 && t + 1 < args.size() ? args[t + 1].getDoubleValue() : 1e-5;

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    juce::AudioBuffer<float> audio[2];
    double rate[2] {};
    for (int k = 0; k < 2; ++k)
    {
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile(args[k]);
        std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(file));
        if (reader == nullptr)
        {
            std::fprintf(stderr, "cannot read %s\n", file.getFullPathName().toRawUTF8());
            return 2;
        }
        rate[k] = reader->sampleRate;
        audio[k].setSize((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read(&audio[k], 0, (int) reader->lengthInSamples, 0, true, true);
    }
    if (audio[0].getNumChannels() != audio[1].getNumChannels() || audio[0].getNumSamples() != audio[1].getNumSamples()
        || rate[0] != rate[1])
    {
        std::printf("the renders differ in channels, length or rate\n");
        return 1;
    }

    double peak = 0.0, worst = 0.0;
    int worstChannel = 0, worstSample = 0;
    for (int c = 0; c < audio[0].getNumChannels(); ++c)
        for (int i = 0; i < audio[0].getNumSamples(); ++i)
        {
            const double a = audio[0].getSample(c, i), b = audio[1].getSample(c, i);
            peak = std::max({ peak, std::abs(a), std::abs(b) });
            const double d = std::isfinite(a) && std::isfinite(b) ? std::abs(a - b) : HUGE_VAL;
            if (d > worst)
            {
                worst = d;
                worstChannel = c;
                worstSample = i;
            }
        }
    const double relative = worst / std::max(peak, 1e-30);
    std::printf("peak %.6g, largest difference %.3g (%.3g of the peak) at channel %d sample %d\n", peak, worst,
                peak > 0.0 ? relative : 0.0, worstChannel, worstSample);
    return worst == 0.0 || relative <= tolerance ? 0 : 1;
}
