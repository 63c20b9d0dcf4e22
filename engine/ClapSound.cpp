#include "engine/ClapSound.h"

namespace OrlindeCorvel
{
ClapSound::TakeLayout ClapSound::layoutOf (const juce::AudioFormatReader& source, double maxLengthSeconds)
{
    TakeLayout layout;

    if (! (source.sampleRate > 0.0) || source.lengthInSamples <= 0)
        return layout;

    const auto maxLength = (juce::int64) (maxLengthSeconds * source.sampleRate);
    const auto length = juce::jmax ((juce::int64) 0, juce::jmin (maxLength, source.lengthInSamples));

    // A take is never longer than a few seconds; the cap only keeps a corrupt header from asking
    // for an absurd allocation.
    layout.length = (int) juce::jmin (length, (juce::int64) std::numeric_limits<int>::max() - guardSamples);
    layout.numSamples = layout.length + guardSamples;
    layout.numChannels = (int) juce::jlimit (1u, 2u, source.numChannels);
    return layout;
}

void ClapSound::decodeTakeInto (juce::AudioFormatReader& source, const TakeLayout& layout, float* const* channels, DecodedTake& take)
{
    take.sampleRate = source.sampleRate;
    take.length = layout.length;

    if (layout.numChannels <= 0 || layout.numSamples <= 0)
        return;

    take.samples.setDataToReferTo (channels, layout.numChannels, layout.numSamples);

    // The memory is zero already, which fills the guard samples past the end of the file. Asking the
    // reader for samples past the end would make it clear the whole range first.
    const auto available = (int) juce::jmin ((juce::int64) layout.numSamples, source.lengthInSamples);
    source.read (&take.samples, 0, available, 0, true, true);
}

std::shared_ptr<const ClapSound::DecodedTake> ClapSound::decodeTake (juce::AudioFormatReader& source, double maxLengthSeconds)
{
    auto take = std::make_shared<DecodedTake>();
    const auto layout = layoutOf (source, maxLengthSeconds);
    take->sampleRate = source.sampleRate;
    take->length = layout.length;

    if (layout.numSamples > 0)
    {
        take->samples.setSize (layout.numChannels, layout.numSamples);
        take->samples.clear();

        // The guard samples past the end of the file stay zero.
        const auto available = (int) juce::jmin ((juce::int64) layout.numSamples, source.lengthInSamples);
        source.read (&take->samples, 0, available, 0, true, true);
    }

    return take;
}

ClapSound::ClapSound (const juce::String& name,
                      juce::AudioFormatReader& source,
                      const juce::BigInteger&,
                      int rootNoteToUse,
                      double,
                      double,
                      double maxLengthSeconds)
    : ClapSound (name, decodeTake (source, maxLengthSeconds), rootNoteToUse)
{
}

ClapSound::ClapSound (const juce::String& name, std::shared_ptr<const DecodedTake> decodedTake, int rootNoteToUse)
    : soundName (name),
      rootNote (rootNoteToUse),
      take (std::move (decodedTake))
{
    if (take == nullptr)
        return;

    sourceSampleRate = take->sampleRate;

    const auto numChannels = take->samples.getNumChannels();
    if (numChannels <= 0 || take->samples.getNumSamples() <= 0)
        return;

    // The voices only read sampleData; the pointers are non-const because juce::AudioBuffer
    // takes no other kind.
    float* channels[2] = {};
    for (int channel = 0; channel < numChannels; ++channel)
        channels[channel] = const_cast<float*> (take->samples.getReadPointer (channel));

    sampleData.setDataToReferTo (channels, numChannels, take->samples.getNumSamples());
    sampleLength = take->length;
}

ClapSound::~ClapSound() = default;

bool ClapSound::appliesToNote (int midiNoteNumber)
{
    return midiNoteNumber == rootNote.load (std::memory_order_relaxed);
}

bool ClapSound::appliesToChannel (int)
{
    return true;
}
} // namespace OrlindeCorvel
