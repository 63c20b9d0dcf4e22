#pragma once

// Stand-in takes for tests and benchmarks: buffers written to in-memory WAV files and read back
// through juce::WavAudioFormat, so they reach the synthesisers by the same road as the embedded
// takes. Header-only because the test folders and the benchmark each build their own executable.

#include "engine/ClapSound.h"
#include "processor/TumbaloAudioProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <memory>
#include <vector>

namespace tumbalo::test
{
/** A WAV file (32-bit float unless told otherwise) holding the buffer, as bytes in memory. */
inline juce::MemoryBlock makeWavFile (const juce::AudioBuffer<float>& samples, double sampleRate, int bitsPerSample = 32)
{
    juce::MemoryBlock block;
    juce::WavAudioFormat format;

    {
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format.createWriterFor (new juce::MemoryOutputStream (block, false), sampleRate,
                                    (unsigned int) samples.getNumChannels(), bitsPerSample, {}, 0));

        if (writer != nullptr && samples.getNumSamples() > 0)
            writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples());
    }

    return block;
}

/** A reader over an in-memory WAV file of the buffer; the reader owns the bytes. */
inline std::unique_ptr<juce::AudioFormatReader> makeReader (const juce::AudioBuffer<float>& samples, double sampleRate,
                                                            int bitsPerSample = 32)
{
    juce::WavAudioFormat format;
    auto* stream = new juce::MemoryInputStream (makeWavFile (samples, sampleRate, bitsPerSample), true);
    return std::unique_ptr<juce::AudioFormatReader> (format.createReaderFor (stream, true));
}

inline juce::AudioBuffer<float> constantBuffer (int numSamples, float value, int numChannels = 1)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);

    for (int c = 0; c < numChannels; ++c)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (c), value, numSamples);

    return buffer;
}

inline OrlindeCorvel::ClapSound* makeSound (const juce::String& name, const juce::AudioBuffer<float>& samples,
                                            double sampleRate, int rootNote = 60, double maxLengthSeconds = 10.0)
{
    auto reader = makeReader (samples, sampleRate);
    jassert (reader != nullptr);
    return new OrlindeCorvel::ClapSound (name, *reader, {}, rootNote, 0.0001, 0.0001, maxLengthSeconds);
}

/** A drum-like hit: a pitched, decaying tone with a noisy attack, 0.35 to 1.1 s long depending on
    the instrument and take; deterministic. */
inline juce::AudioBuffer<float> drumLikeTake (int instrument, int take, double sampleRate = 44100.0)
{
    const double seconds = 0.35 + 0.75 * (double) ((instrument * 7 + take * 3) % 10) / 9.0;
    const int length = (int) (seconds * sampleRate);
    const double frequency = 60.0 * std::pow (1.6, instrument) * (1.0 + 0.01 * take);
    const double decay = 6.0 / seconds;

    juce::Random noise (1000 + instrument * 10 + take);
    juce::AudioBuffer<float> buffer (1, length);
    auto* data = buffer.getWritePointer (0);

    for (int i = 0; i < length; ++i)
    {
        const double t = (double) i / sampleRate;
        const double envelope = std::exp (-decay * t);
        const double click = std::exp (-400.0 * t) * (2.0 * noise.nextDouble() - 1.0);
        data[i] = (float) (0.7 * envelope * std::sin (2.0 * juce::MathConstants<double>::pi * frequency * t) + 0.2 * click);
    }

    return buffer;
}

/** The 60 stand-in takes as 24-bit WAV files, made once per process and kept for its lifetime, so
    readers can stream from them without copying (as they do from the embedded takes). */
inline const std::vector<juce::MemoryBlock>& syntheticTakeFiles()
{
    static const std::vector<juce::MemoryBlock> files = []
    {
        std::vector<juce::MemoryBlock> result;

        for (int instrument = 0; instrument < TumbaloAudioProcessor::numInstruments; ++instrument)
            for (int take = 0; take < TumbaloAudioProcessor::takesPerInstrument; ++take)
                result.push_back (makeWavFile (drumLikeTake (instrument, take), 44100.0, 24));

        return result;
    }();

    return files;
}

/** Fills every empty take slot of the processor with its stand-in take and rebuilds the sounds,
    then gives each synthesiser its instrument's note. Returns the number of stand-ins used. */
inline int fillMissingTakes (TumbaloAudioProcessor& processor)
{
    const auto& files = syntheticTakeFiles();
    int added = 0;

    for (size_t slot = 0; slot < processor.sampleReaders.size(); ++slot)
    {
        auto& reader = processor.sampleReaders[slot];

        if (reader == nullptr)
        {
            reader.reset (processor.wavFormat.createReaderFor (
                new juce::MemoryInputStream (files[slot].getData(), files[slot].getSize(), false), true));
            ++added;
        }
    }

    if (added > 0)
    {
        processor.buildSounds();

        for (size_t i = 0; i < (size_t) TumbaloAudioProcessor::numInstruments; ++i)
            processor.synths[i]->setNoteForAllSounds (processor.instrumentNote[i]);
    }

    return added;
}
} // namespace tumbalo::test
