#include "processor/TumbaloAudioProcessor.h"

#include "processor/CorvelParameter.h"
#include "processor/StateXml.h"

namespace
{
/** Suspends processing for its lifetime and then restores the previous setting, so that a nested
    user (the initial preset inside construction, a state inside a suspended load) does not resume
    processing early. */
class ScopedSuspension
{
public:
    explicit ScopedSuspension (juce::AudioProcessor& p) : processor (p), wasSuspended (p.isSuspended())
    {
        processor.suspendProcessing (true);
    }

    ~ScopedSuspension() { processor.suspendProcessing (wasSuspended); }

private:
    juce::AudioProcessor& processor;
    const bool wasSuspended;

    JUCE_DECLARE_NON_COPYABLE (ScopedSuspension)
};

juce::String keyOf (const juce::AudioProcessorParameter& parameter)
{
    return parameter.getName (50).removeCharacters (" ");
}
} // namespace

juce::String TumbaloAudioProcessor::settingsTag() const
{
    return settings.productName.removeCharacters (" ") + "_SETTINGS";
}

juce::String TumbaloAudioProcessor::patternTag() const
{
    return getName().removeCharacters (" ") + "_PATTERN";
}

juce::XmlElement TumbaloAudioProcessor::createStateXml()
{
    const juce::ScopedLock sl (getCallbackLock());

    juce::XmlElement xml (settingsTag());

    for (auto* parameter : getParameters())
        if (auto* corvel = dynamic_cast<CorvelParameter*> (parameter))
            xml.setAttribute (keyOf (*corvel), (double) corvel->getValue());

    StateXml::writeSteps (xml, arpeggiator);

    for (int track = 0; track < Arpeggiator::numTracks; ++track)
        xml.setAttribute (StateXml::randomKey (track), arpeggiator.randomTrack[(size_t) track].load() ? 1 : 0);

    xml.setAttribute ("SequencerPower", sequencerPower.load() ? 1 : 0);
    xml.setAttribute ("SequencerSteps", (int) arpeggiator.numSteps);
    xml.setAttribute ("StepperTriplet", stepperTriplet.load() ? 1 : 0);
    xml.setAttribute ("CurrentRate", currentRate.load());
    return xml;
}

bool TumbaloAudioProcessor::applyStateXml (const juce::XmlElement* xml, bool fromPresetFile)
{
    return applySettings (xml, fromPresetFile, SettingsSource::user);
}

bool TumbaloAudioProcessor::applySettings (const juce::XmlElement* xml, bool fromPresetFile, SettingsSource source)
{
    const ScopedSuspension suspension (*this);

    if (xml == nullptr || ! xml->hasTagName (settingsTag()))
        return false;

    // Copied before the callback lock is taken: the list has its own lock, and the two are never
    // held together.
    const auto locked = fromPresetFile ? getLockedParameters() : juce::StringArray();

    {
        const juce::ScopedLock sl (getCallbackLock());

        for (auto* parameter : getParameters())
        {
            auto* corvel = dynamic_cast<CorvelParameter*> (parameter);

            if (corvel == nullptr)
                continue;

            const auto key = keyOf (*corvel);

            if (fromPresetFile && (key == "Bypass" || locked.contains (corvel->getName (50))))
                continue;

            const auto value = StateXml::readParameterValue (*xml, key, corvel->getDefaultValue());

            // To a host, an automation report or a gesture is the user turning the knob: it would
            // record a restore as automation and mark every reopened project as changed.
            if (source == SettingsSource::hostState)
            {
                corvel->setValue (value);
                continue;
            }

            corvel->beginChangeGesture();
            corvel->setValueNotifyingHost (value);
            corvel->endChangeGesture();
        }

        StateXml::readSteps (*xml, arpeggiator);

        for (int track = 0; track < Arpeggiator::numTracks; ++track)
            arpeggiator.randomTrack[(size_t) track] = xml->getBoolAttribute (StateXml::randomKey (track), false);

        sequencerPower = xml->getBoolAttribute ("SequencerPower", false);

        const auto stepCount = StateXml::readStepCount (*xml);
        sequencerSteps = stepCount;
        arpeggiator.numSteps = stepCount;

        stepperTriplet = xml->getBoolAttribute ("StepperTriplet", false);
        currentRate = StateXml::readRate (*xml);
    }

    if (source != SettingsSource::construction)
    {
        patternChanged = true;
        sendChangeMessage();
    }

    return true;
}

void TumbaloAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto xml = createStateXml();
    xml.setAttribute ("Preset", getCurrentPresetName());
    xml.setAttribute ("ParameterLock", getLockedParameters().joinIntoString ("|"));
    copyXmlToBinary (xml, destData);
}

void TumbaloAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // A chunk that is cut short, not XML or another product's changes nothing at all: neither the
    // sound nor the preset name nor the locks.
    const auto xml = StateXml::decodeBinary (data, sizeInBytes);
    lastHostStateRefused = ! applySettings (xml.get(), false, SettingsSource::hostState);

    if (lastHostStateRefused)
        return;

    // A preset is named by its full path, or by a plain name such as "(Init)". Anything else came
    // from elsewhere: a relative path, or one beginning with "~" (which juce::File reads from the
    // home or the working folder), would point the editor's preset actions at files outside the
    // preset folders, so it names no preset.
    const auto preset = xml->getStringAttribute ("Preset");
    const auto plainName = ! preset.containsAnyOf ("/\\") && ! preset.trimStart().startsWithChar ('~');
    setCurrentPresetName (preset.startsWithChar ('/') || plainName ? preset : juce::String ("(Init)"));

    juce::StringArray locked;
    locked.addTokens (xml->getStringAttribute ("ParameterLock"), "|", "");
    setLockedParameters (locked);
}

void TumbaloAudioProcessor::copyStateToClipboard()
{
    juce::SystemClipboard::copyTextToClipboard (createStateXml().toString());
}

juce::Result TumbaloAudioProcessor::pasteStateFromClipboard()
{
    return applyStateText (juce::SystemClipboard::getTextFromClipboard());
}

juce::Result TumbaloAudioProcessor::applyStateText (const juce::String& text)
{
    const auto xml = GlobalSettings::parseDocumentText (text);

    if (xml == nullptr)
        return juce::Result::fail ("The text is not a complete XML document.");

    if (! applyStateXml (xml.get(), false))
        return juce::Result::fail ("The text does not hold " + settings.productName + " settings.");

    notifyHostOfStateChange();
    return juce::Result::ok();
}
