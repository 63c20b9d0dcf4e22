/*
 * Tests the built plugin binary from a host's side. Two tests open it directly with dlopen to
 * examine the exported entry, its init/deinit counting and its symbol table. The fixture tests
 * then cover the factory and descriptor, offered extensions, parameters and their text round trip,
 * refusal of out-of-order calls, many and concurrent instances, reactivation, random event input,
 * state round trip, and an event loop run either on the plugin's own thread or by the host.
 */
#include "ClapBinaryFixture.h"
#include "TestPaths.h"

#include "ClapMemoryStreams.h"
#include "processor/TumbaloAudioProcessor.h"
#include "wrappers/clap/ClapParameterIds.h"

#include <dlfcn.h>

#include <cstring>
#include <random>
#include <set>

TEST (ClapBinaryEntry, DeclaresClap127AndCountsInitAndDeinit)
{
    // RTLD_NOW resolves every symbol at load, so an unresolved one fails here; RTLD_LOCAL keeps
    // the library's symbols out of later lookups.
    auto* handle = ::dlopen (TUMBALO_CLAP_FILE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (handle, nullptr) << ::dlerror();

    const auto* entry = static_cast<const clapabi::PluginEntry*> (::dlsym (handle, "clap_entry"));
    ASSERT_NE (entry, nullptr);
    EXPECT_EQ (entry->clapVersion.major, 1u);
    EXPECT_EQ (entry->clapVersion.minor, 2u);
    EXPECT_EQ (entry->clapVersion.revision, 7u);

    // No factory may be offered before init.
    EXPECT_EQ (entry->getFactory (clapabi::ids::pluginFactory), nullptr) << "no factory before init";

    ASSERT_TRUE (entry->init (TUMBALO_CLAP_FILE));
    // Both inits succeed and are counted, so two deinits are needed before the factory goes away.
    ASSERT_TRUE (entry->init (TUMBALO_CLAP_FILE));
    EXPECT_NE (entry->getFactory (clapabi::ids::pluginFactory), nullptr);
    // An id that merely shares the prefix is not accepted, and neither is null.
    EXPECT_EQ (entry->getFactory ("clap.plugin-factory.draft"), nullptr);
    EXPECT_EQ (entry->getFactory (nullptr), nullptr);

    entry->deinit();
    EXPECT_NE (entry->getFactory (clapabi::ids::pluginFactory), nullptr) << "one init is still open";
    entry->deinit();
    EXPECT_EQ (entry->getFactory (clapabi::ids::pluginFactory), nullptr);
    // A third deinit with no init open must not break anything: the init below still yields a
    // factory.
    entry->deinit();

    ASSERT_TRUE (entry->init (TUMBALO_CLAP_FILE));
    EXPECT_NE (entry->getFactory (clapabi::ids::pluginFactory), nullptr);
    entry->deinit();

    ::dlclose (handle);
}

TEST (ClapBinaryEntry, ExportsNothingButTheEntry)
{
    auto* handle = ::dlopen (TUMBALO_CLAP_FILE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (handle, nullptr);
    EXPECT_NE (::dlsym (handle, "clap_entry"), nullptr);
    // Entry points of other plugin formats must not be visible.
    EXPECT_EQ (::dlsym (handle, "createPluginFilter"), nullptr);
    EXPECT_EQ (::dlsym (handle, "VSTPluginMain"), nullptr);
    ::dlclose (handle);
}

using ClapBinary = ClapBinaryFixture;

TEST_F (ClapBinary, FactoryDescribesTumbalo)
{
    const auto& factory = library->factory();
    // Exactly one plugin is offered, so index 1 is out of range and gives null.
    ASSERT_EQ (factory.getPluginCount (&factory), 1u);
    EXPECT_EQ (factory.getPluginDescriptor (&factory, 1), nullptr);

    const auto* d = factory.getPluginDescriptor (&factory, 0);
    ASSERT_NE (d, nullptr);
    EXPECT_EQ (d->clapVersion.major, 1u);
    EXPECT_EQ (d->clapVersion.minor, 2u);
    EXPECT_EQ (d->clapVersion.revision, 7u);
    EXPECT_STREQ (d->id, "com.Orlinde.Tumbalo");
    EXPECT_STREQ (d->name, "Tumbalo");
    EXPECT_STREQ (d->vendor, "Orlinde");
    EXPECT_STREQ (d->version, "1.7.0");
    ASSERT_NE (d->url, nullptr);
    ASSERT_NE (d->manualUrl, nullptr);
    ASSERT_NE (d->supportUrl, nullptr);
    ASSERT_NE (d->description, nullptr);

    std::set<std::string> features;
    // The feature list is null-terminated; collecting it into a set makes the checks independent
    // of order.
    for (auto* f = d->features; *f != nullptr; ++f)
        features.insert (*f);

    EXPECT_EQ (features.count ("instrument"), 1u);
    EXPECT_EQ (features.count ("drum-machine"), 1u);
    EXPECT_EQ (features.count ("stereo"), 1u);
}

TEST_F (ClapBinary, FactoryRefusesUnknownIdsAndMissingHosts)
{
    const auto& factory = library->factory();
    ClapHost host;
    // An unknown id, a null id and a null host are each refused.
    EXPECT_EQ (factory.createPlugin (&factory, host.get(), "com.Orlinde.Other"), nullptr);
    EXPECT_EQ (factory.createPlugin (&factory, host.get(), nullptr), nullptr);
    EXPECT_EQ (factory.createPlugin (&factory, nullptr, "com.Orlinde.Tumbalo"), nullptr);

    // A copy of the test host that differs only in declaring CLAP 0.9.0, which must be refused.
    clapabi::Host oldHost = *host.get();
    oldHost.clapVersion = { 0, 9, 0 };
    EXPECT_EQ (factory.createPlugin (&factory, &oldHost, "com.Orlinde.Tumbalo"), nullptr);
}

TEST_F (ClapBinary, OffersItsExtensionsUnderTheirExactIds)
{
    const auto* plugin = makeInstance();
    ASSERT_NE (plugin, nullptr);
    EXPECT_STREQ (plugin->desc->id, "com.Orlinde.Tumbalo");

    // Every listed extension must be offered under its exact id.
    for (const auto* id : { "clap.audio-ports", "clap.audio-ports-config", "clap.note-ports", "clap.params", "clap.state",
                            "clap.latency", "clap.tail", "clap.gui", "clap.timer-support", "clap.posix-fd-support" })
        EXPECT_NE (plugin->getExtension (plugin, id), nullptr) << id;

    // A draft suffix does not match the final id.
    EXPECT_EQ (plugin->getExtension (plugin, "clap.audio-ports.draft"), nullptr);

    const auto* ports = ext<clapabi::PluginAudioPorts> (plugin, clapabi::ids::audioPorts);
    // One stereo output port and no input ports.
    ASSERT_EQ (ports->count (plugin, false), 1u);
    EXPECT_EQ (ports->count (plugin, true), 0u);
    clapabi::AudioPortInfo port {};
    ASSERT_TRUE (ports->get (plugin, 0, false, &port));
    EXPECT_EQ (port.channelCount, 2u);
    EXPECT_STREQ (port.portType, "stereo");

    const auto* notes = ext<clapabi::PluginNotePorts> (plugin, clapabi::ids::notePorts);
    ASSERT_EQ (notes->count (plugin, true), 1u);
    clapabi::NotePortInfo notePort {};
    ASSERT_TRUE (notes->get (plugin, 0, true, &notePort));
    // The mask ignores any other dialect bits, but both CLAP and MIDI must be supported.
    EXPECT_EQ (notePort.supportedDialects & (clapabi::noteDialectClap | clapabi::noteDialectMidi),
               (uint32_t) (clapabi::noteDialectClap | clapabi::noteDialectMidi));

    // The plugin reports no latency and no tail.
    EXPECT_EQ (ext<clapabi::PluginLatency> (plugin, clapabi::ids::latency)->get (plugin), 0u);
    EXPECT_EQ (ext<clapabi::PluginTail> (plugin, clapabi::ids::tail)->get (plugin), 0u);
}

TEST_F (ClapBinary, ParametersAreTheProcessorsOwnWithHashedIds)
{
    const auto* plugin = makeInstance();
    ASSERT_NE (plugin, nullptr);
    const auto* params = ext<clapabi::PluginParams> (plugin, clapabi::ids::params);

    // A processor built inside the test supplies the expected parameter list.
    TumbaloAudioProcessor reference;
    const auto& expected = reference.getParameters();
    ASSERT_EQ ((int) params->count (plugin), expected.size());

    std::set<clapabi::ClapId> ids;

    for (int i = 0; i < expected.size(); ++i)
    {
        auto* parameter = expected[i];
        const auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter);
        // The expected id source is the parameter's own ID when it has one, and otherwise its
        // index as text; the result is hashed below.
        const auto parameterId = hosted != nullptr ? hosted->getParameterID() : juce::String (i);

        clapabi::ParamInfo info {};
        ASSERT_TRUE (params->getInfo (plugin, (uint32_t) i, &info));
        EXPECT_EQ (info.id, ClapParameterIds::forParameterId (parameterId)) << i;
        // Names are compared with the processor's own names at up to 255 characters.
        EXPECT_EQ (juce::String::fromUTF8 (info.name), parameter->getName (255)) << i;
        EXPECT_EQ (info.minValue, 0.0);
        EXPECT_EQ (info.maxValue, 1.0);
        EXPECT_FLOAT_EQ ((float) info.defaultValue, parameter->getDefaultValue()) << i;
        EXPECT_NE (info.flags & clapabi::paramIsAutomatable, 0u) << i;
        // A failed insert means two parameters hashed to the same id.
        EXPECT_TRUE (ids.insert (info.id).second) << "duplicate id at " << i;

        double value = -1.0;
        ASSERT_TRUE (params->getValue (plugin, info.id, &value));
        EXPECT_GE (value, 0.0);
        EXPECT_LE (value, 1.0);
    }
}

TEST_F (ClapBinary, ValueTextsConvertBackAcrossEachParametersRange)
{
    const auto* plugin = makeInstance();
    ASSERT_NE (plugin, nullptr);
    const auto* params = ext<clapabi::PluginParams> (plugin, clapabi::ids::params);

    for (uint32_t i = 0; i < params->count (plugin); ++i)
    {
        clapabi::ParamInfo info {};
        ASSERT_TRUE (params->getInfo (plugin, i, &info));

        const bool stepped = (info.flags & clapabi::paramIsStepped) != 0;
        // Stepped parameters are tried only at their ends, and continuous ones at quarter steps.
        const auto values = stepped ? std::vector<double> { 0.0, 1.0 } : std::vector<double> { 0.0, 0.25, 0.5, 0.75, 1.0 };

        for (const auto v : values)
        {
            char text[clapabi::nameSize] = {};
            ASSERT_TRUE (params->valueToText (plugin, info.id, v, text, sizeof (text))) << info.name;

            double back = -1.0;
            ASSERT_TRUE (params->textToValue (plugin, info.id, text, &back)) << info.name << " " << text;
            // The 0.02 tolerance allows for rounding in the shown text, for example a value
            // displayed with only a few digits.
            EXPECT_NEAR (back, v, 0.02) << info.name << " \"" << text << "\"";
        }
    }
}

TEST_F (ClapBinary, OutOfOrderCallsGetACleanRefusal)
{
    const auto* plugin = makeInstance();
    ASSERT_NE (plugin, nullptr);

    EXPECT_EQ (processBlock (plugin, 64), clapabi::processError) << "process before activate";
    // init may not run twice.
    EXPECT_FALSE (plugin->init (plugin)) << "second init";

    ASSERT_TRUE (plugin->activate (plugin, 48000.0, 1, 256));
    EXPECT_FALSE (plugin->activate (plugin, 48000.0, 1, 256)) << "double activate";
    // Activation alone is not enough: processing must also have been started.
    EXPECT_EQ (processBlock (plugin, 64), clapabi::processError) << "process before start_processing";

    {
        const ClapHost::AudioThreadScope audioThread;
        ASSERT_TRUE (plugin->startProcessing (plugin));
    }
    EXPECT_EQ (processBlock (plugin, 64), clapabi::processContinue);
    // The refused calls must have left messages in the host's log.
    EXPECT_FALSE (hostOf (plugin).logMessages().empty());

    // Destroyed while active and processing; the fixture must not destroy it again.
    destroy (plugin);
}

TEST_F (ClapBinary, ManyInstancesInARowAndTwoSideBySide)
{
    // Twelve instances are made and destroyed in turn; even rounds stop first, and odd rounds
    // destroy while still processing.
    for (int i = 0; i < 12; ++i)
    {
        const auto* plugin = makeInstance();
        ASSERT_NE (plugin, nullptr) << i;
        ASSERT_TRUE (start (plugin, 44100.0, 128));
        EXPECT_EQ (processBlock (plugin, 128), clapabi::processContinue);
        if (i % 2 == 0)
            stop (plugin);
        destroy (plugin);
    }

    const auto* first = makeInstance();
    // Two live instances share the library, with different rates and block sizes.
    const auto* second = makeInstance();
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);
    ASSERT_TRUE (start (first, 48000.0, 256));
    ASSERT_TRUE (start (second, 44100.0, 64));

    ClapInputEventList in;
    // The same list is reused every round, so each block gets a note-on at sample 10, inside even
    // the 64-frame block.
    in.addNote (clapabi::eventNoteOn, 10, 60, 1.0);

    for (int round = 0; round < 8; ++round)
    {
        EXPECT_EQ (processBlock (first, 256, &in), clapabi::processContinue);
        // Checked straight after each run, before the other instance overwrites the shared block.
        EXPECT_TRUE (audioIsFinite());
        EXPECT_EQ (processBlock (second, 64, &in), clapabi::processContinue);
        EXPECT_TRUE (audioIsFinite());
    }

    // Not in reverse order of creation.
    destroy (first);
    // The second instance must go on processing after the first is gone.
    EXPECT_EQ (processBlock (second, 64), clapabi::processContinue);
    destroy (second);
}

TEST_F (ClapBinary, SurvivesReactivationWithNewRatesAndBlockSizes)
{
    const auto* plugin = makeInstance();
    ASSERT_NE (plugin, nullptr);

    struct Setting { double rate; uint32_t block; };
    // Rates from 22050 to 96000 Hz and blocks from 1 to 1024 frames; each start follows a stop, so
    // the plugin is reactivated every time.
    for (const auto s : { Setting { 44100.0, 512 }, Setting { 96000.0, 64 }, Setting { 48000.0, 1024 }, Setting { 22050.0, 1 } })
    {
        ASSERT_TRUE (start (plugin, s.rate, s.block)) << s.rate;
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ (processBlock (plugin, s.block), clapabi::processContinue);
            EXPECT_TRUE (audioIsFinite());
        }
        stop (plugin);
    }
}

TEST_F (ClapBinary, RandomNotesAndParameterEventsNeverGiveNonFiniteSamples)
{
    const auto* plugin = makeInstance();
    ASSERT_NE (plugin, nullptr);
    const auto* params = ext<clapabi::PluginParams> (plugin, clapabi::ids::params);
    ASSERT_TRUE (start (plugin, 48000.0, 512));

    std::vector<clapabi::ClapId> ids;
    for (uint32_t i = 0; i < params->count (plugin); ++i)
    {
        clapabi::ParamInfo info {};
        params->getInfo (plugin, i, &info);
        ids.push_back (info.id);
    }

    // The fixed seed makes the event sequence the same on every run.
    std::mt19937 random (1234);
    for (int round = 0; round < 40; ++round)
    {
        ClapInputEventList in;
        for (int e = 0; e < 12; ++e)
        {
            // Event times fall within the 512-frame block.
            const auto time = (uint32_t) (random() % 512);
            switch (random() % 4)
            {
                // Velocity runs from 0 to 1 in steps of 1/999, on channels 0 to 15.
                case 0: in.addNote (clapabi::eventNoteOn, time, (int) (random() % 128), (double) (random() % 1000) / 999.0, (int) (random() % 16)); break;
                case 1: in.addNote (clapabi::eventNoteOff, time, (int) (random() % 128), 0.0, (int) (random() % 16)); break;
                // Raw MIDI note-ons on a random channel, with velocity 0 to 127, so velocity 0 is
                // included.
                case 2: in.addMidi (time, (uint8_t) (0x90 | (random() % 16)), (uint8_t) (random() % 128), (uint8_t) (random() % 128)); break;
                default:
                    if (! ids.empty())
                        in.addParamValue (time, ids[random() % ids.size()], (double) (random() % 1001) / 1000.0);
                    break;
            }
        }

        ASSERT_EQ (processBlock (plugin, 512, &in), clapabi::processContinue);
        ASSERT_TRUE (audioIsFinite()) << round;
    }
}

TEST_F (ClapBinary, SavedStateLoadsBackAndEmptyStateIsRefused)
{
    const auto* plugin = makeInstance();
    ASSERT_NE (plugin, nullptr);
    const auto* state = ext<clapabi::PluginState> (plugin, clapabi::ids::state);

    ClapMemoryOutputStream out (1);
    ASSERT_TRUE (state->save (plugin, out.get()));
    const auto saved = out.getData();

    const auto* other = makeInstance();
    ASSERT_NE (other, nullptr);

    // A processor that saves nothing yet gives a state that cannot be loaded; any other one loads.
    ClapMemoryInputStream in (saved, 1);
    // Loading is expected to succeed exactly when the saved data is non-empty.
    EXPECT_EQ (state->load (other, in.get()), ! saved.isEmpty());

    ClapMemoryOutputStream again;
    ASSERT_TRUE (state->save (other, again.get()));
    // Saving the second instance must give back the identical bytes.
    EXPECT_EQ (again.getData(), saved);

    ClapMemoryInputStream empty ({});
    // An empty stream is always refused.
    EXPECT_FALSE (state->load (other, empty.get()));
}

TEST_F (ClapBinary, MessageLoopRunsOnItsOwnThreadOrIsDrivenByTheHost)
{
    const auto* ownLoop = makeInstance();
    ASSERT_NE (ownLoop, nullptr);
    // With default options the plugin registers no timer or file descriptor with the host.
    EXPECT_EQ (hostOf (ownLoop).timerCount(), 0u);
    EXPECT_EQ (hostOf (ownLoop).fdCount(), 0u);
    destroy (ownLoop);

    ClapHost::Options hostDriven;
    hostDriven.offerEventLoop = true;
    const auto* driven = makeInstance (hostDriven);
    ASSERT_NE (driven, nullptr);
    auto& host = hostOf (driven);
    // When the host offers its loop, one timer and at least one file descriptor are registered.
    EXPECT_EQ (host.timerCount(), 1u);
    EXPECT_GE (host.fdCount(), 1u);

    // Each pump lets the host drive the plugin's loop.
    for (int i = 0; i < 5; ++i)
        host.pump();

    ASSERT_TRUE (start (driven, 48000.0, 128));
    EXPECT_EQ (processBlock (driven, 128), clapabi::processContinue);
    stop (driven);

    // A second host-driven instance leaves the loop with the first; the loop moves when the first goes.
    const auto* second = makeInstance (hostDriven);
    ASSERT_NE (second, nullptr);
    // While the first instance holds the loop, a second one registers no timer.
    EXPECT_EQ (hostOf (second).timerCount(), 0u);

    destroy (driven);
    // Destroying the first instance moves the timer to the second instance's host.
    EXPECT_EQ (hostOf (second).timerCount(), 1u);
    hostOf (second).pump();
    destroy (second);
}

TEST_F (ClapBinary, InactiveFlushTakesHostValues)
{
    const auto* plugin = makeInstance();
    ASSERT_NE (plugin, nullptr);
    const auto* params = ext<clapabi::PluginParams> (plugin, clapabi::ids::params);

    if (params->count (plugin) == 0)
        return;  // the processor has no parameters yet

    clapabi::ParamInfo info {};
    ASSERT_TRUE (params->getInfo (plugin, 0, &info));

    ClapInputEventList in;
    // Flushing on an inactive plugin must apply the host value straight away.
    in.addParamValue (0, info.id, 0.375);
    params->flush (plugin, in.get(), outEvents.get());

    double value = 0.0;
    ASSERT_TRUE (params->getValue (plugin, info.id, &value));
    // A tolerance of 1e-6 allows for the value being stored at lower precision.
    EXPECT_NEAR (value, 0.375, 1.0e-6);
    EXPECT_EQ (outEvents.size(), 0u) << "a host value is never echoed";
}
