// The favourites file, as the preset browser reads it.
#include "tests/fuzz/StoreWorld.h"

using namespace tumbalo::fuzz;

namespace
{
// Made once per process and kept forever; each input rewrites only the favourites file.
StoreWorld* world = nullptr;
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    initialise();
    world = keepForever ([] { return new StoreWorld(); });
    // Scanned once so that store.presets is filled for the favourite-flag check below.
    world->store.rescanPresets();
    world->store.finishScanNow();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& store = world->store;
    writeInput (store.getFavoritesFile(), data, size);
    store.loadFavorites();

    // What was read is written and read again unchanged.
    const auto read = store.favorites;
    require (store.saveFavorites().wasOk(), "the favourites could not be written");
    store.loadFavorites();
    require (store.favorites == read, "saved favourites do not read back as themselves");

    // Every scanned preset's flag must agree with the reloaded set.
    for (const auto& preset : store.presets)
        require (preset.favourite == store.favorites.contains (preset.key), "a preset's favourite flag is stale");

    requireOutsideUntouched();
    return 0;
}
