// Several instances share the MIDI-learn file: each learn and each removal is applied to the file
// as it is at that moment, under the folder's lock, and an open instance takes up the others'.

#include <gtest/gtest.h>

#include "SequencerTestSupport.h"
#include "TestSupport.h"

#include <map>

using namespace tumbalo::test;

namespace
{
const juce::String mapFileHeader = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n";

/** A learn as the user makes it: armed on the message thread, completed by a controller. */
void learn (MidiLearnMap& map, int parameter, int controller)
{
    map.startLearning (parameter);
    map.captureController (controller);
}

juce::MidiBuffer controller (int number, int value)
{
    return midiOf ({ { juce::MidiMessage::controllerEvent (1, number, value), 0 } });
}

struct SharedLearnFile : ::testing::Test
{
    void SetUp() override
    {
        dataHome = useFreshDataFolder();
        first = std::make_unique<TumbaloAudioProcessor>();
        second = std::make_unique<TumbaloAudioProcessor>();
        ensureParameters (*first);
        ensureParameters (*second);
        file = first->midiLearnFile();
    }

    void TearDown() override
    {
        first.reset();
        second.reset();
        dataHome.deleteRecursively();
    }

    juce::File dataHome, file;
    std::unique_ptr<TumbaloAudioProcessor> first, second;
};
} // namespace

// Instance A learns CC 21 on Bass Drum Volume while B, open at the same time, learns CC 22 on
// Drive: the file keeps both, B knows both at once, and A takes up B's learn when it next reads.
TEST_F (SharedLearnFile, EachLearnIsAppliedToTheFileAsItIsAndTakenUpByTheOtherInstance)
{
    learn (first->midiLearn, 0, 21);
    ASSERT_TRUE (first->midiLearn.saveToFile (file));
    learn (second->midiLearn, 24, 22);
    ASSERT_TRUE (second->midiLearn.saveToFile (file));

    // The format is the one a single instance writes: attributes by parameter ID, in their order.
    EXPECT_EQ (file.loadFileAsString(), mapFileHeader + "<Tumbalo_MidiLearn 0=\"21\" 24=\"22\"/>\r\n");
    EXPECT_EQ (mappingOf (second->midiLearn), (std::map<int, int> { { 0, 21 }, { 24, 22 } }));
    EXPECT_EQ (mappingOf (first->midiLearn), (std::map<int, int> { { 0, 21 } }));

    // A controller A does not know makes A look at the file; the next one drives B's parameter.
    first->prepareToPlay (44100.0, 256);
    FakePlayHead head;
    head.playing = false;
    BlockRunner runner { *first, head };
    runner.block (256, controller (22, 0));
    first->handleAudioThreadRequests();
    EXPECT_EQ (mappingOf (first->midiLearn), (std::map<int, int> { { 0, 21 }, { 24, 22 } }));
    runner.block (256, controller (22, 127));
    EXPECT_FLOAT_EQ (first->getParameters()[24]->getValue(), 1.0f);

    // A learn takes its controller from whichever parameter holds it in the file, and a removal
    // removes only its own entry: A learns CC 21 on Reverb, B removes Drive's CC 22.
    learn (first->midiLearn, 25, 21);
    ASSERT_TRUE (first->midiLearn.saveToFile (file));
    second->midiLearn.forgetController (24);
    ASSERT_TRUE (second->midiLearn.saveToFile (file));
    EXPECT_EQ (file.loadFileAsString(), mapFileHeader + "<Tumbalo_MidiLearn 25=\"21\"/>\r\n");

    first->midiLearn.takeUpFile (file);
    EXPECT_EQ (mappingOf (first->midiLearn), (std::map<int, int> { { 25, 21 } }));
    EXPECT_EQ (mappingOf (second->midiLearn), (std::map<int, int> { { 25, 21 } }));
}

// Two processes learn and remove controllers at the same time, many times over: every change of
// each reaches the file, none undone by the other's save.
TEST_F (SharedLearnFile, TwoProcessesLearningAndRemovingAtOnceLoseNoChange)
{
    // The processor's timer thread allocates while the writers fork: the ordinary build runs this.
    if (tumbalo::test::underAddressSanitizer)
        GTEST_SKIP() << "a forked writer can wait for ever on AddressSanitizer's allocator lock";

    constexpr int rounds = 6, perWriter = 12;
    ForkedWriters writers;

    for (const int writer : { 0, 1 })
    {
        writers.start ([this, writer]
                       {
                           MidiLearnMap map (*first);
                           map.loadFromFile (file);
                           int failures = 0;
                           const auto parameter = [writer] (int i) { return writer * 14 + i; };
                           const auto number = [writer] (int i) { return writer * 64 + i; };

                           // Every round learns each of this writer's parameters and removes them
                           // again; the last leaves the odd ones learned.
                           for (int round = 0; round < rounds; ++round)
                           {
                               for (int i = 0; i < perWriter; ++i)
                               {
                                   learn (map, parameter (i), number (i));
                                   failures += map.saveToFile (file).failed() ? 1 : 0;
                               }

                               for (int i = 0; i < perWriter; ++i)
                               {
                                   if (round == rounds - 1 && i % 2 == 1)
                                       continue;

                                   map.forgetController (parameter (i));
                                   failures += map.saveToFile (file).failed() ? 1 : 0;
                               }
                           }

                           return juce::jmin (failures, 100);
                       });
    }

    writers.release();
    EXPECT_EQ (writers.finish (giveUpMs (120000)), std::vector<int> ({ 0, 0 }));

    std::map<int, int> expected;
    for (const int writer : { 0, 1 })
        for (int i = 1; i < perWriter; i += 2)
            expected[writer * 14 + i] = writer * 64 + i;

    MidiLearnMap reader (*first);
    reader.loadFromFile (file);
    EXPECT_EQ (mappingOf (reader), expected);
    EXPECT_EQ (namesIn (file.getParentDirectory()), juce::StringArray (file.getFileName()));
}
