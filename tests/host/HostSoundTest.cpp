// What a listener hears through each deliverable when settings change while nothing plays, when
// hits end early (mute, bypass, a steal), and how long a release lasts at different rates.
//
// Hits are host notes on a stopped transport, so the sequencer stays out of the way; the other
// instruments are muted and reverb and drive are at their defaults, so the bass drum is heard alone.

#include "HostTestSupport.h"

#include "tools/render/TransportClock.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

using namespace tumbalo::host;

namespace
{
constexpr int soundInstruments = 6;
constexpr int bassDrumNote = 60;
constexpr int soundBlockSize = 64;

struct Stereo
{
    std::vector<float> left, right;
};

struct Render
{
    double sampleRate = 44100.0;
    int numSamples = 0;
    std::vector<std::pair<int, bool>> notes;         // sample, on (bass drum)
    std::function<void (HostedPlugin&, int)> before; // ahead of the block at this position
};

Stereo render (const juce::File& deliverable, const Render& r)
{
    Stereo out;
    auto plugin = load (deliverable);
    if (plugin == nullptr)
        return out;

    for (int k = 1; k < soundInstruments; ++k)
        plugin->setParameter (4 * k + 3, 1.0);

    if (! plugin->prepare (r.sampleRate, soundBlockSize, 2))
    {
        ADD_FAILURE() << "prepare failed";
        return out;
    }

    const TransportClock clock (r.sampleRate, 120.0, 4, 4, false);
    juce::AudioBuffer<float> buffer (2, soundBlockSize);
    juce::MidiBuffer midi;

    for (int position = 0; position < r.numSamples; position += soundBlockSize)
    {
        if (r.before)
            r.before (*plugin, position);

        midi.clear();
        for (const auto& [sample, on] : r.notes)
            if (sample >= position && sample < position + soundBlockSize)
                midi.addEvent (on ? juce::MidiMessage::noteOn (1, bassDrumNote, (juce::uint8) 127)
                                  : juce::MidiMessage::noteOff (1, bassDrumNote),
                               sample - position);

        buffer.clear();
        plugin->process (buffer, midi, clock.at (position));
        out.left.insert (out.left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + soundBlockSize);
        out.right.insert (out.right.end(), buffer.getReadPointer (1), buffer.getReadPointer (1) + soundBlockSize);
    }

    plugin->release();
    return out;
}

float peak (const std::vector<float>& samples, int from, int to)
{
    float level = 0.0f;
    for (int i = juce::jmax (0, from); i < juce::jmin (to, (int) samples.size()); ++i)
        level = juce::jmax (level, std::abs (samples[(size_t) i]));
    return level;
}

double rms (const std::vector<float>& samples, int from, int to)
{
    double sum = 0.0;
    for (int i = from; i < to; ++i)
        sum += (double) samples[(size_t) i] * (double) samples[(size_t) i];
    return std::sqrt (sum / juce::jmax (1, to - from));
}

float largestStep (const std::vector<float>& samples, int from, int to)
{
    float step = 0.0f;
    for (int i = juce::jmax (1, from); i < juce::jmin (to, (int) samples.size()); ++i)
        step = juce::jmax (step, std::abs (samples[(size_t) i] - samples[(size_t) i - 1]));
    return step;
}
} // namespace

TEST_P (HostDeliverable, ASettingChangedWhileSilentHoldsFromTheFirstSampleOfTheNextHit)
{
    struct Case
    {
        const char* name;
        int parameter;
        double value;
        bool checkLeft, checkRight;
    };

    // Volume 0 and master gain 0 leave nothing; hard left leaves nothing on the right.
    const Case cases[] = {
        { "bass drum volume 0", 0, 0.0, true, true },
        { "bass drum pan hard left", 1, 0.0, false, true },
        { "master gain 0", 26, 0.0, true, true },
    };

    for (const auto& c : cases)
    {
        Render r;
        r.numSamples = 44100;
        r.notes = { { 22050, true }, { 22050 + 4410, true } };
        r.before = [&] (HostedPlugin& plugin, int position)
        {
            if (position == 11008) // a quarter second before the hits
                plugin.setParameter (c.parameter, c.value);
        };

        const auto out = render (deliverable(), r);
        ASSERT_EQ ((int) out.left.size(), 44160) << c.name;

        if (c.checkLeft)
        {
            EXPECT_EQ (peak (out.left, 22050, 44160), 0.0f) << c.name;
        }
        if (c.checkRight)
        {
            EXPECT_EQ (peak (out.right, 22050, 44160), 0.0f) << c.name;
        }
        if (! c.checkLeft)
        {
            EXPECT_GT (peak (out.left, 22050, 44160), 0.1f) << c.name;
        }
    }
}

TEST_P (HostDeliverable, MuteBypassAndStealEndAHitWithoutAClickAndNothingResumes)
{
    struct Case
    {
        const char* name;
        int parameter;      // -1: a steal (a third hit on the two voices)
    };

    const Case cases[] = { { "mute", 3 }, { "bypass", 27 }, { "steal", -1 } };
    constexpr int stopAt = 4416; // 100 ms into the first hit, on a block boundary
    constexpr int resumeAt = 13248;
    const int fade = (int) (0.0015 * 44100.0);

    for (const auto& c : cases)
    {
        Render r;
        r.numSamples = 22050;

        if (c.parameter >= 0)
        {
            r.notes = { { 0, true } };
            r.before = [&] (HostedPlugin& plugin, int position)
            {
                if (position == stopAt)
                    plugin.setParameter (c.parameter, 1.0);
                if (position == resumeAt)
                    plugin.setParameter (c.parameter, 0.0);
            };
        }
        else
        {
            // The third hit takes the first hit's voice, 100 ms into it.
            r.notes = { { 0, true }, { 2205, true }, { stopAt, true } };
        }

        const auto out = render (deliverable(), r);
        ASSERT_EQ ((int) out.left.size(), 22080) << c.name;

        const float ownStep = largestStep (out.left, stopAt - 400, stopAt);
        EXPECT_GT (peak (out.left, stopAt - 400, stopAt), 0.01f) << c.name;

        if (c.parameter >= 0)
        {
            EXPECT_LE (largestStep (out.left, stopAt - 1, stopAt + fade + 2), 4.0f * ownStep) << c.name << ": no click";
            EXPECT_EQ (peak (out.left, stopAt + fade, 22080), 0.0f) << c.name << ": nothing comes back when it ends";
        }
        else
        {
            // A new hit starts with a step of its own: its first sample, as the first hit shows.
            // The old hit fading out adds no more than the signal's own slope to it.
            EXPECT_LE (largestStep (out.left, stopAt, stopAt + fade + 2), 1.15f * std::abs (out.left[0]) + 4.0f * ownStep)
                << c.name << ": the stolen hit fades out";
        }
    }
}

TEST_P (HostDeliverable, AReleaseFallsAsFastInSecondsAtEveryRate)
{
    // A sequenced hit: note-off at half a 1/16 step (62.5 ms at 120 bpm), then the release.
    std::vector<double> dropInDecibels;

    for (const double rate : { 44100.0, 96000.0 })
    {
        Render r;
        r.sampleRate = rate;
        r.numSamples = (int) (0.5 * rate);
        r.notes = { { 0, true }, { (int) (0.0625 * rate), false } };
        const auto out = render (deliverable(), r);
        ASSERT_GE ((int) out.left.size(), r.numSamples) << rate;

        const auto window = [&] (double from, double to) { return rms (out.left, (int) (from * rate), (int) (to * rate)); };
        const double early = window (0.02, 0.06);
        const double late = window (0.25, 0.3);
        ASSERT_GT (early, 0.0) << rate;
        ASSERT_GT (late, 0.0) << rate << ": the take still sounds";
        dropInDecibels.push_back (20.0 * std::log10 (late / early));
    }

    EXPECT_NEAR (dropInDecibels[1], dropInDecibels[0], 0.5) << "the same fall at 44.1 and 96 kHz";
}
