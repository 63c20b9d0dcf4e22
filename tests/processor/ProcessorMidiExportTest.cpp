#include <gtest/gtest.h>

#include "SequencerTestSupport.h"
#include "processor/PatternMidiFile.h"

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
