// A preset archive (zip) as the browser's import inspects and imports it.
#include "tests/fuzz/StoreWorld.h"

using namespace tumbalo::fuzz;

namespace
{
StoreWorld* world = nullptr;
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    initialise();
    world = keepForever ([] { return new StoreWorld(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& store = world->store;
    const auto archive = dataFolder().getChildFile ("Incoming/Fuzzed.zip");
    writeInput (archive, data, size);

    const auto info = store.inspectPresetArchive (archive, store.getImportRoot());
    bool replace = false;

    if (store.checkImport (info, replace).wasOk())
    {
        require (info.bankFolder.getParentDirectory() == world->root, "an import would land outside the root");
        store.importPresetArchive (archive, info, replace);
        store.finishScanNow();
    }

    // Nothing but preset files in plain folders below the root, and the kept bank untouched
    // unless the archive replaced it.
    for (const auto& file : world->root.findChildFiles (juce::File::findFilesAndDirectories, true, "*"))
    {
        require (! file.isSymbolicLink(), "an import made a link");
        require (file.isDirectory() || file.hasFileExtension (".olp"), "an import wrote something other than a preset");
    }

    if (info.bankName != "Keep")
        require (world->keepFile().loadFileAsString() == StoreWorld::keepText(), "an import changed another bank");

    world->restore();
    requireOutsideUntouched();
    return 0;
}
