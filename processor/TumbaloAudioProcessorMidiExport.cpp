#include "processor/TumbaloAudioProcessor.h"

#include "framework/AtomicFile.h"
#include "framework/UserDataFile.h"
#include "processor/PatternMidiFile.h"

juce::File TumbaloAudioProcessor::getMidiExportFile() const
{
    return settings.getTempFolder().getChildFile (settings.productName + ".mid");
}

juce::Result TumbaloAudioProcessor::exportPatternToMidiFile()
{
    sequencerPower = false;

    PatternMidiFile::Settings exportSettings;
    exportSettings.rate = currentRate;
    exportSettings.triplet = stepperTriplet;
    exportSettings.bpm = bpm;

    const auto signature = hostTimeSignature.load();
    exportSettings.numerator = (int) (signature >> 16);
    exportSettings.denominator = (int) (signature & 0xffff);

    for (size_t t = 0; t < exportSettings.notes.size(); ++t)
        exportSettings.notes[t] = instrumentNote[t];

    const auto bytes = PatternMidiFile::write (PatternMidiFile::build (arpeggiator, exportSettings));
    const auto file = getMidiExportFile();

    // The file may be a link the user made (to a folder a sampler watches): written through, kept.
    const auto written = UserDataFile::replaceWithData (file, bytes.getData(), bytes.getSize());

    if (written.wasOk())
        return juce::Result::ok();

    // The earlier export holds another pattern; better no file than the wrong one. Only a plain
    // file of ours is removed: a link, and whatever it leads to, stay the user's.
    if (AtomicFile::refusalFor (file).isEmpty())
        file.deleteFile();

    return juce::Result::fail ("The pattern could not be written to " + file.getFullPathName().quoted() + ": "
                               + written.getErrorMessage() + ".");
}
