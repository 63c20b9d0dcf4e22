#include "processor/TumbaloAudioProcessor.h"

#include "editor/TumbaloProcessorEditor.h"
#include "processor/CorvelParameter.h"

namespace
{
constexpr juce::int32 fourCharCode (const char (&code)[5]) noexcept
{
    return (juce::int32) (((juce::uint32) (unsigned char) code[0] << 24)
                          | ((juce::uint32) (unsigned char) code[1] << 16)
                          | ((juce::uint32) (unsigned char) code[2] << 8)
                          | (juce::uint32) (unsigned char) code[3]);
}
} // namespace

TumbaloAudioProcessor::TumbaloAudioProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
    currentPresetName = "(Init)";
    setBypass (false);

    createSynths();
    loadSamples();

    {
        constexpr int defaultNotes[numInstruments] = { 60, 62, 64, 65, 67, 69 };

        for (size_t i = 0; i < (size_t) numInstruments; ++i)
        {
            instrumentNote[i] = defaultNotes[i];

            if (synths[i] != nullptr)
                synths[i]->setNoteForAllSounds (defaultNotes[i]);
        }
    }

    // The reverb's fixed settings, at the sample rate known so far.
    reverb.setUpForInstrument ((float) sampleRate);

    for (int index = 0; index < numParameters; ++index)
    {
        auto* parameter = new CorvelParameter (this, index);
        params[(size_t) index] = parameter;
        addParameter (parameter);
    }

    // Every engine value a parameter drives starts from that parameter's default, also when no
    // initial preset is applied later.
    for (auto* parameter : params)
        parameter->setValue (parameter->getDefaultValue());
}

TumbaloAudioProcessor::~TumbaloAudioProcessor() = default;

bool TumbaloAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    if (! layouts.inputBuses.isEmpty() && layouts.getMainInputChannels() != 0)
        return false;

    if (layouts.outputBuses.isEmpty())
        return false;

    const auto out = layouts.getMainOutputChannels();
    return out == 1 || out == 2;
}

bool TumbaloAudioProcessor::hasEditor() const
{
    return true;
}

juce::int32 TumbaloAudioProcessor::getPluginIDForMainBusConfig (const juce::AudioChannelSet&,
                                                                const juce::AudioChannelSet& mainOutputLayout,
                                                                bool idForAudioSuite) const
{
    if (mainOutputLayout == juce::AudioChannelSet::mono())
        return idForAudioSuite ? fourCharCode ("jyab") : fourCharCode ("jcab");

    if (mainOutputLayout == juce::AudioChannelSet::stereo())
        return idForAudioSuite ? fourCharCode ("jyaa") : fourCharCode ("jcaa");

    return idForAudioSuite ? fourCharCode ("jyac") : fourCharCode ("jcac");
}

juce::int32 TumbaloAudioProcessor::getAAXPluginIDForMainBusConfig (const juce::AudioChannelSet& mainInputLayout,
                                                                   const juce::AudioChannelSet& mainOutputLayout,
                                                                   bool idForAudioSuite) const
{
    return getPluginIDForMainBusConfig (mainInputLayout, mainOutputLayout, idForAudioSuite);
}

void TumbaloAudioProcessor::releaseResources() {}

void TumbaloAudioProcessor::changeListenerCallback (juce::ChangeBroadcaster*)
{
}

juce::AudioProcessorEditor* TumbaloAudioProcessor::createEditor()
{
    return new TumbaloProcessorEditor (*this);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TumbaloAudioProcessor();
}
