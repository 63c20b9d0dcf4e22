#include "processor/TumbaloAudioProcessor.h"

#include "framework/settings/XmlDocumentFile.h"
#include "processor/CorvelParameter.h"
#include "processor/StateXml.h"

#include "framework/files/FileNameRules.h"

namespace
{
constexpr const char* patternExtension = ".ptr";

juce::Result readFileAtFullPath (const juce::String& fullPath, std::unique_ptr<juce::XmlElement>& root)
{
    root.reset();

    if (! juce::File::isAbsolutePath (fullPath))
        return juce::Result::fail ("The path " + fullPath.quoted() + " is not a full path.");

    return XmlDocumentFile::read (juce::File (fullPath), root);
}
} // namespace

//==============================================================================
juce::Result TumbaloAudioProcessor::savePresetToFile (const juce::File& file)
{
    if (file == juce::File())
        return juce::Result::fail ("The preset could not be saved: there is no file name.");

    // A link to a folder is left to the writer, which says it is a link.
    if (file.isDirectory() && ! file.isSymbolicLink())
        return juce::Result::fail ("The preset could not be saved: a folder named " + file.getFileName().quoted() + " is in the way at "
                                   + file.getParentDirectory().getFullPathName().quoted() + ".");

    return XmlDocumentFile::write (file, createStateXml());
}

juce::Result TumbaloAudioProcessor::loadPresetFromFile (const juce::String& fullPath)
{
    // The name follows the user's choice even when the file turns out to be unusable.
    setCurrentPresetName (fullPath);

    std::unique_ptr<juce::XmlElement> root;
    const auto read = readFileAtFullPath (fullPath, root);

    if (read.failed())
        return read;

    if (! applyStateXml (root.get(), true))
        return juce::Result::fail ("The file " + juce::File (fullPath).getFileName().quoted() + " is not a "
                                   + settings.productName + " preset.");

    notifyHostOfStateChange();
    return juce::Result::ok();
}

juce::File TumbaloAudioProcessor::getInitPresetFile() const
{
    return settings.getPresetsFolder().getChildFile ("Factory").getChildFile ("(Init).olp");
}

void TumbaloAudioProcessor::loadInitPreset()
{
    const auto wasSuspended = isSuspended();
    suspendProcessing (true);

    const auto file = getInitPresetFile();
    std::unique_ptr<juce::XmlElement> root;

    if (file.existsAsFile() && XmlDocumentFile::read (file, root).wasOk() && applySettings (root.get(), true, SettingsSource::construction))
    {
        setCurrentPresetName (file.getFullPathName());

        for (auto* parameter : params)
            parameter->defaultValue = parameter->getValue();
    }
    else
    {
        for (auto* parameter : params)
            parameter->setValueNotifyingHost (parameter->getDefaultValue());

        // A damaged initial preset is the user's file and stays on disk as it is; only a missing
        // one is written. A failed write only means that the next instance tries again.
        if (! file.exists())
            savePresetToFile (file);
    }

    suspendProcessing (wasSuspended);
}

//==============================================================================
bool TumbaloAudioProcessor::isValidPatternName (const juce::String& name)
{
    return FileNameRules::check (name).wasOk();
}

juce::File TumbaloAudioProcessor::getPatternFile (const juce::String& name) const
{
    if (! isValidPatternName (name))
        return {};

    const auto folder = settings.getPatternsFolder();
    const auto file = FileNameRules::fileIn (folder, name, patternExtension);

    // The name rules already keep it there; checked once more on the path as it will be used.
    if (file.getParentDirectory() != folder)
        return {};

    return file;
}

juce::Result TumbaloAudioProcessor::savePatternFile (const juce::File& file)
{
    if (file.getParentDirectory() != settings.getPatternsFolder() || ! file.hasFileExtension (patternExtension)
        || ! isValidPatternName (file.getFileNameWithoutExtension()))
        return juce::Result::fail ("Patterns are saved only as \"" + juce::String (patternExtension)
                                   + "\" files in the patterns folder.");

    juce::XmlElement xml (patternTag());
    StateXml::writeSteps (xml, arpeggiator);
    xml.setAttribute ("SequencerSteps", (int) arpeggiator.numSteps);
    xml.setAttribute ("StepperTriplet", stepperTriplet.load() ? 1 : 0);
    xml.setAttribute ("CurrentRate", currentRate.load());

    // Pattern files are the user's: a link in the patterns folder is written through.
    return XmlDocumentFile::write (file, xml, XmlDocumentFile::Links::follow);
}

juce::Result TumbaloAudioProcessor::loadPatternFile (const juce::String& fullPath)
{
    std::unique_ptr<juce::XmlElement> root;
    const auto read = readFileAtFullPath (fullPath, root);

    if (read.failed())
        return read;

    // A preset holds the same pattern keys, so it may serve as a pattern; any other document
    // would only wipe the pattern.
    if (! root->hasTagName (patternTag()) && ! root->hasTagName (settingsTag()))
        return juce::Result::fail ("The file " + juce::File (fullPath).getFileName().quoted() + " is not a "
                                   + settings.productName + " pattern.");

    StateXml::readSteps (*root, arpeggiator);

    const auto stepCount = StateXml::readStepCount (*root);
    arpeggiator.numSteps = stepCount;
    sequencerSteps = stepCount;

    stepperTriplet = root->getBoolAttribute ("StepperTriplet", false);
    currentRate = StateXml::readRate (*root);
    notifyHostOfStateChange();
    return juce::Result::ok();
}
