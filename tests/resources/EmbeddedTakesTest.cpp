/*
 * Checks the sixty embedded drum takes, six instruments with ten takes each. Each take must be a
 * well-formed WAV of fixed format, length and level, differ from every other take, and sound in
 * its instrument's register. decodeTake turns the embedded bytes into channel-0 samples, which
 * feed the peak, correlation and spectrum helpers. magnitudeSpectrum underlies both
 * spectralCentroid and strongestFrequency. The generator tests run an external program and compare
 * its output byte for byte with the embedded takes.
 */
#include <gtest/gtest.h>

#include "TestPaths.h"
#include "TestSupport.h"

#include <BinaryData.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
constexpr int numInstruments = 6;
constexpr int takesPerInstrument = 10;
// Names the instruments in failure messages, in the same order as the instrument index used to
// find takes.
constexpr const char* instrumentWords[numInstruments] = { "bassdrum", "congalow", "congahigh", "bongo", "claves", "maracas" };

struct EmbeddedTake
{
    const char* fileName;
    const char* data;
    int size;
};

// gtest calls this to print a parameter, so a failing case names the file instead of dumping the
// struct's bytes.
void PrintTo (const EmbeddedTake& take, std::ostream* out)
{
    *out << take.fileName;
}

// Adjacent literals and token pasting build both names: TUMBALO_TAKE (bongo, 3) gives
// "tumbalo_bongo3.wav" together with BinaryData::tumbalo_bongo3_wav and its size constant.
#define TUMBALO_TAKE(word, n) EmbeddedTake { "tumbalo_" #word #n ".wav", BinaryData::tumbalo_##word##n##_wav, BinaryData::tumbalo_##word##n##_wavSize }
#define TUMBALO_TEN_TAKES(word)                                                              \
    TUMBALO_TAKE (word, 1), TUMBALO_TAKE (word, 2), TUMBALO_TAKE (word, 3), TUMBALO_TAKE (word, 4), \
    TUMBALO_TAKE (word, 5), TUMBALO_TAKE (word, 6), TUMBALO_TAKE (word, 7), TUMBALO_TAKE (word, 8), \
    TUMBALO_TAKE (word, 9), TUMBALO_TAKE (word, 10)

// In the processor's order: instrument x 10 + (take - 1).
const std::array<EmbeddedTake, numInstruments * takesPerInstrument> embeddedTakes { {
    TUMBALO_TEN_TAKES (bassdrum), TUMBALO_TEN_TAKES (congalow), TUMBALO_TEN_TAKES (congahigh),
    TUMBALO_TEN_TAKES (bongo),    TUMBALO_TEN_TAKES (claves),   TUMBALO_TEN_TAKES (maracas),
} };

#undef TUMBALO_TEN_TAKES
#undef TUMBALO_TAKE

// opened stays false when the bytes are not a readable WAV, and the other fields then keep their
// zero values; samples holds channel 0 only.
struct DecodedTake
{
    bool opened = false;
    unsigned int numChannels = 0;
    double sampleRate = 0.0;
    unsigned int bitsPerSample = 0;
    std::vector<float> samples;
};

DecodedTake decodeTake (const EmbeddedTake& take)
{
    juce::WavAudioFormat wav;
    // The memory stream reads the embedded bytes in place without copying them; the true argument
    // makes JUCE delete the stream if opening fails, and otherwise the reader owns it.
    std::unique_ptr<juce::AudioFormatReader> reader (
        wav.createReaderFor (new juce::MemoryInputStream (take.data, (size_t) take.size, false), true));

    DecodedTake decoded;
    if (reader == nullptr)
        return decoded;

    decoded.opened = true;
    decoded.numChannels = reader->numChannels;
    decoded.sampleRate = reader->sampleRate;
    decoded.bitsPerSample = reader->bitsPerSample;

    // The buffer is sized for the whole take in every channel so that a single read call fills it.
    juce::AudioBuffer<float> buffer ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&buffer, 0, (int) reader->lengthInSamples, 0, true, true);
    // Only the first channel is kept; the format test expects mono anyway.
    decoded.samples.assign (buffer.getReadPointer (0), buffer.getReadPointer (0) + buffer.getNumSamples());
    return decoded;
}

// 2^16 = 65536 points give bins 44100 / 65536 ≈ 0.673 Hz apart, and the longest accepted take,
// 1.13 s or 49833 samples, fits inside a single transform.
constexpr int spectrumOrder = 16;
constexpr int spectrumSize = 1 << spectrumOrder;

// Magnitudes of the whole take, zero-padded; bin k lies at k * rate / spectrumSize.
std::vector<float> magnitudeSpectrum (const std::vector<float>& samples)
{
    // The frequency-only transform needs a working buffer twice the transform size, and the zeros
    // past the take act as padding.
    std::vector<float> work ((size_t) spectrumSize * 2, 0.0f);
    std::copy_n (samples.begin(), std::min<size_t> (samples.size(), spectrumSize), work.begin());
    juce::dsp::FFT (spectrumOrder).performFrequencyOnlyForwardTransform (work.data(), true);
    // Keeps bins 0 to 32767, the half of the spectrum below the Nyquist frequency.
    work.resize (spectrumSize / 2);
    return work;
}

// Power-weighted: the sounding tone counts, the brief broadband attack hardly does.
double spectralCentroid (const std::vector<float>& samples, double sampleRate)
{
    const auto spectrum = magnitudeSpectrum (samples);
    double weighted = 0.0, total = 0.0;
    // Starts at bin 1 so a DC offset never pulls the centroid down.
    for (size_t k = 1; k < spectrum.size(); ++k)
    {
        const double power = (double) spectrum[k] * spectrum[k];
        weighted += power * (double) k * sampleRate / spectrumSize;
        total += power;
    }
    // A silent take has no power at all and yields 0 Hz rather than a division by zero.
    return total > 0.0 ? weighted / total : 0.0;
}

double strongestFrequency (const std::vector<float>& samples, double sampleRate)
{
    const auto spectrum = magnitudeSpectrum (samples);
    // Skips bin 0 for the same reason; a peak at bin 100 reports 100 × 44100 / 65536 ≈ 67.3 Hz.
    const auto peak = std::max_element (spectrum.begin() + 1, spectrum.end());
    return (double) std::distance (spectrum.begin(), peak) * sampleRate / spectrumSize;
}

// Largest absolute sample from index from onward; an empty range gives 0.
double peakOf (const std::vector<float>& samples, size_t from = 0)
{
    float peak = 0.0f;
    for (size_t i = from; i < samples.size(); ++i)
        peak = std::max (peak, std::abs (samples[i]));
    return peak;
}

class EachEmbeddedTake : public ::testing::TestWithParam<EmbeddedTake>
{
};

struct ScopedTemporaryFolder
{
    // getNonexistentChildFile only picks an unused name and does not create the folder, so the
    // generator must create it; the destructor removes whatever ends up there.
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("tumbalo-takes", "", false);
    ~ScopedTemporaryFolder() { folder.deleteRecursively(); }
};
} // namespace

TEST_P (EachEmbeddedTake, IsMonoFortyFourKiloHertzTwentyFourBitPcmOfTheRightLength)
{
    const auto& take = GetParam();
    // At 3 bytes per 24-bit mono sample, 1.13 s at 44100 Hz is 49833 samples, or 149499 bytes of
    // sample data before the header.
    EXPECT_GE (take.size, 46752);
    EXPECT_LE (take.size, 150062);

    const auto decoded = decodeTake (take);
    ASSERT_TRUE (decoded.opened);
    EXPECT_EQ (decoded.numChannels, 1u);
    EXPECT_EQ (decoded.sampleRate, 44100.0);
    EXPECT_EQ (decoded.bitsPerSample, 24u);

    const double seconds = (double) decoded.samples.size() / 44100.0;
    EXPECT_GE (seconds, 0.35);
    EXPECT_LE (seconds, 1.13);
}

TEST_P (EachEmbeddedTake, PeaksBelowMinusOneDecibelWithoutOffsetAndEndsInSilence)
{
    const auto decoded = decodeTake (GetParam());
    ASSERT_TRUE (decoded.opened);
    // More than 441 samples, so the 441-sample tail start below cannot wrap around below zero.
    ASSERT_GT (decoded.samples.size(), 441u);

    const double peak = peakOf (decoded.samples);
    // A peak of -1 dBFS is a gain of about 0.891, so a take must stay below that value.
    EXPECT_LT (juce::Decibels::gainToDecibels (peak), -1.0);
    // A stand-in or a broken generator would give a silent or nearly silent take.
    EXPECT_GT (juce::Decibels::gainToDecibels (peak), -12.0);

    double sum = 0.0;
    for (auto s : decoded.samples)
        sum += s;
    // The mean sample value is the DC offset, and it must stay within ±0.0001 of zero.
    EXPECT_LT (std::abs (sum / (double) decoded.samples.size()), 1.0e-4);

    // The last 10 ms lie below -100 dBFS: a take never ends in a click.
    EXPECT_LT (peakOf (decoded.samples, decoded.samples.size() - 441), 1.0e-5);
}

INSTANTIATE_TEST_SUITE_P (Takes, EachEmbeddedTake, ::testing::ValuesIn (embeddedTakes),
                          [] (const auto& testInfo)
                          {
                              // gtest accepts only letters, digits and underscores in parameter
                              // names, so the ".wav" is dropped and tests are named, for example,
                              // tumbalo_claves7.
                              return juce::File::createFileWithoutCheckingPath (testInfo.param.fileName)
                                  .getFileNameWithoutExtension()
                                  .toStdString();
                          });

TEST (EmbeddedTakes, AllSixtyAreDifferentFiles)
{
    // Sixty takes give 1770 pairs; memcmp runs only for equal sizes, so takes of different lengths
    // count as different without being read.
    for (size_t a = 0; a < embeddedTakes.size(); ++a)
        for (size_t b = a + 1; b < embeddedTakes.size(); ++b)
        {
            const auto& x = embeddedTakes[a];
            const auto& y = embeddedTakes[b];
            EXPECT_FALSE (x.size == y.size && std::memcmp (x.data, y.data, (size_t) x.size) == 0)
                << x.fileName << " and " << y.fileName;
        }
}

TEST (EmbeddedTakes, TakesOfOneInstrumentAreAudiblyDifferentHits)
{
    // Round robin only sounds natural if no take is a near copy of another: after matching their
    // loudness, two takes still differ by a clear share of their energy.
    for (int i = 0; i < numInstruments; ++i)
    {
        std::vector<std::vector<float>> takes;
        for (int t = 0; t < takesPerInstrument; ++t)
            takes.push_back (decodeTake (embeddedTakes[(size_t) (i * takesPerInstrument + t)]).samples);

        for (int a = 0; a < takesPerInstrument; ++a)
            for (int b = a + 1; b < takesPerInstrument; ++b)
            {
                const auto& x = takes[(size_t) a];
                const auto& y = takes[(size_t) b];
                // Compares only the overlap, the length of the shorter take.
                const size_t n = std::min (x.size(), y.size());
                double xx = 0.0, yy = 0.0, xy = 0.0;
                for (size_t k = 0; k < n; ++k)
                {
                    xx += (double) x[k] * x[k];
                    yy += (double) y[k] * y[k];
                    xy += (double) x[k] * y[k];
                }
                // Normalised correlation ignores scale, which is how loudness is matched: y = 0.5x
                // gives 0.5·xx / √(xx · 0.25·xx) = 1, an exact copy.
                const double correlation = xy / std::sqrt (xx * yy);
                EXPECT_LT (correlation, 0.99) << instrumentWords[i] << " takes " << a + 1 << " and " << b + 1;
            }
    }
}

TEST (EmbeddedTakes, DrumsRiseInPitchFromBassDrumToBongo)
{
    // Averages the centroid over ten takes per instrument; claves and maracas are computed but
    // left out of the comparisons below.
    std::array<double, numInstruments> meanCentroid {};
    for (int i = 0; i < numInstruments; ++i)
    {
        for (int t = 0; t < takesPerInstrument; ++t)
            meanCentroid[(size_t) i] += spectralCentroid (decodeTake (embeddedTakes[(size_t) (i * takesPerInstrument + t)]).samples, 44100.0);
        meanCentroid[(size_t) i] /= takesPerInstrument;
    }

    EXPECT_LT (meanCentroid[0], meanCentroid[1]) << "bass drum against conga low";
    EXPECT_LT (meanCentroid[1], meanCentroid[2]) << "conga low against conga high";
    EXPECT_LT (meanCentroid[2], meanCentroid[3]) << "conga high against bongo";
}

TEST (EmbeddedTakes, EachTunedInstrumentSoundsInItsOwnRegister)
{
    struct Register
    {
        int instrument;
        double lowestHz, highestHz;
    };
    // Inclusive frequency windows for the strongest bin of each take; maracas have no entry, so
    // their takes are not checked here.
    const Register registers[] = {
        { 0, 40.0, 70.0 },     // a deep bass drum
        { 1, 150.0, 240.0 },   // conga low
        { 2, 240.0, 360.0 },   // conga high
        { 3, 360.0, 650.0 },   // bongo
        { 4, 2000.0, 2600.0 }, // claves
    };

    for (const auto& r : registers)
        for (int t = 0; t < takesPerInstrument; ++t)
        {
            const auto& take = embeddedTakes[(size_t) (r.instrument * takesPerInstrument + t)];
            const double hz = strongestFrequency (decodeTake (take).samples, 44100.0);
            EXPECT_GE (hz, r.lowestHz) << take.fileName;
            EXPECT_LE (hz, r.highestHz) << take.fileName;
        }
}

TEST (TakesGenerator, RegeneratesExactlyTheEmbeddedBytes)
{
    const ScopedTemporaryFolder temporary;
    const auto& folder = temporary.folder;

    juce::ChildProcess generator;
    // TUMBALO_TAKES_GENERATOR is the generator's executable path; it gets the output folder as its
    // only argument.
    ASSERT_TRUE (generator.start (juce::StringArray { TUMBALO_TAKES_GENERATOR, folder.getFullPathName() }));
    ASSERT_TRUE (generator.waitForProcessToFinish (tumbalo::test::giveUpMs (120000)));
    EXPECT_EQ (generator.getExitCode(), 0u);

    for (const auto& take : embeddedTakes)
    {
        juce::MemoryBlock fresh;
        ASSERT_TRUE (folder.getChildFile (take.fileName).loadFileAsData (fresh)) << take.fileName;
        // Every regenerated file must match its embedded counterpart byte for byte.
        EXPECT_TRUE (fresh == juce::MemoryBlock (take.data, (size_t) take.size)) << take.fileName;
    }
    // A non-recursive count equal to 60 shows the generator wrote no files beyond the takes.
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false).size(), (int) embeddedTakes.size());
}

TEST (TakesGenerator, FailsWhenItCannotCreateTheOutputFolder)
{
    juce::TemporaryFile blocker;
    // A regular file stands where the output folder's parent should be, so the "takes" folder
    // beneath it cannot be created.
    ASSERT_TRUE (blocker.getFile().replaceWithText ("not a folder"));

    juce::ChildProcess generator;
    ASSERT_TRUE (generator.start (juce::StringArray { TUMBALO_TAKES_GENERATOR,
                                                      blocker.getFile().getChildFile ("takes").getFullPathName() }));
    ASSERT_TRUE (generator.waitForProcessToFinish (tumbalo::test::giveUpMs (120000)));
    EXPECT_NE (generator.getExitCode(), 0u);
}
