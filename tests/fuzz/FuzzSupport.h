#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>

class TumbaloAudioProcessor;

// libFuzzer's entry points, which every harness defines.
extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

/**
    What every fuzzing harness shares: a private world folder that holds the data folder
    (XDG_DATA_HOME) and a folder outside it that no input may change, JUCE's message thread, and the
    checks that a processor is still sound after an input.

    A failed check prints what broke and aborts, which libFuzzer reports as a crash with the input.

    Threads: the fuzzing thread only (it is JUCE's message thread).
*/
namespace tumbalo::fuzz
{
/** Makes the world (once per process) and starts JUCE; call from LLVMFuzzerInitialize. */
void initialise();

/** The data folder (XDG_DATA_HOME) inside the world. */
juce::File dataFolder();

/** Aborts with the message when the condition is false. */
void require (bool condition, const char* what);

/** Aborts unless the world holds just the data folder and the untouched outside folder. */
void requireOutsideUntouched();

/** The processor that harnesses share; made on first use, prepared for 48 kHz blocks of 512. */
TumbaloAudioProcessor& sharedProcessor();

/** Checks that every parameter is a number in 0..1 and the pattern values are in range, then plays
    notes over the whole key range through a few blocks and checks that the audio stays finite. */
void requireSoundProcessor (TumbaloAudioProcessor& processor);

/** Writes the input to the file (its folder made when missing). */
void writeInput (const juce::File& file, const uint8_t* data, size_t size);

/** True when the file exists and holds exactly these bytes. */
bool fileHolds (const juce::File& file, const uint8_t* data, size_t size);

/** Runs make with leak checking off: what it makes lives until the process ends, like JUCE itself
    (the fuzzer ends the process with exit(), after which nothing JUCE owns may be torn down). */
struct LeakCheckPause
{
    LeakCheckPause();
    ~LeakCheckPause();
    LeakCheckPause (const LeakCheckPause&) = delete;
    LeakCheckPause& operator= (const LeakCheckPause&) = delete;
};

template <typename Make>
auto keepForever (Make&& make)
{
    const LeakCheckPause pause;
    return make();
}
} // namespace tumbalo::fuzz
