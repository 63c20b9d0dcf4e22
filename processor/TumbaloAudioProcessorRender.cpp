#include "processor/TumbaloAudioProcessor.h"

#include "processor/CorvelParameter.h"

#include <cmath>

void TumbaloAudioProcessor::prepareRenderChain (double newSampleRate, int maximumBlockSize)
{
    const double rate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    const int block = maximumBlockSize >= 1 ? maximumBlockSize : 256;

    reverbBuffer.setSize (2, block, false, false, true);

    for (auto& synth : synths)
        if (synth != nullptr)
            synth->setCurrentPlaybackSampleRate (rate);

    const int steps = LinearRamp::stepsForRate (rate);

    for (auto* ramp : { &masterGainRamp, &driveRamp, &reverbAmountRamp })
    {
        ramp->applyRequestedTarget();
        ramp->reset (rate, steps);
    }

    driveOutputLevel = 0.6f;

    reverb.sampleRate = (float) rate;
    reverb.coefficientInterval = (int) (reverb.sampleRate / 1000.0f);
    reverb.prepare();

    for (auto* parameter : { params[24], params[25] })
        if (parameter != nullptr)
            parameter->setValue (parameter->getValue());
}

void TumbaloAudioProcessor::renderAudio (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, int numSamples) noexcept
{
    const juce::ScopedNoDenormals noDenormals;

    // Parameter changes made since the last block start their ramps here.
    masterGainRamp.applyRequestedTarget();
    driveRamp.applyRequestedTarget();
    reverbAmountRamp.applyRequestedTarget();

    const int numChannels = buffer.getNumChannels();
    const int n = juce::jmin (numSamples, buffer.getNumSamples());

    if (n <= 0 || numChannels < 1)
    {
        reverb.process (nullptr, nullptr, 0);
        return;
    }

    for (size_t i = 0; i < (size_t) numInstruments; ++i)
        if (synths[i] != nullptr && ! instrumentMuted[i].load (std::memory_order_relaxed))
            synths[i]->renderNextBlock (buffer, midi, 0, n);

    float* left = buffer.getWritePointer (0);
    float* right = numChannels > 1 ? buffer.getWritePointer (1) : nullptr;

    // Master gain. An idle ramp returns its target unchanged, so a settled gain of exactly 1 is
    // skipped and any other settled gain is a plain multiply.
    if (masterGainRamp.isRamping())
    {
        for (int j = 0; j < n; ++j)
        {
            const float g = masterGainRamp.getNextValue();
            left[j] *= g;
            if (right != nullptr)
                right[j] *= g;
        }
    }
    else if (masterGainRamp.targetValue != 1.0f)
    {
        const float g = masterGainRamp.targetValue;
        juce::FloatVectorOperations::multiply (left, g, n);
        if (right != nullptr)
            juce::FloatVectorOperations::multiply (right, g, n);
    }

    // Drive: a one-sided shaper on the positive half of the waveform. A settled amount of 0 leaves
    // the block untouched.
    if (driveRamp.isRamping() || driveRamp.targetValue > 0.0f)
    {
        const auto level = (double) driveOutputLevel;

        for (int j = 0; j < n; ++j)
        {
            const float amount = driveRamp.getNextValue();

            if (amount > 0.0f)
            {
                if (left[j] > 0.0f)
                    left[j] = (float) (level * std::tanh ((double) (amount * left[j])));

                if (right != nullptr && right[j] > 0.0f)
                    right[j] = (float) (level * std::tanh ((double) (amount * right[j])));
            }
        }
    }

    // Reverb send: the reverb turns a copy of the mix into its output, which is added at the send
    // level. It runs in every block, so its tail keeps decaying while the send is closed. A work
    // buffer shorter than the block (never the case once prepared) is used in slices.
    const int capacity = reverbBuffer.getNumChannels() >= 2 ? reverbBuffer.getNumSamples() : 0;

    for (int start = 0; start < n && capacity > 0; start += capacity)
    {
        const int count = juce::jmin (capacity, n - start);
        float* wetLeft = reverbBuffer.getWritePointer (0);
        float* wetRight = reverbBuffer.getWritePointer (1);

        juce::FloatVectorOperations::copy (wetLeft, left + start, count);
        juce::FloatVectorOperations::copy (wetRight, right != nullptr ? right + start : left + start, count);

        float* const channels[] = { wetLeft, wetRight };
        reverb.process (channels, channels, count);

        if (reverbAmountRamp.isRamping())
        {
            for (int j = 0; j < count; ++j)
            {
                const float r = reverbAmountRamp.getNextValue();
                left[start + j] += r * wetLeft[j];
                if (right != nullptr)
                    right[start + j] += r * wetRight[j];
            }
        }
        else
        {
            juce::FloatVectorOperations::addWithMultiply (left + start, wetLeft, reverbAmountRamp.targetValue, count);
            if (right != nullptr)
                juce::FloatVectorOperations::addWithMultiply (right + start, wetRight, reverbAmountRamp.targetValue, count);
        }
    }
}
