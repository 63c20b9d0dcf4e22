/*
 * Shared fixture for the CLAP adapter tests. SetUp builds an adapter instance around a fresh
 * ClapTestProcessor and hands it to the host, but leaves init to each test, so tests can also
 * probe calls made before init. The fixture and the processor share the Record through a
 * shared_ptr, so tests can read what the processor saw, even after the processor is destroyed.
 */
#pragma once

#include <gtest/gtest.h>

#include "ClapEventLists.h"
#include "ClapHost.h"
#include "ClapTestBlock.h"
#include "ClapTestProcessor.h"
#include "wrappers/clap/ClapDescriptor.h"
#include "wrappers/clap/ClapPluginInstance.h"

/**
    The CLAP adapter driven in-process around a ClapTestProcessor, by a host of ours whose main
    thread is the test's thread (which is also JUCE's message thread here).
*/
class ClapAdapterFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        plugin = makeInstance (host, record);
        ASSERT_NE (plugin, nullptr);
        host.setPlugin (plugin);
    }

    void TearDown() override
    {
        /* Tests that destroy the plug-in themselves set plugin to nullptr, so it is not destroyed
           a second time here. */
        if (plugin != nullptr)
            plugin->destroy (plugin);
    }

    static const clapabi::Plugin* makeInstance (ClapHost& h, std::shared_ptr<ClapTestProcessor::Record> log)
    {
        ClapPluginInstance::Environment environment;
        environment.createProcessor = [log] { return std::make_unique<ClapTestProcessor> (log); };
        /* The choke hook logs how many parts had been rendered when it ran, which shows where the
           choke fell inside a split block. */
        environment.chokeNotes = [log] (juce::AudioProcessor&, int channel, int key)
        {
            log->chokes.push_back ({ channel, key, log->blockSizes.size() });
        };
        return ClapPluginInstance::create (h.get(), ClapDescriptor::get(), environment);
    }

    template <typename Extension>
    const Extension& ext (const char* id) const
    {
        const auto* e = static_cast<const Extension*> (plugin->getExtension (plugin, id));
        EXPECT_NE (e, nullptr) << id;
        return *e;
    }

    ClapTestProcessor& processor() const
    {
        return *static_cast<ClapTestProcessor*> (ClapPluginInstance::from (plugin)->getProcessor());
    }

    /* startProcessing runs inside an AudioThreadScope because the host's thread check must see it
       on an audio thread. */
    bool start (double rate = 48000.0, uint32_t maxFrames = 512)
    {
        if (! plugin->activate (plugin, rate, 1, maxFrames))
            return false;

        const ClapHost::AudioThreadScope audioThread;
        return plugin->startProcessing (plugin);
    }

    /** One block on a buffer of the given channel count; the samples stay in `audio`. */
    int32_t processBlock (uint32_t frames, const ClapInputEventList* in = nullptr,
                          const clapabi::EventTransport* transport = nullptr, int channels = 2)
    {
        return block.run (plugin, frames, in, transport, channels);
    }

    ClapHost host;
    std::shared_ptr<ClapTestProcessor::Record> record = std::make_shared<ClapTestProcessor::Record>();
    const clapabi::Plugin* plugin = nullptr;

    /* block must be declared before the references below: members are initialised in declaration
       order, and those references bind to block's members. */
    ClapTestBlock block;
    juce::AudioBuffer<float>& audio = block.audio;
    ClapInputEventList& noEvents = block.noEvents;
    ClapOutputEventList& outEvents = block.outEvents;
};
