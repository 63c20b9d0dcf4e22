// A pattern file as the pattern menu loads it.
#include "tests/fuzz/FuzzSupport.h"

#include "processor/TumbaloAudioProcessor.h"

using namespace tumbalo::fuzz;

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    initialise();
    sharedProcessor();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& processor = sharedProcessor();
    // A fixed path under the data folder; each input overwrites the last one.
    const auto file = dataFolder().getChildFile ("Input/Fuzzed.ptr");
    writeInput (file, data, size);
    // Loaded by path into the shared processor, which must then still pass the soundness checks.
    processor.loadPatternFile (file.getFullPathName());
    requireSoundProcessor (processor);
    requireOutsideUntouched();
    return 0;
}
