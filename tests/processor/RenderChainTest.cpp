#include <gtest/gtest.h>

#include "engine/ClapVoice.h"
#include "processor/CorvelParameter.h"
#include "processor/TumbaloAudioProcessor.h"
#include "tests/SyntheticTakes.h"

#include <cmath>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 256;

void seedVoices (TumbaloAudioProcessor& processor)
{
    for (size_t i = 0; i < (size_t) TumbaloAudioProcessor::numInstruments; ++i)
        for (int v = 0; v < processor.synths[i]->getNumClapVoices(); ++v)
            processor.synths[i]->getClapVoice (v)->voiceRandom.setSeed ((juce::int64) (i * 10 + (size_t) v));
}

// A processor prepared at 48 kHz with a stand-in take in every slot.
struct Prepared
{
    Prepared()
    {
        tumbalo::test::fillMissingTakes (processor);
        processor.prepareRenderChain (rate, blockSize);
        seedVoices (processor);
    }

    void set (int id, float value) { processor.params[(size_t) id]->setValue (value); }

    // Renders one block over the given content; a note of every instrument starts at sample 0 when asked.
    juce::AudioBuffer<float> render (const juce::AudioBuffer<float>& content, bool hitAll = false)
    {
        auto buffer = content;
        juce::MidiBuffer midi;

        if (hitAll)
            for (int i = 0; i < TumbaloAudioProcessor::numInstruments; ++i)
                midi.addEvent (juce::MidiMessage::noteOn (1, processor.instrumentNote[(size_t) i], (juce::uint8) 127), 0);

        processor.renderAudio (buffer, midi, buffer.getNumSamples());
        return buffer;
    }

    juce::AudioBuffer<float> silence() const
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        buffer.clear();
        return buffer;
    }

    TumbaloAudioProcessor processor;
};

juce::AudioBuffer<float> testSignal()
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    const float values[] = { 0.1f, 0.01f, -0.5f, 0.0f, 0.75f, -0.001f, 1.0e-4f, -1.0f };

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < blockSize; ++i)
            buffer.setSample (c, i, values[(i + c) % 8] * (1.0f + 0.001f * (float) i));

    return buffer;
}

bool sameBits (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    for (int c = 0; c < 2; ++c)
        if (std::memcmp (a.getReadPointer (c), b.getReadPointer (c), sizeof (float) * (size_t) a.getNumSamples()) != 0)
            return false;
    return true;
}
} // namespace

TEST (RenderChain, AtDefaultsTheOutputIsTheSumOfTheVoices)
{
    Prepared chain, voicesOnly;

    auto rendered = chain.render (chain.silence(), true);

    // The same hits rendered by the synthesisers alone.
    auto sum = voicesOnly.silence();
    juce::MidiBuffer midi;
    for (int i = 0; i < TumbaloAudioProcessor::numInstruments; ++i)
        midi.addEvent (juce::MidiMessage::noteOn (1, voicesOnly.processor.instrumentNote[(size_t) i], (juce::uint8) 127), 0);
    for (auto& synth : voicesOnly.processor.synths)
        synth->renderNextBlock (sum, midi, 0, blockSize);

    EXPECT_GT (sum.getMagnitude (0, blockSize), 0.01f);
    EXPECT_TRUE (sameBits (rendered, sum));
}

TEST (RenderChain, MasterGainScalesTheMixAndRampsOverTenMilliseconds)
{
    Prepared chain;
    chain.set (26, 0.355f);
    chain.processor.prepareRenderChain (rate, blockSize); // the gain jumps to its target

    const float g = TumbaloAudioProcessor::CorvelParameter::masterGainForValue (0.355f);
    const auto input = testSignal();
    const auto out = chain.render (input);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < blockSize; ++i)
            ASSERT_EQ (out.getSample (c, i), input.getSample (c, i) * g) << i;

    // A change while running: 480 samples at 48 kHz, landing exactly on the new gain.
    chain.set (26, 0.71f);
    juce::AudioBuffer<float> ones (2, 512);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (ones.getWritePointer (c), 1.0f, 512);

    const auto ramp = chain.render (ones);
    EXPECT_GT (ramp.getSample (0, 0), g);
    EXPECT_LT (ramp.getSample (0, 478), 1.0f);
    EXPECT_EQ (ramp.getSample (0, 479), 1.0f);
    EXPECT_EQ (ramp.getSample (1, 511), 1.0f);
}

TEST (RenderChain, DriveShapesOnlyPositiveSamples)
{
    Prepared chain;
    chain.set (24, 1.0f);
    chain.processor.prepareRenderChain (rate, blockSize);
    EXPECT_EQ (chain.processor.driveRamp.targetValue, 24.0f);
    EXPECT_EQ (chain.processor.driveOutputLevel, 0.6f);

    const auto input = testSignal();
    const auto out = chain.render (input);

    for (int c = 0; c < 2; ++c)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            const float x = input.getSample (c, i);
            // The level is the float 0.6, the product with it taken in double.
            const float expected = x > 0.0f ? (float) ((double) 0.6f * std::tanh ((double) (24.0f * x))) : x;
            ASSERT_EQ (out.getSample (c, i), expected) << x;
        }
    }

    EXPECT_NEAR (0.6 * std::tanh (2.4), 0.59, 0.001);
    EXPECT_NEAR (out.getSample (0, 0), 0.59f, 0.001f);
}

TEST (RenderChain, DriveAtHalfIsSixTimesTheSignal)
{
    Prepared chain;
    chain.set (24, 0.5f);
    chain.processor.prepareRenderChain (rate, blockSize);
    EXPECT_EQ (chain.processor.driveRamp.targetValue, 6.0f);
}

TEST (RenderChain, AClosedReverbSendLeavesTheSignalUntouchedAndAnOpenOneAddsTheReverb)
{
    Prepared closed;
    const auto input = testSignal();
    EXPECT_TRUE (sameBits (closed.render (input), input));

    Prepared open;
    open.set (25, 1.0f);
    open.processor.prepareRenderChain (rate, blockSize);

    // The same reverb, fed on its own.
    PlateReverb reference;
    reference.setUpForInstrument ((float) rate);

    auto wet = input;
    reference.process (wet.getArrayOfWritePointers(), wet.getArrayOfWritePointers(), blockSize);

    const auto out = open.render (input);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < blockSize; ++i)
            ASSERT_EQ (out.getSample (c, i), input.getSample (c, i) + 1.0f * wet.getSample (c, i)) << i;
}

TEST (RenderChain, SilenceStaysExactlyZeroWithTheSendClosedAndFiniteWithItOpen)
{
    Prepared chain;
    for (int block = 0; block < 400; ++block)
    {
        const auto out = chain.render (chain.silence());
        ASSERT_EQ (out.getMagnitude (0, blockSize), 0.0f) << block;
    }

    chain.set (25, 1.0f);
    auto impulse = chain.silence();
    impulse.setSample (0, 0, 1.0f);
    chain.render (impulse);

    for (int block = 0; block < 2000; ++block)
    {
        const auto out = chain.render (chain.silence());
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
            {
                const float x = out.getSample (c, i);
                ASSERT_TRUE (std::isfinite (x));
                ASSERT_NE (std::fpclassify (x), FP_SUBNORMAL);
            }
    }
}

// An idle instance runs the chain on every block the host asks for: once the reverb's tail has
// died away below the voices' silence threshold it is cleared and left alone while nothing reaches
// it, and the next sound starts it from nothing, as the first sound after preparing did.
TEST (RenderChain, TheReverbRestsOnceItsTailHasDiedAwayAndWakesForTheNextSound)
{
    Prepared chain;
    chain.set (25, 0.5f);
    for (int block = 0; block < 2000 && ! chain.processor.reverbResting; ++block)
        chain.render (chain.silence());
    ASSERT_TRUE (chain.processor.reverbResting) << "a prepared reverb that hears nothing rests once settled";
    const auto signal = testSignal();

    // The response to one block of signal: the block itself and the tail after it, until it rests.
    const auto respond = [&]
    {
        std::vector<juce::AudioBuffer<float>> blocks { chain.render (signal) };
        while (! chain.processor.reverbResting && blocks.size() < (size_t) (60 * rate / blockSize))
            blocks.push_back (chain.render (chain.silence()));
        return blocks;
    };

    const auto first = respond();
    ASSERT_TRUE (chain.processor.reverbResting) << "the tail never died away";
    ASSERT_GT (first.size(), 10u) << "a tail lasts longer than a few blocks";
    EXPECT_GT (first[1].getMagnitude (0, blockSize), 1.0e-3f) << "the tail is heard";

    for (int block = 0; block < 20; ++block)
        EXPECT_EQ (chain.render (chain.silence()).getMagnitude (0, blockSize), 0.0f) << block;
    EXPECT_TRUE (chain.processor.reverbResting);

    const auto again = respond();
    ASSERT_EQ (again.size(), first.size());
    for (size_t block = 0; block < first.size(); ++block)
        ASSERT_TRUE (sameBits (again[block], first[block])) << block;
}

TEST (RenderChain, AMutedInstrumentIsNotRenderedAndItsHitFadesOutInsteadOfResuming)
{
    Prepared chain;
    chain.render (chain.silence(), true);

    auto* bass = chain.processor.synths[0]->getClapVoice (0);
    ASSERT_GT (bass->readPosition, 0.0);
    ASSERT_TRUE (bass->isVoiceActive());
    // Every synthesiser saw all six note-ons.
    const int index = chain.processor.synths[0]->roundRobinIndex;
    EXPECT_EQ (index, 6);

    chain.set (3, 1.0f);
    for (int i = 1; i < TumbaloAudioProcessor::numInstruments; ++i)
        chain.set (i * 4 + 3, 1.0f);

    // With everything muted the hits that were sounding fade out over the first samples, the
    // (closed) reverb send adds nothing, and a hit sent now is never played.
    const int fade = bass->getFadeLength();
    const auto muted = chain.render (chain.silence(), true);
    EXPECT_GT (muted.getMagnitude (0, 0, fade), 0.0f);
    EXPECT_EQ (muted.getMagnitude (0, fade, blockSize - fade), 0.0f);
    EXPECT_FALSE (bass->isVoiceActive());
    EXPECT_EQ (chain.processor.synths[0]->roundRobinIndex, index);

    // Unmuted, nothing of the old hit comes back.
    chain.set (3, 0.0f);
    const auto unmuted = chain.render (chain.silence());
    EXPECT_EQ (unmuted.getMagnitude (0, blockSize), 0.0f);
    EXPECT_FALSE (bass->isVoiceActive());
    EXPECT_EQ (chain.processor.synths[0]->roundRobinIndex, index);
}

TEST (RenderChain, BypassParameterSetsTheProcessorsFlag)
{
    TumbaloAudioProcessor processor;
    processor.params[27]->setValueNotifyingHost (1.0f);
    EXPECT_TRUE (processor.bypassed.load());
    processor.params[27]->setValueNotifyingHost (0.0f);
    EXPECT_FALSE (processor.bypassed.load());
}

TEST (RenderChain, PreparingSetsTheChainUpForTheRate)
{
    TumbaloAudioProcessor processor;
    EXPECT_EQ (processor.driveOutputLevel, 0.2f);
    EXPECT_EQ (processor.driveScale, 24.0f);

    processor.prepareRenderChain (96000.0, 512);
    EXPECT_EQ (processor.driveOutputLevel, 0.6f);
    EXPECT_EQ (processor.reverbBuffer.getNumChannels(), 2);
    EXPECT_EQ (processor.reverbBuffer.getNumSamples(), 512);
    EXPECT_EQ (processor.reverb.sampleRate, 96000.0f);
    EXPECT_EQ (processor.reverb.coefficientInterval, 96);
    EXPECT_EQ (processor.masterGainRamp.stepsToTarget, 960);
    EXPECT_EQ (processor.masterGainRamp.currentValue, 1.0f);
    EXPECT_EQ (processor.driveRamp.currentValue, 0.0f);
    EXPECT_EQ (processor.synths[0]->getSampleRate(), 96000.0);
    EXPECT_EQ (processor.synths[5]->getClapVoice (1)->playbackSampleRate, 96000.0);

    processor.prepareRenderChain (0.0, 0);
    EXPECT_EQ (processor.reverb.sampleRate, 44100.0f);
    EXPECT_EQ (processor.reverbBuffer.getNumSamples(), 256);
}

TEST (RenderChain, BlocksLongerThanTheWorkBufferAndEmptyBlocksAreSafe)
{
    Prepared chain;
    chain.set (25, 1.0f);
    chain.processor.prepareRenderChain (rate, 64);

    auto input = testSignal();
    const auto out = chain.render (input, true);
    for (int i = 0; i < blockSize; ++i)
        ASSERT_TRUE (std::isfinite (out.getSample (0, i)));

    juce::MidiBuffer midi;
    chain.processor.renderAudio (input, midi, 0);
    chain.processor.renderAudio (input, midi, -5);
}
