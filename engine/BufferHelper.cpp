#include "engine/BufferHelper.h"

namespace
{
int usableSamples (int numSamples, std::initializer_list<const juce::AudioBuffer<float>*> buffers) noexcept
{
    for (auto* buffer : buffers)
        numSamples = juce::jmin (numSamples, buffer->getNumSamples());

    return juce::jmax (0, numSamples);
}

int usableChannels (int wanted, std::initializer_list<const juce::AudioBuffer<float>*> buffers) noexcept
{
    for (auto* buffer : buffers)
        wanted = juce::jmin (wanted, buffer->getNumChannels());

    return wanted;
}

void blend (juce::AudioBuffer<float>& dest, juce::AudioBuffer<float>& source, int numChannels, int numSamples,
            float destGain, float sourceGain) noexcept
{
    numSamples = usableSamples (numSamples, { &dest, &source });

    for (int channel = 0; channel < usableChannels (numChannels, { &dest, &source }); ++channel)
    {
        auto* d = dest.getWritePointer (channel);
        const auto* s = source.getWritePointer (channel);

        for (int i = 0; i < numSamples; ++i)
            d[i] = d[i] * destGain + s[i] * sourceGain;
    }
}

void copy (juce::AudioBuffer<float>& dest, juce::AudioBuffer<float>& source, int numChannels, int numSamples) noexcept
{
    if (&dest == &source)
        return;

    numSamples = usableSamples (numSamples, { &dest, &source });

    for (int channel = 0; channel < usableChannels (numChannels, { &dest, &source }); ++channel)
        juce::FloatVectorOperations::copy (dest.getWritePointer (channel), source.getWritePointer (channel), numSamples);
}
} // namespace

BufferHelper::~BufferHelper() = default;

void BufferHelper::copyFirstChannel (juce::AudioBuffer<float>& dest, juce::AudioBuffer<float>& source, int numSamples) const noexcept
{
    copy (dest, source, 1, numSamples);
}

void BufferHelper::copyStereo (juce::AudioBuffer<float>& dest, juce::AudioBuffer<float>& source, int numSamples) const noexcept
{
    copy (dest, source, 2, numSamples);
}

void BufferHelper::addStereo (juce::AudioBuffer<float>& dest, juce::AudioBuffer<float>& source, int numSamples) const noexcept
{
    numSamples = usableSamples (numSamples, { &dest, &source });

    for (int channel = 0; channel < usableChannels (2, { &dest, &source }); ++channel)
        juce::FloatVectorOperations::add (dest.getWritePointer (channel), source.getWritePointer (channel), numSamples);
}

void BufferHelper::sumStereo (juce::AudioBuffer<float>& dest, juce::AudioBuffer<float>& a, juce::AudioBuffer<float>& b,
                              int numSamples) const noexcept
{
    numSamples = usableSamples (numSamples, { &dest, &a, &b });

    for (int channel = 0; channel < usableChannels (2, { &dest, &a, &b }); ++channel)
        juce::FloatVectorOperations::add (dest.getWritePointer (channel), a.getWritePointer (channel),
                                          b.getWritePointer (channel), numSamples);
}

void BufferHelper::blendStereo (juce::AudioBuffer<float>& dest, juce::AudioBuffer<float>& source, int numSamples,
                                float destGain, float sourceGain) const noexcept
{
    blend (dest, source, 2, numSamples, destGain, sourceGain);
}

void BufferHelper::blendFirstChannel (juce::AudioBuffer<float>& dest, juce::AudioBuffer<float>& source, int numSamples,
                                      float destGain, float sourceGain) const noexcept
{
    blend (dest, source, 1, numSamples, destGain, sourceGain);
}
