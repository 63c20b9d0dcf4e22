// The MIDI-learn file, read as a new processor reads it.
#include "tests/fuzz/FuzzSupport.h"

#include "framework/settings/GlobalSettings.h"
#include "processor/MidiLearnMap.h"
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
    // The path GlobalSettings gives, so the map reads the same file a processor would.
    const juce::File file (GlobalSettings().getMidiLearnFile());
    writeInput (file, data, size);

    MidiLearnMap map (processor);
    const auto numParameters = processor.getParameters().size();
    // The count is set before loading, and the range checks below use that same count.
    map.setNumParameters (numParameters);
    map.loadFromFile (file);

    // Runs from -1 to numControllers inclusive, one past each end of 0..numControllers-1, so
    // out-of-range controllers are asked too and must answer -1.
    for (int controller = -1; controller <= MidiLearnMap::numControllers; ++controller)
    {
        const auto parameter = map.parameterForController (controller);
        // -1 means unmapped; anything else must index a parameter.
        require (parameter >= -1 && parameter < numParameters, "a controller names no parameter");
        require (parameter == -1 || (controller >= 0 && controller < MidiLearnMap::numControllers),
                 "a controller outside 0..127 is mapped");
    }

    // Whatever was accepted reads back the same from the file it writes.
    const auto text = map.toFileText();
    // A fresh map, so nothing from the first load carries over into the reread.
    MidiLearnMap again (processor);
    again.setNumParameters (numParameters);
    require (file.replaceWithText (text), "the MIDI-learn file could not be written");
    again.loadFromFile (file);
    // The reread text must match the first, character for character.
    require (again.toFileText() == text, "a saved MIDI-learn file does not read back as itself");

    requireOutsideUntouched();
    return 0;
}
