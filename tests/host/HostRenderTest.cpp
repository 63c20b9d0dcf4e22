/*
 * Renders each deliverable in-process and through the command-line render tool, checking finite
 * output across sample rates, block sizes and channel counts, that unsupported layouts are
 * refused, and that the tool's WAV files have the requested format and length. In-process tests
 * prepare, process through processAndCountNonFinite and release before preparing again. Tool tests
 * call runTool with flags, require exit code 0 and read the file back with readWavSummary.
 */
#include "HostTestSupport.h"

using namespace tumbalo::host;

namespace
{
juce::MidiBuffer someNotes()
{
    // Notes across the keyboard, also on the default instrument notes, so the test sounds the
    // instruments as soon as they exist.
    juce::MidiBuffer midi;
    int position = 0;
    // Each note-on, at velocity 127, gets the next sample offset, 0 through 9.
    for (int note : { 36, 60, 62, 64, 65, 67, 69, 72, 74, 96 })
        midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 127), position++);
    return midi;
}
} // namespace

TEST_P (HostDeliverable, RendersFiniteAudioAtEveryRateAndBlockSize)
{
    auto plugin = load (deliverable());
    ASSERT_NE (plugin, nullptr);

    // Five rates times four block sizes gives 20 prepare and release cycles on one instance.
    for (double rate : { 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 })
    {
        for (int blockSize : { 1, 17, 256, 4096 })
        {
            // 2 × 4096 + 17 = 8209 samples; with a 256-sample block that is 32 whole blocks and a
            // final 17-sample one.
            ASSERT_TRUE (plugin->prepare (rate, blockSize, 2)) << rate << " Hz, block " << blockSize;
            // Two largest blocks and an odd remainder: every block size runs several whole blocks
            // and ends on a short one.
            EXPECT_EQ (processAndCountNonFinite (*plugin, rate, blockSize, 2, 2 * 4096 + 17, someNotes()), 0)
                << rate << " Hz, block " << blockSize;
            // Released before the next prepare, so each combination starts from an inactive
            // plug-in.
            plugin->release();
        }
    }
}

TEST_P (HostDeliverable, RendersMonoWhenTheHostAsksForOneChannel)
{
    auto plugin = load (deliverable());
    ASSERT_NE (plugin, nullptr);

    // Going 1, 2, then 1 again checks that returning to mono after stereo still works.
    for (int channels : { 1, 2, 1 })
    {
        ASSERT_TRUE (plugin->prepare (48000.0, 256, channels)) << channels << " channel(s)";
        EXPECT_EQ (processAndCountNonFinite (*plugin, 48000.0, 256, channels, 48000, someNotes()), 0) << channels << " channel(s)";
        plugin->release();
    }
}

TEST_P (HostDeliverable, RefusesOutputLayoutsItDoesNotHave)
{
    auto plugin = load (deliverable());
    ASSERT_NE (plugin, nullptr);
    // Zero and six output channels must both be refused.
    EXPECT_FALSE (plugin->prepare (48000.0, 256, 0));
    EXPECT_FALSE (plugin->prepare (48000.0, 256, 6));

    // A refused request leaves the plug-in usable.
    ASSERT_TRUE (plugin->prepare (48000.0, 256, 2));
    EXPECT_EQ (processAndCountNonFinite (*plugin, 48000.0, 256, 2, 4096), 0);
}

TEST_P (HostDeliverable, ToolWritesA24BitWavOfTheRequestedLengthAndChannels)
{
    struct Case
    {
        const char* rate;
        const char* block;
        const char* channels;
        const char* seconds;
        juce::int64 expectedLength;
    };

    // Each expected length is rate × seconds: 44100 × 0.25 = 11025, 192000 × 0.3 = 57600, and
    // 44100 × 0.0001 = 4.41 gives 4, fewer samples than one 256-sample block.
    const Case cases[] = {
        { "44100", "512", "2", "0.25", 11025 },
        { "48000", "17", "1", "0.1", 4800 },
        { "96000", "1", "2", "0.02", 1920 },
        { "192000", "4096", "2", "0.3", 57600 },
        { "44100", "256", "1", "0.0001", 4 },   // shorter than one block
    };

    TemporaryFolder temp;
    for (const auto& c : cases)
    {
        const auto out = temp.getFile ("render.wav");
        const auto run = runTool ({ "--plugin", deliverable().getFullPathName(), "--out", out.getFullPathName(),
                                    "--rate", c.rate, "--block", c.block, "--channels", c.channels, "--seconds", c.seconds,
                                    "--note", "0:60:100" });
        ASSERT_EQ (run.exitCode, 0) << run.err;

        const auto wav = readWavSummary (out);
        ASSERT_TRUE (wav.readable) << c.rate << " Hz";
        EXPECT_EQ (wav.sampleRate, juce::String (c.rate).getDoubleValue());
        EXPECT_EQ (wav.numChannels, juce::String (c.channels).getIntValue());
        EXPECT_EQ (wav.bitsPerSample, 24);
        EXPECT_EQ (wav.lengthInSamples, c.expectedLength) << c.rate << " Hz, " << c.seconds << " s";
    }
}

TEST_P (HostDeliverable, ToolPlaysTheDefaultFourBarsWithNotesAndAMidiFile)
{
    TemporaryFolder temp;

    // Sixteen notes a quarter note (96 ticks) apart, each held 48 ticks, with pitches cycling 60,
    // 62, up to 70.
    juce::MidiMessageSequence track;
    for (int i = 0; i < 16; ++i)
    {
        track.addEvent (juce::MidiMessage::noteOn (1, 60 + (i % 6) * 2, (juce::uint8) 100), i * 96.0);
        track.addEvent (juce::MidiMessage::noteOff (1, 60 + (i % 6) * 2), i * 96.0 + 48.0);
    }
    juce::MidiFile midiFile;
    midiFile.setTicksPerQuarterNote (96);
    midiFile.addTrack (track);
    const auto mid = temp.getFile ("pattern.mid");
    {
        juce::FileOutputStream stream (mid);
        ASSERT_TRUE (stream.openedOk());
        ASSERT_TRUE (midiFile.writeTo (stream));
    }

    const auto out = temp.getFile ("demo.wav");
    const auto run = runTool ({ "--plugin", deliverable().getFullPathName(), "--out", out.getFullPathName(), "--seconds", "8",
                                "--bpm", "120", "--sig", "4/4", "--midi", mid.getFullPathName(), "--note", "1000:72:2000" });
    ASSERT_EQ (run.exitCode, 0) << run.err;

    const auto wav = readWavSummary (out);
    // 352800 is 8 × 44100, so this expects the tool to render at 44.1 kHz when no rate is given.
    EXPECT_EQ (wav.lengthInSamples, 352800);
    EXPECT_EQ (wav.numChannels, 2);
}

TEST_P (HostDeliverable, ANoteSoundsWhenTheHostsThreadCheckCallsTheRenderThreadNoAudioThread)
{
    // As in a host's offline export: process, start/stop_processing and reset come on a thread
    // that the CLAP thread-check does not call an audio thread (VST2 has no such check).
    TemporaryFolder temp;
    // Either answer from the thread check must still let the note sound above a 0.05 peak.
    for (const char* answer : { "yes", "no" })
    {
        const auto out = temp.getFile ("export-" + juce::String (answer) + ".wav");
        const auto run = runTool ({ "--plugin", deliverable().getFullPathName(), "--out", out.getFullPathName(), "--seconds", "0.5",
                                    "--stopped", "--note", "0:60:11025", "--audio-thread-check", answer });
        ASSERT_EQ (run.exitCode, 0) << answer << ": " << run.err;

        const auto wav = readWavSummary (out);
        // 0.5 s at 44100 Hz gives 22050 samples.
        EXPECT_EQ (wav.lengthInSamples, 22050) << answer;
        EXPECT_GT (wav.peak, 0.05f) << "the thread-check answered " << answer;
    }
}

TEST_P (HostDeliverable, ToolRendersWithAStoppedTransport)
{
    TemporaryFolder temp;
    const auto out = temp.getFile ("stopped.wav");
    // An odd meter and tempo on a stopped transport must not change the length, still 22050
    // samples for 0.5 s.
    const auto run = runTool ({ "--plugin", deliverable().getFullPathName(), "--out", out.getFullPathName(), "--seconds", "0.5",
                                "--stopped", "--note", "0:60:22050", "--sig", "7/8", "--bpm", "133" });
    ASSERT_EQ (run.exitCode, 0) << run.err;
    EXPECT_EQ (readWavSummary (out).lengthInSamples, 22050);
}
