/*
 * Tests the order and thread rules of the adapter's lifecycle calls: init, activate,
 * startProcessing, process, stopProcessing, deactivate, reset and destroy. A refused call must
 * leave the processor untouched, which the record's prepare, release and reset counts show. The
 * fixture leaves init to each test, so the first test can probe an instance that was never
 * initialised.
 */
#include "ClapAdapterFixture.h"

#include "wrappers/clap/ClapParameterIds.h"

#include <thread>

using ClapAdapterLifecycle = ClapAdapterFixture;

TEST_F (ClapAdapterLifecycle, CallsBeforeInitAreRefused)
{
    EXPECT_FALSE (plugin->activate (plugin, 48000.0, 1, 512));
    // Before init, the parameter extension reports no parameters.
    EXPECT_EQ (ext<clapabi::PluginParams> (clapabi::ids::params).count (plugin), 0u);
    EXPECT_EQ (processBlock (64), clapabi::processError);
    EXPECT_TRUE (plugin->init (plugin));
    EXPECT_FALSE (plugin->init (plugin));
}

TEST_F (ClapAdapterLifecycle, OutOfOrderCallsAreRefusedAndChangeNothing)
{
    ASSERT_TRUE (plugin->init (plugin));

    EXPECT_EQ (processBlock (64), clapabi::processError) << "process before activate";
    {
        const ClapHost::AudioThreadScope audioThread;
        EXPECT_FALSE (plugin->startProcessing (plugin)) << "start before activate";
    }

    // Bad settings are refused before the processor is prepared: a zero or NaN rate, a minimum
    // frame count above the maximum (64 > 32), and a zero maximum.
    EXPECT_FALSE (plugin->activate (plugin, 0.0, 1, 512));
    EXPECT_FALSE (plugin->activate (plugin, std::nan (""), 1, 512));
    EXPECT_FALSE (plugin->activate (plugin, 48000.0, 64, 32));
    EXPECT_FALSE (plugin->activate (plugin, 48000.0, 1, 0));
    EXPECT_EQ (record->prepareCalls, 0);

    ASSERT_TRUE (plugin->activate (plugin, 48000.0, 1, 512));
    // A second activate while active is refused and prepares nothing again, so the prepared rate
    // stays 48000.
    EXPECT_FALSE (plugin->activate (plugin, 44100.0, 1, 256)) << "double activate";
    EXPECT_EQ (record->prepareCalls, 1);
    EXPECT_EQ (record->preparedRate, 48000.0);

    EXPECT_EQ (processBlock (64), clapabi::processError) << "process before start_processing";
    {
        const ClapHost::AudioThreadScope audioThread;
        EXPECT_TRUE (plugin->startProcessing (plugin));
        EXPECT_FALSE (plugin->startProcessing (plugin));
    }

    EXPECT_EQ (processBlock (64), clapabi::processContinue);
    EXPECT_EQ (record->blockSizes.size(), 1u);

    {
        const ClapHost::AudioThreadScope audioThread;
        plugin->stopProcessing (plugin);
    }
    EXPECT_EQ (processBlock (64), clapabi::processError) << "process after stop_processing";

    // Deactivating twice releases once; the second call is refused and reported through the host's
    // log.
    plugin->deactivate (plugin);
    plugin->deactivate (plugin);
    EXPECT_EQ (record->releaseCalls, 1);
    EXPECT_FALSE (host.logMessages().empty());
}

// A main-thread call made from another thread is refused. Once the plug-in is active, audio work
// is done on any thread. The thread misuse is logged once, from the main thread and not from the
// rendering thread.
TEST_F (ClapAdapterLifecycle, MainThreadCallsElsewhereAreRefusedButAudioWorkIsDoneOnAnyThread)
{
    ASSERT_TRUE (plugin->init (plugin));

    bool activatedElsewhere = true;
    std::thread ([&] { activatedElsewhere = plugin->activate (plugin, 48000.0, 1, 512); }).join();
    EXPECT_FALSE (activatedElsewhere);
    EXPECT_EQ (record->prepareCalls, 0);

    ASSERT_TRUE (plugin->activate (plugin, 48000.0, 1, 512));

    // From here on the host's thread-check calls no thread an audio thread (no AudioThreadScope),
    // as a host rendering an offline export on a worker thread may: the work is done regardless.
    const auto logsBefore = host.logMessages().size();
    // There is no AudioThreadScope here, so the host's thread check calls this thread no audio
    // thread.
    ASSERT_TRUE (plugin->startProcessing (plugin));

    int32_t status = clapabi::processError;
    std::thread ([&]
    {
        clapabi::Process p {};
        p.framesCount = 16;
        status = plugin->process (plugin, &p);
    }).join();
    EXPECT_EQ (status, clapabi::processContinue);
    EXPECT_EQ (record->blockSizes, std::vector<int> { 16 });

    plugin->reset (plugin);
    EXPECT_EQ (record->resetCalls, 1);

    ClapInputEventList in;
    in.addParamValue (0, ClapParameterIds::forParameterId ("0"), 0.25);
    ext<clapabi::PluginParams> (clapabi::ids::params).flush (plugin, in.get(), outEvents.get());
    double value = 0.0;
    ASSERT_TRUE (ext<clapabi::PluginParams> (clapabi::ids::params).getValue (plugin, ClapParameterIds::forParameterId ("0"), &value));
    EXPECT_EQ (value, 0.25) << "an active flush is audio work too";

    plugin->stopProcessing (plugin);
    EXPECT_EQ (processBlock (64), clapabi::processError) << "process after stop_processing";

    // Nothing was logged from the rendering thread; the main thread tells the host, once.
    EXPECT_EQ (host.logMessages().size(), logsBefore);
    // The pending warning goes out on this pump. A second start/stop pair and another pump must
    // not add a message, so exactly one new message is expected.
    host.pump();
    ASSERT_TRUE (plugin->startProcessing (plugin));
    plugin->stopProcessing (plugin);
    host.pump();

    const auto logs = host.logMessages();
    ASSERT_EQ (logs.size(), logsBefore + 1);
    EXPECT_NE (logs.back().find ("thread-check"), std::string::npos) << logs.back();
    EXPECT_EQ (host.logSeverities().back(), clapabi::logHostMisbehaving);
}

TEST_F (ClapAdapterLifecycle, DestroyWhileProcessingStopsReleasesAndDeletesTheProcessor)
{
    ASSERT_TRUE (plugin->init (plugin));
    ASSERT_TRUE (start());
    EXPECT_EQ (processBlock (32), clapabi::processContinue);

    // destroy while still processing must stop, release and delete the processor by itself. plugin
    // is cleared so TearDown does not destroy it again.
    plugin->destroy (plugin);
    plugin = nullptr;
    EXPECT_EQ (record->releaseCalls, 1);
    EXPECT_TRUE (record->destroyed);
}

TEST_F (ClapAdapterLifecycle, ReactivationPreparesForTheNewRateAndBlockSize)
{
    ASSERT_TRUE (plugin->init (plugin));

    struct Setting { double rate; uint32_t maxFrames; };
    // Each pass activates with new settings and then fully stops and deactivates, so each activate
    // prepares anew: three prepares and three releases in all.
    for (const auto s : { Setting { 44100.0, 512 }, Setting { 96000.0, 64 }, Setting { 22050.0, 4096 } })
    {
        ASSERT_TRUE (start (s.rate, s.maxFrames));
        EXPECT_EQ (record->preparedRate, s.rate);
        EXPECT_EQ (record->preparedBlockSize, (int) s.maxFrames);
        EXPECT_EQ (processBlock (s.maxFrames), clapabi::processContinue);
        EXPECT_EQ (record->blockSizes.back(), (int) s.maxFrames);

        {
            const ClapHost::AudioThreadScope audioThread;
            plugin->stopProcessing (plugin);
        }
        plugin->deactivate (plugin);
    }

    EXPECT_EQ (record->prepareCalls, 3);
    EXPECT_EQ (record->releaseCalls, 3);
}

TEST_F (ClapAdapterLifecycle, HugeHostBlocksAreRenderedInPreparedParts)
{
    ASSERT_TRUE (plugin->init (plugin));
    // A maximum of 20000 frames is not passed through as is; the processor is prepared for
    // ClapPluginInstance::largestPreparedBlock instead.
    ASSERT_TRUE (start (48000.0, 20000));
    EXPECT_EQ (record->preparedBlockSize, ClapPluginInstance::largestPreparedBlock);

    ClapInputEventList in;
    in.addNote (clapabi::eventNoteOn, 9000, 60, 1.0);
    // The 10000 frames are rendered in the expected parts of 8192 and 1808. The note at 9000
    // therefore reaches the processor at 9000 − 8192 = 808 within the second part, while the
    // host's buffer still shows it at sample 9000.
    ASSERT_EQ (processBlock (10000, &in), clapabi::processContinue);

    EXPECT_EQ (record->blockSizes, (std::vector<int> { 8192, 1808 }));
    ASSERT_EQ (record->midi.size(), 1u);
    EXPECT_EQ (record->midi[0].first, 9000 - 8192);
    EXPECT_EQ (audio.getSample (0, 9000), 1.0f);
}

TEST_F (ClapAdapterLifecycle, ResetReachesTheProcessorOnlyWhileActive)
{
    ASSERT_TRUE (plugin->init (plugin));
    // The scope covers the whole test, so only activation, not the thread, decides whether reset
    // reaches the processor.
    const ClapHost::AudioThreadScope audioThread;
    plugin->reset (plugin);
    EXPECT_EQ (record->resetCalls, 0);

    ASSERT_TRUE (plugin->activate (plugin, 48000.0, 1, 128));
    plugin->reset (plugin);
    EXPECT_EQ (record->resetCalls, 1);
}

TEST_F (ClapAdapterLifecycle, EmptyBlocksStillTakeParameterChanges)
{
    ASSERT_TRUE (plugin->init (plugin));
    ASSERT_TRUE (start());

    ClapInputEventList in;
    in.addParamValue (0, 48, 0.25);
    // A zero-frame block still applies the parameter event but runs no processor block, so
    // blockSizes stays empty.
    EXPECT_EQ (processBlock (0, &in), clapabi::processContinue);
    EXPECT_FLOAT_EQ (processor().parameter (0).get(), 0.25f);
    EXPECT_TRUE (record->blockSizes.empty());
}
