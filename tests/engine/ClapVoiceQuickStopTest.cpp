// Hits that must end at once (a stolen voice, a choke) end with a short fade instead of a cut, and
// the voice choice behind stealing allocates nothing while choosing exactly as JUCE's chooser does.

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
// Both the takes and the synthesiser run at this rate, so sample counts map to time directly: 2205
// samples are 50 ms.
constexpr double rate = 44100.0;

/** A low sine, the kind of take whose cut is loudest against its own slope. */
juce::AudioBuffer<float> sineTake (double frequency, int length)
{
    juce::AudioBuffer<float> take (1, length);
    // Amplitude 0.8, starting at 0 on sample 0.
    for (int i = 0; i < length; ++i)
        take.setSample (0, i, (float) (0.8 * std::sin (juce::MathConstants<double>::twoPi * frequency * i / rate)));
    return take;
}

/** A synthesiser that can also ask JUCE's own chooser, and drive voices directly. */
struct ProbeSynth : public ClapSynth
{
    juce::SynthesiserVoice* juceChoice (juce::SynthesiserSound* sound, int channel, int note) const
    {
        // The qualified call runs juce::Synthesiser's own chooser even when ClapSynth overrides
        // findVoiceToSteal.
        return juce::Synthesiser::findVoiceToSteal (sound, channel, note);
    }

    juce::SynthesiserVoice* freeVoice (juce::SynthesiserSound* sound, int channel, int note) const
    {
        // With stealing off, findFreeVoice gives nullptr when every voice is busy, which is when
        // the test asks for a steal.
        return findFreeVoice (sound, channel, note, false);
    }

    void start (juce::SynthesiserVoice* voice, juce::SynthesiserSound* sound, int channel, int note)
    {
        // Starts at full velocity, so the sequence test can start voices without MIDI.
        startVoice (voice, sound, channel, note, 1.0f);
    }

    // Exposes the synthesiser's sustain-pedal handler so the sequence test can move the pedal
    // directly.
    void pedal (int channel, bool down) { handleSustainPedal (channel, down); }
};

struct QuickStopDrum
{
    explicit QuickStopDrum (const juce::AudioBuffer<float>& take, int numVoices = 2)
    {
        for (int v = 0; v < numVoices; ++v)
        {
            voices.push_back (synth.addClapVoice (new ClapVoice()));
            // A fixed seed per voice makes each run's random choices repeat.
            voices.back()->voiceRandom.setSeed (v + 1);
        }

        synth.setCurrentPlaybackSampleRate (rate);
        synth.addSound (tumbalo::test::makeSound ("take", take, rate, 60));
    }

    /** Renders numSamples in blocks of 64, a note-on of note 60 at each of the hit positions. */
    std::vector<float> render (int numSamples, const std::vector<int>& hits, std::function<void (int)> before = {})
    {
        std::vector<float> left;
        juce::AudioBuffer<float> block (2, 64);

        // numSamples is rounded up to whole blocks, and before() sees each block's first sample,
        // so anything it does lands on a multiple of 64.
        for (int position = 0; position < numSamples; position += 64)
        {
            if (before)
                before (position);

            juce::MidiBuffer midi;
            // A hit lands at its offset within the block: the third hit at 4427 plays 11 samples
            // into the block starting at 4416.
            for (auto hit : hits)
                if (hit >= position && hit < position + 64)
                    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 127), hit - position);

            block.clear();
            synth.renderNextBlock (block, midi, 0, 64);
            // Only the left channel is kept.
            left.insert (left.end(), block.getReadPointer (0), block.getReadPointer (0) + 64);
        }

        return left;
    }

    ProbeSynth synth;
    std::vector<ClapVoice*> voices;
};

// Largest absolute change between neighbouring samples from from up to to, clamped to the vector
// and starting no earlier than sample 1.
float largestStep (const std::vector<float>& samples, int from, int to)
{
    float step = 0.0f;
    for (int i = juce::jmax (1, from); i < juce::jmin (to, (int) samples.size()); ++i)
        step = juce::jmax (step, std::abs (samples[(size_t) i] - samples[(size_t) i - 1]));
    return step;
}
} // namespace

TEST (ClapVoiceQuickStop, AStolenHitFadesOutWithoutAStepAndTheOldestVoiceIsStillTheOneStolen)
{
    // Hits 50 ms apart on two voices: the third takes the voice that started first. The take is a
    // 55 Hz sine, which starts at zero, so any step at the third hit is the old hit being cut.
    const auto take = sineTake (55.0, 44100);
    QuickStopDrum drum (take);
    constexpr int gap = 2205;
    // 4427 lies 17 samples past a block start, so the steal happens mid-block.
    const int third = 2 * gap + 17;
    ClapVoice* firstVoice = nullptr;

    const auto out = drum.render (third + 4096, { 0, gap, third }, [&] (int position)
    {
        // After the first block only the hit at 0 plays, so the one active voice is the one that
        // started first.
        if (position == 64)
            for (auto* voice : drum.voices)
                if (voice->isVoiceActive())
                    firstVoice = voice;
    });

    ASSERT_NE (firstVoice, nullptr);
    EXPECT_TRUE (firstVoice->isVoiceActive());
    EXPECT_EQ (firstVoice->ampEnvelope.stage, AdsrEnvelope::sustain) << "the first voice plays the third hit";

    // The sine's own slope just before the steal sets the scale of an ordinary step.
    const float ownSlope = largestStep (out, third - 400, third);
    // From the steal through its fade and 8 samples more, where a cut would show as a jump.
    const float atSteal = largestStep (out, third, third + firstVoice->getFadeLength() + 8);
    EXPECT_GT (ownSlope, 0.001f);
    EXPECT_LE (atSteal, 4.0f * ownSlope) << "no step beyond the signal's own at the steal";
}

TEST (ClapVoiceQuickStop, AChokeEndsTheMatchingHitsWithinTheFadeAndFreesTheirVoices)
{
    struct Case
    {
        const char* name;
        int channel, note;
        bool choked;
    };

    // Channel 0 with note -1 chokes any channel and note; a choke on another note or channel must
    // leave the hit playing.
    const Case cases[] = {
        { "any channel, any note", 0, -1, true },
        { "its channel and note", 1, 60, true },
        { "another note", 0, 61, false },
        { "another channel", 2, 60, false },
    };

    for (const auto& c : cases)
    {
        const auto take = sineTake (55.0, 44100);
        QuickStopDrum drum (take);
        // chokeAt rounds down to its block at 960, and the choke is sent before the next block at
        // 1024, which is also chokeSample.
        const int chokeAt = 1000;
        ClapVoice* playing = nullptr;

        const auto out = drum.render (4096, { 0 }, [&] (int position)
        {
            if (position == 64)
                for (auto* voice : drum.voices)
                    if (voice->isVoiceActive())
                        playing = voice;

            if (position == chokeAt / 64 * 64 + 64)
                drum.synth.chokeVoices (c.channel, c.note);
        });

        ASSERT_NE (playing, nullptr) << c.name;
        const int chokeSample = chokeAt / 64 * 64 + 64;
        const int fadeEnd = chokeSample + playing->getFadeLength();

        if (c.choked)
        {
            EXPECT_FALSE (playing->isVoiceActive()) << c.name;
            // At 44.1 kHz the fade may take at most 88 samples.
            EXPECT_LE (playing->getFadeLength(), (int) (0.002 * rate)) << c.name;

            for (size_t i = (size_t) fadeEnd; i < out.size(); ++i)
                ASSERT_EQ (out[i], 0.0f) << c.name << ": silent after the fade, sample " << i;

            EXPECT_LE (largestStep (out, chokeSample, fadeEnd + 2), 4.0f * largestStep (out, chokeSample - 400, chokeSample))
                << c.name;
        }
        else
        {
            EXPECT_TRUE (playing->isVoiceActive()) << c.name;
            // A hit left alone is still audible near the end of the 4096 rendered samples.
            EXPECT_GT (std::abs (out.back()) + std::abs (out[out.size() - 200]), 0.0f) << c.name;
        }
    }
}

TEST (ClapVoiceQuickStop, SilenceNowStopsHitsAndFadesAtOnce)
{
    const auto take = sineTake (55.0, 44100);
    QuickStopDrum drum (take);
    bool checked = false;

    const auto out = drum.render (2048, { 0, 500 }, [&] (int position)
    {
        // The choke at 640 starts fades on whatever is playing from the hits at 0 and 500.
        if (position == 640)
            drum.synth.chokeVoices (0, -1); // leaves fades running

        // 660 rounds down to 640, so silenceAllVoices runs before the block at 704, and every
        // sample from 704 on must be zero.
        if (position == 660 / 64 * 64 + 64)
        {
            drum.synth.silenceAllVoices();
            checked = true;
        }
    });

    ASSERT_TRUE (checked);
    for (size_t i = 704; i < out.size(); ++i)
        ASSERT_EQ (out[i], 0.0f) << i;

    for (auto* voice : drum.voices)
    {
        EXPECT_FALSE (voice->isVoiceActive());
        // isFading must also be false, so no fade is left to finish later.
        EXPECT_FALSE (voice->isFading());
    }
}

TEST (ClapVoiceQuickStop, TheStealChoiceIsJucesOwnOverALongDenseSequence)
{
    // Random note-ons, note-offs and sustain pedal moves on several notes and two channels, with
    // voices that free themselves after a short release; at every steal both choosers must agree.
    for (const int numVoices : { 2, 3, 5, 8 })
    {
        ProbeSynth synth;
        std::vector<ClapVoice*> voices;

        for (int v = 0; v < numVoices; ++v)
            voices.push_back (synth.addClapVoice (new ClapVoice()));

        synth.setCurrentPlaybackSampleRate (rate);

        // A 300-sample release lets released voices end after a few rendered blocks, so free and
        // busy voices keep mixing.
        for (auto* voice : voices)
            voice->ampEnvelope.setReleaseSamples (300.0f);

        juce::SynthesiserSound::Ptr sound (tumbalo::test::makeSound ("take", tumbalo::test::constantBuffer (100000, 0.1f), rate, 60));
        // Seeded by the voice count, so each configuration replays the same sequence.
        juce::Random random (numVoices);
        juce::AudioBuffer<float> block (2, 64);
        juce::MidiBuffer noMidi;
        int steals = 0;

        for (int event = 0; event < 20000; ++event)
        {
            const int channel = 1 + random.nextInt (2);
            const int note = 55 + random.nextInt (12);
            // kind 0 to 5 starts a note (six in ten), 6 to 8 ends one (three in ten) and 9 moves
            // the pedal (one in ten).
            const int kind = random.nextInt (10);

            if (kind < 6)
            {
                auto* voice = synth.freeVoice (sound.get(), channel, note);

                // Only when no voice is free does a steal happen, and then both choosers must pick
                // the same voice before it is restarted.
                if (voice == nullptr)
                {
                    voice = synth.findVoiceToSteal (sound.get(), channel, note);
                    ASSERT_EQ (voice, synth.juceChoice (sound.get(), channel, note))
                        << numVoices << " voices, event " << event;
                    ++steals;
                }

                synth.start (voice, sound.get(), channel, note);
            }
            else if (kind < 9)
            {
                synth.noteOff (channel, note, 0.0f, true);
            }
            else
            {
                synth.pedal (channel, random.nextBool());
            }

            // About one event in four renders a block, which advances releases.
            if (random.nextInt (4) == 0)
            {
                block.clear();
                synth.renderNextBlock (block, noMidi, 0, 64);
            }
        }

        // More than 1000 steals shows the comparison was actually exercised.
        EXPECT_GT (steals, 1000) << numVoices << " voices";
    }
}

TEST (ClapVoiceQuickStop, TheReleaseLastsTheSameTimeAtEveryRate)
{
    // The level 0.6 s after a note-off, at each rate: the same number of decibels down.
    std::vector<double> levels;

    // Each rate holds 0.1 s at full level, then releases for 0.6 s.
    for (const double outputRate : { 22050.0, 44100.0, 96000.0, 192000.0 })
    {
        AdsrEnvelope envelope;
        ClapVoice::applyEnvelopeSettings (envelope, outputRate);
        envelope.startAttack();

        for (int i = 0; i < (int) (0.1 * outputRate); ++i)
            envelope.nextLevel();

        envelope.startRelease();

        for (int i = 0; i < (int) (0.6 * outputRate); ++i)
            envelope.nextLevel();

        levels.push_back (envelope.currentLevel);
    }

    // Every rate's level must lie within 0.05 dB of the 44.1 kHz level, levels[1].
    for (size_t i = 0; i < levels.size(); ++i)
        EXPECT_NEAR (20.0 * std::log10 (levels[i]), 20.0 * std::log10 (levels[1]), 0.05) << "rate " << i;

    // 44.1 kHz keeps its lengths exactly.
    AdsrEnvelope at44;
    ClapVoice::applyEnvelopeSettings (at44, 44100.0);
    EXPECT_EQ (at44.releaseSamples, 220500.0f);
    EXPECT_EQ (at44.decaySamples, 1.0f);

    ClapVoice voice;
    voice.setCurrentPlaybackSampleRate (96000.0);
    // 480000 samples is the same 5 s as 220500 at 44.1 kHz, so setting the voice's rate re-applies
    // its envelope lengths.
    EXPECT_EQ (voice.ampEnvelope.releaseSamples, 480000.0f) << "the voice follows its rate";
}
