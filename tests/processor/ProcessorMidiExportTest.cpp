#include <gtest/gtest.h>

#include "FileConditions.h"
#include "SequencerTestSupport.h"
#include "TestSupport.h"
#include "processor/PatternMidiFile.h"

#include <sys/stat.h>

TEST (ProcessorMidiExport, TheExportTakesTheTempoAndTimeSignatureOfTheLastHostBlock)
{
    struct Case { int numerator, denominator; double bpm; int fileNumerator, fileDenominator; };
    const Case cases[] = { { 7, 8, 90.0, 7, 8 }, { 3, 4, 140.0, 3, 4 }, { 0, 0, 120.0, 4, 4 }, { 5, 3, 100.0, 4, 4 } };

    for (const auto& c : cases)
    {
        tumbalo::test::SequencerFixture fixture (true, 256, 0);
        fixture.head.numerator = c.numerator;
        fixture.head.denominator = c.denominator;
        fixture.head.bpm = c.bpm;
        fixture.runner.block (256);

        ASSERT_TRUE (fixture.processor.exportPatternToMidiFile().wasOk());

        juce::FileInputStream in (fixture.processor.getMidiExportFile());
        juce::MidiFile file;
        ASSERT_TRUE (file.readFrom (in));
        ASSERT_EQ (file.getNumTracks(), 1);

        const auto timing = PatternMidiFile::timingFor (0, false, c.fileNumerator, c.fileDenominator);
        EXPECT_EQ (file.getTimeFormat(), timing.ticksPerQuarterNote) << c.numerator << "/" << c.denominator;

        bool sawTempo = false, sawSignature = false;
        for (const auto* event : *file.getTrack (0))
        {
            const auto& message = event->message;
            if (message.isTempoMetaEvent())
            {
                sawTempo = true;
                EXPECT_NEAR (60.0 / message.getTempoSecondsPerQuarterNote(), c.bpm, 1.0e-3);
            }
            if (message.isTimeSignatureMetaEvent())
            {
                sawSignature = true;
                int numerator = 0, denominator = 0;
                message.getTimeSignatureInfo (numerator, denominator);
                EXPECT_EQ (numerator, c.fileNumerator);
                EXPECT_EQ (denominator, c.fileDenominator);
            }
        }
        EXPECT_TRUE (sawTempo);
        EXPECT_TRUE (sawSignature);
    }
}

// The exported file is the product's, but a user who made it read-only (to keep one export) has
// said it is not to change: the export fails with the cause and leaves it exactly as it was.
TEST (ProcessorMidiExport, AnEarlierExportMadeReadOnlyIsNeitherReplacedNorRemoved)
{
    tumbalo::test::useFreshDataFolder();
    TumbaloAudioProcessor processor;
    const auto file = processor.getMidiExportFile();
    ASSERT_TRUE (file.replaceWithText ("the export the user keeps"));
    ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), 0444), 0);

    juce::Result result = juce::Result::ok();
    {
        // Root would pass the file's bits: this thread exports as the user would.
        tumbalo::test::WithoutPermissionOverride asAUser;
        result = processor.exportPatternToMidiFile();
    }

    EXPECT_TRUE (result.failed());
    EXPECT_TRUE (result.getErrorMessage().contains ("Permission denied")) << result.getErrorMessage();
    EXPECT_TRUE (result.getErrorMessage().contains ("read-only")) << result.getErrorMessage();
    ASSERT_TRUE (file.existsAsFile()) << "the read-only file was removed";
    EXPECT_EQ (file.loadFileAsString(), "the export the user keeps");
    struct stat info {};
    ASSERT_EQ (::stat (file.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 07777, (mode_t) 0444);

    // Once the user makes it writable again, the export replaces it.
    ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), 0644), 0);
    EXPECT_TRUE (processor.exportPatternToMidiFile().wasOk());
    EXPECT_TRUE (file.loadFileAsString().startsWith ("MThd"));
}

// A Temp folder that only takes new names (chattr +a) can neither have the earlier export replaced
// nor a work file removed again: the export makes nothing there, and says that the file there is
// still the earlier export, not this pattern.
TEST (ProcessorMidiExport, AnAppendOnlyTempFolderGetsNoWorkFileAndTheEarlierExportIsNamed)
{
    tumbalo::test::useFreshDataFolder();
    TumbaloAudioProcessor processor;
    const auto file = processor.getMidiExportFile();
    ASSERT_TRUE (file.replaceWithText ("the earlier export"));
    const auto folder = file.getParentDirectory();

    if (tumbalo::test::setInodeFlag (folder.getFullPathName(), FS_APPEND_FL, true) != 0)
        GTEST_SKIP() << "this file system or account cannot make a folder append-only (chattr +a needs CAP_LINUX_IMMUTABLE)";

    const auto namesBefore = tumbalo::test::namesIn (folder);
    const auto result = processor.exportPatternToMidiFile();
    const auto names = tumbalo::test::namesIn (folder);
    tumbalo::test::setInodeFlag (folder.getFullPathName(), FS_APPEND_FL, false);

    EXPECT_TRUE (result.failed());
    EXPECT_TRUE (result.getErrorMessage().contains ("append-only")) << result.getErrorMessage();
    EXPECT_TRUE (result.getErrorMessage().contains ("The earlier export is still there")) << result.getErrorMessage();
    EXPECT_EQ (names.joinIntoString (", "), namesBefore.joinIntoString (", ")) << "a work file stayed";
    EXPECT_EQ (file.loadFileAsString(), "the earlier export");
}
