// The product settings file, as the plug-in reads and rewrites it.
#include "tests/fuzz/SettingsInput.h"

using namespace tumbalo::fuzz;

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    runSettingsInput (false, data, size);
    return 0;
}
