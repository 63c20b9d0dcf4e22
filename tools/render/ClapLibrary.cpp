/*
 * Loads a CLAP shared library with dlopen, checks its clap_entry, initialises it and fetches its
 * plug-in factory. Each failing step undoes the steps before it and reports a reason along with
 * the path. The destructor reverses a successful open: deinit, then dlclose.
 */
#include "ClapLibrary.h"

#include <dlfcn.h>

std::unique_ptr<ClapLibrary> ClapLibrary::open (const juce::File& file, juce::String& error)
{
    const auto path = file.getFullPathName();
    // RTLD_NOW resolves every symbol at load, so a missing one fails here. RTLD_LOCAL keeps the
    // library's symbols out of later loads.
    auto* handle = ::dlopen (path.toRawUTF8(), RTLD_NOW | RTLD_LOCAL);

    if (handle == nullptr)
    {
        const auto* reason = ::dlerror();
        error = "Cannot load " + path + ": " + (reason != nullptr ? reason : "unknown reason");
        return {};
    }

    // Every failure after dlopen closes the handle.
    auto fail = [&] (const juce::String& reason)
    {
        error = reason + " (" + path + ")";
        ::dlclose (handle);
        return std::unique_ptr<ClapLibrary>();
    };

    const auto* entry = static_cast<const clapabi::PluginEntry*> (::dlsym (handle, "clap_entry"));
    if (entry == nullptr)
        return fail ("No clap_entry symbol");

    // The version and all three entry functions are checked before any of them is called.
    if (! clapabi::isCompatible (entry->clapVersion) || entry->init == nullptr || entry->deinit == nullptr || entry->getFactory == nullptr)
        return fail ("Incompatible CLAP entry");

    if (! entry->init (path.toRawUTF8()))
        return fail ("The library's init failed");

    const auto* factory = static_cast<const clapabi::PluginFactory*> (entry->getFactory (clapabi::ids::pluginFactory));
    if (factory == nullptr || factory->getPluginCount == nullptr || factory->getPluginDescriptor == nullptr || factory->createPlugin == nullptr)
    {
        // Once init has succeeded, a failure must call deinit before the handle is closed.
        entry->deinit();
        return fail ("No plug-in factory");
    }

    return std::unique_ptr<ClapLibrary> (new ClapLibrary (handle, entry, factory));
}

ClapLibrary::ClapLibrary (void* h, const clapabi::PluginEntry* e, const clapabi::PluginFactory* f)
    : handle (h), pluginEntry (e), pluginFactory (f)
{
}

ClapLibrary::~ClapLibrary()
{
    pluginEntry->deinit();
    ::dlclose (handle);
}
