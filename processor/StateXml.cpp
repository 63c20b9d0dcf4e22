#include "processor/StateXml.h"

#include "framework/settings/GlobalSettings.h"

#include <cmath>
#include <limits>

namespace
{
constexpr const char* trackWords[Arpeggiator::numTracks] = {
    "BassDrum", "CongaLow", "CongaHigh", "Bongo", "Claves", "Maracas"
};

/** The attribute's text as a finite number, or nothing for a missing key or other text. */
bool readFiniteNumber (const juce::XmlElement& xml, const juce::String& key, double& number)
{
    if (! xml.hasAttribute (key))
        return false;

    const auto trimmed = xml.getStringAttribute (key).trim();

    // getDoubleValue reads "abc" as 0 and stops at the first odd character; a value must be a
    // number through and through to count.
    if (trimmed.isEmpty() || ! trimmed.containsOnly ("+-.0123456789eE"))
        return false;

    number = trimmed.getDoubleValue();
    return std::isfinite (number);
}
} // namespace

const char* StateXml::trackWord (int track) noexcept
{
    return trackWords[juce::jlimit (0, Arpeggiator::numTracks - 1, track)];
}

juce::String StateXml::stepKey (int track, int step)
{
    return juce::String (trackWord (track)) + "Step" + juce::String (step);
}

juce::String StateXml::randomKey (int track)
{
    return juce::String (trackWord (track)) + "Random";
}

void StateXml::writeSteps (juce::XmlElement& xml, const Arpeggiator& arpeggiator)
{
    for (int step = 0; step < Arpeggiator::maxSteps; ++step)
        for (int track = 0; track < Arpeggiator::numTracks; ++track)
            xml.setAttribute (stepKey (track, step),
                              arpeggiator.steps[(size_t) track][(size_t) step].load() != 0 ? 1 : 0);
}

void StateXml::readSteps (const juce::XmlElement& xml, Arpeggiator& arpeggiator)
{
    for (int step = 0; step < Arpeggiator::maxSteps; ++step)
        for (int track = 0; track < Arpeggiator::numTracks; ++track)
            arpeggiator.steps[(size_t) track][(size_t) step] =
                xml.getBoolAttribute (stepKey (track, step), false) ? std::uint8_t { 1 } : std::uint8_t { 0 };
}

int StateXml::readLimitedInt (const juce::XmlElement& xml, const juce::String& key,
                              int fallback, int minimum, int maximum)
{
    double number = 0.0;

    if (! readFiniteNumber (xml, key, number))
        return juce::jlimit (minimum, maximum, fallback);

    // Limited while still a double, so a huge value cannot wrap around on the way to int.
    return (int) std::trunc (juce::jlimit ((double) minimum, (double) maximum, number));
}

int StateXml::readStepCount (const juce::XmlElement& xml)
{
    return readLimitedInt (xml, "SequencerSteps", Arpeggiator::maxSteps, 1, Arpeggiator::maxSteps);
}

int StateXml::readRate (const juce::XmlElement& xml)
{
    constexpr int quarterNote = 2, thirtySecondNote = 5;
    return readLimitedInt (xml, "CurrentRate", quarterNote, 0, thirtySecondNote);
}

float StateXml::readParameterValue (const juce::XmlElement& xml, const juce::String& key, float fallback)
{
    double number = 0.0;

    if (! readFiniteNumber (xml, key, number))
        return fallback;

    const auto narrowed = (float) number;

    if (! std::isfinite (narrowed))
        return fallback;

    return juce::jlimit (0.0f, 1.0f, narrowed);
}

std::unique_ptr<juce::XmlElement> StateXml::decodeBinary (const void* data, int sizeInBytes)
{
    // The same layout that juce::AudioProcessor::getXmlFromBinary reads (a magic number, the text's
    // length, the text and a terminating zero), but a chunk whose text is cut short is refused:
    // JUCE would parse the part that arrived and apply whatever attributes came before the cut.
    constexpr juce::uint32 magicXmlNumber = 0x21324356;
    constexpr int headerBytes = 8;

    if (data == nullptr || sizeInBytes <= headerBytes
        || juce::ByteOrder::littleEndianInt (data) != magicXmlNumber)
        return {};

    const auto textLength = (juce::int64) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

    if (textLength <= 0 || textLength > (juce::int64) sizeInBytes - headerBytes)
        return {};

    juce::String text;

    if (! GlobalSettings::decodeText (static_cast<const char*> (data) + headerBytes, (size_t) textLength, text))
        return {};

    return GlobalSettings::parseDocumentText (text);
}
