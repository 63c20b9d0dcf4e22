/*
 * Tests the MIDI drag source with the platform drag and error dialog replaced by recorders. Each
 * test drives the source with synthetic mouse events: a press sends one change message asking for
 * an export, the test answers through setExportResult, and a drag then starts a recorded drag only
 * when that press's export succeeded and the file exists. The recorder keeps the finished
 * callback, so a test chooses whether a drop is ever confirmed.
 */
#include <gtest/gtest.h>

#include "SequencerTestSupport.h"
#include "editor/DragDropMidi.h"

using tumbalo::test::ChangeCounter;

namespace
{
/** A drag source with the platform drag replaced by a recorder. */
struct RecordingDragSource
{
    RecordingDragSource()
    {
        source.setBounds (0, 0, 52, 34);
        source.setErrorReporter ([this] (const juce::String& title, const juce::String& text) { errors.add (title + ": " + text); });
        // Returning true reports the drag as started; the finished callback is kept so a test can
        // confirm the drop later, or never.
        source.setDragStarter ([this] (const juce::StringArray& files, juce::Component& from, std::function<void()> finished)
        {
            EXPECT_EQ (&from, &source);
            dragged.add (files.joinIntoString (";"));
            whenFinished = std::move (finished);
            return true;
        });
    }

    void press() { source.mouseDown (tumbalo::test::mouseAt (source, { 10, 10 }, { 10, 10 })); }
    void drag (int times)
    {
        // Each move is 5 pixels further right of the press at (10, 10), so drag (5) ends at x 35,
        // 25 pixels away.
        for (int i = 1; i <= times; ++i)
            source.mouseDrag (tumbalo::test::mouseAt (source, { 10 + 5 * i, 10 }, { 10, 10 }));
    }
    void release() { source.mouseUp (tumbalo::test::mouseAt (source, { 40, 10 }, { 10, 10 })); }

    DragDropMidi source;
    juce::StringArray errors, dragged;
    std::function<void()> whenFinished;
};
} // namespace

TEST (MidiDragSource, ExportFileLivesInTheTempFolder)
{
    DragDropMidi source;
    EXPECT_EQ (source.midiFilePath, source.settings.getTempFolder().getChildFile ("Tumbalo.mid").getFullPathName());
}

TEST (MidiDragSource, APressAsksForTheExportAndOnlyASuccessfulExportOfThatPressIsDragged)
{
    struct Case
    {
        const char* name;
        bool fileExists;
        int exportAnswer; // -1 none yet, 0 failed, 1 ok
        int expectedDrags;
        int expectedErrors;
    };
    // Only the first case drags; a failed export reports "Problem exporting MIDI: " plus its
    // reason even though an older file exists, and an ok export with no file neither drags nor
    // reports.
    const Case cases[] = {
        { "successful export", true, 1, 1, 0 },
        { "export not answered yet", true, -1, 0, 0 },
        { "failed export with an older file on disk", true, 0, 0, 1 },
        { "no file at all", false, 1, 0, 0 },
    };

    for (const auto& c : cases)
    {
        RecordingDragSource s;
        const juce::File file (s.source.midiFilePath);
        if (c.fileExists)
            ASSERT_TRUE (file.replaceWithText ("MThd"));
        else
            file.deleteFile();

        ChangeCounter changes (s.source);
        s.press();
        // Exactly one change message per press is what asks the listener for an export.
        EXPECT_EQ (changes.take(), 1) << c.name;

        if (c.exportAnswer >= 0)
            s.source.setExportResult (c.exportAnswer == 1 ? juce::Result::ok() : juce::Result::fail ("Disk full."));

        s.drag (5);
        s.release();

        EXPECT_EQ (s.dragged.size(), c.expectedDrags) << c.name;
        if (c.expectedDrags > 0)
        {
            EXPECT_EQ (s.dragged[0], file.getFullPathName());
        }
        ASSERT_EQ (s.errors.size(), c.expectedErrors) << c.name;
        if (c.expectedErrors > 0)
        {
            EXPECT_EQ (s.errors[0], "Problem exporting MIDI: Disk full.");
        }
    }
}

TEST (MidiDragSource, EveryPressCanDragAgainEvenWhenNoDropWasConfirmed)
{
    RecordingDragSource s;
    ASSERT_TRUE (juce::File (s.source.midiFilePath).replaceWithText ("MThd"));

    for (int round = 1; round <= 4; ++round)
    {
        s.press();
        s.source.setExportResult (juce::Result::ok());
        s.drag (3);
        s.release();

        EXPECT_EQ (s.dragged.size(), round);
        EXPECT_TRUE (s.source.isDragInFlight());

        // Half the targets confirm their drops, the others never do.
        if (round % 2 == 0)
        {
            // Calling the kept callback confirms the drop and ends the drag in flight; odd rounds
            // leave it in flight, and the next press must still drag.
            s.whenFinished();
            EXPECT_FALSE (s.source.isDragInFlight());
        }
    }

    EXPECT_EQ (s.source.getNumDragsStarted(), 4);
}

TEST (MidiDragSource, AFailedExportAfterAGoodOneNeverDragsTheOldFile)
{
    RecordingDragSource s;
    ASSERT_TRUE (juce::File (s.source.midiFilePath).replaceWithText ("MThd"));

    s.press();
    s.source.setExportResult (juce::Result::ok());
    s.drag (2);
    s.release();
    ASSERT_EQ (s.dragged.size(), 1);

    s.press();
    // The file from the first export is still on disk; a failed answer for this press must not
    // drag it.
    s.source.setExportResult (juce::Result::fail ("No room."));
    s.drag (4);
    s.release();
    EXPECT_EQ (s.dragged.size(), 1);
    EXPECT_EQ (s.errors.size(), 1);

    s.press(); // a later press without an answer yet
    s.drag (4);
    EXPECT_EQ (s.dragged.size(), 1);
}
