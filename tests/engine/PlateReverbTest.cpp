/*
 * Tests PlateReverb as configured by setUpForInstrument. The checks cover the fixed line lengths
 * and tap positions at 44100, line capacities at extreme rates, finite and decaying impulse
 * responses, silence without denormals, the clamp on the filter coefficient, the composed filter
 * step against a literal four-pass recursion, predelay timing, dry pass-through at mix 0,
 * zero-length calls, prepare clearing the tail, and bitwise equality of the block and per-sample
 * paths. Stereo holds both channels as vectors and passes slices of them to process.
 */
#include <gtest/gtest.h>

#include "engine/PlateReverb.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <vector>

namespace
{
void configureAsProcessor (PlateReverb& reverb, float sampleRate)
{
    reverb.setUpForInstrument (sampleRate);
}

struct Stereo
{
    explicit Stereo (int n) : left ((size_t) n, 0.0f), right ((size_t) n, 0.0f) {}

    void process (PlateReverb& reverb, int start, int count)
    {
        // The same pointers are passed as input and output, so the reverb processes the slice in
        // place.
        float* channels[] = { left.data() + start, right.data() + start };
        reverb.process (channels, channels, count);
    }

    void processInBlocks (PlateReverb& reverb, int blockSize = 256)
    {
        // The last block is shortened to whatever samples remain.
        for (int start = 0; start < (int) left.size(); start += blockSize)
            process (reverb, start, std::min (blockSize, (int) left.size() - start));
    }

    // Sums the squares of both channels in double precision over the given range.
    double energy (int start, int count) const
    {
        double sum = 0.0;
        for (int i = start; i < start + count; ++i)
            sum += (double) left[(size_t) i] * left[(size_t) i] + (double) right[(size_t) i] * right[(size_t) i];
        return sum;
    }

    std::vector<float> left, right;
};

// The literal recursion the filters compose: a low update, three full passes, a band update,
// with 1e-25 added in double to every low update.
struct FourPassFilter
{
    // q stays at 2.0 and f is set by the test, so the literal filter differs from the composed one
    // only in how the steps are combined.
    float f = 0.0f, q = 2.0f, low = 0.0f, band = 0.0f;

    float process (float x)
    {
        // The first low update uses the band value left over from the previous sample.
        low = (float) ((double) (f * band) + 1e-25 + (double) low);
        for (int i = 0; i < 3; ++i)
        {
            band = (x - low - q * band) * f + band;
            low = (float) ((double) (f * band) + 1e-25 + (double) low);
        }
        // high is taken after the three passes and feeds only the closing band update; the
        // sample's output is low.
        const float high = x - low - q * band;
        band = band + f * high;
        return low;
    }
};
} // namespace

TEST (PlateReverb, LengthsAndTapsAt44100WithTheProcessorSize)
{
    PlateReverb reverb;
    configureAsProcessor (reverb, 44100.0f);

    using L = PlateReverb::LineId;
    const std::pair<L, int> lengths[] = {
        { L::leftAllpass1, 463 }, { L::leftDelay1, 3472 }, { L::leftAllpass2, 1389 }, { L::leftDelay2, 2778 },
        { L::rightAllpass1, 694 }, { L::rightDelay1, 3241 }, { L::rightAllpass2, 2060 }, { L::rightDelay2, 2546 },
        { L::inputDiffuser1, 211 }, { L::inputDiffuser2, 158 }, { L::inputDiffuser3, 560 }, { L::inputDiffuser4, 410 },
        { L::leftEarly, 3924 }, { L::rightEarly, 3042 },
    };

    for (const auto& [line, length] : lengths)
        EXPECT_EQ (reverb.getLineLength (line), length) << line;

    // The tap counts differ per line: rightDelay1 answers tap 3 with -1, while leftEarly still has
    // a tap at index 5.
    EXPECT_EQ (reverb.getTapStart (L::rightDelay1, 1), 2292);
    EXPECT_EQ (reverb.getTapStart (L::rightDelay1, 2), 0);
    EXPECT_EQ (reverb.getTapStart (L::leftEarly, 5), 0);
    EXPECT_EQ (reverb.getTapStart (L::leftEarly, 0), 965);
    EXPECT_EQ (reverb.getTapStart (L::rightDelay1, 3), -1);
}

TEST (PlateReverb, InstrumentSettingsAreTheFixedOnes)
{
    PlateReverb reverb;
    reverb.setUpForInstrument (48000.0f);
    EXPECT_EQ (reverb.sampleRate, 48000.0f);
    EXPECT_EQ (reverb.coefficientInterval, 48);
    EXPECT_EQ (reverb.inputCutoff, 0.8f);
    EXPECT_EQ (reverb.tankCutoff, 0.9f);
    EXPECT_EQ (reverb.diffusion, 0.4f);
    EXPECT_EQ (reverb.predelay, 0.0f);
    EXPECT_EQ (reverb.decay, 0.4f);
    EXPECT_EQ (reverb.size, 0.525f);
    EXPECT_EQ (reverb.lateMix, 0.75f);
    EXPECT_EQ (reverb.outputGain, 1.0f);
    EXPECT_EQ (reverb.mix, 0.35f);
}

TEST (PlateReverb, NoLineIsLongerThanItsCapacityAtAnyRate)
{
    // Rates up to 1e7 check that line lengths are capped at the fixed capacity. Every LineId below
    // predelayLine is checked.
    for (const float rate : { 8000.0f, 44100.0f, 192000.0f, 480000.0f, 1.0e7f })
    {
        PlateReverb reverb;
        configureAsProcessor (reverb, rate);
        for (int line = 0; line < PlateReverb::predelayLine; ++line)
            EXPECT_LE (reverb.getLineLength ((PlateReverb::LineId) line), PlateReverb::maxLineLength) << rate;
    }
}

TEST (PlateReverb, ImpulseResponseIsFiniteAndDiesAwayAtEveryRate)
{
    for (const float rate : { 22050.0f, 44100.0f, 48000.0f, 96000.0f, 192000.0f })
    {
        PlateReverb reverb;
        configureAsProcessor (reverb, rate);

        // Each run lasts 16 quarter seconds, which is 4 seconds at every rate.
        const int quarter = (int) (rate / 4.0f);
        Stereo signal (quarter * 16);
        signal.left[0] = signal.right[0] = 1.0f;
        signal.processInBlocks (reverb);

        bool finite = true;
        float peak = 0.0f;
        for (size_t i = 0; i < signal.left.size(); ++i)
        {
            finite = finite && std::isfinite (signal.left[i]) && std::isfinite (signal.right[i]);
            peak = std::max ({ peak, std::abs (signal.left[i]), std::abs (signal.right[i]) });
        }

        EXPECT_TRUE (finite) << rate;
        EXPECT_LT (peak, 2.0f) << rate;

        const double first = signal.energy (0, quarter);
        const double late = signal.energy (quarter * 8, quarter);
        const double last = signal.energy (quarter * 15, quarter);
        EXPECT_GT (first, 0.0) << rate;
        // By two seconds in, the energy must have fallen by a factor of a million, 60 dB, and the
        // final quarter may not be louder than the one at two seconds.
        EXPECT_LT (late, first * 1e-6) << rate;
        EXPECT_LE (last, late) << rate;
    }
}

TEST (PlateReverb, SilenceNeverProducesDenormals)
{
    PlateReverb reverb;
    configureAsProcessor (reverb, 44100.0f);

    // Ten seconds after a single impulse, as the tail fades toward silence, no sample may be
    // subnormal.
    Stereo signal (44100 * 10);
    signal.left[0] = 1.0f;
    signal.processInBlocks (reverb);

    for (size_t i = 0; i < signal.left.size(); ++i)
    {
        ASSERT_NE (std::fpclassify (signal.left[i]), FP_SUBNORMAL) << i;
        ASSERT_NE (std::fpclassify (signal.right[i]), FP_SUBNORMAL) << i;
        ASSERT_TRUE (std::isfinite (signal.left[i])) << i;
    }
}

TEST (PlateReverb, FiltersStayStableBelow32kHzAndUnchangedFrom32kHzUp)
{
    // The rate is passed quadrupled. From 32 kHz up, the coefficient must equal the unclamped sine
    // formula exactly: at 32000 and 16660 Hz, this is about 0.7952.
    for (const float rate : { 32000.0f, 44100.0f, 48000.0f, 96000.0f, 192000.0f })
        for (const float cutoff : { 14820.0f, 16660.0f })
            EXPECT_EQ (PlateReverb::filterCoefficient (cutoff, 4.0f * rate),
                       2.0f * std::sin ((float) ((double) cutoff * 3.141592654 / (double) (4.0f * rate))))
                << rate << " " << cutoff;

    // Below 32 kHz the formula would exceed 0.8 (at 30000 and 16660 Hz it gives about 0.845), so
    // the coefficient is expected to be held at 0.8.
    for (const float rate : { 11025.0f, 22050.0f, 24000.0f, 30000.0f })
        EXPECT_LE (PlateReverb::filterCoefficient (16660.0f, 4.0f * rate), 0.8000001f) << rate;

    // A negative cutoff gives a zero coefficient.
    EXPECT_EQ (PlateReverb::filterCoefficient (-50.0f, 176400.0f), 0.0f);
}

TEST (PlateReverb, ComposedFilterStepMatchesTheFourPassRecursion)
{
    const std::pair<float, float> cases[] = { { 14820.0f, 176400.0f }, { 16660.0f, 192000.0f },
                                              { 100.0f, 176400.0f }, { 18500.0f, 128000.0f } };

    for (const auto& [cutoff, rate] : cases)
    {
        PlateReverb::Filter composed;
        composed.cutoff = cutoff;
        composed.rate = rate;
        composed.updateCoefficients();

        FourPassFilter literal;
        // The literal filter gets the composed filter's own coefficient, so only the order of
        // operations is compared.
        literal.f = composed.coefficient;

        juce::Random random (7);
        double worst = 0.0;
        for (int i = 0; i < 20000; ++i)
        {
            // 10000 samples of noise are followed by 10000 of silence, so both the driven response
            // and the decay are checked.
            const float x = i < 10000 ? random.nextFloat() * 2.0f - 1.0f : 0.0f;
            worst = std::max (worst, (double) std::abs (composed.process (x) - literal.process (x)));
        }

        EXPECT_LT (worst, 2e-5) << cutoff << " Hz at " << rate;
    }
}

TEST (PlateReverb, PredelayOfOneDelaysTheTankBy8820SamplesAt44100)
{
    // Returns the index of the first sample above 1e-9 on either channel, or -1 if none.
    const auto firstTankOutput = [] (float predelay)
    {
        PlateReverb reverb;
        configureAsProcessor (reverb, 44100.0f);
        // Fully wet with lateMix at 1, so the first audible sample comes from the delayed path.
        reverb.mix = 1.0f;
        reverb.lateMix = 1.0f;
        reverb.predelay = predelay;

        Stereo settle (256); // lets the smoothed values arrive
        settle.process (reverb, 0, 256);

        Stereo signal (20000);
        signal.left[0] = signal.right[0] = 1.0f;
        signal.processInBlocks (reverb);

        for (size_t i = 0; i < signal.left.size(); ++i)
            if (std::abs (signal.left[i]) > 1e-9f || std::abs (signal.right[i]) > 1e-9f)
                return (int) i;
        return -1;
    };

    const int without = firstTankOutput (0.0f);
    const int with = firstTankOutput (1.0f);
    ASSERT_GT (without, 0);
    // 8820 samples is 0.2 s at 44100; the difference is one less, because predelay 0 already
    // delays by one sample.
    EXPECT_EQ (with - without, 8819) << "a predelay of 0 is already one sample";
}

TEST (PlateReverb, MixZeroPassesTheInputTimesTheOutputGain)
{
    PlateReverb reverb;
    configureAsProcessor (reverb, 48000.0f);
    reverb.mix = 0.0f;
    reverb.outputGain = 0.5f;

    juce::Random random (3);
    Stereo signal (4096);
    for (size_t i = 0; i < signal.left.size(); ++i)
    {
        signal.left[i] = random.nextFloat() - 0.5f;
        signal.right[i] = random.nextFloat() - 0.5f;
    }

    // The input is copied before processing, since processing happens in place.
    const auto input = signal;
    signal.processInBlocks (reverb);

    for (size_t i = 0; i < signal.left.size(); ++i)
    {
        // At mix 0 the result must be exactly input times outputGain, sample by sample, with no
        // trace of the wet path.
        ASSERT_EQ (signal.left[i], input.left[i] * 0.5f) << i;
        ASSERT_EQ (signal.right[i], input.right[i] * 0.5f) << i;
    }
}

TEST (PlateReverb, ProcessingNoSamplesChangesNothing)
{
    PlateReverb a, b;
    configureAsProcessor (a, 44100.0f);
    configureAsProcessor (b, 44100.0f);

    Stereo first (3000), second (3000);
    first.left[0] = second.left[0] = 1.0f;
    first.process (a, 0, 1500);
    second.process (b, 0, 1500);
    // Zero-count calls, with null or valid pointers, must leave the state untouched, so b's second
    // half must match a's exactly.
    b.process (nullptr, nullptr, 0);
    float* none[] = { second.left.data(), second.right.data() };
    b.process (none, none, 0);
    first.process (a, 1500, 1500);
    second.process (b, 1500, 1500);

    EXPECT_EQ (first.left, second.left);
    EXPECT_EQ (first.right, second.right);
}

TEST (PlateReverb, PrepareCutsTheTail)
{
    PlateReverb reverb;
    configureAsProcessor (reverb, 44100.0f);
    reverb.mix = 1.0f;

    Stereo loud (4096);
    for (auto& s : loud.left)
        s = 0.5f;
    loud.processInBlocks (reverb);

    reverb.prepare();
    Stereo silence (4096);
    silence.processInBlocks (reverb);
    // After prepare, a second of silence must carry essentially no energy from the 4096 loud
    // samples before it.
    EXPECT_LT (silence.energy (0, 4096), 1e-30);
}

TEST (PlateReverb, BlockPathGivesExactlyThePerSampleOutput)
{
    for (const float rate : { 22050.0f, 44100.0f, 48000.0f, 96000.0f })
    {
        for (const int blockSize : { 1, 17, 256, 700, 4096 })
        {
            PlateReverb block, perSample;
            configureAsProcessor (block, rate);
            configureAsProcessor (perSample, rate);
            perSample.useBlockProcessing = false;

            juce::Random random (5);
            // Two seconds at each rate: 4000-sample noise bursts alternate with 8000 samples of
            // silence.
            Stereo a ((int) rate * 2), b ((int) rate * 2);
            for (size_t i = 0; i < a.left.size(); ++i)
            {
                // Bursts and silences, so tails, wraps and steady stretches all occur.
                const bool burst = (i / 4000) % 3 == 0;
                a.left[i] = b.left[i] = burst ? random.nextFloat() - 0.5f : 0.0f;
                a.right[i] = b.right[i] = burst ? random.nextFloat() - 0.5f : 0.0f;
            }

            a.processInBlocks (block, blockSize);
            b.processInBlocks (perSample, blockSize);

            // Whole-vector equality requires the block path to match the per-sample path exactly
            // for every block size, including 1.
            EXPECT_TRUE (a.left == b.left && a.right == b.right) << rate << " Hz in blocks of " << blockSize;
        }
    }
}
