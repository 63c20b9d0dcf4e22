// What a host's reset and chokes do to the voices of the built Tumbalo.clap, heard in its output.

#include "ClapBinaryFixture.h"

#include "wrappers/clap/ClapParameterIds.h"

#include <cmath>

namespace
{
// Sample rate given to start; at it a block of 480 samples is 10 ms and 240 samples is 5 ms.
constexpr double rate = 48000.0;
constexpr uint32_t blockSize = 480;     // 10 ms

// Builds one note event (note on or choke) at sample `time` of the block and appends it to the
// list, with velocity 1 and port index -1; the choke cases pass -1 for a note id, channel or key
// they leave open.
void addVoiceNote (ClapInputEventList& list, uint16_t type, uint32_t time, int32_t noteId, int channel, int key)
{
    clapabi::EventNote note {};
    // The header's size is the whole note struct, so a reader takes the note fields that follow
    // the header; the event space is the core one and the flags are 0.
    note.header = { (uint32_t) sizeof (note), time, clapabi::coreEventSpaceId, type, 0 };
    note.noteId = noteId;
    note.portIndex = -1;
    note.channel = (int16_t) channel;
    note.key = (int16_t) key;
    note.velocity = 1.0;
    list.add (note.header);
}

// Root mean square of `length` samples of one channel from `start`; length must be positive, and
// the callers here pass 240, 480 or 960.
double rms (const juce::AudioBuffer<float>& audio, int channel, int start, int length)
{
    double sum = 0.0;
    for (int i = start; i < start + length; ++i)
        sum += (double) audio.getSample (channel, i) * audio.getSample (channel, i);

    return std::sqrt (sum / length);
}

// Largest absolute difference between neighbouring samples in the range, so a click shows as one
// big jump; the loop starts at 1 or later so that i - 1 never falls before the buffer.
float largestStep (const juce::AudioBuffer<float>& audio, int channel, int start, int length)
{
    float step = 0.0f;
    for (int i = juce::jmax (1, start); i < start + length; ++i)
        step = juce::jmax (step, std::abs (audio.getSample (channel, i) - audio.getSample (channel, i - 1)));

    return step;
}
} // namespace

class ClapBinaryVoices : public ClapBinaryFixture
{
protected:
    // The bass drum (key 60) hard left and the conga (key 62) hard right, without reverb or drive,
    // so that each channel carries one voice and nothing rings on after it.
    const clapabi::Plugin* makeQuietInstance()
    {
        // makeInstance can give null, and that passes straight through to the caller.
        const auto* plugin = makeInstance();
        if (plugin == nullptr)
            return nullptr;

        ClapInputEventList values;
        values.addParamValue (0, ClapParameterIds::forParameterId ("1"), 0.0);     // bass drum pan: left
        values.addParamValue (0, ClapParameterIds::forParameterId ("5"), 1.0);     // conga pan: right
        values.addParamValue (0, ClapParameterIds::forParameterId ("24"), 0.0);    // drive
        values.addParamValue (0, ClapParameterIds::forParameterId ("25"), 0.0);    // reverb
        // Parameter values go in through a flush before start, so the first processed block
        // already has them.
        ext<clapabi::PluginParams> (plugin, clapabi::ids::params)->flush (plugin, values.get(), outEvents.get());

        // Null also when start fails, so a caller's one ASSERT_NE covers both failures.
        return start (plugin, rate, blockSize) ? plugin : nullptr;
    }

    /** The next `blocks` blocks after the given events, as one buffer. */
    juce::AudioBuffer<float> render (const clapabi::Plugin* plugin, const ClapInputEventList& events, int blocks)
    {
        juce::AudioBuffer<float> out (2, blocks * (int) blockSize);
        for (int b = 0; b < blocks; ++b)
        {
            // The events go only with the first block; each later block has no input events.
            EXPECT_EQ (processBlock (plugin, blockSize, b == 0 ? &events : nullptr), clapabi::processContinue);
            // block.audio holds only the block just processed, so each one is copied into place
            // before the next call overwrites it.
            for (int c = 0; c < 2; ++c)
                out.copyFrom (c, b * (int) blockSize, block.audio, c, 0, (int) blockSize);
        }

        return out;
    }
};

TEST_F (ClapBinaryVoices, ResetSilencesEveryVoiceAtOnce)
{
    const auto* plugin = makeQuietInstance();
    ASSERT_NE (plugin, nullptr);

    ClapInputEventList notes;
    addVoiceNote (notes, clapabi::eventNoteOn, 0, 1, 0, 60);
    addVoiceNote (notes, clapabi::eventNoteOn, 0, 2, 0, 62);
    const auto before = render (plugin, notes, 2);
    // Measured over the second block, samples 480 to 959, once each voice is under way.
    ASSERT_GT (rms (before, 0, (int) blockSize, (int) blockSize), 1.0e-3);
    ASSERT_GT (rms (before, 1, (int) blockSize, (int) blockSize), 1.0e-3);

    {
        // The scope marks the reset as coming from the audio thread, the thread CLAP gives to
        // reset.
        const ClapHost::AudioThreadScope audioThread;
        plugin->reset (plugin);
    }

    const auto after = render (plugin, {}, 2);
    // getMagnitude over both channels; exactly 0 means no fade or tail is left at all.
    EXPECT_EQ (after.getMagnitude (0, after.getNumSamples()), 0.0f);

    // Nothing else is lost: the next note plays.
    ClapInputEventList again;
    addVoiceNote (again, clapabi::eventNoteOn, 0, 3, 0, 60);
    // A new note id, 3; its first block alone must already be heard.
    EXPECT_GT (render (plugin, again, 1).getMagnitude (0, 0, (int) blockSize), 1.0e-3f);
}

// The notes start in one block; the choke comes 240 samples into the next.
TEST_F (ClapBinaryVoices, AChokeCutsExactlyTheVoicesItAddressesWithinAFewMillisecondsWithoutAClick)
{
    // leftCut and rightCut say which voice the choke must silence: the bass drum on channel 0, the
    // conga on channel 1.
    struct Case { const char* name; int32_t noteId; int channel; int key; bool leftCut; bool rightCut; };
    const Case cases[] = {
        { "everything", -1, -1, -1, true, true },
        { "the bass drum's note id", 1, -1, -1, true, false },
        { "the conga's note id", 2, -1, -1, false, true },
        { "the bass drum's key", -1, 0, 60, true, false },
        { "every key of channel 1", -1, 0, -1, true, true },
        { "another channel", -1, 5, -1, false, false },
        { "a note id no longer held", 9, -1, -1, false, false },
    };

    // 480 + 240 = 720 in the joined buffer: one block of notes, then 240 samples into the next.
    constexpr int chokeAt = (int) blockSize + 240;
    constexpr int fade = 240;   // 5 ms

    for (const auto& c : cases)
    {
        // A fresh instance for each case, so no choke or voice from an earlier case is left over.
        const auto* plugin = makeQuietInstance();
        ASSERT_NE (plugin, nullptr);

        ClapInputEventList notes;
        addVoiceNote (notes, clapabi::eventNoteOn, 0, 1, 0, 60);
        addVoiceNote (notes, clapabi::eventNoteOn, 0, 2, 0, 62);
        auto first = render (plugin, notes, 1);

        ClapInputEventList choke;
        addVoiceNote (choke, clapabi::eventNoteChoke, 240, c.noteId, c.channel, c.key);
        // The choke goes in at sample 240 of the first of these three blocks.
        auto rest = render (plugin, choke, 3);

        // One block plus three: 1920 samples, with the choke at 720.
        juce::AudioBuffer<float> out (2, first.getNumSamples() + rest.getNumSamples());
        for (int ch = 0; ch < 2; ++ch)
        {
            out.copyFrom (ch, 0, first, ch, 0, first.getNumSamples());
            out.copyFrom (ch, first.getNumSamples(), rest, ch, 0, rest.getNumSamples());
        }

        for (int ch = 0; ch < 2; ++ch)
        {
            const bool cut = ch == 0 ? c.leftCut : c.rightCut;
            // Level over samples 480 to 719, just before the choke.
            const auto sounding = rms (out, ch, chokeAt - fade, fade);
            // Samples 960 to 1919, starting once the fade window is over and running to the end of
            // the buffer.
            const auto afterwards = rms (out, ch, chokeAt + fade, 2 * (int) blockSize);
            ASSERT_GT (sounding, 1.0e-3) << c.name << " channel " << ch;

            if (cut)
            {
                // A cut voice must fall below a thousandth of its level, 60 dB down.
                EXPECT_LT (afterwards, sounding * 1.0e-3) << c.name << " channel " << ch;
                // The fade is no steeper than the sound itself was.
                EXPECT_LE (largestStep (out, ch, chokeAt, fade), 1.5f * largestStep (out, ch, chokeAt - fade, fade) + 1.0e-4f)
                    << c.name << " channel " << ch;
            }
            else
            {
                // A voice the choke doesn't address only has to keep 5 % of its level, which
                // leaves room for its own decay.
                EXPECT_GT (afterwards, sounding * 0.05) << c.name << " channel " << ch;
            }
        }

        destroy (plugin);
    }
}
