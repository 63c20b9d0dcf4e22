#include "processor/TumbaloAudioProcessor.h"

#include "framework/files/AtomicFile.h"
#include "framework/files/AtomicReplacement.h"
#include "framework/files/UserDataFile.h"
#include "processor/PatternMidiFile.h"

#include <cerrno>

#include <unistd.h>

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

    const auto failure = "The pattern could not be written to " + file.getFullPathName().quoted() + ": "
                         + written.getErrorMessage() + ".";

    // The earlier export holds another pattern; better no file than the wrong one. Only a plain
    // file of ours that may be written is removed: a link, and whatever it leads to, stay the
    // user's, and so does a file made read-only, which is never replaced behind that.
    if (AtomicFile::refusalFor (file).isEmpty() && file.existsAsFile())
    {
        const auto path = file.getFullPathName().toStdString();

        if (AtomicReplacement::probeWrite (path) != 0)
            return juce::Result::fail (failure + " The earlier file there is read-only and was left as it is.");

        // A folder that only takes new names (append-only) or none keeps the earlier export: the
        // user must know that the file there is not this pattern.
        const auto folderRemark = AtomicReplacement::flagsRemark (AtomicReplacement::inodeFlags (file.getParentDirectory().getFullPathName().toStdString()),
                                                                  "the folder");
        if (folderRemark.isNotEmpty())
            return juce::Result::fail (failure + " The earlier export is still there, holding an earlier pattern: " + folderRemark + ".");

        if (::unlink (path.c_str()) != 0)
            return juce::Result::fail (failure + " The earlier export is still there, holding an earlier pattern: it could not be removed ("
                                       + AtomicReplacement::describeError (errno) + ").");
    }

    return juce::Result::fail (failure);
}
