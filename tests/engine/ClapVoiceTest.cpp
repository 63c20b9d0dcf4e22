/*
 * Tests a single ClapVoice driven through a ClapSynth. Each test builds a OneVoice fixture, which
 * adds one voice with a fixed random seed, sets the output rate and adds one take as the only
 * sound. The test then triggers notes through the synth and renders blocks by calling the voice
 * directly. The checks cover the pan law and its sine approximation, playback start and pitch
 * ratio, the random hit level, the release at the end of the take, the gain and pan ramps, sample
 * rate resets, and bit-for-bit agreement between the block path and the per-sample path.
 */
#include <gtest/gtest.h>

#include "engine/ClapSound.h"
#include "engine/ClapSynth.h"
#include "engine/ClapVoice.h"
#include "tests/SyntheticTakes.h"

#include <cmath>

using OrlindeCorvel::ClapSound;
using OrlindeCorvel::ClapSynth;
using OrlindeCorvel::ClapVoice;

namespace
{
struct OneVoice
{
    explicit OneVoice (const juce::AudioBuffer<float>& take, double takeRate = 44100.0, double outputRate = 44100.0)
    {
        voice = synth.addClapVoice (new ClapVoice());
        // The fixed seed makes the random hit level and detune repeat from run to run, so the
        // paired fixtures in the path comparison tests draw identical values.
        voice->voiceRandom.setSeed (42);
        synth.setCurrentPlaybackSampleRate (outputRate);
        // The take is registered with note 60, the same note hit() plays by default, so a default
        // hit's nominal pitch ratio is just the take rate divided by the output rate.
        synth.addSound (tumbalo::test::makeSound ("take0", take, takeRate, 60));
    }

    void hit (int note = 60) { synth.noteOn (1, note, 1.0f); }

    // The buffer is cleared first, so every sample read afterwards is exactly what the voice
    // wrote; rendering goes straight to the voice and bypasses the synth's own render call.
    juce::AudioBuffer<float> render (int numSamples, int numChannels = 2)
    {
        juce::AudioBuffer<float> out (numChannels, numSamples);
        out.clear();
        voice->renderNextBlock (out, 0, numSamples);
        return out;
    }

    ClapSynth synth;
    ClapVoice* voice = nullptr;
};

// Sample i holds i / 1024, so an output value reveals the read position: with linear reading, a
// position of 1.8375 gives 0.0017944.
juce::AudioBuffer<float> rampTake (int length)
{
    juce::AudioBuffer<float> take (1, length);
    for (int i = 0; i < length; ++i)
        take.setSample (0, i, (float) i / 1024.0f);
    return take;
}

// Callers pass twice the 0..1 pan, and tests that never set a pan pass 1.0. Traced through the
// table below: pan 0 gives a = 0, so left = approximateSine (1.5707964) = 0.99661 and right = 0;
// pan 0.5 gives 0.71362 on both sides.
float panGain (float pan, bool left)
{
    const auto a = (float) ((double) pan * 0.78539816339745);
    return ClapVoice::approximateSine (left ? 1.5707964f + a : a);
}

// Tests bound the random detune by plus or minus 0.02 semitones, a factor of about 1.001156 either
// way.
double detuneFactor (double semitones) { return std::pow (2.0, semitones / 12.0); }
} // namespace

TEST (ClapVoice, PanLawIsConstantPowerAtCentreAndFullAtTheExtremes)
{
    struct Case { float pan, left, right; };
    const Case cases[] = { { 0.0f, 0.99661f, 0.0f }, { 0.5f, 0.71362f, 0.71362f }, { 1.0f, 0.0f, 0.99661f } };

    for (const auto& c : cases)
    {
        OneVoice v (tumbalo::test::constantBuffer (4096, 0.5f));
        v.voice->setPan (c.pan);
        v.voice->setCurrentPlaybackSampleRate (44100.0); // takes the pan over and snaps the ramp
        v.hit();
        const auto out = v.render (64);

        // With a constant take of 0.5 and the default gain, each sample should be pan gain times
        // hit level times 0.5, and ASSERT_EQ demands this exactly from sample 0, so no ramp or
        // attack may shape the first 64 samples.
        const float amp = v.voice->hitLevel * 0.5f;
        for (int j = 0; j < 64; ++j)
        {
            ASSERT_EQ (out.getSample (0, j), panGain (2.0f * c.pan, true) * v.voice->hitLevel * 0.5f) << c.pan;
            ASSERT_EQ (out.getSample (1, j), panGain (2.0f * c.pan, false) * v.voice->hitLevel * 0.5f) << c.pan;
        }

        // Dividing by amp leaves only the pan gain, which is compared with the table value.
        EXPECT_NEAR (out.getSample (0, 10) / amp, c.left, 1e-5) << c.pan;
        EXPECT_NEAR (out.getSample (1, 10) / amp, c.right, 1e-5) << c.pan;
    }
}

TEST (ClapVoice, ApproximateSinePeaksAtOneAndWrapsLargeArguments)
{
    // The approximation peaks at 1.5 rather than at 1.5707964, which is why the hard-panned gain
    // is 0.99661 and not 1.
    EXPECT_NEAR (ClapVoice::approximateSine (1.5f), 1.0f, 1e-6);
    EXPECT_NEAR (ClapVoice::approximateSine (1.5707964f), 0.99661f, 1e-5);
    EXPECT_NEAR (ClapVoice::approximateSine (3.1415927f + 1.5f), -1.0f, 1e-6);
    // Adding whole multiples of 6.283185, positive or negative, must give the same value as the
    // unwrapped argument.
    EXPECT_NEAR (ClapVoice::approximateSine (1.0f + 6.283185f * 3.0f), ClapVoice::approximateSine (1.0f), 1e-5);
    EXPECT_NEAR (ClapVoice::approximateSine (-1.0f - 6.283185f * 2.0f), ClapVoice::approximateSine (6.283185f - 1.0f), 1e-5);
}

TEST (ClapVoice, AOneChannelOutputReceivesOnlyTheLeftGainSignal)
{
    OneVoice v (tumbalo::test::constantBuffer (4096, 0.5f));
    v.hit();
    const auto out = v.render (32, 1);
    // With one output channel, only the left-side pan gain is expected; the right-side signal has
    // nowhere to go.
    EXPECT_EQ (out.getSample (0, 5), panGain (1.0f, true) * v.voice->hitLevel * 0.5f);
}

TEST (ClapVoice, PlaysTheTakeFromItsStartAtTheRateConversionRatio)
{
    OneVoice v (rampTake (8192), 44100.0, 48000.0);
    v.hit();

    const double nominal = 44100.0 / 48000.0; // 0.91875
    // Only the random detune may move the ratio away from the nominal value.
    EXPECT_GE (v.voice->pitchRatio, nominal * detuneFactor (-0.02));
    EXPECT_LE (v.voice->pitchRatio, nominal * detuneFactor (0.02));

    const auto out = v.render (1000);
    // There is no 0.5 factor here, because the ramp take's own values are the expected signal.
    const float gain = panGain (1.0f, true) * v.voice->hitLevel;
    double position = 0.0;

    // The position starts at 0 and advances by pitchRatio per output sample, so sample j reads
    // position j * ratio; at ratio 0.91875, sample 2 reads 1.8375.
    for (int j = 0; j < 1000; ++j)
    {
        const auto expected = (float) (position / 1024.0);
        ASSERT_NEAR (out.getSample (0, j), gain * expected, 2e-6) << j;
        position += v.voice->pitchRatio;
    }
    EXPECT_EQ (out.getSample (0, 0), 0.0f) << "the first output sample is the take's first sample";
}

TEST (ClapVoice, PitchShiftsAnOctaveEitherWayAndLowNotesClampToNoteOne)
{
    // Pitch 1.0 expects an octave up (2.0), 0.0 an octave down (0.5), and 0.75 a ratio of sqrt 2.
    struct Case { float pitch; int note; double nominal; bool detuned; };
    const Case cases[] = {
        { 1.0f, 60, 2.0, true },
        { 0.0f, 60, 0.5, true },
        { 0.75f, 72, std::sqrt (2.0), true },
        { 0.0f, 5, std::pow (2.0, (1.0 - 5.0) / 12.0), false }, // 5 - 12 is below 0: plays as note 1
    };

    for (const auto& c : cases)
    {
        OneVoice v (tumbalo::test::constantBuffer (4096, 0.5f));
        // Setting the sound's note to the hit note leaves only the pitch setting to move the
        // ratio.
        v.synth.setNoteForAllSounds (c.note);
        v.voice->setPitch (c.pitch);
        v.hit (c.note);

        if (c.detuned)
        {
            EXPECT_GE (v.voice->pitchRatio, c.nominal * detuneFactor (-0.02)) << c.pitch << " " << c.note;
            EXPECT_LE (v.voice->pitchRatio, c.nominal * detuneFactor (0.02)) << c.pitch << " " << c.note;
        }
        else
        {
            EXPECT_DOUBLE_EQ (v.voice->pitchRatio, c.nominal);
        }
    }
}

TEST (ClapVoice, APitchChangeReachesASoundingNoteAtTheEndOfItsBlock)
{
    OneVoice v (tumbalo::test::constantBuffer (44100, 0.5f));
    v.hit();
    v.render (16);
    const double before = v.voice->pitchRatio;

    v.voice->setPitch (1.0f);
    // setPitch only marks the change as pending; the sounding ratio stays put until the current
    // block ends.
    EXPECT_EQ (v.voice->pitchRatio, before);
    v.render (16);
    // A tolerance of 0.01 on the doubled ratio leaves room for the detune.
    EXPECT_NEAR (v.voice->pitchRatio / before, 2.0, 0.01);
    EXPECT_FALSE (v.voice->pitchChangePending.load());
}

TEST (ClapVoice, HitLevelSpreadsBetween089And0932)
{
    OneVoice v (tumbalo::test::constantBuffer (64, 0.5f));
    float lowest = 1.0f, highest = 0.0f;

    // 500 hits sample the random level's range; the final check on the spread makes sure the level
    // varies at all.
    for (int i = 0; i < 500; ++i)
    {
        v.hit();
        lowest = juce::jmin (lowest, v.voice->hitLevel);
        highest = juce::jmax (highest, v.voice->hitLevel);
    }

    EXPECT_GE (lowest, 0.89f);
    EXPECT_LE (highest, 0.932f);
    EXPECT_GT (highest - lowest, 0.03f);
}

TEST (ClapVoice, TheEndOfTheTakeReleasesTheVoiceWhichFreesItselfWhenSilent)
{
    // A 100-sample take ends well inside the first 256-sample render, and the 8-sample release can
    // then finish within the 20-call limit, since it moves one step per call.
    OneVoice v (tumbalo::test::constantBuffer (100, 0.5f));
    v.voice->ampEnvelope.setReleaseSamples (8.0f);
    v.hit();

    v.render (256);
    EXPECT_TRUE (v.voice->tailingOff);
    EXPECT_EQ (v.voice->ampEnvelope.stage, AdsrEnvelope::release);
    EXPECT_TRUE (v.voice->isVoiceActive());

    // Past the end every render call returns at its first audible sample, so the release moves one
    // step per call.
    const float level = v.voice->ampEnvelope.currentLevel;
    const auto out = v.render (256);
    EXPECT_LT (v.voice->ampEnvelope.currentLevel, level);
    EXPECT_EQ (out.getMagnitude (0, 256), 0.0f);

    for (int call = 0; call < 20 && v.voice->isVoiceActive(); ++call)
        v.render (256);

    EXPECT_FALSE (v.voice->isVoiceActive());
    // Freeing the voice also clears tailingOff.
    EXPECT_FALSE (v.voice->tailingOff);
}

TEST (ClapVoice, AnEmptyTakeTailsOffSilently)
{
    // A zero-length take: the voice must release without writing any sound.
    OneVoice v (juce::AudioBuffer<float> (1, 0));
    v.hit();
    const auto out = v.render (128);
    EXPECT_EQ (out.getMagnitude (0, 128), 0.0f);
    EXPECT_TRUE (v.voice->tailingOff);
}

TEST (ClapVoice, RampsWaitWhileTheVoiceIsFreeThenStandAtTheirTargetsWhenAHitStarts)
{
    OneVoice v (tumbalo::test::constantBuffer (44100, 0.5f));
    v.voice->setGain (0.25f);
    v.voice->setPan (0.0f);
    v.render (100);
    // At 44100, a ramp runs 441 steps, which is 10 ms.
    EXPECT_EQ (v.voice->gainRamp.countdown, 441) << "taken over, but not advanced without a sound";

    // The attack plays at the new setting: nothing of the old one glides in.
    v.hit();
    const auto out = v.render (100);
    EXPECT_FALSE (v.voice->gainRamp.isRamping());
    // Gain 0.25 times the 0.5 take, with hard left giving approximateSine (1.5707964) on channel
    // 0.
    EXPECT_FLOAT_EQ (out.getSample (0, 0), panGain (0.0f, true) * v.voice->hitLevel * 0.25f * 0.5f);
    EXPECT_EQ (out.getSample (1, 0), 0.0f) << "hard left from the first sample";
}

TEST (ClapVoice, RampsGlideWhileAHitSoundsAndARepeatedGainDoesNotRestartThem)
{
    OneVoice v (tumbalo::test::constantBuffer (44100, 0.5f));
    v.hit();
    v.render (100);

    v.voice->setGain (0.25f);
    v.render (100);
    // The ramp started by setGain has run through one 100-sample block: 441 - 100 = 341.
    EXPECT_EQ (v.voice->gainRamp.countdown, 341);

    v.voice->setGain (0.25f);
    v.render (100);
    // Setting the same gain again leaves the countdown running (341 - 100 = 241) instead of
    // restarting it at 441.
    EXPECT_EQ (v.voice->gainRamp.countdown, 241);
}

TEST (ClapVoice, SampleRateResetsTheRampsToTheirTargets)
{
    OneVoice v (tumbalo::test::constantBuffer (64, 0.5f));
    v.voice->setGain (0.5f);
    v.voice->setCurrentPlaybackSampleRate (96000.0);
    EXPECT_EQ (v.voice->playbackSampleRate, 96000.0);
    EXPECT_EQ (v.voice->gainRamp.stepsToTarget, 960);
    EXPECT_EQ (v.voice->gainRamp.currentValue, 0.5f);
    EXPECT_FALSE (v.voice->gainRamp.isRamping());

    v.voice->setCurrentPlaybackSampleRate (0.0);
    // A rate of 0 falls back to 44100, and with it to 441 ramp steps.
    EXPECT_EQ (v.voice->playbackSampleRate, 44100.0);
    EXPECT_EQ (v.voice->gainRamp.stepsToTarget, 441);
}

TEST (ClapVoice, BlockPathGivesExactlyThePerSampleOutput)
{
    juce::Random random (9);
    juce::AudioBuffer<float> take (1, 20000); // ends during the second hit
    for (int i = 0; i < take.getNumSamples(); ++i)
        take.setSample (0, i, random.nextFloat() - 0.5f);

    // The voice's own release (read from its stored curve) and a short one (recursion only).
    for (const auto& [channels, release] : { std::pair { 1, 220500.0f }, std::pair { 2, 220500.0f }, std::pair { 2, 5000.0f } })
    {
        // Both fixtures use the same seed, take and rates, so any difference in output can only
        // come from the processing path.
        OneVoice block (take, 44100.0, 48000.0), perSample (take, 44100.0, 48000.0);
        perSample.voice->useBlockProcessing = false;

        for (auto* v : { &block, &perSample })
        {
            v->voice->ampEnvelope.setReleaseSamples (release);
            v->voice->setGain (0.8f);
            v->voice->setPan (0.3f);
        }

        for (int blockIndex = 0; blockIndex < 200; ++blockIndex)
        {
            if (blockIndex == 0 || blockIndex == 60)
            {
                block.hit();
                perSample.hit();
            }

            if (blockIndex == 20)
            {
                // At block 20 both voices are released with a tail-off; the hit at block 60
                // retriggers them.
                block.voice->stopNote (0.0f, true);
                perSample.voice->stopNote (0.0f, true);
            }

            // Block sizes cycle between 64 and 363, so hits, the release and the take's end fall
            // at varied offsets within blocks.
            const int n = 64 + (blockIndex * 37) % 300;
            const auto a = block.render (n, channels);
            const auto b = perSample.render (n, channels);

            // memcmp requires the two paths to be bitwise identical on every channel, not just
            // close.
            for (int c = 0; c < channels; ++c)
                ASSERT_EQ (std::memcmp (a.getReadPointer (c), b.getReadPointer (c), sizeof (float) * (size_t) n), 0)
                    << "block " << blockIndex << " channel " << c << " release " << release;
        }
    }
}

TEST (ClapVoice, AFullReleaseEndsOnTheSameSampleInBothPaths)
{
    const auto take = tumbalo::test::constantBuffer (300000, 0.5f);
    OneVoice block (take), perSample (take);
    perSample.voice->useBlockProcessing = false;

    block.hit();
    perSample.hit();
    block.render (1000);
    perSample.render (1000);
    block.voice->stopNote (0.0f, true);
    perSample.voice->stopNote (0.0f, true);

    int blocks = 0;
    // The loop is capped at 1000 blocks in case the voice never frees itself.
    while (perSample.voice->isVoiceActive() && blocks < 1000)
    {
        const auto a = block.render (512);
        const auto b = perSample.render (512);
        ASSERT_EQ (std::memcmp (a.getReadPointer (0), b.getReadPointer (0), sizeof (float) * 512), 0) << blocks;
        ASSERT_EQ (std::memcmp (a.getReadPointer (1), b.getReadPointer (1), sizeof (float) * 512), 0) << blocks;
        ASSERT_EQ (block.voice->isVoiceActive(), perSample.voice->isVoiceActive()) << blocks;
        ++blocks;
    }

    // 220500 / 512 is about 430.7, so about 431 blocks; the tolerance allows two blocks either
    // way.
    EXPECT_NEAR (blocks * 512, 220500, 1024) << "the release lasts its 220500 samples";
    EXPECT_FALSE (block.voice->isVoiceActive());
}
