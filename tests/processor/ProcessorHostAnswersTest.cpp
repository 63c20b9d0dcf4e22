#include <gtest/gtest.h>

#include "processor/TumbaloAudioProcessor.h"

namespace
{
using Set = juce::AudioChannelSet;

struct LayoutCase
{
    const char* name;
    bool hasInputBus;
    Set input;
    bool hasOutputBus;
    Set output;
    bool supported;
};

juce::AudioProcessor::BusesLayout makeLayout (const LayoutCase& c)
{
    juce::AudioProcessor::BusesLayout layout;
    if (c.hasInputBus)
        layout.inputBuses.add (c.input);
    if (c.hasOutputBus)
        layout.outputBuses.add (c.output);
    return layout;
}
} // namespace

TEST (ProcessorHostAnswers, AcceptsOnlyOutputOnlyMonoOrStereoLayouts)
{
    const LayoutCase cases[] = {
        { "no input, stereo out", false, {}, true, Set::stereo(), true },
        { "no input, mono out", false, {}, true, Set::mono(), true },
        { "disabled input, stereo out", true, Set::disabled(), true, Set::stereo(), true },
        { "stereo in, stereo out", true, Set::stereo(), true, Set::stereo(), false },
        { "no input, 5.1 out", false, {}, true, Set::create5point1(), false },
        { "no output bus", false, {}, false, {}, false },
    };

    TumbaloAudioProcessor processor;
    for (const auto& c : cases)
        EXPECT_EQ (processor.isBusesLayoutSupported (makeLayout (c)), c.supported) << c.name;
}

TEST (ProcessorHostAnswers, BaseProcessorNeedsAnInputBus)
{
    const LayoutCase cases[] = {
        { "mono in, mono out", true, Set::mono(), true, Set::mono(), true },
        { "mono in, stereo out", true, Set::mono(), true, Set::stereo(), true },
        { "stereo in, stereo out", true, Set::stereo(), true, Set::stereo(), true },
        { "stereo in, mono out", true, Set::stereo(), true, Set::mono(), false },
        { "no input, stereo out", false, {}, true, Set::stereo(), false },
    };

    TumbaloAudioProcessor processor;
    for (const auto& c : cases)
        EXPECT_EQ (processor.CorvelProcessor::isBusesLayoutSupported (makeLayout (c)), c.supported) << c.name;
}

TEST (ProcessorHostAnswers, FixedAnswersDoNotDependOnState)
{
    TumbaloAudioProcessor processor;
    EXPECT_EQ (processor.getName(), "Tumbalo");
    EXPECT_TRUE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_EQ (processor.getNumPrograms(), 1);
    processor.setCurrentProgram (3);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (5), "");
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getTotalNumOutputChannels(), 2);
    EXPECT_EQ (processor.getTotalNumInputChannels(), 0);
}

TEST (ProcessorHostAnswers, BypassFollowsTheLastCall)
{
    TumbaloAudioProcessor processor;
    EXPECT_FALSE (processor.bypassed.load());
    processor.setBypass (true);
    processor.setBypass (true);
    EXPECT_TRUE (processor.bypassed.load());
    processor.setBypass (false);
    EXPECT_FALSE (processor.bypassed.load());
}

TEST (ProcessorHostAnswers, PluginIdFollowsTheOutputLayout)
{
    struct IdCase { Set output; bool audioSuite; const char* code; };
    const IdCase cases[] = {
        { Set::mono(), false, "jcab" }, { Set::mono(), true, "jyab" },
        { Set::stereo(), false, "jcaa" }, { Set::stereo(), true, "jyaa" },
        { Set::create5point1(), false, "jcac" }, { Set::create5point1(), true, "jyac" },
    };

    TumbaloAudioProcessor processor;
    for (const auto& c : cases)
    {
        const auto expected = (juce::int32) (((juce::uint32) c.code[0] << 24) | ((juce::uint32) c.code[1] << 16)
                                             | ((juce::uint32) c.code[2] << 8) | (juce::uint32) c.code[3]);
        EXPECT_EQ (processor.getPluginIDForMainBusConfig (Set::stereo(), c.output, c.audioSuite), expected) << c.code;
    }
}
