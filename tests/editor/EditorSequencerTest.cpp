// The sequencer views inside the main window: where they sit, and how their gestures, the track
// buttons, the menus and the drag source reach the processor.

#include "EditorTestSupport.h"
#include "SequencerTestSupport.h"

using namespace tumbalo::editortest;

namespace
{
class EditorSequencer : public EditorFixture
{
protected:
    // Aims at a pixel 9 in from the cell's top-left corner, so the press lands inside the cell and
    // not on its border. Column x is firstColumnX plus columnPitch times the column, and row y
    // comes from rowY for the track. The track must be a valid index into rowY, because the cast
    // to size_t does no range check.
    void clickGrid (int track, int column)
    {
        auto& grid = window().sequencerWindow;
        const juce::Point<int> at (SequencerWindow::firstColumnX + SequencerWindow::columnPitch * column + 9,
                                   SequencerWindow::rowY[(size_t) track] + 9);
        tumbalo::test::pressAndDrag (grid, { at });
    }

    // Reads the processor's atomic step directly, bypassing the grid view, so a test sees only
    // what actually reached the pattern. Any nonzero value counts as set. Neither index is
    // checked.
    bool processorStep (int track, int column) const
    {
        return processor.arpeggiator.steps[(size_t) track][(size_t) column].load() != 0;
    }
};
} // namespace

TEST_F (EditorSequencer, ViewsSitOnTheirPanelPlacesWithTheStripInFrontOfTheGrid)
{
    auto& w = window();
    EXPECT_EQ (w.sequencerWindow.getBounds(), juce::Rectangle<int> (148, 410, 645, 145));
    EXPECT_EQ (w.stepsWindow.getBounds(), juce::Rectangle<int> (146, 413, 645, 20));
    EXPECT_EQ (w.dragDropMidi.getBounds(), juce::Rectangle<int> (356, 366, 52, 34));
    // A higher child index paints later, so the step strip is drawn over the top band of the grid
    // it overlaps.
    EXPECT_GT (w.getIndexOfChildComponent (&w.stepsWindow), w.getIndexOfChildComponent (&w.sequencerWindow));
    EXPECT_EQ (w.stepsWindow.stepCount, (int) processor.arpeggiator.numSteps);
}

TEST_F (EditorSequencer, GridAndStripEditsReachThePattern)
{
    // The click reaches the processor through the message loop, not at once, so the test pumps
    // messages until the step turns up.
    clickGrid (2, 5);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return processorStep (2, 5); }));

    auto& strip = window().stepsWindow;
    // The point is 9 pixels into the strip's cell with zero-based index 8, taking cells as 20
    // pixels wide from x = 4. Pressing there is expected to set the step count to 9.
    const juce::Point<int> nine (4 + 20 * 8 + 9, 8);
    tumbalo::test::pressAndDrag (strip, { nine });
    ASSERT_TRUE (pumpMessagesUntil ([&] { return (int) processor.arpeggiator.numSteps == 9; }));
    // One press has to reach all three places: the processor's atomic count, the arpeggiator, and
    // the grid's active range.
    EXPECT_EQ (processor.sequencerSteps.load(), 9);
    EXPECT_EQ (window().sequencerWindow.getActiveSteps(), 9);
}

TEST_F (EditorSequencer, RandomizeAndClearButtonsActOnTheirTrack)
{
    auto& w = window();
    // A randomized track is only known to have worked once some step among its 32 columns is set.
    // The waits take a 5000 ms limit, scaled by giveUpMs.
    w.randomizeButtons[1].triggerClick();
    ASSERT_TRUE (pumpMessagesUntil ([&]
    {
        for (int c = 0; c < 32; ++c)
            if (processorStep (1, c))
                return true;
        return false;
    }, 5000));

    // Clear succeeds only when every one of the 32 columns of track 1 is off again.
    w.clearButtons[1].triggerClick();
    ASSERT_TRUE (pumpMessagesUntil ([&]
    {
        for (int c = 0; c < 32; ++c)
            if (processorStep (1, c))
                return false;
        return true;
    }, 5000));
}

TEST_F (EditorSequencer, ThePlayingStepIsFramedByTheRefresh)
{
    // As the audio thread moves it: a block that moves the step says so.
    processor.arpeggiator.currentStep = 4;
    // Setting currentStep alone shows nothing. The notify is what tells the editor to read it, and
    // the strip then moves its frame to step 4.
    processor.shownState.notify();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return window().stepsWindow.indicatorStep == 4; }));
    EXPECT_EQ (window().stepsWindow.indicator.getX(), 83);
}

TEST_F (EditorSequencer, APressOnTheDragSourceExportsAndSwitchesTheSequencerOff)
{
    // Power is switched on first, so the press can be seen turning it off.
    processor.sequencerPower = true;
    auto& source = window().dragDropMidi;
    // Calls mouseDown directly with a point inside the source. The export then completes
    // asynchronously, which is why the test waits on isExportReady.
    source.mouseDown (tumbalo::test::mouseAt (source, { 10, 10 }, { 10, 10 }));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return source.isExportReady(); }));
    EXPECT_FALSE (processor.sequencerPower.load());
    EXPECT_FALSE (window().powerButton.getToggleState());
    EXPECT_TRUE (processor.getMidiExportFile().existsAsFile());
}

TEST_F (EditorSequencer, APresetOrStateAppliedBehindTheEditorShowsItsPatternAndRate)
{
    // Starts from the processor's full current state, so only the attributes set below differ from
    // it.
    auto state = processor.createStateXml();
    state.setAttribute ("SequencerSteps", 12);
    state.setAttribute ("CurrentRate", 3);
    state.setAttribute ("StepperTriplet", 1);
    // The checks below expect this attribute to land at track 4, column 7.
    state.setAttribute ("ClavesStep7", 1);
    ASSERT_TRUE (processor.applyStateXml (&state, false));

    ASSERT_TRUE (pumpMessagesUntil ([&] { return window().stepsWindow.stepCount == 12; }));
    // After the step count shows, messages run for another 100 ms. A queued grid message carrying
    // the old pattern would have run by then and cleared track 4, column 7.
    tumbalo::test::pumpMessagesFor (100);
    EXPECT_TRUE (processorStep (4, 7)) << "no queued grid message wrote the old grid over it";
    EXPECT_TRUE (window().sequencerWindow.getStep (4, 7));
    EXPECT_EQ (window().sequencerWindow.getActiveSteps(), 12);
    // Rate 3 with the triplet flag set is expected to read as "1/8T".
    EXPECT_EQ (window().tempoLabel.getText(), "Tempo: 1/8T");
}

TEST_F (EditorSequencer, ATrackTheClockReRollsShowsAtTheWindowsNextRefresh)
{
    // The audio thread only flags a re-roll, and the processor hands nothing on by itself while an
    // editor is open: the window takes it over at its next refresh.
    auto& w = window();
    w.setVisible (true);
    // Flags track 5 for a re-roll. One step at rate 5, with 4096-sample blocks at 44.1 kHz, makes
    // a step boundary, and so the pending change, come within the eight blocks the loop allows.
    processor.arpeggiator.randomTrack[5] = true;
    processor.arpeggiator.numSteps = 1;
    processor.currentRate = 5;
    processor.prepareToPlay (44100.0, 4096);
    processor.sequencerRunning = true;
    processor.freeRunning = true;

    juce::AudioBuffer<float> buffer (2, 4096);
    juce::MidiBuffer midi;
    for (int block = 0; block < 8 && ! processor.arpeggiator.isChangePending(); ++block)
        processor.processBlock (buffer, midi);
    ASSERT_TRUE (processor.arpeggiator.isChangePending());

    // Runs the refresh directly with its timer ID, so the hand-over happens at a known point
    // instead of whenever the timer fires.
    w.timerCallback (TumbaloPluginWindow::refreshTimerId);
    EXPECT_FALSE (processor.arpeggiator.isChangePending());
    // The test also waits for patternChanged to clear before it compares the 32 columns of track 5
    // between grid and processor.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! processor.patternChanged.load(); }));

    for (int c = 0; c < 32; ++c)
        EXPECT_EQ (w.sequencerWindow.getStep (5, c), processorStep (5, c)) << c;
}

TEST_F (EditorSequencer, AnEditorClosingWithALearnArmedLeavesItToTheProcessor)
{
    EXPECT_FALSE (processor.audioThreadRelay.isRunning());
    // Arms a learn on index 24 while the relay is stopped. Closing the editor must then start the
    // relay, because the learn's file still has to be written.
    processor.midiLearn.learningIndex = 24;
    editor.reset();
    EXPECT_TRUE (processor.audioThreadRelay.isRunning()) << "the learn's file is still to be written";
    // Disarms the learn so it does not carry into the fixture's teardown.
    processor.midiLearn.learningIndex = -1;
}

namespace
{
/** Counts the processor's reports to its host that the saved state changed outside a parameter. */
struct StateChangeCounter final : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        // Only reports flagged as non-parameter state changes count, because parameter changes
        // reach the host by their own route.
        if (details.nonParameterStateChanged)
            ++count;
    }

    int count = 0;
};
} // namespace

TEST_F (EditorSequencer, EveryPatternEditTellsTheHostSoItSavesTheProject)
{
    StateChangeCounter counter;
    processor.addListener (&counter);
    auto& w = window();

    struct Case { const char* name; std::function<void()> edit; };
    // Each case has to raise at least one report by itself, because the count is reset before
    // every edit. The step-count case presses the strip's cell with index 11.
    const Case cases[] = {
        { "a grid click", [&] { clickGrid (1, 3); } },
        { "a new step count", [&] { tumbalo::test::pressAndDrag (w.stepsWindow, { juce::Point<int> (4 + 20 * 11 + 9, 8) }); } },
        { "a new rate", [&] { w.patternMenus.tempoMenuItemChosen (PatternMenus::tempoFirstId + 3); } },
        { "the power switch", [&] { w.powerButton.triggerClick(); } },
        { "a track's random flag", [&] { w.randomCycleButtons[2].triggerClick(); } },
    };

    for (const auto& c : cases)
    {
        counter.count = 0;
        c.edit();
        EXPECT_TRUE (pumpMessagesUntil ([&] { return counter.count > 0; })) << c.name;
    }

    // The counter is a local that dies at the end of the test, while the processor outlives it as
    // a fixture member. Leaving it registered would leave the processor holding a dangling
    // listener.
    processor.removeListener (&counter);
}
