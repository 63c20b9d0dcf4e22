#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/**
    Stateless operations on two-channel buffers. Each works on the first n samples and reaches the
    channels through getWritePointer, so every buffer it touches (the source too) counts as not
    clear afterwards. A buffer with too few channels or samples limits the work to what it holds.

    Threads: holds nothing; callable from any thread on buffers that thread owns. Allocates nothing.
*/
class BufferHelper
{
public:
    BufferHelper() = default;
    ~BufferHelper();

    /** dest channel 0 = source channel 0. */
    void copyFirstChannel (juce::AudioBuffer<float>& dest, juce::AudioBuffer<float>& source, int numSamples) const noexcept;

    /** dest channels 0 and 1 = source channels 0 and 1. */
    void copyStereo (juce::AudioBuffer<float>& dest, juce::AudioBuffer<float>& source, int numSamples) const noexcept;

    /** dest += source on channels 0 and 1. */
    void addStereo (juce::AudioBuffer<float>& dest, juce::AudioBuffer<float>& source, int numSamples) const noexcept;

    /** dest = a + b on channels 0 and 1. */
    void sumStereo (juce::AudioBuffer<float>& dest, juce::AudioBuffer<float>& a, juce::AudioBuffer<float>& b,
                    int numSamples) const noexcept;

    /** dest = dest * destGain + source * sourceGain on channels 0 and 1. */
    void blendStereo (juce::AudioBuffer<float>& dest, juce::AudioBuffer<float>& source, int numSamples,
                      float destGain, float sourceGain) const noexcept;

    /** The same as blendStereo on channel 0 only. */
    void blendFirstChannel (juce::AudioBuffer<float>& dest, juce::AudioBuffer<float>& source, int numSamples,
                            float destGain, float sourceGain) const noexcept;
};
