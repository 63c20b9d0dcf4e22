#pragma once

#include "wrappers/clap/ClapAbi.h"

#include <juce_core/juce_core.h>

#include <memory>

/**
    A CLAP library loaded the way a host loads it: dlopen, the exported clap_entry, a version check,
    init with the library's path, and the plug-in factory. Destroying it calls deinit and unloads
    the library, so every instance made from it must be destroyed first.

    Threads: made and destroyed on the host's main thread.
*/
class ClapLibrary
{
public:
    /** Returns nothing and sets error when the file is not a usable CLAP library. */
    static std::unique_ptr<ClapLibrary> open (const juce::File& file, juce::String& error);

    ~ClapLibrary();

    const clapabi::PluginEntry& entry() const noexcept { return *pluginEntry; }
    const clapabi::PluginFactory& factory() const noexcept { return *pluginFactory; }

private:
    ClapLibrary (void* handle, const clapabi::PluginEntry* entry, const clapabi::PluginFactory* factory);

    void* handle;
    const clapabi::PluginEntry* pluginEntry;
    const clapabi::PluginFactory* pluginFactory;

    JUCE_DECLARE_NON_COPYABLE (ClapLibrary)
};
