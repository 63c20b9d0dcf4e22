/*
 * Loads the built CLAP plugin through ClapHostedPlugin and checks its identity, parameters, audio
 * processing, transport event and saved state. The reference for parameters is a
 * TumbaloAudioProcessor built in-process. The plugin path comes from TUMBALO_CLAP_FILE, and each
 * test loads its own instance. Tests call prepare before process, and call release before
 * preparing again at another channel count.
 */
#include <gtest/gtest.h>

#include "ClapHostedPlugin.h"
#include "processor/TumbaloAudioProcessor.h"
#include "TestPaths.h"

namespace
{
// Uses EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions returning
// void; callers assert non-null themselves.
std::unique_ptr<ClapHostedPlugin> loadTumbalo()
{
    juce::String error;
    auto plugin = ClapHostedPlugin::load (juce::File (TUMBALO_CLAP_FILE), error);
    EXPECT_NE (plugin, nullptr) << error;
    return plugin;
}
} // namespace

// Parameter ids must be the decimal index strings, and names must match the reference processor's
// when truncated to 255 characters.
TEST (ClapHostedPlugin, LoadsTumbaloThroughItsEntry)
{
    auto plugin = loadTumbalo();
    ASSERT_NE (plugin, nullptr);

    const auto identity = plugin->getIdentity();
    EXPECT_EQ (identity.format, "CLAP");
    EXPECT_EQ (identity.name, "Tumbalo");
    EXPECT_EQ (identity.vendor, "Orlinde");
    EXPECT_EQ (identity.id, "com.Orlinde.Tumbalo");
    EXPECT_EQ (identity.version, "1.7.0");

    TumbaloAudioProcessor reference;
    ASSERT_EQ (plugin->getNumParameters(), reference.getParameters().size());

    for (int i = 0; i < plugin->getNumParameters(); ++i)
    {
        const auto info = plugin->getParameterInfo (i);
        EXPECT_EQ (info.id, juce::String (i));
        EXPECT_EQ (info.name, reference.getParameters()[i]->getName (255));
    }
}

// A missing path and a text file given a .clap extension must both fail with a non-empty error
// message.
TEST (ClapHostedPlugin, RejectsFilesThatAreNoClapLibrary)
{
    juce::String error;
    EXPECT_EQ (ClapHostedPlugin::load (juce::File ("/nonexistent/Tumbalo.clap"), error), nullptr);
    EXPECT_TRUE (error.isNotEmpty());

    const auto notALibrary = juce::File::createTempFile (".clap");
    notALibrary.replaceWithText ("not a library");
    // Clears the first error, so the next check shows that the text file produced an error of its
    // own.
    error = {};
    EXPECT_EQ (ClapHostedPlugin::load (notALibrary, error), nullptr);
    EXPECT_TRUE (error.isNotEmpty());
    notALibrary.deleteFile();
}

// Each channel count runs four blocks on the same instance, and release between counts lets
// prepare run again. Only finiteness of the output is checked.
TEST (ClapHostedPlugin, RendersStereoAndMonoBlocksWithNotesAndTransport)
{
    auto plugin = loadTumbalo();
    ASSERT_NE (plugin, nullptr);

    for (const int channels : { 2, 1 })
    {
        ASSERT_TRUE (plugin->prepare (48000.0, 256, channels)) << channels;

        HostedPlugin::Transport transport;
        juce::AudioBuffer<float> buffer (channels, 256);

        for (int block = 0; block < 4; ++block)
        {
            juce::MidiBuffer midi;
            // Events are added out of time order, and the MidiBuffer keeps them sorted by sample,
            // so the controller at 30 falls between the note-on and note-off.
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 17);
            midi.addEvent (juce::MidiMessage::noteOff (1, 60), 200);
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, 90), 30);

            buffer.clear();
            plugin->process (buffer, midi, transport);

            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    ASSERT_TRUE (std::isfinite (buffer.getSample (c, i)));

            transport.samplePosition += 256;
            // Advances 256 samples at 2 beats per second (120 bpm): 256 / 48000 * 2 ≈ 0.0107
            // quarter notes per block.
            transport.ppqPosition += 256.0 / 48000.0 * 2.0;
        }

        plugin->release();
    }
}

// A value set before prepare must read back directly. A value set after prepare is checked after
// one process call with no MIDI and a default transport.
TEST (ClapHostedPlugin, ParameterChangesReachThePluginActiveOrNot)
{
    auto plugin = loadTumbalo();
    ASSERT_NE (plugin, nullptr);

    if (plugin->getNumParameters() == 0)
        return;  // the processor has no parameters yet

    plugin->setParameter (0, 0.25);
    EXPECT_NEAR (plugin->getParameter (0), 0.25, 1.0e-6);

    ASSERT_TRUE (plugin->prepare (44100.0, 128, 2));
    plugin->setParameter (0, 0.5);
    juce::AudioBuffer<float> buffer (2, 128);
    plugin->process (buffer, {}, {});
    EXPECT_NEAR (plugin->getParameter (0), 0.5, 1.0e-6);
}

// Worked numbers: 96000 samples at 48000 Hz is 2 seconds, ppq 3 is 3 beats, and a bar starting at
// beat 3 in 3/4 is bar number 1 counting from zero. Positions are scaled by the fixed-point
// factors.
TEST (ClapHostedPlugin, TransportEventCarriesTheHostsPosition)
{
    HostedPlugin::Transport t;
    t.playing = true;
    t.bpm = 90.0;
    t.numerator = 3;
    t.denominator = 4;
    t.samplePosition = 96000;
    t.ppqPosition = 3.0;
    t.ppqPositionOfLastBarStart = 3.0;

    const auto event = ClapHostedPlugin::makeTransportEvent (t, 48000.0);
    EXPECT_EQ (event.header.type, clapabi::eventTransport);
    EXPECT_EQ (event.header.size, sizeof (clapabi::EventTransport));
    EXPECT_NE (event.flags & clapabi::transportIsPlaying, 0u);
    EXPECT_EQ (event.songPosBeats, 3 * clapabi::beatTimeFactor);
    EXPECT_EQ (event.songPosSeconds, 2 * clapabi::secTimeFactor);
    EXPECT_EQ (event.barStart, 3 * clapabi::beatTimeFactor);
    EXPECT_EQ (event.barNumber, 1);
    EXPECT_EQ (event.tempo, 90.0);
    EXPECT_EQ (event.timeSigNumerator, 3);
    EXPECT_EQ (event.timeSigDenominator, 4);
}

TEST (ClapHostedPlugin, StateRoundTripsThroughTheStreams)
{
    auto first = loadTumbalo();
    ASSERT_NE (first, nullptr);
    const auto saved = first->saveState();

    auto second = loadTumbalo();
    ASSERT_NE (second, nullptr);
    // An empty saved state is expected to be refused and a non-empty one accepted. Saving again
    // must return the same bytes.
    EXPECT_EQ (second->loadState (saved), ! saved.isEmpty());
    EXPECT_EQ (second->saveState(), saved);
}
