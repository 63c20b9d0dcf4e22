/*
 * Builds one private world folder per process and starts JUCE in it. The world holds the data
 * folder that XDG_DATA_HOME points to and an Outside folder with one file that no input may touch.
 * Harnesses call initialise from LLVMFuzzerInitialize before any other helper, because dataFolder
 * and the checks all work inside world. writeInput puts each input on disk, the harness runs the
 * code under test, and then requireSoundProcessor and requireOutsideUntouched check what is left.
 * Any failed check goes through require, which aborts so that libFuzzer keeps the input.
 */
#include "tests/fuzz/FuzzSupport.h"

#include "processor/Arpeggiator.h"
#include "processor/TumbaloAudioProcessor.h"

#include <juce_events/juce_events.h>

#include <sanitizer/lsan_interface.h>

#include <cmath>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace tumbalo::fuzz
{
namespace
{
// Empty until initialise runs, and its being set is what stops a second initialise.
juce::File world;
const char* const outsideText = "outside";

juce::File outsideFolder() { return world.getChildFile ("Outside"); }
} // namespace

LeakCheckPause::LeakCheckPause() { __lsan_disable(); }
LeakCheckPause::~LeakCheckPause() { __lsan_enable(); }

void initialise()
{
    if (world != juce::File())
        return;

    // One world per process: parallel fuzzing jobs never share files.
    world = juce::File::getSpecialLocation (juce::File::tempDirectory)
                .getChildFile ("tumbalo-fuzz-" + juce::String ((int) ::getpid()));
    // Clears whatever an earlier process with the same id left, so the two-entry count in
    // requireOutsideUntouched holds from the start.
    world.deleteRecursively();
    require (dataFolder().createDirectory().wasOk(), "the data folder could not be made");
    require (outsideFolder().createDirectory().wasOk(), "the outside folder could not be made");
    require (outsideFolder().getChildFile ("keep.txt").replaceWithText (outsideText), "the outside file could not be written");
    ::setenv ("XDG_DATA_HOME", dataFolder().getFullPathName().toRawUTF8(), 1);

    keepForever ([] { return new juce::ScopedJuceInitialiser_GUI(); });
    // The whole world is removed when the process exits.
    std::atexit ([] { world.deleteRecursively(); });
}

juce::File dataFolder()
{
    return world.getChildFile ("data");
}

void require (bool condition, const char* what)
{
    if (condition)
        return;

    std::fprintf (stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

void requireOutsideUntouched()
{
    // Only the top level is listed here: exactly data and Outside may exist.
    const auto entries = world.findChildFiles (juce::File::findFilesAndDirectories, false, "*");
    require (entries.size() == 2, "something was made beside the data folder");

    // Recursive: Outside must still hold only keep.txt, with the text initialise wrote.
    const auto outside = outsideFolder().findChildFiles (juce::File::findFilesAndDirectories, true, "*");
    require (outside.size() == 1 && outside[0].getFileName() == "keep.txt"
                 && outside[0].loadFileAsString() == outsideText,
             "the folder outside the data folder changed");
}

TumbaloAudioProcessor& sharedProcessor()
{
    // Made on the first call only; every later call returns the same prepared processor.
    static TumbaloAudioProcessor* processor = []
    {
        return keepForever ([]
        {
            auto* p = new TumbaloAudioProcessor();
            p->setPlayConfigDetails (0, 2, 48000.0, 512);
            p->prepareToPlay (48000.0, 512);
            return p;
        });
    }();

    return *processor;
}

void requireSoundProcessor (TumbaloAudioProcessor& processor)
{
    for (auto* parameter : processor.getParameters())
    {
        const auto value = parameter->getValue();
        require (std::isfinite (value) && value >= 0.0f && value <= 1.0f, "a parameter left 0..1");
    }

    const auto state = processor.createStateXml();
    // A missing attribute reads as 0 and so fails the 1..maxSteps check.
    const auto steps = state.getIntAttribute ("SequencerSteps");
    require (steps >= 1 && steps <= Arpeggiator::maxSteps, "the step count left its range");
    const auto rate = state.getIntAttribute ("CurrentRate");
    require (rate >= 0 && rate <= 5, "the rate left its range");

    // Static so one buffer serves every call; it is cleared before each block.
    static juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;

    for (int block = 0; block < 4; ++block)
    {
        midi.clear();

        // Every key, so each instrument sounds whatever note a file gave it.
        for (int i = 0; i < 32; ++i)
        {
            // Four blocks of 32 cover keys 0..127. The velocity 1 + key*37 mod 127 stays in
            // 1..127; for example, key 5 gives 1 + 185 mod 127 = 59. Offsets i*16 run 0..496,
            // inside the 512-sample block.
            const auto key = block * 32 + i;
            midi.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) (1 + (key * 37) % 127)), i * 16);
        }

        buffer.clear();
        {
            // processBlock runs under the callback lock.
            const juce::ScopedLock sl (processor.getCallbackLock());
            processor.processBlock (buffer, midi);
        }

        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int s = 0; s < buffer.getNumSamples(); ++s)
                require (std::isfinite (buffer.getSample (c, s)), "the audio is not finite");
    }

    // Quiet again before the next input, so one input's sound does not carry over.
    processor.reset();
}

bool fileHolds (const juce::File& file, const uint8_t* data, size_t size)
{
    juce::MemoryBlock bytes;

    // An empty file is not loaded, which leaves bytes empty, so it matches only size 0.
    if (! file.existsAsFile() || (file.getSize() > 0 && ! file.loadFileAsData (bytes)))
        return false;

    // size 0 skips memcmp.
    return bytes.getSize() == size && (size == 0 || std::memcmp (bytes.getData(), data, size) == 0);
}

void writeInput (const juce::File& file, const uint8_t* data, size_t size)
{
    require (file.getParentDirectory().createDirectory().wasOk(), "the input's folder could not be made");
    // juce::File::replaceWithData deletes the file when there is nothing to write; an empty file is
    // an input of its own.
    const bool written = size == 0 ? file.deleteFile() && file.create().wasOk() : file.replaceWithData (data, size);
    require (written, "the input could not be written");
}
} // namespace tumbalo::fuzz
