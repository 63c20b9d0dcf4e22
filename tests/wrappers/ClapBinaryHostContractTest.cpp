// What a strict host checks on the built Tumbalo.clap: the strings it hands over, the parameter it
// draws its bypass switch from, text conversion, log severities, MIDI learn and transport timing.

#include "ClapBinaryFixture.h"

#include "ClapMemoryStreams.h"
#include "processor/TumbaloAudioProcessor.h"
#include "wrappers/clap/ClapParameterIds.h"

#include <cstring>

namespace
{
// True when at least one of the array's bytes is zero; text that fills the whole array without a
// terminator gives false.
template <size_t size>
bool isTerminated (const char (&text)[size])
{
    return std::memchr (text, 0, size) != nullptr;
}

// Fills the field with 'x' and no zero byte, so a name the plugin leaves unwritten or unterminated
// fails isTerminated.
template <size_t size>
void poison (char (&text)[size])
{
    std::memset (text, 'x', size);
}

// Builds a core note event on port -1 at full velocity; a value of -1 passed for noteId, channel
// or key is the CLAP wildcard.
void addNote (ClapInputEventList& list, uint16_t type, uint32_t time, int32_t noteId, int channel, int key)
{
    clapabi::EventNote note {};
    note.header = { (uint32_t) sizeof (note), time, clapabi::coreEventSpaceId, type, 0 };
    note.noteId = noteId;
    note.portIndex = -1;
    note.channel = (int16_t) channel;
    note.key = (int16_t) key;
    note.velocity = 1.0;
    list.add (note.header);
}

// Transport at 120 BPM in 4/4, with flags saying tempo, beat timeline and time signature are
// present; only `playing` adds the playing flag, and every other field stays zero.
clapabi::EventTransport transportAt (uint32_t time, bool playing)
{
    clapabi::EventTransport t {};
    t.header = { (uint32_t) sizeof (t), time, clapabi::coreEventSpaceId, clapabi::eventTransport, 0 };
    t.flags = clapabi::transportHasTempo | clapabi::transportHasBeatsTimeline | clapabi::transportHasTimeSignature
            | (playing ? clapabi::transportIsPlaying : 0u);
    t.tempo = 120.0;
    t.timeSigNumerator = 4;
    t.timeSigDenominator = 4;
    return t;
}

// Scans frame by frame across all channels and returns the first frame above 1e-6, shifted by
// offset, or -1 if the block is silent. With offset 200, sound first at index 5 gives 205.
int firstSoundingSample (const juce::AudioBuffer<float>& audio, int offset = 0)
{
    for (int i = 0; i < audio.getNumSamples(); ++i)
        for (int c = 0; c < audio.getNumChannels(); ++c)
            if (std::abs (audio.getSample (c, i)) > 1.0e-6f)
                return offset + i;

    return -1;
}
} // namespace

using ClapBinaryHostContract = ClapBinaryFixture;

TEST_F (ClapBinaryHostContract, NoInfoStructureHandsTheHostANullOrUnterminatedString)
{
    const auto* d = library->factory().getPluginDescriptor (&library->factory(), 0);
    ASSERT_NE (d, nullptr);
    // Checks only that each descriptor string is present, not what it says.
    for (const auto* text : { d->id, d->name, d->vendor, d->url, d->manualUrl, d->supportUrl, d->version, d->description })
        EXPECT_NE (text, nullptr);
    ASSERT_NE (d->features, nullptr);
    // The feature list must hold at least one entry before its terminating null.
    EXPECT_NE (d->features[0], nullptr);

    const auto* plugin = makeInstance();
    ASSERT_NE (plugin, nullptr);

    const auto* params = ext<clapabi::PluginParams> (plugin, clapabi::ids::params);
    ASSERT_GT (params->count (plugin), 0u);
    for (uint32_t i = 0; i < params->count (plugin); ++i)
    {
        clapabi::ParamInfo info {};
        // Both names are poisoned first, so each must be written and terminated by the plugin
        // itself.
        poison (info.name);
        poison (info.module);
        ASSERT_TRUE (params->getInfo (plugin, i, &info));
        EXPECT_TRUE (isTerminated (info.name)) << i;
        EXPECT_TRUE (isTerminated (info.module)) << i;
    }

    const auto* configs = ext<clapabi::PluginAudioPortsConfig> (plugin, clapabi::ids::audioPortsConfig);
    const auto* ports = ext<clapabi::PluginAudioPorts> (plugin, clapabi::ids::audioPorts);
    // The plugin is expected to offer exactly two port configurations.
    ASSERT_EQ (configs->count (plugin), 2u);

    for (uint32_t i = 0; i < configs->count (plugin); ++i)
    {
        clapabi::AudioPortsConfig config {};
        poison (config.name);
        ASSERT_TRUE (configs->get (plugin, i, &config));
        EXPECT_TRUE (isTerminated (config.name)) << i;
        EXPECT_NE (config.mainInputPortType, nullptr) << config.name;
        EXPECT_NE (config.mainOutputPortType, nullptr) << config.name;

        // Each configuration's own port as well.
        ASSERT_TRUE (configs->select (plugin, config.id));
        // Both directions are walked, including one that may have no ports at all.
        for (const bool input : { false, true })
        {
            for (uint32_t p = 0; p < ports->count (plugin, input); ++p)
            {
                clapabi::AudioPortInfo port {};
                poison (port.name);
                ASSERT_TRUE (ports->get (plugin, p, input, &port));
                EXPECT_TRUE (isTerminated (port.name));
                EXPECT_NE (port.portType, nullptr) << config.name;
            }
        }
    }

    const auto* notes = ext<clapabi::PluginNotePorts> (plugin, clapabi::ids::notePorts);
    // Only input note ports are walked.
    for (uint32_t p = 0; p < notes->count (plugin, true); ++p)
    {
        clapabi::NotePortInfo port {};
        poison (port.name);
        ASSERT_TRUE (notes->get (plugin, p, true, &port));
        EXPECT_TRUE (isTerminated (port.name));
    }

    const auto* gui = ext<clapabi::PluginGui> (plugin, clapabi::ids::gui);
    const char* api = nullptr;
    bool floating = true;
    // api starts as null, so a non-null result proves the plugin wrote it.
    ASSERT_TRUE (gui->getPreferredApi (plugin, &api, &floating));
    EXPECT_NE (api, nullptr);

    ClapMemoryOutputStream saved;
    // A fresh instance must be able to save its state into a memory stream.
    EXPECT_TRUE (ext<clapabi::PluginState> (plugin, clapabi::ids::state)->save (plugin, saved.get()));
}

TEST_F (ClapBinaryHostContract, BypassIsTheParameterHostsDrawTheirBypassSwitchFrom)
{
    const auto* plugin = makeInstance();
    ASSERT_NE (plugin, nullptr);
    const auto* params = ext<clapabi::PluginParams> (plugin, clapabi::ids::params);

    std::vector<uint32_t> flagged;
    for (uint32_t i = 0; i < params->count (plugin); ++i)
    {
        clapabi::ParamInfo info {};
        ASSERT_TRUE (params->getInfo (plugin, i, &info));
        if ((info.flags & clapabi::paramIsBypass) != 0)
            flagged.push_back (i);
    }

    // Exactly one parameter carries the bypass flag, and it sits at index 27.
    ASSERT_EQ (flagged, std::vector<uint32_t> { 27 });

    clapabi::ParamInfo bypass {};
    ASSERT_TRUE (params->getInfo (plugin, 27, &bypass));
    EXPECT_STREQ (bypass.name, "Bypass");
    // Its CLAP id is the hash of the processor parameter ID "27".
    EXPECT_EQ (bypass.id, ClapParameterIds::forParameterId ("27"));
    EXPECT_NE (bypass.flags & clapabi::paramIsStepped, 0u);
    EXPECT_NE (bypass.flags & clapabi::paramIsAutomatable, 0u);
    EXPECT_EQ (bypass.defaultValue, 0.0);

    // Normalised 0 must read "off" and 1 must read "on".
    for (const auto& [value, text] : { std::pair<double, const char*> { 0.0, "off" }, { 1.0, "on" } })
    {
        char shown[clapabi::nameSize] = {};
        ASSERT_TRUE (params->valueToText (plugin, bypass.id, value, shown, sizeof (shown)));
        EXPECT_STREQ (shown, text);
    }
}

TEST_F (ClapBinaryHostContract, TextThatNamesNoValueIsRefused)
{
    const auto* plugin = makeInstance();
    ASSERT_NE (plugin, nullptr);
    const auto* params = ext<clapabi::PluginParams> (plugin, clapabi::ids::params);

    // Looks up a parameter's id by display name across all parameters; an unknown name records a
    // non-fatal failure and returns invalidId.
    const auto idOf = [&] (const char* name)
    {
        for (uint32_t i = 0; i < params->count (plugin); ++i)
        {
            clapabi::ParamInfo info {};
            if (params->getInfo (plugin, i, &info) && std::strcmp (info.name, name) == 0)
                return info.id;
        }

        ADD_FAILURE() << "no parameter " << name;
        return clapabi::invalidId;
    };

    struct Case { const char* parameter; const char* text; bool readable; };
    // Each case pairs a text with whether the named parameter should accept it: empty, blank, word
    // and malformed UTF-8 texts are refused, while unit-suffixed numbers and "-inf" are read.
    const Case cases[] = {
        { "Drive", "garbage", false },
        { "Drive", "", false },
        { "Drive", "50%", true },
        { "Master Gain", "", false },
        { "Master Gain", "loud", false },
        { "Master Gain", "-6.0dB", true },
        { "Master Gain", "-inf", true },
        { "Bypass", "maybe", false },
        { "Bypass", "on", true },
        { "Reverb", "   ", false },
        { "Reverb", "0.25", true },
        { "Drive", "5\xc1\xb0%", false },     // an overlong form of '0', which JUCE would misjudge
        { "Master Gain", "\xed\xa0\x80", false }, // a lone surrogate
    };

    for (const auto& c : cases)
    {
        // The value starts outside [0, 1], so the range check on a readable case shows the plugin
        // wrote a result.
        double value = -7.0;
        EXPECT_EQ (params->textToValue (plugin, idOf (c.parameter), c.text, &value), c.readable) << c.parameter << " \"" << c.text << "\"";

        if (c.readable)
        {
            EXPECT_GE (value, 0.0);
            EXPECT_LE (value, 1.0);
        }
    }
}

TEST_F (ClapBinaryHostContract, RefusedStatesAreLoggedAsErrorsAndWrongCallsAsHostMisbehaviour)
{
    const auto* plugin = makeInstance();
    ASSERT_NE (plugin, nullptr);
    const auto* state = ext<clapabi::PluginState> (plugin, clapabi::ids::state);
    auto& host = hostOf (plugin);

    // The length is given explicitly because the literal contains zero bytes that would cut a
    // strlen-based length short.
    const juce::MemoryBlock damaged ("VC2!\x10\x00\x00\x00<Tumbalo_SET", 20);
    const juce::MemoryBlock foreign ("<?xml version=\"1.0\"?><Other/>", 29);

    // Empty, damaged and foreign content must each be refused.
    for (const auto& content : { juce::MemoryBlock(), damaged, foreign })
    {
        // Counting the log before each load proves that each refusal adds exactly one entry, at
        // error severity.
        const auto before = host.logSeverities().size();
        ClapMemoryInputStream in (content);
        EXPECT_FALSE (state->load (plugin, in.get()));

        const auto severities = host.logSeverities();
        ASSERT_EQ (severities.size(), before + 1);
        EXPECT_EQ (severities.back(), clapabi::logError);
    }

    // A call the host should not have made at all is the host's fault.
    EXPECT_EQ (processBlock (plugin, 64), clapabi::processError);
    ASSERT_TRUE (plugin->activate (plugin, 48000.0, 1, 64));
    EXPECT_FALSE (plugin->activate (plugin, 48000.0, 1, 64));
    // Only the newest log entry is checked, after both wrong calls.
    ASSERT_FALSE (host.logSeverities().empty());
    EXPECT_EQ (host.logSeverities().back(), clapabi::logHostMisbehaving);
}

// Drive learned to controller 123 and Reverb to 120, the numbers of "all notes off" and "all sound
// off": the host's wildcard note-offs and chokes must not move them.
TEST_F (ClapBinaryHostContract, HostNoteEventsNeverReachLearnedControllers)
{
    // Indices 24 and 25, whose processor parameter IDs are "24" and "25".
    constexpr int drive = 24, reverb = 25;
    {
        // This processor only writes the learn assignments to its file and is destroyed at the end
        // of the scope; the instance made below is expected to pick them up from that file.
        TumbaloAudioProcessor learner;
        learner.midiLearn.assign (drive, 123);
        learner.midiLearn.assign (reverb, 120);
        ASSERT_TRUE (learner.midiLearn.saveToFile (learner.midiLearnFile()));
    }

    const auto* plugin = makeInstance();
    ASSERT_NE (plugin, nullptr);
    const auto* params = ext<clapabi::PluginParams> (plugin, clapabi::ids::params);
    const auto driveId = ClapParameterIds::forParameterId ("24");
    const auto reverbId = ClapParameterIds::forParameterId ("25");

    ClapInputEventList values;
    values.addParamValue (0, driveId, 0.5);
    values.addParamValue (0, reverbId, 0.5);
    // While inactive, flush puts both parameters at 0.5 before processing starts.
    params->flush (plugin, values.get(), outEvents.get());
    ASSERT_TRUE (start (plugin, 48000.0, 256));

    // The controllers themselves still work, as real MIDI.
    ClapInputEventList learned;
    // Status 0xb0 is a control change on MIDI channel 1; controller 123 at value 127 should move
    // Drive to its maximum.
    learned.addMidi (0, 0xb0, 123, 127);
    ASSERT_EQ (processBlock (plugin, 256, &learned), clapabi::processContinue);
    double value = 0.0;
    ASSERT_TRUE (params->getValue (plugin, driveId, &value));
    EXPECT_EQ (value, 1.0);
    values.clear();
    // Drive is set back to 0.5 so every case below starts from the same value.
    values.addParamValue (0, driveId, 0.5);
    ASSERT_EQ (processBlock (plugin, 256, &values), clapabi::processContinue);

    struct Case { const char* name; uint16_t type; int32_t noteId; int channel; int key; };
    // In each case, notes 5 and 6 (keys 60 and 62 on channel 0) start at sample 0, and at sample
    // 100 the case's note-off or choke arrives, with -1 fields as wildcards.
    const Case cases[] = {
        { "note-off, everything", clapabi::eventNoteOff, -1, -1, -1 },
        { "note-off, one channel", clapabi::eventNoteOff, -1, 0, -1 },
        { "note-off, one key", clapabi::eventNoteOff, -1, -1, 60 },
        { "note-off by note id", clapabi::eventNoteOff, 5, -1, -1 },
        { "choke, everything", clapabi::eventNoteChoke, -1, -1, -1 },
        { "choke, one channel", clapabi::eventNoteChoke, -1, 9, -1 },
        { "choke by note id", clapabi::eventNoteChoke, 6, -1, -1 },
    };

    for (const auto& c : cases)
    {
        ClapInputEventList in;
        addNote (in, clapabi::eventNoteOn, 0, 5, 0, 60);
        addNote (in, clapabi::eventNoteOn, 0, 6, 0, 62);
        addNote (in, c.type, 100, c.noteId, c.channel, c.key);
        ASSERT_EQ (processBlock (plugin, 256, &in), clapabi::processContinue);

        // Neither learned parameter may have moved from 0.5.
        for (const auto id : { driveId, reverbId })
        {
            ASSERT_TRUE (params->getValue (plugin, id, &value));
            EXPECT_EQ (value, 0.5) << c.name;
        }

        // No parameter change may be sent back to the host either.
        EXPECT_EQ (outEvents.size(), 0u) << c.name << ": nothing to report to the host";
    }
}

// The host starts playback inside a block: the sequencer must start at that sample, as it does
// when the block itself starts there.
TEST_F (ClapBinaryHostContract, TransportEventsInsideABlockStartTheSequencerAtTheirSample)
{
    // The block's own transport says stopped, and only the event inside the block starts playback.
    const auto stopped = transportAt (0, false);

    // Offsets just after the start, mid-block, and on the last sample of a 512-frame block.
    for (const uint32_t offset : { 1u, 200u, 511u })
    {
        const auto* inBlock = makeInstance();
        ASSERT_NE (inBlock, nullptr);
        ASSERT_TRUE (start (inBlock, 48000.0, 512));

        ClapInputEventList in;
        const auto starts = transportAt (offset, true);
        in.add (starts.header);
        ASSERT_EQ (processBlock (inBlock, 512, &in, &stopped), clapabi::processContinue);
        // Captured now, because the reference runs below overwrite the shared block.
        const auto heard = firstSoundingSample (block.audio);

        // The reference splits the same 512 frames into a stopped block of `offset` frames and a
        // playing block of the rest, so playback starts at a block boundary on the same sample.
        const auto* reference = makeInstance();
        ASSERT_NE (reference, nullptr);
        ASSERT_TRUE (start (reference, 48000.0, 512));
        ASSERT_EQ (processBlock (reference, offset, nullptr, &stopped), clapabi::processContinue);
        // Nothing may sound before playback starts.
        ASSERT_EQ (firstSoundingSample (block.audio), -1);
        const auto playing = transportAt (0, true);
        ASSERT_EQ (processBlock (reference, 512 - offset, nullptr, &playing), clapabi::processContinue);
        // Adding the offset counts from the start of the first reference block, which makes it
        // comparable with `heard`.
        const auto expected = firstSoundingSample (block.audio, (int) offset);

        // A result of -1 here would mean the pattern never sounded at all.
        ASSERT_GE (expected, (int) offset) << "the pattern's first step sounds";
        EXPECT_EQ (heard, expected) << offset;

        // Both are destroyed each round, so every offset starts from fresh instances.
        destroy (inBlock);
        destroy (reference);
    }
}
