// How sound ends and starts around the events that are not notes: mute, bypass, reset, chokes and
// settings changed while nothing plays.

#include <gtest/gtest.h>

#include "engine/ClapVoice.h"
#include "processor/CorvelParameter.h"
#include "processor/TumbaloAudioProcessor.h"
#include "tests/SyntheticTakes.h"

#include <cmath>
#include <functional>

namespace
{
constexpr double quickStopRate = 44100.0;
constexpr int quickStopBlockSize = 64;
constexpr int bassDrumNote = 60;
constexpr int congaLowNote = 62;

struct Stereo
{
    std::vector<float> left, right;
};

/** A processor at 44.1 kHz in blocks of 64, host stopped, so host notes play. */
struct Player
{
    Player()
    {
        tumbalo::test::fillMissingTakes (processor);
        processor.prepareToPlay (quickStopRate, quickStopBlockSize);
        seedVoices();
    }

    void seedVoices()
    {
        for (size_t i = 0; i < (size_t) TumbaloAudioProcessor::numInstruments; ++i)
            for (int v = 0; v < processor.synths[i]->getNumClapVoices(); ++v)
                processor.synths[i]->getClapVoice (v)->voiceRandom.setSeed ((juce::int64) (i * 10 + (size_t) v + 1));
    }

    void set (int id, float value) { processor.params[(size_t) id]->setValueNotifyingHost (value); }

    /** Renders numSamples; notes (sample, note) start at their samples; before (position) runs
        ahead of each block. */
    Stereo render (int numSamples, std::vector<std::pair<int, int>> notes, std::function<void (int)> before = {})
    {
        Stereo out;
        juce::AudioBuffer<float> buffer (2, quickStopBlockSize);
        juce::MidiBuffer midi;

        for (int position = 0; position < numSamples; position += quickStopBlockSize)
        {
            if (before)
                before (position);

            midi.clear();
            for (const auto& [sample, note] : notes)
                if (sample >= position && sample < position + quickStopBlockSize)
                    midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 127), sample - position);

            processor.processBlock (buffer, midi);
            out.left.insert (out.left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + quickStopBlockSize);
            out.right.insert (out.right.end(), buffer.getReadPointer (1), buffer.getReadPointer (1) + quickStopBlockSize);
        }

        return out;
    }

    TumbaloAudioProcessor processor;
};

float largestStep (const std::vector<float>& samples, int from, int to)
{
    float step = 0.0f;
    for (int i = juce::jmax (1, from); i < juce::jmin (to, (int) samples.size()); ++i)
        step = juce::jmax (step, std::abs (samples[(size_t) i] - samples[(size_t) i - 1]));
    return step;
}

float peak (const std::vector<float>& samples, int from, int to)
{
    float level = 0.0f;
    for (int i = from; i < juce::jmin (to, (int) samples.size()); ++i)
        level = juce::jmax (level, std::abs (samples[(size_t) i]));
    return level;
}

const int fadeLength = (int) (OrlindeCorvel::ClapVoice::fadeSeconds * quickStopRate);

// The reverb's filters carry a tiny constant against denormals, so an empty reverb is not quite 0.
constexpr float silence = 1.0e-20f;
} // namespace

TEST (ProcessorQuickStop, MuteAndBypassEndTheSoundingHitWithAFadeAndNothingResumesLater)
{
    struct Case
    {
        const char* name;
        int parameter;
        float reverb; // a bypass also empties the reverb, so its tail cannot resume either
    };

    const Case cases[] = { { "bass drum mute", 3, 0.0f }, { "bypass", 27, 0.0f }, { "bypass with reverb", 27, 0.5f } };

    for (const auto& c : cases)
    {
        Player player;
        player.set (25, c.reverb);
        constexpr int stopAt = 4416;  // 100 ms into the hit, on a block boundary
        constexpr int resumeAt = 13248;

        const auto out = player.render (22050, { { 0, bassDrumNote } }, [&] (int position)
        {
            if (position == stopAt)
                player.set (c.parameter, 1.0f);
            if (position == resumeAt)
                player.set (c.parameter, 0.0f);
        });

        const float ownStep = largestStep (out.left, stopAt - 400, stopAt);
        EXPECT_GT (peak (out.left, stopAt - 400, stopAt), 0.01f) << c.name << ": the hit was sounding";
        EXPECT_LE (largestStep (out.left, stopAt - 1, stopAt + fadeLength + 2), 4.0f * ownStep) << c.name << ": no click";
        EXPECT_LE (peak (out.left, stopAt + fadeLength, (int) out.left.size()), silence)
            << c.name << ": silent after the fade, and nothing comes back when it ends";
        EXPECT_LE (peak (out.right, stopAt + fadeLength, (int) out.right.size()), silence) << c.name;

        for (const auto& synth : player.processor.synths)
            for (int v = 0; v < synth->getNumClapVoices(); ++v)
                EXPECT_FALSE (synth->getClapVoice (v)->isVoiceActive()) << c.name;
    }
}

TEST (ProcessorQuickStop, ResetSilencesVoicesAndReverbAtOnceAndLeavesTheClock)
{
    Player player;
    player.set (25, 0.6f);
    const int stepBefore = player.processor.arpeggiator.currentStep;

    const auto out = player.render (8820, { { 0, bassDrumNote }, { 100, congaLowNote } }, [&] (int position)
    {
        if (position == 4416)
            player.processor.reset();
    });

    EXPECT_GT (peak (out.left, 4000, 4416), 0.01f);
    EXPECT_LE (peak (out.left, 4416, 8820), silence);
    EXPECT_LE (peak (out.right, 4416, 8820), silence);
    EXPECT_EQ (player.processor.arpeggiator.currentStep, stepBefore);
}

TEST (ProcessorQuickStop, ChokeEndsOnlyTheMatchingHitsWithinAFewMilliseconds)
{
    constexpr int chokeAt = 4416;

    struct Case
    {
        const char* name;
        int channel, key;
        bool bassDrumStops, congaStops;
    };

    const Case cases[] = {
        { "bass drum's key", 1, bassDrumNote, true, false },
        { "any key on channel 1", 1, -1, true, true },
        { "any key, any channel", 0, -1, true, true },
        { "another channel", 2, -1, false, false },
        { "a key out of range", 0, 128, false, false },
    };

    for (const auto& c : cases)
    {
        Player player;

        player.render (8820, { { 0, bassDrumNote }, { 0, congaLowNote } }, [&] (int position)
        {
            if (position == chokeAt)
                player.processor.chokeNotes (c.channel, c.key);
        });

        const auto active = [&] (int instrument) { return player.processor.synths[(size_t) instrument]->getClapVoice (0)->isVoiceActive()
                                                           || player.processor.synths[(size_t) instrument]->getClapVoice (1)->isVoiceActive(); };
        EXPECT_EQ (active (0), ! c.bassDrumStops) << c.name;
        EXPECT_EQ (active (1), ! c.congaStops) << c.name;
    }

    // The sound itself: gone within the fade, without a click.
    Player player;
    const auto out = player.render (8820, { { 0, bassDrumNote } }, [&] (int position)
    {
        if (position == chokeAt)
            player.processor.chokeNotes (0, -1);
    });

    EXPECT_LE (fadeLength, (int) (0.002 * quickStopRate));
    EXPECT_LE (peak (out.left, chokeAt + fadeLength, 8820), silence);
    EXPECT_LE (largestStep (out.left, chokeAt - 1, chokeAt + fadeLength + 2), 4.0f * largestStep (out.left, chokeAt - 400, chokeAt));
}

TEST (ProcessorQuickStop, SettingsChangedWhileSilentReachTheFirstSampleOfTheNextHit)
{
    // The same hits, once with the setting made before the processor was prepared and once made
    // while it stood silent: the hits must be the same to the bit.
    struct Case
    {
        const char* name;
        std::function<void (Player&)> change;
    };

    const auto parameter = [] (int id, float value) { return [id, value] (Player& p) { p.set (id, value); }; };

    const Case cases[] = {
        { "bass drum volume", parameter (0, 0.2f) },
        { "bass drum pan hard left", parameter (1, 0.0f) },
        { "master gain", parameter (26, 0.3f) },
        { "drive", parameter (24, 0.6f) },
        { "reverb", parameter (25, 0.5f) },
        { "state load", [] (Player& p)
          {
              TumbaloAudioProcessor source;
              source.params[26]->setValueNotifyingHost (0.4f);
              source.params[0]->setValueNotifyingHost (0.3f);
              source.params[24]->setValueNotifyingHost (0.5f);
              juce::MemoryBlock state;
              source.getStateInformation (state);
              p.processor.setStateInformation (state.getData(), (int) state.getSize());
          } },
    };

    constexpr int changeAt = 11008; // 0.25 s of silence, then 0.25 s more before the hits
    constexpr int hitsAt = 22050;
    const std::vector<std::pair<int, int>> hits { { hitsAt, bassDrumNote }, { hitsAt + 6000, bassDrumNote } };

    for (const auto& c : cases)
    {
        // A change may post a pitch, whose new detune draws from the voices' generators at the
        // end of the next block; both runs seed their voices after that block.
        Player before, during;
        c.change (before);
        before.processor.prepareToPlay (quickStopRate, quickStopBlockSize);
        const auto expected = before.render (hitsAt + 12000, hits, [&] (int position)
        {
            if (position == changeAt + quickStopBlockSize)
                before.seedVoices();
        });

        const auto actual = during.render (hitsAt + 12000, hits, [&] (int position)
        {
            if (position == changeAt)
                c.change (during);
            if (position == changeAt + quickStopBlockSize)
                during.seedVoices();
        });

        ASSERT_GT (peak (expected.left, hitsAt, hitsAt + 12000) + peak (expected.right, hitsAt, hitsAt + 12000), 0.0f) << c.name;

        for (int i = hitsAt; i < hitsAt + 12000; ++i)
        {
            ASSERT_EQ (actual.left[(size_t) i], expected.left[(size_t) i]) << c.name << ", sample " << i
                                                                            << " (hits at " << hitsAt << ")";
            ASSERT_EQ (actual.right[(size_t) i], expected.right[(size_t) i]) << c.name << ", sample " << i;
        }
    }
}
