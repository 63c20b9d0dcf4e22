#include "ClapTestProcessor.h"

namespace
{
const juce::Identifier stateTag ("CLAP_TEST_SETTINGS");
} // namespace

ClapTestProcessor::ClapTestProcessor (std::shared_ptr<Record> record)
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      log (std::move (record))
{
    const char* names[] = { "Volume", "Pan", "Drive" };
    const float defaults[] = { 1.0f, 0.5f, 0.0f };

    for (int i = 0; i < 3; ++i)
    {
        // The IDs are the indices as strings, "0" to "2", with version 1; because the range is 0
        // to 1, a plain value equals its normalised one.
        auto parameter = std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { juce::String (i), 1 }, names[i],
                                                                      juce::NormalisableRange<float> (0.0f, 1.0f), defaults[i]);
        parameters.push_back (parameter.get());
        // The processor takes ownership here, while the vector keeps borrowed pointers for typed
        // access.
        addParameter (parameter.release());
    }

    auto mute = std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "3", 1 }, "Mute", false);
    muteParameter = mute.get();
    addParameter (mute.release());
}

ClapTestProcessor::~ClapTestProcessor()
{
    log->destroyed = true;
}

juce::MemoryBlock ClapTestProcessor::stateWithTag (const juce::String& tag, float value)
{
    juce::XmlElement xml (tag);
    xml.setAttribute ("p0", value);
    juce::MemoryBlock block;
    copyXmlToBinary (xml, block);
    return block;
}

bool ClapTestProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto out = layouts.getMainOutputChannels();
    return layouts.getMainInputChannels() == 0 && (out == 1 || out == 2);
}

void ClapTestProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    log->preparedRate = sampleRate;
    log->preparedBlockSize = maximumExpectedSamplesPerBlock;
    ++log->prepareCalls;
}

void ClapTestProcessor::releaseResources()
{
    ++log->releaseCalls;
}

void ClapTestProcessor::reset()
{
    ++log->resetCalls;
}

void ClapTestProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    log->blockSizes.push_back (buffer.getNumSamples());
    log->blockChannels.push_back (buffer.getNumChannels());
    // This is logged before any MIDI is applied, so a controller 7 in this block shows up only in
    // the next block's entry.
    log->firstParameterAtBlockStart.push_back (parameters[0]->get());

    // With no play head, the previous position is logged again for this block.
    if (auto* head = getPlayHead())
        log->lastPosition = head->getPosition();

    log->positions.push_back (log->lastPosition);

    buffer.clear();

    for (const auto metadata : midi)
    {
        const auto message = metadata.getMessage();
        log->midi.emplace_back (metadata.samplePosition, message);

        if (message.isNoteOn())
            for (int c = 0; c < buffer.getNumChannels(); ++c)
                buffer.setSample (c, metadata.samplePosition, 1.0f);

        if (message.isControllerOfType (7))
            parameters[0]->setValueNotifyingHost ((float) message.getControllerValue() / 127.0f);
    }

    midi.clear();
}

void ClapTestProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    juce::XmlElement xml (stateTag);
    for (size_t i = 0; i < parameters.size(); ++i)
        xml.setAttribute ("p" + juce::String ((int) i), parameters[i]->get());

    copyXmlToBinary (xml, destData);
}

void ClapTestProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr || ! xml->hasTagName (stateTag))
        return;

    // A missing attribute falls back to the current value, and mute is neither saved nor restored.
    for (size_t i = 0; i < parameters.size(); ++i)
        parameters[i]->setValueNotifyingHost ((float) xml->getDoubleAttribute ("p" + juce::String ((int) i), parameters[i]->get()));
}
