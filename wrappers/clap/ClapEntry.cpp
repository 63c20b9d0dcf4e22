// The library's entry point: clap_entry, the plug-in factory and its one descriptor.

#include "wrappers/clap/ClapDescriptor.h"
#include "wrappers/clap/ClapMessageLoop.h"
#include "wrappers/clap/ClapPluginInstance.h"

#include "processor/TumbaloAudioProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstring>
#include <mutex>


namespace
{
// init and deinit may come more than once; only the first init and the last deinit count.
std::mutex entryMutex;
int initCount = 0;
std::atomic<bool> entryReady { false };

std::unique_ptr<juce::AudioProcessor> createProcessor()
{
    // JUCE has no wrapper type for CLAP; "undefined" keeps the processor from assuming another format.
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Undefined;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return processor;
}

// A host's choke cuts voices; the processor numbers MIDI channels from 1 and "any" as 0.
void chokeNotes (juce::AudioProcessor& processor, int channel, int key)
{
    if (auto* tumbalo = dynamic_cast<TumbaloAudioProcessor*> (&processor))
        tumbalo->chokeNotes (channel < 0 ? 0 : channel + 1, key);
}

uint32_t pluginCount (const clapabi::PluginFactory*)
{
    return entryReady ? 1u : 0u;
}

const clapabi::PluginDescriptor* pluginDescriptor (const clapabi::PluginFactory*, uint32_t index)
{
    return entryReady && index == 0 ? &ClapDescriptor::get() : nullptr;
}

const clapabi::Plugin* createPlugin (const clapabi::PluginFactory*, const clapabi::Host* host, const char* pluginId)
{
    if (! entryReady || pluginId == nullptr || std::strcmp (pluginId, ClapDescriptor::pluginId) != 0)
        return nullptr;

    // Nothing heavy happens here: JUCE and the processor come up in the instance's init.
    return ClapPluginInstance::create (host, ClapDescriptor::get(), { createProcessor, &ClapMessageLoop::acquire, chokeNotes });
}

const clapabi::PluginFactory factory { pluginCount, pluginDescriptor, createPlugin };

bool entryInit (const char*)
{
    const std::lock_guard<std::mutex> lock (entryMutex);
    ++initCount;
    entryReady = true;
    return true;
}

void entryDeinit()
{
    const std::lock_guard<std::mutex> lock (entryMutex);

    if (initCount > 0 && --initCount == 0)
        entryReady = false;
}

const void* entryGetFactory (const char* factoryId)
{
    if (! entryReady || factoryId == nullptr || std::strcmp (factoryId, clapabi::ids::pluginFactory) != 0)
        return nullptr;

    return &factory;
}
} // namespace

extern "C"
{
__attribute__ ((visibility ("default"))) extern const clapabi::PluginEntry clap_entry;
const clapabi::PluginEntry clap_entry { clapabi::ourVersion, entryInit, entryDeinit, entryGetFactory };
}
