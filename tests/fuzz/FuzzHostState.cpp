// The state chunk a VST2 host hands back (effSetChunk reaches setStateInformation with the bytes as
// they are): any chunk must leave a sound processor.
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
    processor.setStateInformation (data, (int) size);
    requireSoundProcessor (processor);

    // What was applied must survive its own round trip.
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    processor.setStateInformation (saved.getData(), (int) saved.getSize());
    juce::MemoryBlock again;
    processor.getStateInformation (again);
    require (saved == again, "a saved state does not read back as itself");

    requireOutsideUntouched();
    return 0;
}
