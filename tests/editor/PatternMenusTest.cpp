/*
 * Drives the sequencer section's pattern and tempo menus without showing any window. A
 * SequencerSection builds a processor, the step grid, the step-count strip and a tempo label
 * around one PatternMenus, and captures its error and confirmation boxes. Tests call the menus'
 * item handlers with item ids, then compare the grid, the strip, the label, the menu ticks and the
 * processor's arpeggiator and stored values. Pattern files are written to and read from the
 * processor's patterns folder, which starts empty in a fresh data folder. The last tests check how
 * step counts, queued grid edits and the playing-step indicator pass between the views and the
 * processor's clock.
 */
#include <gtest/gtest.h>

#include "SequencerTestSupport.h"
#include "TestSupport.h"
#include "editor/PatternMenus.h"
#include "editor/SequencerWindow.h"
#include "editor/StepsWindow.h"
#include "processor/TumbaloAudioProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
// One captured box: the title and text the menus passed to reportError or confirm.
struct Message
{
    juce::String title, text;
};

// Exists only so that useFreshDataFolder runs during member initialisation, at its place among
// SequencerSection's members.
struct FreshDataFolder
{
    FreshDataFolder() { tumbalo::test::useFreshDataFolder(); }
};

/** The sequencer section as the main window holds it, with its boxes captured instead of shown. */
struct SequencerSection
{
    // Each hook is set before the first menu build, so no box is shown and every report lands in
    // errors or questions.
    SequencerSection()
    {
        menus.reportError = [this] (const juce::String& title, const juce::String& text) { errors.push_back ({ title, text }); };
        // A confirmation is stored, not answered. Nothing that OK would do happens until a test
        // calls pendingOk.
        menus.confirm = [this] (const juce::String& title, const juce::String& text, std::function<void()> onOk)
        {
            questions.push_back ({ title, text });
            pendingOk = std::move (onOk);
        };
        menus.onSavePatternRequested = [this] { ++saveRequests; };
        menus.updatePatternMenu();
        menus.showProcessorPattern(); // as the main window does when it builds its panel
    }

    juce::File patternsFolder() const { return processor.settings.getPatternsFolder(); }

    // The matrix is 6 tracks by 32 columns whatever the active step count, so comparing two of
    // them checks every cell.
    std::vector<std::vector<bool>> gridSteps() const
    {
        std::vector<std::vector<bool>> steps (6, std::vector<bool> (32));
        for (int t = 0; t < 6; ++t)
            for (int c = 0; c < 32; ++c)
                steps[(size_t) t][(size_t) c] = grid.getStep (t, c);
        return steps;
    }

    std::vector<std::vector<bool>> processorSteps() const
    {
        std::vector<std::vector<bool>> steps (6, std::vector<bool> (32));
        for (int t = 0; t < 6; ++t)
            for (int c = 0; c < 32; ++c)
                steps[(size_t) t][(size_t) c] = processor.arpeggiator.steps[(size_t) t][(size_t) c].load() != 0;
        return steps;
    }

    // Menu ids are list index + 1. The first name gives 1, and a name not in the list gives -1 + 1
    // = 0, the id a dismissed menu returns.
    int idOfPattern (const juce::String& name) const { return menus.patternNames.indexOf (name) + 1; }

    // Members are built in declaration order. The fresh folder comes before the processor, and
    // menus comes after the processor, grid, strip and label it is given.
    FreshDataFolder freshData;
    TumbaloAudioProcessor processor;
    SequencerWindow grid;
    StepsWindow strip;
    juce::Label tempoLabel;
    PatternMenus menus { processor, grid, strip, tempoLabel };
    std::vector<Message> errors, questions;
    // The OK callback of the latest confirmation; calling it carries out the confirmed overwrite.
    std::function<void()> pendingOk;
    int saveRequests = 0;
};

// Reads direct items only, so ticks inside sub-menus are not collected.
std::vector<int> tickedItems (const juce::PopupMenu& menu)
{
    std::vector<int> ticked;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().isTicked)
            ticked.push_back (it.getItem().itemID);
    return ticked;
}

// Searches only direct items and returns the sub-menu of the first item whose text matches. This
// is null when that item has no sub-menu.
const juce::PopupMenu* subMenuNamed (const juce::PopupMenu& menu, const juce::String& name)
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().text == name)
            return it.getItem().subMenu.get();
    return nullptr;
}
} // namespace

TEST (PatternMenu, SaveThenLoadRoundTripsThePatternCountAndRateThroughAFile)
{
    SequencerSection section;
    // A fixed seed makes the randomized grid the same on every run.
    section.grid.random.setSeed (77);
    for (int t = 0; t < 6; ++t)
        section.grid.randomizeTrack (t);
    // Hands the grid to the processor, so both agree before the save.
    section.menus.copyGridToPattern();
    section.strip.setStepCount (12);
    section.menus.applyStripStepCount();
    section.menus.tempoMenuItemChosen (106); // 1/8T
    const auto saved = section.gridSteps();

    // The save item writes nothing itself. It only asks the owner, counted in saveRequests, for a
    // name.
    section.menus.patternMenuItemChosen (PatternMenus::savePatternId);
    EXPECT_EQ (section.saveRequests, 1) << "save asks the owner for a name first";

    section.menus.savePatternAs ("Groove 1");
    EXPECT_TRUE (section.errors.empty());
    EXPECT_TRUE (section.patternsFolder().getChildFile ("Groove 1.ptr").existsAsFile());
    // Id 1 is the first listed name, as idOfPattern computes it.
    ASSERT_EQ (section.idOfPattern ("Groove 1"), 1) << "the menu lists the new file at once";

    // Something else entirely, then load.
    for (int t = 0; t < 6; ++t)
        section.grid.clearTrack (t);
    // Cleared steps, 32 steps and id 100 (BAR) change every value the file is expected to restore.
    section.menus.copyGridToPattern();
    section.strip.setStepCount (32);
    section.menus.applyStripStepCount();
    section.menus.tempoMenuItemChosen (100);

    section.menus.patternMenuItemChosen (section.idOfPattern ("Groove 1"));

    EXPECT_EQ (section.gridSteps(), saved);
    EXPECT_EQ (section.processorSteps(), saved);
    EXPECT_EQ (section.strip.stepCount, 12);
    EXPECT_EQ (section.grid.getActiveSteps(), 12);
    EXPECT_EQ ((int) section.processor.arpeggiator.numSteps, 12);
    EXPECT_EQ (section.processor.sequencerSteps.load(), 12);
    // Id 106 maps to rate 3 with the triplet flag set, as in the tempo table below.
    EXPECT_EQ (section.processor.currentRate.load(), 3);
    EXPECT_TRUE (section.processor.stepperTriplet.load());
    EXPECT_EQ (section.tempoLabel.getText(), "Tempo: 1/8T");
    EXPECT_EQ (tickedItems (section.menus.tempoMenu), std::vector<int> { 106 });
    EXPECT_TRUE (section.errors.empty());
}

TEST (PatternMenu, AFileWithSixteenStepsLightsSixteenNumbersAndShowsSixteenColumns)
{
    SequencerSection section;
    // A hand-written file that sets only two steps, a count of 16, and rate 4 without triplet,
    // which the tempo table labels 1/16.
    section.patternsFolder().getChildFile ("Sixteen.ptr")
        .replaceWithText ("<Tumbalo_PATTERN BassDrumStep0=\"1\" ClavesStep15=\"1\" SequencerSteps=\"16\" CurrentRate=\"4\"/>");
    section.menus.updatePatternMenu();
    section.menus.patternMenuItemChosen (section.idOfPattern ("Sixteen"));

    EXPECT_EQ (section.strip.stepCount, 16);
    for (int j = 0; j < 32; ++j)
        EXPECT_EQ (section.strip.numberButtons[j]->getToggleState(), j < 16) << j;
    for (int c = 0; c < 32; ++c)
        EXPECT_EQ (section.grid.getStepButton (0, c)->isVisible(), c < 16) << c;
    EXPECT_TRUE (section.grid.getStep (0, 0));
    EXPECT_TRUE (section.grid.getStep (4, 15));
    EXPECT_EQ (section.tempoLabel.getText(), "Tempo: 1/16");
}

TEST (PatternMenu, ListsAtMostFiftyFilesInNaturalOrderLeavingHiddenOnesOut)
{
    SequencerSection section;
    // A step count of i % 32 + 1 lets each load be identified: Beat 40 holds 40 % 32 + 1 = 9.
    for (int i = 1; i <= 60; ++i)
        section.patternsFolder().getChildFile ("Beat " + juce::String (i) + ".ptr")
            .replaceWithText ("<Tumbalo_PATTERN SequencerSteps=\"" + juce::String (i % 32 + 1) + "\"/>");
    // A dot-named file and a file that is not .ptr must both stay out of the list.
    section.patternsFolder().getChildFile (".Beat 0_temp1234.ptr").replaceWithText ("<Tumbalo_PATTERN/>");
    section.patternsFolder().getChildFile ("notes.txt").replaceWithText ("not a pattern");

    section.menus.updatePatternMenu();

    ASSERT_EQ (section.menus.patternNames.size(), 50);
    EXPECT_EQ (section.menus.patternNames[0], "Beat 1");
    // Natural order puts Beat 2 second. A plain text sort would put Beat 10 there, and Beats 51 to
    // 60 fall past the cap of fifty.
    EXPECT_EQ (section.menus.patternNames[1], "Beat 2");
    EXPECT_EQ (section.menus.patternNames[49], "Beat 50");

    const auto* load = subMenuNamed (section.menus.patternMenu, "Load Pattern");
    ASSERT_NE (load, nullptr);
    EXPECT_EQ (load->getNumItems(), 50);

    // Each id n must load Beat n, whose count is n % 32 + 1.
    for (int id = 1; id <= 50; ++id)
    {
        section.menus.patternMenuItemChosen (id);
        EXPECT_EQ (section.strip.stepCount, id % 32 + 1) << id;
    }
    EXPECT_TRUE (section.errors.empty());
}

TEST (PatternMenu, MenuHasItsEntriesInOrder)
{
    SequencerSection section;
    juce::StringArray texts;
    for (juce::PopupMenu::MenuItemIterator it (section.menus.patternMenu); it.next();)
        texts.add (it.getItem().isSeparator ? "-" : it.getItem().text);
    EXPECT_EQ (texts.joinIntoString ("|"), "Save Pattern|Load Pattern|Load Style|-|Random Pattern|-|Copy From|Paste To");
    EXPECT_EQ (subMenuNamed (section.menus.patternMenu, "Load Pattern")->getNumItems(), 0) << "no files yet";
    // One Paste To entry per track; Load Style lists nine styles.
    EXPECT_EQ (subMenuNamed (section.menus.patternMenu, "Paste To")->getNumItems(), 6);
    EXPECT_EQ (subMenuNamed (section.menus.patternMenu, "Load Style")->getNumItems(), 9);
}

TEST (PatternMenu, SavingUnderABadNameOrIntoABrokenFolderIsReportedAndWritesNothing)
{
    // Names that are empty, blank, dot names, start with a tilde, or contain a path separator.
    // Each runs in a fresh section, so errors and files start empty.
    for (auto name : { "", "   ", ".", "..", "~home", "../escape", "a/b", "a\\b" })
    {
        SequencerSection section;
        section.menus.savePatternAs (name);
        ASSERT_EQ (section.errors.size(), 1u) << name;
        EXPECT_EQ (section.errors[0].title, "Problem saving pattern");
        EXPECT_EQ (section.patternsFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0) << name;
        // "../escape" must not create a file beside the patterns folder.
        EXPECT_FALSE (section.patternsFolder().getParentDirectory().getChildFile ("escape.ptr").exists());
    }

    SequencerSection section;
    const auto folder = section.patternsFolder();
    ASSERT_TRUE (folder.deleteRecursively());
    // A file standing where the folder should be makes the write fail, and the error text must say
    // why.
    ASSERT_TRUE (folder.replaceWithText ("a file where the folder should be"));
    section.menus.savePatternAs ("Groove");
    ASSERT_EQ (section.errors.size(), 1u);
    EXPECT_EQ (section.errors[0].title, "Problem saving pattern");
    EXPECT_TRUE (section.errors[0].text.isNotEmpty());
    // Removes the file left in the folder's place.
    ASSERT_TRUE (folder.deleteFile());
}

TEST (PatternMenu, OverwritingAsksFirstAndOnlyOkReplacesTheFile)
{
    SequencerSection section;
    const auto file = section.patternsFolder().getChildFile ("Mine.ptr");
    file.replaceWithText ("<Tumbalo_PATTERN SequencerSteps=\"3\"/>");

    section.menus.savePatternAs ("Mine");
    ASSERT_EQ (section.questions.size(), 1u);
    EXPECT_EQ (section.questions[0].title, "Overwrite Pattern");
    EXPECT_EQ (section.questions[0].text, "The pattern file \"Mine.ptr\" already exists. Overwrite it?");
    EXPECT_EQ (file.loadFileAsString(), "<Tumbalo_PATTERN SequencerSteps=\"3\"/>") << "nothing written before the answer";

    // Answering OK writes the current pattern, whose untouched step count is 32.
    section.pendingOk();
    EXPECT_TRUE (file.loadFileAsString().contains ("SequencerSteps=\"32\""));
    EXPECT_TRUE (section.errors.empty());
}

TEST (PatternMenu, LoadingAFileThatVanishedIsReportedAndTheViewsShowTheProcessor)
{
    SequencerSection section;
    const auto file = section.patternsFolder().getChildFile ("Gone.ptr");
    file.replaceWithText ("<Tumbalo_PATTERN SequencerSteps=\"5\"/>");
    // The menu is built while the file exists, so its id is still valid after the file is deleted.
    section.menus.updatePatternMenu();
    ASSERT_TRUE (file.deleteFile());

    section.menus.patternMenuItemChosen (section.idOfPattern ("Gone"));
    ASSERT_EQ (section.errors.size(), 1u);
    // The failed load leaves the strip at the processor's count of 32.
    EXPECT_EQ (section.strip.stepCount, 32);
}

TEST (PatternMenu, CopyAndPasteMoveOneTrackAndPastingFirstClears)
{
    SequencerSection section;
    section.grid.randomizeTrack (3);
    section.menus.patternMenuItemChosen (PatternMenus::pasteToFirstId + 3);
    for (int c = 0; c < 32; ++c)
        EXPECT_FALSE (section.grid.getStep (3, c)) << "an empty clipboard clears the track";

    section.grid.random.setSeed (5);
    section.grid.randomizeTrack (1);
    section.menus.patternMenuItemChosen (PatternMenus::copyFromFirstId + 1);
    section.menus.patternMenuItemChosen (PatternMenus::pasteToFirstId + 5);
    section.menus.patternMenuItemChosen (PatternMenus::pasteToFirstId + 0);
    // Hands the pasted grid to the processor, which is then checked on track 5.
    section.menus.copyGridToPattern();

    for (int c = 0; c < 32; ++c)
    {
        EXPECT_EQ (section.grid.getStep (5, c), section.grid.getStep (1, c));
        EXPECT_EQ (section.grid.getStep (0, c), section.grid.getStep (1, c));
        EXPECT_EQ (section.processor.arpeggiator.steps[5][(size_t) c].load() != 0, section.grid.getStep (1, c));
    }
}

TEST (PatternMenu, RandomPatternDrawsAllThirtyTwoStepsOfEveryTrack)
{
    SequencerSection section;
    // A count of four steps shows that a random pattern still fills all 32 columns.
    section.strip.setStepCount (4);
    section.menus.applyStripStepCount();
    section.grid.random.setSeed (99);
    // A second generator with the same seed predicts each step, drawn track by track and column by
    // column.
    juce::Random expected (99);

    section.menus.patternMenuItemChosen (PatternMenus::randomPatternId);

    for (int t = 0; t < 6; ++t)
        for (int c = 0; c < 32; ++c)
            EXPECT_EQ (section.grid.getStep (t, c), expected.nextBool()) << t << "," << c;
}

TEST (PatternMenu, StylesFillTheGridAndSetThirtyTwoSteps)
{
    SequencerSection section;
    section.strip.setStepCount (7);
    section.menus.applyStripStepCount();

    // styleFirstId + 3 is the fourth style in the menu.
    section.menus.patternMenuItemChosen (PatternMenus::styleFirstId + 3);

    EXPECT_EQ (section.strip.stepCount, 32);
    EXPECT_EQ ((int) section.processor.arpeggiator.numSteps, 32);
    EXPECT_EQ (section.processor.sequencerSteps.load(), 32);
    EXPECT_TRUE (section.grid.getStep (3, 0)) << "Mambo's bongo";
}

TEST (PatternMenu, DismissingEitherMenuChangesNothing)
{
    SequencerSection section;
    section.grid.randomizeTrack (2);
    const auto steps = section.gridSteps();
    const auto label = section.tempoLabel.getText();

    // 0 is a dismissed menu; 999 and 111 are ids neither menu uses.
    section.menus.patternMenuItemChosen (0);
    section.menus.tempoMenuItemChosen (0);
    section.menus.patternMenuItemChosen (999);
    section.menus.tempoMenuItemChosen (111);

    EXPECT_EQ (section.gridSteps(), steps);
    EXPECT_EQ (section.tempoLabel.getText(), label);
    EXPECT_EQ (section.saveRequests, 0);
}

TEST (TempoMenu, EachItemSetsRateTripletLabelAndTheOnlyTick)
{
    struct Case { int id; int rate; bool triplet; const char* label; };
    // From 100 on, rate = (id - 99) / 2 in integer division, and an even id from 102 up is a
    // triplet. So 106 gives 3 triplet and 107 gives 4 straight.
    const Case cases[] = { { 100, 0, false, "Tempo: BAR" },   { 101, 1, false, "Tempo: 1/2" },   { 102, 1, true, "Tempo: 1/2T" },
                           { 103, 2, false, "Tempo: 1/4" },   { 104, 2, true, "Tempo: 1/4T" },   { 105, 3, false, "Tempo: 1/8" },
                           { 106, 3, true, "Tempo: 1/8T" },   { 107, 4, false, "Tempo: 1/16" },  { 108, 4, true, "Tempo: 1/16T" },
                           { 109, 5, false, "Tempo: 1/32" },  { 110, 5, true, "Tempo: 1/32T" } };

    SequencerSection section;
    EXPECT_EQ (section.menus.tempoMenu.getNumItems(), 11);

    for (const auto& c : cases)
    {
        section.menus.tempoMenuItemChosen (c.id);
        EXPECT_EQ (section.processor.currentRate.load(), c.rate) << c.id;
        EXPECT_EQ (section.processor.stepperTriplet.load(), c.triplet) << c.id;
        EXPECT_EQ (section.tempoLabel.getText(), c.label);
        EXPECT_EQ (tickedItems (section.menus.tempoMenu), std::vector<int> { c.id });

        // The same values from the processor (a preset or state) give the same label and tick.
        section.tempoLabel.setText ("x", juce::dontSendNotification);
        section.menus.updateTempoMenu();
        EXPECT_EQ (section.tempoLabel.getText(), c.label);
        EXPECT_EQ (tickedItems (section.menus.tempoMenu), std::vector<int> { c.id });
    }
}

TEST (TempoMenu, ABarTripletOrAnUnknownRateTicksNothingAndKeepsTheLabel)
{
    SequencerSection section;
    // 1/8 is chosen first so that the label kept afterwards can be checked.
    section.menus.tempoMenuItemChosen (105);

    struct Case { int rate; bool triplet; };
    // Rate 0 with triplet has no menu item, and 6 and -1 lie outside the rates 0 to 5.
    for (auto c : { Case { 0, true }, Case { 6, false }, Case { -1, false } })
    {
        section.processor.currentRate = c.rate;
        section.processor.stepperTriplet = c.triplet;
        section.menus.updateTempoMenu();
        EXPECT_EQ (section.tempoLabel.getText(), "Tempo: 1/8");
        EXPECT_TRUE (tickedItems (section.menus.tempoMenu).empty());
    }
}

TEST (SequencerHandOver, StripAndGridEditsReachTheClockWithinOneToThirtyTwo)
{
    SequencerSection section;
    // x = 4 + 20 * 6 + 9 = 133. The checks below expect this press to set seven steps.
    const auto down = juce::Point<int> (4 + 20 * 6 + 9, 8);
    section.strip.mouseDown (tumbalo::test::mouseAt (section.strip, down, down));
    section.menus.applyStripStepCount();
    EXPECT_EQ ((int) section.processor.arpeggiator.numSteps, 7);
    EXPECT_EQ (section.processor.sequencerSteps.load(), 7);
    EXPECT_EQ (section.grid.getActiveSteps(), 7);

    // Counts outside 1 to 32 written straight into the strip must still reach the clock clamped,
    // and the processor's stored count must equal the clock's.
    for (int count : { 0, -3, 33, 500 })
    {
        section.strip.stepCount = count; // a careless owner
        section.menus.applyStripStepCount();
        EXPECT_GE ((int) section.processor.arpeggiator.numSteps, 1);
        EXPECT_LE ((int) section.processor.arpeggiator.numSteps, 32);
        EXPECT_EQ (section.processor.sequencerSteps.load(), (int) section.processor.arpeggiator.numSteps);
    }

    struct Stored { int stored, shown; };
    // Stored counts outside 1 to 32 show as 32, while 9 is kept.
    for (auto c : { Stored { 0, 32 }, Stored { -4, 32 }, Stored { 40, 32 }, Stored { 9, 9 } })
    {
        section.processor.sequencerSteps = c.stored;
        section.menus.showProcessorPattern();
        EXPECT_EQ (section.strip.stepCount, c.shown) << c.stored;
        EXPECT_EQ ((int) section.processor.arpeggiator.numSteps, c.shown) << c.stored;
        EXPECT_EQ (section.grid.getActiveSteps(), c.shown) << c.stored;
    }
}

TEST (SequencerHandOver, AGridMessageStillQueuedNeverWritesTheOldGridOverANewPattern)
{
    SequencerSection section;
    // Both cells start off, and showProcessorPattern makes the grid match them.
    section.processor.arpeggiator.steps[0][0] = 0;
    section.processor.arpeggiator.steps[4][7] = 0;
    section.menus.showProcessorPattern();
    section.grid.setStep (0, 0, true, juce::sendNotificationSync); // the user's edit, message queued

    // A state replaces the pattern before the grid's message is handled.
    section.processor.arpeggiator.steps[4][7] = 1;
    // The copy must do both things: the user's edit at (0,0) lands, and the grid's stale off at
    // (4,7) does not overwrite the processor's new step.
    section.menus.copyGridToPattern();

    EXPECT_TRUE (section.processor.arpeggiator.steps[4][7].load() != 0) << "the new pattern stays";
    EXPECT_TRUE (section.processor.arpeggiator.steps[0][0].load() != 0) << "the user's own edit still lands";

    // Once the grid shows the processor again, a further copy keeps (4,7) on in both.
    section.menus.showProcessorPattern();
    section.menus.copyGridToPattern();
    EXPECT_TRUE (section.grid.getStep (4, 7));
    EXPECT_TRUE (section.processor.arpeggiator.steps[4][7].load() != 0);
}

TEST (SequencerHandOver, IndicatorFollowsTheClockButNeverPastTheCount)
{
    SequencerSection section;
    // A clock at -1 is expected to give indicatorStep -42, not any step from 0 to 31.
    section.processor.arpeggiator.currentStep = -1;
    section.menus.refreshIndicator();
    EXPECT_EQ (section.strip.indicatorStep, -42);

    section.processor.arpeggiator.currentStep = 31;
    section.menus.refreshIndicator();
    // This position and the later x of 43 for step 2 differ by 29 steps of 20 pixels each: 623 -
    // 43 = 580.
    EXPECT_EQ (section.strip.indicator.getX(), 623);

    section.strip.setStepCount (4);
    section.processor.arpeggiator.currentStep = 9; // the clock has not wrapped yet
    section.menus.refreshIndicator();
    // With four active steps, clock step 9 is expected to give indicatorStep 31, not 9.
    EXPECT_EQ (section.strip.indicatorStep, 31);
    section.processor.arpeggiator.currentStep = 2;
    section.menus.refreshIndicator();
    EXPECT_EQ (section.strip.indicator.getX(), 43);
}
