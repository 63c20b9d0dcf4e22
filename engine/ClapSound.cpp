#include "engine/ClapSound.h"

namespace OrlindeCorvel
{
ClapSound::ClapSound (const juce::String& name,
                      juce::AudioFormatReader& source,
                      const juce::BigInteger&,
                      int rootNoteToUse,
                      double,
                      double,
                      double maxLengthSeconds)
    : soundName (name),
      sourceSampleRate (source.sampleRate),
      rootNote (rootNoteToUse)
{
    if (! (source.sampleRate > 0.0) || source.lengthInSamples <= 0)
        return;

    const auto maxLength = (juce::int64) (maxLengthSeconds * source.sampleRate);
    const auto length = juce::jmax ((juce::int64) 0, juce::jmin (maxLength, source.lengthInSamples));

    // A take is never longer than a few seconds; the cap only keeps a corrupt header from asking
    // for an absurd allocation.
    sampleLength = (int) juce::jmin (length, (juce::int64) std::numeric_limits<int>::max() - guardSamples);

    const auto numChannels = (int) juce::jlimit (1u, 2u, source.numChannels);
    sampleData.setSize (numChannels, sampleLength + guardSamples);
    sampleData.clear();

    // Past the end of the file the reader delivers zeros, which fills the guard samples.
    source.read (&sampleData, 0, sampleLength + guardSamples, 0, true, true);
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
