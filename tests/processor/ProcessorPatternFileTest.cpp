#include <gtest/gtest.h>

#include "StateTestSupport.h"
#include "TestSupport.h"

using tumbalo::test::scrambleSound;
using tumbalo::test::SoundSnapshot;

namespace
{
/** The pattern file's part of a snapshot taken from `pattern`, the rest from `sound`. */
SoundSnapshot patternOver (const SoundSnapshot& sound, const SoundSnapshot& pattern)
{
    auto s = sound;
    s.steps = pattern.steps;
    s.numSteps = pattern.numSteps;
    s.sequencerSteps = pattern.numSteps;
    s.triplet = pattern.triplet;
    s.rate = pattern.rate;
    return s;
}

void writeText (const juce::File& file, const juce::String& text)
{
    ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (text.isEmpty() ? file.create().wasOk() : file.replaceWithText (text));
}
} // namespace

TEST (ProcessorPatternFile, SavedPatternLoadsBackAndLeavesTheSoundAlone)
{
    tumbalo::test::useFreshDataFolder();
    TumbaloAudioProcessor author;
    scrambleSound (author, 81);
    const auto pattern = SoundSnapshot::of (author);
    const auto file = author.getPatternFile ("Groove");
    ASSERT_NE (file, juce::File());
    ASSERT_TRUE (author.savePatternFile (file).wasOk());

    const auto xml = juce::parseXML (file);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "Tumbalo_PATTERN");
    ASSERT_EQ (xml->getNumAttributes(), 192 + 3);
    EXPECT_EQ (xml->getAttributeName (0), "BassDrumStep0");
    EXPECT_EQ (xml->getAttributeName (1), "CongaLowStep0");
    EXPECT_EQ (xml->getAttributeName (191), "MaracasStep31");
    EXPECT_EQ (xml->getAttributeName (192), "SequencerSteps");
    EXPECT_EQ (xml->getAttributeName (193), "StepperTriplet");
    EXPECT_EQ (xml->getAttributeName (194), "CurrentRate");

    TumbaloAudioProcessor player;
    scrambleSound (player, 82);
    const auto sound = SoundSnapshot::of (player);
    player.patternChanged = false;

    ASSERT_TRUE (player.loadPatternFile (file.getFullPathName()).wasOk());
    EXPECT_EQ (SoundSnapshot::of (player), patternOver (sound, pattern));
    EXPECT_FALSE (player.patternChanged.load()) << "the editor that loaded it redraws itself";
}

TEST (ProcessorPatternFile, MissingKeysGiveAnEmptyQuarterNotePatternOf32Steps)
{
    tumbalo::test::useFreshDataFolder();
    TumbaloAudioProcessor processor;
    scrambleSound (processor, 83);
    const auto file = processor.getPatternFile ("Bare");
    writeText (file, "<?xml version=\"1.0\"?>\n<Tumbalo_PATTERN/>\n");

    ASSERT_TRUE (processor.loadPatternFile (file.getFullPathName()).wasOk());
    for (const auto& track : processor.arpeggiator.steps)
        for (const auto& step : track)
            EXPECT_EQ (step.load(), 0);
    EXPECT_EQ ((int) processor.arpeggiator.numSteps, 32);
    EXPECT_EQ (processor.sequencerSteps.load(), 32);
    EXPECT_FALSE (processor.stepperTriplet.load());
    EXPECT_EQ (processor.currentRate.load(), 2);
}

TEST (ProcessorPatternFile, PresetFileServesAsAPattern)
{
    tumbalo::test::useFreshDataFolder();
    TumbaloAudioProcessor author;
    scrambleSound (author, 84);
    const auto preset = author.settings.getPresetsFolder().getChildFile ("Some.olp");
    ASSERT_TRUE (author.savePresetToFile (preset).wasOk());

    TumbaloAudioProcessor player;
    const auto sound = SoundSnapshot::of (player);
    ASSERT_TRUE (player.loadPatternFile (preset.getFullPathName()).wasOk());
    EXPECT_EQ (SoundSnapshot::of (player), patternOver (sound, SoundSnapshot::of (author)));
}

TEST (ProcessorPatternFile, DamagedOrForeignPatternFilesChangeNothing)
{
    tumbalo::test::useFreshDataFolder();
    TumbaloAudioProcessor processor;
    scrambleSound (processor, 85);
    const auto before = SoundSnapshot::of (processor);
    const auto good = juce::parseXML (juce::String ("<Tumbalo_PATTERN SequencerSteps=\"4\" BassDrumStep0=\"1\"/>"));
    const auto goodText = good->toString();

    const std::pair<const char*, juce::String> cases[] = {
        { "empty", {} },
        { "not XML", "steps: 1 0 1 0" },
        { "cut inside the start tag", goodText.substring (0, goodText.indexOf ("BassDrumStep0")) },
        { "cut in half", goodText.substring (0, goodText.length() / 2) },
        { "wrong root", "<?xml version=\"1.0\"?>\n<SOMETHING SequencerSteps=\"4\"/>" },
    };

    for (const auto& [name, text] : cases)
    {
        SCOPED_TRACE (name);
        const auto file = processor.getPatternFile (name);
        writeText (file, text);
        const auto onDisk = file.loadFileAsString();
        const auto result = processor.loadPatternFile (file.getFullPathName());
        EXPECT_TRUE (result.failed());
        EXPECT_FALSE (result.getErrorMessage().isEmpty());
        EXPECT_EQ (SoundSnapshot::of (processor), before);
        EXPECT_EQ (file.loadFileAsString(), onDisk) << "the file on disk is left as it was";
    }

    for (const auto* path : { "/no/such/folder/x.ptr", "Patterns/x.ptr", "" })
    {
        SCOPED_TRACE (path);
        EXPECT_TRUE (processor.loadPatternFile (path).failed());
        EXPECT_EQ (SoundSnapshot::of (processor), before);
    }
}

TEST (ProcessorPatternFile, HostilePatternValuesAreClamped)
{
    tumbalo::test::useFreshDataFolder();
    TumbaloAudioProcessor processor;

    struct Case
    {
        const char* attributes;
        int numSteps;
        int rate;
        int firstStep;
    };

    const Case cases[] = {
        { "SequencerSteps=\"1000\"", 32, 2, 0 },
        { "SequencerSteps=\"-3\"", 1, 2, 0 },
        { "SequencerSteps=\"0\" CurrentRate=\"-1\"", 1, 0, 0 },
        { "SequencerSteps=\"nan\" CurrentRate=\"6\"", 32, 5, 0 },
        { "SequencerSteps=\"16\" CurrentRate=\"1e300\" BassDrumStep0=\"7\"", 16, 5, 0 },
        { "SequencerSteps=\"16\" CurrentRate=\"4\" BassDrumStep0=\"1\"", 16, 4, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.attributes);
        const auto file = processor.getPatternFile ("Hostile");
        writeText (file, "<?xml version=\"1.0\"?>\n<Tumbalo_PATTERN " + juce::String (c.attributes) + "/>\n");
        ASSERT_TRUE (processor.loadPatternFile (file.getFullPathName()).wasOk());
        EXPECT_EQ ((int) processor.arpeggiator.numSteps, c.numSteps);
        EXPECT_EQ (processor.sequencerSteps.load(), c.numSteps);
        EXPECT_EQ (processor.currentRate.load(), c.rate);
        EXPECT_EQ (processor.arpeggiator.steps[0][0].load(), c.firstStep);
    }
}

TEST (ProcessorPatternFile, PatternNamesCannotLeaveThePatternsFolder)
{
    tumbalo::test::useFreshDataFolder();
    TumbaloAudioProcessor processor;
    const auto folder = processor.settings.getPatternsFolder();

    const std::pair<juce::String, bool> cases[] = {
        { "Groove", true },
        { "My pattern 2", true },
        { "a.b", true },
        { "...", false },          // hidden: never listed by Load Pattern
        { ".hidden", false },
        { "Trail. .", true },
        { juce::String::repeatedString (juce::CharPointer_UTF8 ("\xc3\xa9"), 100), true },
        { juce::String::repeatedString (juce::CharPointer_UTF8 ("\xc3\xa9"), 101), false },
        { juce::CharPointer_UTF8 ("Cl\xc3\xa1usula"), true },
        { "", false },
        { "   ", false },
        { ".", false },
        { "..", false },
        { "~", false },
        { "~root", false },
        { "a/b", false },
        { "../outside", false },
        { "/etc/passwd", false },
        { "a\\b", false },
        { "tab\there", false },
        { "line\nbreak", false },
        { juce::String::repeatedString ("x", 201), false },
        { juce::String::repeatedString ("x", 200), true },
    };

    for (const auto& [name, valid] : cases)
    {
        SCOPED_TRACE (name.quoted());
        EXPECT_EQ (TumbaloAudioProcessor::isValidPatternName (name), valid);
        const auto file = processor.getPatternFile (name);

        if (valid)
        {
            EXPECT_EQ (file.getParentDirectory(), folder);
            EXPECT_EQ (file.getFileName(), name + ".ptr");
            EXPECT_TRUE (processor.savePatternFile (file).wasOk());
            EXPECT_TRUE (file.existsAsFile());
        }
        else
        {
            EXPECT_EQ (file, juce::File());
        }
    }
}

TEST (ProcessorPatternFile, PatternsAreSavedOnlyInThePatternsFolderAndReplacedWhole)
{
    tumbalo::test::useFreshDataFolder();
    TumbaloAudioProcessor processor;
    const auto folder = processor.settings.getPatternsFolder();

    const juce::File outside[] = {
        processor.settings.getPresetsFolder().getChildFile ("Escaped.ptr"),
        folder.getChildFile ("Wrong.extension"),
        folder.getChildFile ("Sub").getChildFile ("Deeper.ptr"),
        juce::File(),
    };

    for (const auto& file : outside)
    {
        SCOPED_TRACE (file.getFullPathName());
        EXPECT_TRUE (processor.savePatternFile (file).failed());
        EXPECT_FALSE (file.exists());
    }

    const auto file = processor.getPatternFile ("Twice");
    scrambleSound (processor, 86);
    ASSERT_TRUE (processor.savePatternFile (file).wasOk());
    ASSERT_TRUE (file.appendText (juce::String::repeatedString ("<!-- padding -->", 200)));

    scrambleSound (processor, 87);
    const auto second = SoundSnapshot::of (processor);
    ASSERT_TRUE (processor.savePatternFile (file).wasOk());
    EXPECT_FALSE (file.loadFileAsString().contains ("padding"));
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1) << "no temporary file is left behind";

    scrambleSound (processor, 88);
    const auto sound = SoundSnapshot::of (processor);
    ASSERT_TRUE (processor.loadPatternFile (file.getFullPathName()).wasOk());
    EXPECT_EQ (SoundSnapshot::of (processor), patternOver (sound, second));
}
