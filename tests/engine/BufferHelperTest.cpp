/*
 * Checks BufferHelper's copy, add, sum and blend operations on juce::AudioBuffer: each must change
 * exactly the requested number of leading samples on the channels it names and leave the rest of
 * the destination as it was. Buffers are filled with a distinct value per sample, so a wrong
 * channel or position shows up as a wrong number.
 */
#include <gtest/gtest.h>

#include "engine/BufferHelper.h"

namespace
{
// Sample i of channel c holds base + c + 0.25 i; with base 1, channel 1 sample 2 holds 2.5.
juce::AudioBuffer<float> filled (int channels, int samples, float base)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            buffer.setSample (c, i, base + (float) c + 0.25f * (float) i);
    return buffer;
}
} // namespace

TEST (BufferHelper, CopyFirstChannelIntoAMonoBufferCopiesOnlyTheLeftChannel)
{
    const BufferHelper helper;
    auto source = filled (2, 16, 1.0f);
    juce::AudioBuffer<float> mono (1, 16);
    // Cleared so the samples past the 12 copied are known to stay 0.
    mono.clear();

    helper.copyFirstChannel (mono, source, 12);

    for (int i = 0; i < 12; ++i)
        EXPECT_EQ (mono.getSample (0, i), source.getSample (0, i));
    for (int i = 12; i < 16; ++i)
        EXPECT_EQ (mono.getSample (0, i), 0.0f);
    // The source must not be marked as cleared by the copy.
    EXPECT_FALSE (source.hasBeenCleared());
}

TEST (BufferHelper, StereoOperationsWorkOnBothChannelsOfTheFirstSamples)
{
    const BufferHelper helper;

    struct Case
    {
        const char* name;
        std::function<void (juce::AudioBuffer<float>&, juce::AudioBuffer<float>&, juce::AudioBuffer<float>&)> run;
        // expected receives the destination sample as it was before the call, then the a and b
        // samples.
        std::function<float (float, float, float)> expected; // dest, a, b
    };

    // For blendStereo, channel 0 sample 0 starts at 10 with a at 1, so it becomes 10 * 0.5 + 1 * 2
    // = 7.
    const Case cases[] = {
        { "copyStereo", [&] (auto& d, auto& a, auto&) { helper.copyStereo (d, a, 8); }, [] (float, float a, float) { return a; } },
        { "addStereo", [&] (auto& d, auto& a, auto&) { helper.addStereo (d, a, 8); }, [] (float d, float a, float) { return d + a; } },
        { "sumStereo", [&] (auto& d, auto& a, auto& b) { helper.sumStereo (d, a, b, 8); }, [] (float, float a, float b) { return a + b; } },
        { "blendStereo", [&] (auto& d, auto& a, auto&) { helper.blendStereo (d, a, 8, 0.5f, 2.0f); },
          [] (float d, float a, float) { return d * 0.5f + a * 2.0f; } },
    };

    for (const auto& c : cases)
    {
        auto dest = filled (2, 10, 10.0f);
        auto a = filled (2, 10, 1.0f);
        auto b = filled (2, 10, -3.0f);
        // A copy taken before the call, since dest is changed in place.
        const auto original = dest;
        c.run (dest, a, b);

        for (int ch = 0; ch < 2; ++ch)
        {
            for (int i = 0; i < 8; ++i)
                EXPECT_EQ (dest.getSample (ch, i), c.expected (original.getSample (ch, i), a.getSample (ch, i), b.getSample (ch, i)))
                    << c.name << " channel " << ch << " sample " << i;
            // Samples 8 and 9 lie beyond the count of 8 and must be untouched.
            for (int i = 8; i < 10; ++i)
                EXPECT_EQ (dest.getSample (ch, i), original.getSample (ch, i)) << c.name;
        }
    }
}

TEST (BufferHelper, BlendFirstChannelLeavesTheSecondAlone)
{
    const BufferHelper helper;
    auto dest = filled (2, 4, 1.0f);
    auto source = filled (2, 4, 5.0f);
    const auto original = dest;

    helper.blendFirstChannel (dest, source, 4, 0.25f, 1.0f);

    for (int i = 0; i < 4; ++i)
    {
        // With gains 0.25 and 1, channel 0 sample 0 becomes 1 * 0.25 + 5 = 5.25; channel 1 keeps
        // its value.
        EXPECT_EQ (dest.getSample (0, i), original.getSample (0, i) * 0.25f + source.getSample (0, i));
        EXPECT_EQ (dest.getSample (1, i), original.getSample (1, i));
    }
}

TEST (BufferHelper, ShortOrNarrowBuffersLimitTheWork)
{
    const BufferHelper helper;
    auto source = filled (1, 4, 1.0f);
    auto dest = filled (2, 8, 0.0f);
    const auto original = dest;

    // The count of 100 is cut to the 4 samples the source has, and with a one-channel source only
    // channel 0 of the destination is written.
    helper.copyStereo (dest, source, 100);

    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (dest.getSample (0, i), source.getSample (0, i));
    for (int i = 4; i < 8; ++i)
        EXPECT_EQ (dest.getSample (0, i), original.getSample (0, i));
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (dest.getSample (1, i), original.getSample (1, i));

    // A buffer copied onto itself and a negative count carry no expectations; the test only
    // requires these calls to return.
    helper.copyStereo (dest, dest, 8);
    helper.addStereo (dest, source, -5);
}
