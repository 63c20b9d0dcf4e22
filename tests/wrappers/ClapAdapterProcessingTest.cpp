/*
 * Tests the audio side of the adapter along with its state, port and extension contracts. The test
 * processor writes a 1.0 sample where a note starts, so tests can read event timing off the
 * rendered audio in `audio`, the fixture block's buffer. ClapAdapterState adds save and load
 * helpers over memory streams that move a set number of bytes per call and can be made to fail
 * partway, to mimic hosts that read or write in small pieces.
 */
#include "ClapAdapterFixture.h"

#include "ClapMemoryStreams.h"
#include "wrappers/clap/ClapParameterIds.h"

#include <cstring>
#include <functional>

class ClapAdapterProcessing : public ClapAdapterFixture
{
protected:
    void SetUp() override
    {
        ClapAdapterFixture::SetUp();
        ASSERT_TRUE (plugin->init (plugin));
    }
};

// Both a CLAP note event and a raw MIDI note-on at offset N must reach the processor at N and
// sound from sample N on both channels, including the block's first and last samples.
TEST_F (ClapAdapterProcessing, ANoteAtOffsetNSoundsFromSampleN)
{
    ASSERT_TRUE (start (48000.0, 256));

    for (const uint32_t offset : { 0u, 1u, 100u, 255u })
    {
        for (const bool asMidi : { false, true })
        {
            ClapInputEventList in;
            if (asMidi)
                in.addMidi (offset, 0x90, 60, 100);
            else
                in.addNote (clapabi::eventNoteOn, offset, 60, 0.8);

            record->midi.clear();
            ASSERT_EQ (processBlock (256, &in), clapabi::processContinue);

            ASSERT_EQ (record->midi.size(), 1u);
            EXPECT_EQ (record->midi[0].first, (int) offset) << (asMidi ? "MIDI" : "CLAP");
            EXPECT_TRUE (record->midi[0].second.isNoteOn());

            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 256; ++i)
                    ASSERT_EQ (audio.getSample (c, i), i == (int) offset ? 1.0f : 0.0f) << offset << " " << i;
        }
    }
}

// The transport's tempo, play state and beat position reach the processor's play head; a
// songPosBeats of 6 × beatTimeFactor reads back as 6.0. With no transport, the processor gets no
// position at all rather than the previous one.
TEST_F (ClapAdapterProcessing, TheTransportBecomesTheProcessorsPlayHead)
{
    ASSERT_TRUE (start (48000.0, 128));

    clapabi::EventTransport t {};
    t.header = { (uint32_t) sizeof (t), 0, clapabi::coreEventSpaceId, clapabi::eventTransport, 0 };
    t.flags = clapabi::transportHasTempo | clapabi::transportHasBeatsTimeline | clapabi::transportIsPlaying;
    t.tempo = 133.0;
    t.songPosBeats = 6 * clapabi::beatTimeFactor;

    ASSERT_EQ (processBlock (128, nullptr, &t), clapabi::processContinue);
    ASSERT_TRUE (record->lastPosition.hasValue());
    EXPECT_TRUE (record->lastPosition->getIsPlaying());
    EXPECT_EQ (*record->lastPosition->getBpm(), 133.0);
    EXPECT_EQ (*record->lastPosition->getPpqPosition(), 6.0);

    ASSERT_EQ (processBlock (128, nullptr, nullptr), clapabi::processContinue);
    EXPECT_FALSE (record->lastPosition.hasValue());
}

TEST_F (ClapAdapterProcessing, MonoConfigurationRendersOneChannel)
{
    // Two layouts are offered; the one at index 1 is mono, with one output channel and no input.
    const auto& config = ext<clapabi::PluginAudioPortsConfig> (clapabi::ids::audioPortsConfig);
    const auto& ports = ext<clapabi::PluginAudioPorts> (clapabi::ids::audioPorts);
    ASSERT_EQ (config.count (plugin), 2u);

    clapabi::AudioPortsConfig mono {};
    ASSERT_TRUE (config.get (plugin, 1, &mono));
    EXPECT_EQ (mono.mainOutputChannelCount, 1u);
    EXPECT_STREQ (mono.mainOutputPortType, "mono");
    EXPECT_FALSE (mono.hasMainInput);

    // Selecting mono changes what the audio-ports extension reports for the output port, while the
    // id 42 names no layout and is refused.
    ASSERT_TRUE (config.select (plugin, mono.id));
    EXPECT_FALSE (config.select (plugin, 42));

    clapabi::AudioPortInfo info {};
    ASSERT_TRUE (ports.get (plugin, 0, false, &info));
    EXPECT_EQ (info.channelCount, 1u);
    EXPECT_STREQ (info.portType, "mono");

    ASSERT_TRUE (start());
    EXPECT_FALSE (config.select (plugin, 0)) << "no layout change while active";

    ClapInputEventList in;
    in.addNote (clapabi::eventNoteOn, 3, 60, 1.0);
    // The last argument gives the host buffer one channel, and the processor itself also renders
    // one channel.
    ASSERT_EQ (processBlock (16, &in, nullptr, 1), clapabi::processContinue);
    EXPECT_EQ (record->blockChannels.back(), 1);
    EXPECT_EQ (audio.getSample (0, 3), 1.0f);
}

// Host buffers that do not fit the layout must not break processing: a mono buffer on the stereo
// layout, 64-bit buffers only, and no outputs at all.
TEST_F (ClapAdapterProcessing, HostBuffersThatDoNotMatchTheLayoutAreFilledSafely)
{
    ASSERT_TRUE (start (48000.0, 64));

    ClapInputEventList in;
    in.addNote (clapabi::eventNoteOn, 5, 60, 1.0);

    // One channel given to a stereo layout: the processor still renders stereo, the host gets the left.
    ASSERT_EQ (processBlock (16, &in, nullptr, 1), clapabi::processContinue);
    EXPECT_EQ (record->blockChannels.back(), 2);
    EXPECT_EQ (audio.getSample (0, 5), 1.0f);

    // 64-bit buffers only.
    std::vector<double> left (16, -1.0), right (16, -1.0);
    double* channels[2] = { left.data(), right.data() };
    clapabi::AudioBuffer out {};
    out.data64 = channels;
    out.channelCount = 2;

    clapabi::Process p {};
    p.framesCount = 16;
    p.audioOutputs = &out;
    p.audioOutputsCount = 1;
    p.inEvents = in.get();

    // The scope lasts to the end of the test and covers both direct process calls.
    const ClapHost::AudioThreadScope audioThread;
    ASSERT_EQ (plugin->process (plugin, &p), clapabi::processContinue);
    EXPECT_EQ (left[5], 1.0);
    EXPECT_EQ (right[4], 0.0);

    // No outputs at all.
    p.audioOutputs = nullptr;
    p.audioOutputsCount = 0;
    // With no outputs, the block still runs and reports continue.
    EXPECT_EQ (plugin->process (plugin, &p), clapabi::processContinue);
}

// One stereo main output with no in-place pair and no audio input; one note input that takes both
// CLAP and MIDI and prefers CLAP; zero latency and zero tail.
TEST_F (ClapAdapterProcessing, PortsDescribeOneStereoOutputAndOneNoteInput)
{
    const auto& ports = ext<clapabi::PluginAudioPorts> (clapabi::ids::audioPorts);
    EXPECT_EQ (ports.count (plugin, true), 0u);
    ASSERT_EQ (ports.count (plugin, false), 1u);

    clapabi::AudioPortInfo info {};
    ASSERT_TRUE (ports.get (plugin, 0, false, &info));
    EXPECT_EQ (info.channelCount, 2u);
    EXPECT_STREQ (info.portType, "stereo");
    EXPECT_EQ (info.flags, (uint32_t) clapabi::audioPortIsMain);
    EXPECT_EQ (info.inPlacePair, clapabi::invalidId);
    EXPECT_FALSE (ports.get (plugin, 1, false, &info));
    EXPECT_FALSE (ports.get (plugin, 0, true, &info));

    const auto& notes = ext<clapabi::PluginNotePorts> (clapabi::ids::notePorts);
    EXPECT_EQ (notes.count (plugin, false), 0u);
    ASSERT_EQ (notes.count (plugin, true), 1u);

    clapabi::NotePortInfo noteInfo {};
    ASSERT_TRUE (notes.get (plugin, 0, true, &noteInfo));
    EXPECT_EQ (noteInfo.supportedDialects, (uint32_t) (clapabi::noteDialectClap | clapabi::noteDialectMidi));
    EXPECT_EQ (noteInfo.preferredDialect, (uint32_t) clapabi::noteDialectClap);

    EXPECT_EQ (ext<clapabi::PluginLatency> (clapabi::ids::latency).get (plugin), 0u);
    EXPECT_EQ (ext<clapabi::PluginTail> (clapabi::ids::tail).get (plugin), 0u);
}

//==============================================================================
class ClapAdapterState : public ClapAdapterProcessing
{
protected:
    // The state extension, fetched afresh on each call.
    const clapabi::PluginState& state() const { return ext<clapabi::PluginState> (clapabi::ids::state); }

    // Saves into memory through a stream built with bytesPerCall; the 1 << 30 default is large
    // enough for a save to go out in one call.
    juce::MemoryBlock save (size_t bytesPerCall = 1u << 30)
    {
        ClapMemoryOutputStream out (bytesPerCall);
        EXPECT_TRUE (state().save (plugin, out.get()));
        return out.getData();
    }
};

// With one byte per write, the save makes one call per byte, as the count check shows. A second
// instance then loads the state one byte per call and must get parameters 0 and 2 back, with
// parameter 1 left at its default of 0.5.
TEST_F (ClapAdapterState, RoundTripsThroughHostsThatMoveOneBytePerCall)
{
    processor().parameter (0).setValueNotifyingHost (0.25f);
    processor().parameter (2).setValueNotifyingHost (0.75f);

    ClapMemoryOutputStream out (1);
    ASSERT_TRUE (state().save (plugin, out.get()));
    const auto saved = out.getData();
    EXPECT_EQ (out.getNumCalls(), (int) saved.getSize());

    ClapHost otherHost;
    auto otherRecord = std::make_shared<ClapTestProcessor::Record>();
    const auto* other = makeInstance (otherHost, otherRecord);
    ASSERT_TRUE (other->init (other));

    ClapMemoryInputStream in (saved, 1);
    const auto* otherState = static_cast<const clapabi::PluginState*> (other->getExtension (other, clapabi::ids::state));
    EXPECT_TRUE (otherState->load (other, in.get()));

    auto& restored = *static_cast<ClapTestProcessor*> (ClapPluginInstance::from (other)->getProcessor());
    EXPECT_FLOAT_EQ (restored.parameter (0).get(), 0.25f);
    EXPECT_FLOAT_EQ (restored.parameter (1).get(), 0.5f);
    EXPECT_FLOAT_EQ (restored.parameter (2).get(), 0.75f);

    // The host restored what it already knew: it hears no edits, and the values it has not yet
    // seen are rescanned on the main thread's next turn.
    EXPECT_EQ (otherHost.flushRequests(), 0);
    EXPECT_EQ (otherHost.valueRescans(), 0);
    // The rescan counts only once the host's main-thread turn runs; before pump the count is 0.
    otherHost.setPlugin (other);
    otherHost.pump();
    EXPECT_EQ (otherHost.valueRescans(), 1);
    EXPECT_EQ (otherHost.dirtyMarks(), 0);

    other->destroy (other);
}

// After a state is loaded whose values differ from the defaults, a rescan is asked only if the
// host has not yet learned those values, either by setting them itself in a flush or by reading
// them back with getValue. Knowing only parameter 0 still leaves parameter 2 as news, so that case
// gets one rescan. No case marks the state dirty, and loading the same state a second time adds no
// rescan.
TEST_F (ClapAdapterState, ARestoredStateIsRescannedOnlyWhenItsValuesAreNewsToTheHost)
{
    processor().parameter (0).setValueNotifyingHost (0.25f);
    processor().parameter (2).setValueNotifyingHost (0.75f);
    const auto saved = save();
    const auto id0 = ClapParameterIds::forParameterId ("0"), id2 = ClapParameterIds::forParameterId ("2");

    struct Case
    {
        const char* name;
        std::function<void (const clapabi::Plugin*, const clapabi::PluginParams&)> afterLoad;
        int rescans;
    };

    const Case cases[] = {
        { "a host that waits to be told", [] (auto, auto&) {}, 1 },
        { "a host that sets the project's values itself, as one reopening a project does",
          [&] (auto p, auto& params)
          {
              ClapInputEventList in;
              in.addParamValue (0, id0, 0.25);
              in.addParamValue (0, id2, 0.75);
              ClapOutputEventList out;
              params.flush (p, in.get(), out.get());
              // The host's own values are not echoed back.
              EXPECT_EQ (out.size(), 0u);
          }, 0 },
        { "a host that reads the values back",
          [&] (auto p, auto& params)
          {
              double value = 0.0;
              EXPECT_TRUE (params.getValue (p, id0, &value));
              EXPECT_TRUE (params.getValue (p, id2, &value));
          }, 0 },
        { "a host that knows only one of the two", [&] (auto p, auto& params)
          {
              double value = 0.0;
              EXPECT_TRUE (params.getValue (p, id0, &value));
          }, 1 },
    };

    for (const auto& c : cases)
    {
        ClapHost otherHost;
        const auto* other = makeInstance (otherHost, std::make_shared<ClapTestProcessor::Record>());
        ASSERT_TRUE (other->init (other));
        otherHost.setPlugin (other);
        const auto& params = *static_cast<const clapabi::PluginParams*> (other->getExtension (other, clapabi::ids::params));
        const auto& otherState = *static_cast<const clapabi::PluginState*> (other->getExtension (other, clapabi::ids::state));

        ClapMemoryInputStream in (saved);
        ASSERT_TRUE (otherState.load (other, in.get())) << c.name;
        c.afterLoad (other, params);
        otherHost.pump();
        EXPECT_EQ (otherHost.valueRescans(), c.rescans) << c.name;
        EXPECT_EQ (otherHost.dirtyMarks(), 0) << c.name;

        // The same state once more changes nothing the host does not have.
        ClapMemoryInputStream again (saved);
        ASSERT_TRUE (otherState.load (other, again.get())) << c.name;
        otherHost.pump();
        EXPECT_EQ (otherHost.valueRescans(), c.rescans) << c.name;

        other->destroy (other);
    }
}

TEST_F (ClapAdapterState, EmptyTruncatedForeignOrUnreadableStatesAreRefusedAndChangeNothing)
{
    processor().parameter (1).setValueNotifyingHost (0.3f);
    const auto before = save();
    const auto otherValue = ClapTestProcessor::stateWithTag ("CLAP_TEST_SETTINGS", 0.9f);

    // 300 varying bytes that form no XML document.
    juce::MemoryBlock random (300);
    for (size_t i = 0; i < random.getSize(); ++i)
        random[i] = (char) (i * 13 + 1);

    // failAt is where reading fails. It is SIZE_MAX for the cases whose fault lies in the data,
    // and 10 for the read error, whose data is an otherwise whole state.
    struct Case { const char* name; juce::MemoryBlock data; size_t failAt; };
    const Case cases[] = {
        { "empty", {}, SIZE_MAX },
        { "truncated", juce::MemoryBlock (otherValue.getData(), otherValue.getSize() - 20), SIZE_MAX },
        { "another plug-in's XML", ClapTestProcessor::stateWithTag ("SOMEONE_ELSE", 0.9f), SIZE_MAX },
        { "not XML at all", random, SIZE_MAX },
        { "read error", otherValue, 10 },
    };

    for (const auto& c : cases)
    {
        // Reads 7 bytes per call. After each refusal, a fresh save must match the one taken
        // before, so nothing was partly applied.
        ClapMemoryInputStream in (c.data, 7);
        in.failAt (c.failAt);
        EXPECT_FALSE (state().load (plugin, in.get())) << c.name;
        EXPECT_EQ (save(), before) << c.name;
    }

    // No refused load asks the host for a rescan.
    EXPECT_EQ (host.valueRescans(), 0);
}

TEST_F (ClapAdapterState, AWriteErrorFailsTheSave)
{
    // A stream that fails partway, here at failAfter (20), must make save return false.
    ClapMemoryOutputStream out (5);
    out.failAfter (20);
    EXPECT_FALSE (state().save (plugin, out.get()));
}

// A save called from a thread other than the test's main thread is refused.
TEST_F (ClapAdapterState, StateCallsOffTheMainThreadAreRefused)
{
    bool saved = true;
    std::thread ([&]
    {
        ClapMemoryOutputStream out;
        saved = state().save (plugin, out.get());
    }).join();
    EXPECT_FALSE (saved);
}

//==============================================================================
TEST_F (ClapAdapterProcessing, OffersExactlyTheExtensionsItImplements)
{
    // Each listed id is answered. The listed near misses, such as a trailing space, a draft id or
    // an empty string, get null, and so does a null id.
    const char* offered[] = { "clap.audio-ports", "clap.audio-ports-config", "clap.note-ports", "clap.params", "clap.state",
                              "clap.latency", "clap.tail", "clap.gui", "clap.timer-support", "clap.posix-fd-support" };
    for (const auto* id : offered)
        EXPECT_NE (plugin->getExtension (plugin, id), nullptr) << id;

    for (const auto* id : { "clap.thread-check", "clap.render", "clap.voice-info", "clap.params.draft/0", "", "clap.gui " })
        EXPECT_EQ (plugin->getExtension (plugin, id), nullptr) << id;

    EXPECT_EQ (plugin->getExtension (plugin, nullptr), nullptr);
}

TEST_F (ClapAdapterProcessing, MainThreadRequestsOfTheProcessorAreServedInOnMainThread)
{
    // A non-parameter state change reported by the processor becomes a callback request. The host
    // is marked dirty only when that callback runs on the main thread, here inside pump.
    processor().updateHostDisplay (juce::AudioProcessorListener::ChangeDetails().withNonParameterStateChanged (true));
    EXPECT_EQ (host.callbackRequests(), 1);
    EXPECT_EQ (host.dirtyMarks(), 0);

    host.pump();
    EXPECT_EQ (host.dirtyMarks(), 1);
}
