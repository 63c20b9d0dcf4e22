// A preset's metadata, as the scanner's quick reader and the full reader see it and as the
// browser rewrites it.
#include "tests/fuzz/StoreWorld.h"

using namespace tumbalo::fuzz;
using corvel::PresetStore;

namespace
{
// Compares only rating, tags and author; no other field is checked.
bool same (const PresetStore::MetadataFields& a, const PresetStore::MetadataFields& b)
{
    return a.rating == b.rating && a.tags == b.tags && a.author == b.author;
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto file = dataFolder().getChildFile ("Root/Bank/Fuzzed.olp");
    writeInput (file, data, size);

    // Both readers see the same bytes and must agree on the compared fields.
    const auto quick = PresetStore::readPresetMetadata (file);
    const auto full = PresetStore::readPresetMetadataFully (file);
    require (same (quick, full), "the quick metadata reader disagrees with the full one");
    require (quick.rating >= 0 && quick.rating <= 5, "a rating left 0..5");

    const PresetStore::MetadataFields wanted { 4, "fuzzed tags", "fuzzed author" };

    // A successful write must read back through the quick reader as the wanted fields.
    if (PresetStore::writePresetMetadata (file, wanted).wasOk())
    {
        require (same (PresetStore::readPresetMetadata (file), wanted), "written metadata does not read back");
    }
    else
    {
        // A refused write must leave the file byte for byte as the input wrote it.
        require (fileHolds (file, data, size), "a failed metadata write changed the preset");
    }

    requireOutsideUntouched();
    return 0;
}
