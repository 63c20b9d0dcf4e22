#include "processor/TumbaloAudioProcessor.h"

#include "framework/AtomicFile.h"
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

    if (AtomicFile::replaceWithData (file, bytes.getData(), bytes.getSize()))
        return juce::Result::ok();

    // The earlier export holds another pattern; better no file than the wrong one.
    file.deleteFile();
    return juce::Result::fail ("The pattern could not be written to " + file.getFullPathName().quoted() + ".");
}
