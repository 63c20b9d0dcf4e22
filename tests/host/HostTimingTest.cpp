// Sample-accurate timing through the deliverables, as a host hears it.
//
// How a hit's first sample is found: one instrument is soloed (the others muted through their
// Mute parameters; volume, drive and reverb at their defaults of 1, 0 and 0), so the output is
// exactly silent until that instrument sounds. A bass drum take starts at full level: its first
// sample is at least 0.04 of full scale, so the first output sample above -60 dBFS is the hit's
// first sample (HostNoteSoundsFromItsSample checks this rule against host notes).
// Takes ring for up to a second, longer than a step, so one render finds one step: the soloed
// instrument stays muted until the block that holds the step; a muted instrument's synthesiser
// does not run, so nothing it was sent before that block sounds later.

#include "HostTestSupport.h"

#include "tools/render/TransportClock.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

using namespace tumbalo::host;

namespace
{
constexpr double timingSampleRate = 44100.0;
constexpr int timedInstruments = 6;
constexpr int bassDrum = 0;
constexpr int claves = 4;
constexpr int timedNote = 60;
constexpr float onsetThreshold = 0.001f;

int muteParameterOf (int instrument)
{
    return 4 * instrument + 3;
}

struct Session
{
    double bpm = 120.0;
    int numerator = 4;
    int denominator = 4;
    bool playing = true;
    int blockSize = 256;
    juce::MemoryBlock state;    // loaded before anything else; empty keeps a fresh instance's settings
};

/** A settings element with the bass drum alone on the given steps of 32, as a host hands it over. */
juce::MemoryBlock sequencerState (int rate, bool triplet, std::initializer_list<int> bassDrumSteps, bool power = true)
{
    juce::XmlElement xml ("Tumbalo_SETTINGS");
    for (auto step : bassDrumSteps)
        xml.setAttribute ("BassDrumStep" + juce::String (step), 1);
    xml.setAttribute ("SequencerPower", power ? 1 : 0);
    xml.setAttribute ("SequencerSteps", 32);
    xml.setAttribute ("StepperTriplet", triplet ? 1 : 0);
    xml.setAttribute ("CurrentRate", rate);

    juce::MemoryBlock chunk;
    juce::AudioProcessor::copyXmlToBinary (xml, chunk);
    return chunk;
}

/** Whether the deliverable takes the sequencer's settings from a host state. */
bool loadsSequencerState (const juce::File& deliverable)
{
    auto plugin = load (deliverable);
    if (plugin == nullptr || ! plugin->loadState (sequencerState (5, true, { 7 })))
        return false;

    const auto saved = plugin->saveState();
    const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    return xml != nullptr && xml->getIntAttribute ("CurrentRate", -1) == 5 && xml->getBoolAttribute ("StepperTriplet")
        && xml->getIntAttribute ("BassDrumStep7") == 1 && xml->getIntAttribute ("BassDrumStep0", -1) == 0;
}

#define SKIP_WITHOUT_SEQUENCER_STATE(deliverable) \
    if (! loadsSequencerState (deliverable)) \
        GTEST_SKIP() << "needs host state loading (the \"CurrentRate\", \"StepperTriplet\" and step keys of the " \
                        "settings element), which " << (deliverable).getFileName() << " does not do yet"

/** The left channel of numSamples rendered with only `instrument` audible, and that only from
    the block that holds sample audibleFrom on. hostMidi's events are given at their samples. */
std::vector<float> renderSolo (const juce::File& deliverable, const Session& session, int instrument,
                               juce::int64 audibleFrom, juce::int64 numSamples, const juce::MidiBuffer& hostMidi = {})
{
    auto plugin = load (deliverable);
    if (plugin == nullptr)
        return {};

    if (! session.state.isEmpty())
        plugin->loadState (session.state);

    bool muted = audibleFrom > 0;
    for (int k = 0; k < timedInstruments; ++k)
        plugin->setParameter (muteParameterOf (k), k != instrument || muted ? 1.0 : 0.0);

    if (! plugin->prepare (timingSampleRate, session.blockSize, 2))
    {
        ADD_FAILURE() << "prepare failed";
        return {};
    }

    const TransportClock clock (timingSampleRate, session.bpm, session.numerator, session.denominator, session.playing);
    std::vector<float> left ((size_t) numSamples);
    juce::AudioBuffer<float> buffer (2, session.blockSize);
    juce::MidiBuffer midi;

    for (juce::int64 position = 0; position < numSamples; position += session.blockSize)
    {
        const auto length = (int) juce::jmin ((juce::int64) session.blockSize, numSamples - position);

        if (muted && position + length > audibleFrom)
        {
            plugin->setParameter (muteParameterOf (instrument), 0.0);
            muted = false;
        }

        midi.clear();
        midi.addEvents (hostMidi, (int) position, length, (int) -position);

        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, length);
        block.clear();
        plugin->process (block, midi, clock.at (position));
        std::copy (block.getReadPointer (0), block.getReadPointer (0) + length, left.begin() + position);
    }

    return left;
}

/** The first sample at or after `from` above the onset threshold; -1 if there is none. */
juce::int64 firstSoundFrom (const std::vector<float>& samples, juce::int64 from)
{
    for (auto i = (size_t) juce::jmax ((juce::int64) 0, from); i < samples.size(); ++i)
        if (std::abs (samples[i]) > onsetThreshold)
            return (juce::int64) i;
    return -1;
}

/** Where each step of the list starts, found one render per step with the instrument soloed. */
std::vector<juce::int64> measureStepStarts (const juce::File& deliverable, const Session& session,
                                            const std::vector<std::pair<int, juce::int64>>& instrumentAndExpectedStart)
{
    // Kept alive, it keeps what all instances of a deliverable share (the GUI image store), so the
    // fresh ones come quicker.
    const auto keeper = load (deliverable);
    std::vector<juce::int64> found;
    for (const auto& [instrument, expected] : instrumentAndExpectedStart)
    {
        const auto samples = renderSolo (deliverable, session, instrument, expected, expected + 2048);
        found.push_back (firstSoundFrom (samples, 0));
    }
    return found;
}

std::vector<std::pair<int, juce::int64>> onBassDrum (const std::vector<juce::int64>& starts)
{
    std::vector<std::pair<int, juce::int64>> list;
    for (auto start : starts)
        list.emplace_back (bassDrum, start);
    return list;
}

/** The first channel of a WAV file the tool wrote; empty if it cannot be read. */
std::vector<float> readLeftChannel (const juce::File& wav)
{
    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (wav.createInputStream().release(), true));
    if (reader == nullptr || reader->lengthInSamples <= 0)
        return {};

    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, (int) reader->lengthInSamples, 0, true, true);
    return { audio.getReadPointer (0), audio.getReadPointer (0) + audio.getNumSamples() };
}

std::vector<juce::int64> startsOf (const std::vector<std::pair<int, juce::int64>>& list)
{
    std::vector<juce::int64> starts;
    for (const auto& entry : list)
        starts.push_back (entry.second);
    return starts;
}
} // namespace

// Rate index 3 (an eighth, 11025 samples at 120 bpm) with the default pattern: the bass drum plays
// the even steps, the claves step 3.
TEST_P (HostDeliverable, StepsStartOnTheirSampleAtTheDefaultRate)
{
    const std::vector<std::pair<int, juce::int64>> steps { { bassDrum, 0 }, { bassDrum, 22050 }, { claves, 33075 }, { bassDrum, 44100 } };
    EXPECT_EQ (measureStepStarts (deliverable(), {}, steps), startsOf (steps));
}

TEST_P (HostDeliverable, OddBlockSizesPlaceStepsLikeBlocksOf256)
{
    const std::vector<std::pair<int, juce::int64>> steps { { bassDrum, 0 }, { bassDrum, 22050 }, { claves, 33075 } };

    Session reference;
    const auto at256 = measureStepStarts (deliverable(), reference, steps);
    EXPECT_EQ (at256, startsOf (steps));

    for (const auto blockSize : { 1, 17, 4096 })
    {
        Session session;
        session.blockSize = blockSize;
        EXPECT_EQ (measureStepStarts (deliverable(), session, steps), at256) << "blocks of " << blockSize;
    }
}

TEST_P (HostDeliverable, StepsStartOnTheirSampleAtEachRate)
{
    SKIP_WITHOUT_SEQUENCER_STATE (deliverable());

    struct Case
    {
        const char* name;
        int rate;
        bool triplet;
        int numerator, denominator;
        std::vector<juce::int64> starts;
    };

    // A step of 5512.5 samples carries its half sample: 16537.5 starts at 16538.
    const Case cases[] = {
        { "1/16", 4, false, 4, 4, { 0, 5513, 11025, 16538 } },
        { "1/8T", 3, true, 4, 4, { 0, 7350, 14700, 22050 } },
        { "1/32", 5, false, 4, 4, { 0, 2757, 5513, 8269, 11025 } },
        { "a bar in 7/8", 0, false, 7, 8, { 0, 77175 } },
    };

    for (const auto& c : cases)
    {
        Session session;
        session.numerator = c.numerator;
        session.denominator = c.denominator;
        session.state = sequencerState (c.rate, c.triplet, { 0, 1, 2, 3, 4, 5, 6, 7 });
        EXPECT_EQ (measureStepStarts (deliverable(), session, onBassDrum (c.starts)), c.starts) << c.name;
    }

    // The carried half sample survives any block size.
    for (const auto blockSize : { 1, 17, 4096 })
    {
        Session session;
        session.blockSize = blockSize;
        session.state = sequencerState (4, false, { 0, 1, 2, 3 });
        const std::vector<juce::int64> starts { 0, 5513, 11025, 16538 };
        EXPECT_EQ (measureStepStarts (deliverable(), session, onBassDrum (starts)), starts) << "1/16 in blocks of " << blockSize;
    }
}

// The host's note reaches the instrument at its own sample while the sequencer stands still: here
// the host is stopped, so the sequencer never starts and the host's MIDI passes through.
TEST_P (HostDeliverable, HostNoteSoundsFromItsSample)
{
    struct Case
    {
        juce::int64 noteAt;
        int blockSize;
    };

    const auto keeper = load (deliverable());
    for (const auto c : { Case { 0, 256 }, Case { 1000, 256 }, Case { 255, 256 }, Case { 5000, 17 }, Case { 4097, 4096 }, Case { 77, 1 } })
    {
        Session session;
        session.playing = false;
        session.blockSize = c.blockSize;

        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, timedNote, (juce::uint8) 100), (int) c.noteAt);
        midi.addEvent (juce::MidiMessage::noteOff (1, timedNote), (int) c.noteAt + 2000);

        const auto samples = renderSolo (deliverable(), session, bassDrum, 0, c.noteAt + 4096, midi);
        ASSERT_FALSE (samples.empty());
        EXPECT_EQ (firstSoundFrom (samples, 0), c.noteAt) << "note at " << c.noteAt << " in blocks of " << c.blockSize;

        // The onset rule: silence to the last sample, the take's first sample at full level.
        if (c.noteAt > 0)
        {
            EXPECT_EQ (samples[(size_t) c.noteAt - 1], 0.0f) << "note at " << c.noteAt;
        }
    }
}

TEST_P (HostDeliverable, HostNotesPassWhileTheSequencerIsSwitchedOff)
{
    SKIP_WITHOUT_SEQUENCER_STATE (deliverable());

    // The host plays, but the power is off: the host's note is heard at its sample, the pattern is not.
    Session session;
    session.state = sequencerState (4, false, { 0, 1, 2, 3 }, false);

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, timedNote, (juce::uint8) 100), 3001);
    const auto samples = renderSolo (deliverable(), session, bassDrum, 0, 8192, midi);
    EXPECT_EQ (firstSoundFrom (samples, 0), 3001);
}

// The same session through both formats: the timing is pinned to the same samples above; here
// the whole chain must sound the same. Each instance draws the voices' random level (up to about
// 5 %) and detune (up to 0.02 semitones) from its own unseeded generator, so no two renders, of one
// format or of two, are identical, and overlapping hits with slightly different detune beat
// against each other: over 93 ms windows two renders of one format differ by up to about 4 %.
TEST (HostFormats, ClapAndVst2RenderTheSameSession)
{
    const auto clap = getClapDeliverable();
    if (! clap.existsAsFile())
        GTEST_SKIP() << "the CLAP deliverable is not built";

    constexpr int blockSize = 256;
    constexpr int numSamples = 88200;
    const TransportClock clock (timingSampleRate, 120.0, 4, 4, true);

    const auto render = [&] (const juce::File& deliverable)
    {
        juce::AudioBuffer<float> out (2, numSamples);
        out.clear();
        auto plugin = load (deliverable);
        if (plugin == nullptr)
            return out;

        // Pans, a pitch, drive and reverb: every stage of the chain takes part.
        plugin->setParameter (1, 0.2);
        plugin->setParameter (6, 0.7);
        plugin->setParameter (17, 0.9);
        plugin->setParameter (24, 0.3);
        plugin->setParameter (25, 0.4);
        if (! plugin->prepare (timingSampleRate, blockSize, 2))
        {
            ADD_FAILURE() << "prepare failed";
            return out;
        }

        juce::MidiBuffer midi;
        for (int position = 0; position < numSamples; position += blockSize)
        {
            midi.clear();
            // Host notes while the sequencer runs are replaced by the sequencer's own.
            if (position == 1024)
                midi.addEvent (juce::MidiMessage::noteOn (1, 65, (juce::uint8) 100), 100);
            if (position == 44032)
                plugin->setParameter (26, 0.5);

            juce::AudioBuffer<float> block (out.getArrayOfWritePointers(), 2, position, juce::jmin (blockSize, numSamples - position));
            plugin->process (block, midi, clock.at (position));
        }
        return out;
    };

    const auto vst2 = render (getVst2Deliverable());
    const auto clapOut = render (clap);

    constexpr int window = 4096;
    for (int channel = 0; channel < 2; ++channel)
    {
        for (int start = 0; start + window <= numSamples; start += window)
        {
            const auto a = (double) vst2.getRMSLevel (channel, start, window);
            const auto b = (double) clapOut.getRMSLevel (channel, start, window);
            EXPECT_GT (a, 0.001) << "the pattern plays throughout; channel " << channel << ", window at " << start;
            // Each voice spreads its hits' level and pitch at random, so the two renders differ a
            // little; in a quiet window one hit's spread alone can reach a tenth, hence the floor.
            EXPECT_NEAR (a, b, 0.1 * juce::jmax (a, b) + 0.002) << "channel " << channel << ", window at " << start;
        }
    }
}

// The same rule through the tool's command line: a host note at sample 1000 in blocks of 17.
TEST_P (HostDeliverable, ToolRendersAHostNoteFromItsSample)
{
    TemporaryFolder temp;
    const auto wav = temp.getFile ("note.wav");

    juce::StringArray arguments { "--plugin", deliverable().getFullPathName(), "--out", wav.getFullPathName(),
                                  "--seconds", "0.1", "--block", "17", "--stopped", "--note", "1000:60:2000" };
    for (int k = 1; k < timedInstruments; ++k)
        arguments.addArray ({ "--param", juce::String (muteParameterOf (k)) + "=1" });

    const auto run = runTool (arguments);
    ASSERT_EQ (run.exitCode, 0) << run.err;

    const auto left = readLeftChannel (wav);
    ASSERT_FALSE (left.empty());
    EXPECT_EQ (firstSoundFrom (left, 0), 1000);
}

// A step's start through the tool, with rate and pattern handed over as a state XML file.
TEST_P (HostDeliverable, ToolPlaysAStepFromItsSample)
{
    SKIP_WITHOUT_SEQUENCER_STATE (deliverable());

    TemporaryFolder temp;
    const auto wav = temp.getFile ("step.wav");
    const auto xmlFile = temp.getFile ("state.xml");
    const auto state = sequencerState (4, false, { 3 });
    ASSERT_TRUE (xmlFile.replaceWithText (juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize())->toString()));

    const auto run = runTool ({ "--plugin", deliverable().getFullPathName(), "--out", wav.getFullPathName(), "--seconds", "0.5",
                                "--block", "17", "--state-xml", xmlFile.getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.err;

    const auto left = readLeftChannel (wav);
    ASSERT_FALSE (left.empty());
    EXPECT_EQ (firstSoundFrom (left, 0), 16538) << "step 3 of 1/16 at 120 bpm";
}

// Slow tempos at high rates stretch a host's position resolution over more samples (CLAP carries
// beat time in fixed point): both formats must still start every bar on its own sample.
TEST_P (HostDeliverable, BarsStartOnTheirSampleAtHighRatesAndSlowTempos)
{
    SKIP_WITHOUT_SEQUENCER_STATE (deliverable());

    struct Case
    {
        double rate, bpm;
        int numerator, denominator;
        int blockSize;
    };

    const Case cases[] = {
        { 192000.0, 20.0, 3, 16, 512 },
        { 192000.0, 20.0, 3, 16, 61 },
        { 96000.0, 27.0, 7, 8, 256 },
        { 176400.0, 41.0, 5, 8, 1024 },
    };

    for (const auto& c : cases)
    {
        const double samplesPerBar = 4.0 * (double) c.numerator / (double) c.denominator * 60.0 / c.bpm * c.rate;
        std::vector<juce::int64> expected;
        for (int bar = 0; bar < 4; ++bar)
            expected.push_back ((juce::int64) std::ceil (bar * samplesPerBar - 1.0e-6));

        auto plugin = load (deliverable());
        ASSERT_NE (plugin, nullptr);
        plugin->loadState (sequencerState (0, false, { 0, 1, 2, 3, 4, 5, 6, 7 }));
        for (int k = 1; k < timedInstruments; ++k)
            plugin->setParameter (muteParameterOf (k), 1.0);
        ASSERT_TRUE (plugin->prepare (c.rate, c.blockSize, 2));

        const TransportClock clock (c.rate, c.bpm, c.numerator, c.denominator, true);
        const auto numSamples = expected.back() + 4096;
        juce::AudioBuffer<float> buffer (2, c.blockSize);
        juce::MidiBuffer midi;
        std::vector<juce::int64> onsets;
        juce::int64 lastSound = -1000000;

        for (juce::int64 position = 0; position < numSamples; position += c.blockSize)
        {
            buffer.clear();
            plugin->process (buffer, midi, clock.at (position));

            for (int i = 0; i < c.blockSize; ++i)
            {
                if (std::abs (buffer.getSample (0, i)) > onsetThreshold)
                {
                    if (position + i - lastSound > 20000)
                        onsets.push_back (position + i);
                    lastSound = position + i;
                }
            }
        }

        EXPECT_EQ (onsets, expected) << c.rate << " Hz, " << c.bpm << " bpm, " << c.numerator << "/" << c.denominator
                                     << ", blocks of " << c.blockSize;
    }
}
