#include "processor/TumbaloAudioProcessor.h"

#include "engine/ClapVoice.h"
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
    chainSilent = true;
    reverbResting = false;

    reverb.sampleRate = (float) rate;
    reverb.coefficientInterval = (int) (reverb.sampleRate / 1000.0f);
    reverb.prepare();

    for (auto* parameter : { params[24], params[25] })
        if (parameter != nullptr)
            parameter->setValue (parameter->getValue());
}

void TumbaloAudioProcessor::renderAudio (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi, int numSamples) noexcept
{
    const juce::ScopedNoDenormals noDenormals;

    const int numChannels = buffer.getNumChannels();
    const int n = juce::jmin (numSamples, buffer.getNumSamples());

    // Parameter changes made since the last block start their ramps here. Ramps glide only
    // across sound: when the last block ended silent and nothing is in the buffer yet, each one
    // stands at its target when sound starts.
    const bool idle = chainSilent && n > 0 && numChannels > 0
                      && isSilent (buffer.getReadPointer (0), n)
                      && (numChannels < 2 || isSilent (buffer.getReadPointer (1), n));

    for (auto* ramp : { &masterGainRamp, &driveRamp, &reverbAmountRamp })
    {
        ramp->applyRequestedTarget();

        if (idle)
            ramp->snapToTarget();
    }

    if (n <= 0 || numChannels < 1)
    {
        reverb.process (nullptr, nullptr, 0);
        return;
    }

    const auto soloNow = solo.read();

    for (size_t i = 0; i < (size_t) numInstruments; ++i)
    {
        auto* synth = synths[i].get();
        const bool muted = isInstrumentSilenced (i, soloNow);

        if (synth == nullptr)
            continue;

        if (! muted)
        {
            synth->renderNextBlock (buffer, midi, 0, n);
        }
        else
        {
            // A muted instrument sees no MIDI and is not rendered, but what was sounding when the
            // mute began ends with a short fade instead of freezing (and resuming on unmute).
            if (! mutedInLastBlock[i])
                synth->fadeOutAllVoices();

            synth->renderFadesOnly (buffer, 0, n);
        }

        mutedInLastBlock[i] = muted;
    }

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
    // level. It runs in every block, so its tail keeps decaying while the send is closed, until the
    // tail itself is below the voices' silence threshold while nothing reaches the reverb: then it
    // is cleared and rests (an idle instance's block costs next to nothing) until sound comes. A
    // work buffer shorter than the block (never the case once prepared) is used in slices.
    const bool mixSilent = isSilent (left, n) && (right == nullptr || isSilent (right, n));

    if (reverbResting && mixSilent && ! reverbAmountRamp.isRamping())
    {
        chainSilent = true;
        return;
    }

    reverbResting = false;
    bool wetSilent = true;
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
        wetSilent = wetSilent && isSilent (wetLeft, count) && isSilent (wetRight, count);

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

    chainSilent = isSilent (left, n) && (right == nullptr || isSilent (right, n));

    if (mixSilent && wetSilent && capacity > 0 && reverb.hasSettled())
    {
        reverb.silence();
        reverbResting = true;
    }
}

bool TumbaloAudioProcessor::isSilent (const float* samples, int numSamples) noexcept
{
    // The voices' own silence threshold.
    const auto range = juce::FloatVectorOperations::findMinAndMax (samples, numSamples);
    return range.getStart() >= -1.0e-6f && range.getEnd() <= 1.0e-6f;
}

void TumbaloAudioProcessor::reset()
{
    const juce::ScopedLock sl (getCallbackLock());

    for (auto& synth : synths)
        if (synth != nullptr)
            synth->silenceAllVoices();

    reverb.silence();

    for (auto* ramp : { &masterGainRamp, &driveRamp, &reverbAmountRamp })
    {
        ramp->applyRequestedTarget();
        ramp->snapToTarget();
    }

    chainSilent = true;
}

void TumbaloAudioProcessor::chokeNotes (int midiChannel, int key) noexcept
{
    if (! (juce::isPositiveAndNotGreaterThan (midiChannel, 16) && key >= -1 && key <= 127))
        return;

    for (auto& synth : synths)
        if (synth != nullptr)
            synth->chokeVoices (midiChannel, key);
}

void TumbaloAudioProcessor::fadeOutForBypass (juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    const int length = juce::jmax (1, (int) (OrlindeCorvel::ClapVoice::fadeSeconds * sampleRate));
    const float scale = 1.0f / (float) (length + 1);
    const int n = juce::jmin (numSamples, buffer.getNumSamples());
    const int from = juce::jmax (0, bypassFadePosition);

    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        float* samples = buffer.getWritePointer (c);

        for (int j = 0; j < n; ++j)
            samples[j] *= from + j < length ? (float) (length - from - j) * scale : 0.0f;
    }

    bypassFadePosition = from + n;

    if (bypassFadePosition >= length)
    {
        // Faded out: what the voices and the reverb still held would otherwise resume when the
        // bypass ends.
        for (auto& synth : synths)
            if (synth != nullptr)
                synth->silenceAllVoices();

        reverb.silence();
        chainSilent = true;
        bypassFadePosition = -1;
    }
}
