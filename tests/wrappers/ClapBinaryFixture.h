/*
 * A gtest fixture that opens the built plugin library in SetUp, creates initialised plugin
 * instances through the library's factory, and in TearDown destroys any instance still alive
 * before closing the library. Each instance is paired with its own ClapHost and kept in a vector,
 * so hostOf can find a plugin's host and destroy can end an instance early without TearDown
 * destroying it again. start and stop wrap the activate, start-processing, stop-processing and
 * deactivate sequence, making the processing calls inside an AudioThreadScope. All processing runs
 * through one shared ClapTestBlock, so its audio and output events hold only the last block run,
 * whichever instance ran it.
 */
#pragma once

#include <gtest/gtest.h>

#include "ClapEventLists.h"
#include "ClapHost.h"
#include "ClapLibrary.h"
#include "ClapTestBlock.h"
#include "TestPaths.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>

/**
    The built Tumbalo.clap, loaded through its clap_entry by our host code, with helpers to make and
    drive instances. Each test loads and unloads the library itself.
*/
class ClapBinaryFixture : public ::testing::Test
{
protected:
    static juce::File clapFile() { return juce::File (TUMBALO_CLAP_FILE); }

    void SetUp() override
    {
        juce::String error;
        library = ClapLibrary::open (clapFile(), error);
        /* On failure this ends SetUp, and gtest skips the test body; TearDown still runs and copes
           with a null library. */
        ASSERT_NE (library, nullptr) << error;
    }

    void TearDown() override
    {
        /* Plugins are destroyed before the library is reset because their code lives in that
           library; clear() then frees the hosts after the plugins that used them. */
        for (auto& i : instances)
            if (i.plugin != nullptr)
                i.plugin->destroy (i.plugin);

        instances.clear();
        library.reset();
    }

    struct Instance
    {
        std::unique_ptr<ClapHost> host;
        const clapabi::Plugin* plugin = nullptr;
    };

    /** A new initialised instance, or null. The fixture destroys what is left at the end. */
    const clapabi::Plugin* makeInstance (ClapHost::Options options = {})
    {
        const auto& factory = library->factory();
        Instance instance;
        instance.host = std::make_unique<ClapHost> (options);
        /* Creates the plugin described at index 0 of the factory, handing it the new host's
           interface. */
        instance.plugin = factory.createPlugin (&factory, instance.host->get(), factory.getPluginDescriptor (&factory, 0)->id);

        if (instance.plugin == nullptr)
            return nullptr;

        /* The host is given its plugin before init is called. */
        instance.host->setPlugin (instance.plugin);

        if (! instance.plugin->init (instance.plugin))
        {
            /* A plugin whose init failed is destroyed here and never stored, so TearDown never
               sees it. */
            instance.plugin->destroy (instance.plugin);
            return nullptr;
        }

        /* The host sits behind a unique_ptr, so it keeps its address when the vector grows and the
           pointer given to createPlugin stays valid. */
        instances.push_back (std::move (instance));
        return instances.back().plugin;
    }

    ClapHost& hostOf (const clapabi::Plugin* plugin)
    {
        for (auto& i : instances)
            if (i.plugin == plugin)
                return *i.host;

        /* gtest reports the uncaught exception as a failure of the calling test. */
        throw std::logic_error ("not an instance of this test");
    }

    void destroy (const clapabi::Plugin* plugin)
    {
        for (auto it = instances.begin(); it != instances.end(); ++it)
        {
            if (it->plugin == plugin)
            {
                /* Erasing after destroy keeps TearDown from destroying it a second time; a plugin
                   that is not found is ignored. */
                plugin->destroy (plugin);
                instances.erase (it);
                return;
            }
        }
    }

    template <typename Extension>
    static const Extension* ext (const clapabi::Plugin* plugin, const char* id)
    {
        /* Yields null when the plugin offers nothing under that id. */
        return static_cast<const Extension*> (plugin->getExtension (plugin, id));
    }

    static bool start (const clapabi::Plugin* plugin, double rate, uint32_t maxFrames)
    {
        /* Activates with a minimum of 1 frame and the given maximum; if activation fails,
           processing is not started. */
        if (! plugin->activate (plugin, rate, 1, maxFrames))
            return false;

        /* startProcessing is an audio-thread call, so it is made inside the scope, while activate
           stays outside it. */
        const ClapHost::AudioThreadScope audioThread;
        return plugin->startProcessing (plugin);
    }

    static void stop (const clapabi::Plugin* plugin)
    {
        {
            const ClapHost::AudioThreadScope audioThread;
            plugin->stopProcessing (plugin);
        }
        /* deactivate is made after the scope has closed, off the audio thread. */
        plugin->deactivate (plugin);
    }

    /** One stereo block; the samples stay in the block. */
    int32_t processBlock (const clapabi::Plugin* plugin, uint32_t frames, const ClapInputEventList* in = nullptr,
                          const clapabi::EventTransport* transport = nullptr)
    {
        /* Each run overwrites the audio and output events of the previous run. */
        return block.run (plugin, frames, in, transport);
    }

    bool audioIsFinite() const { return block.isFinite(); }

    std::unique_ptr<ClapLibrary> library;
    std::vector<Instance> instances;
    ClapTestBlock block;
    /* A reference into the shared block, so it shows only the output events of the most recent
       block. */
    ClapOutputEventList& outEvents = block.outEvents;
};
