// What the main window does when its controls report: knob values and gestures (shift moves a
// whole row), the bypass, mute and solo buttons, the lock actions and the preset drop-down.

#include "EditorTestSupport.h"

using namespace tumbalo::editortest;

namespace
{
// Builds the ids of one row: a parameter kind for each of the six instruments, with four
// parameters per instrument. For example, kind 1 gives 1, 5, 9, 13, 17 and 21.
std::vector<int> row (int kind)
{
    std::vector<int> ids;
    for (int instrument = 0; instrument < 6; ++instrument)
        ids.push_back (4 * instrument + kind);
    return ids;
}

// Adds nothing to the shared fixture; the name groups these tests.
class EditorListeners : public EditorFixture {};
} // namespace

TEST_F (EditorListeners, AKnobValueReachesItsParameterOrWithShiftItsWholeRow)
{
    // written lists every parameter id that must take the knob's new value; all other ids must
    // keep their value exactly.
    struct Case { int id; bool shift; std::vector<int> written; };
    // The ids follow 4 * instrument + kind: 9 is instrument 2, kind 1, and 22 is instrument 5,
    // kind 2. Id 24 is past the six rows of four, so shift writes only that id.
    const Case cases[] {
        { 9, false, { 9 } },          // Conga High Pan
        { 9, true, row (1) },         // every Pan
        { 0, true, row (0) },         // every Volume
        { 22, true, row (2) },        // every Pitch
        { 24, true, { 24 } },         // Drive has no row
        { 26, false, { 26 } },        // Master Gain
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("parameter " + std::to_string (c.id) + (c.shift ? " with shift" : ""));
        // Takes a snapshot of every parameter, so a write that leaks outside the expected ids
        // shows up as an exact mismatch.
        std::array<float, TumbaloAudioProcessor::numParameters> before {};
        for (int id = 0; id < TumbaloAudioProcessor::numParameters; ++id)
            before[(size_t) id] = parameter (id).getValue();

        auto* knob = knobFor (c.id);
        ASSERT_NE (knob, nullptr);
        // Picks a target on the other side of 0.5 from the current value, so the knob really
        // moves. A value of 0.3 gives 0.79, and 0.6 gives 0.21.
        const auto target = before[(size_t) c.id] > 0.5f ? 0.21f : 0.79f;
        {
            // Holds shift only while the value is set, and releases it before the checks.
            const ScopedShift shift (c.shift);
            knob->setValue (target, juce::sendNotificationSync);
        }

        for (int id = 0; id < TumbaloAudioProcessor::numParameters; ++id)
        {
            const bool written = std::find (c.written.begin(), c.written.end(), id) != c.written.end();
            if (written)
                EXPECT_NEAR (parameter (id).getValue(), target, 1.0e-6) << "parameter " << id;
            else
                EXPECT_EQ (parameter (id).getValue(), before[(size_t) id]) << "parameter " << id;
        }
    }
}

TEST_F (EditorListeners, AKnobDragWrapsEveryParameterItWritesInOneGesture)
{
    // Records parameter events as strings: "b" for a gesture begin, "v" for a value and "e" for an
    // end, each followed by the id.
    ParameterLog log (processor);
    auto* knob = knobFor (9);
    ASSERT_NE (knob, nullptr);

    // Shift held for the whole drag: six gestures, each opened once and closed once.
    {
        const ScopedShift shift (true);
        // Shift is already held when the drag starts, so every Pan in row 1 opens its gesture
        // here.
        window().sliderDragStarted (knob);
        knob->setValue (0.3, juce::sendNotificationSync);
        knob->setValue (0.35, juce::sendNotificationSync);
        window().sliderDragEnded (knob);
    }
    for (const auto id : row (1))
    {
        EXPECT_EQ (log.count ("b" + std::to_string (id)), 1) << id;
        EXPECT_EQ (log.count ("e" + std::to_string (id)), 1) << id;
        EXPECT_NEAR (parameter (id).getValue(), 0.35f, 1.0e-6);
    }

    // Shift pressed in the middle of a drag: whatever was opened is closed, nothing twice.
    log.clear();
    // This drag starts without shift, so only id 9 opens a gesture. Shift is then pressed for one
    // value in the middle of the drag.
    window().sliderDragStarted (knob);
    knob->setValue (0.5, juce::sendNotificationSync);
    {
        const ScopedShift shift (true);
        knob->setValue (0.55, juce::sendNotificationSync);
    }
    window().sliderDragEnded (knob);
    for (const auto id : row (1))
    {
        // Whatever extra gestures shift opened must be closed by the drag's end, and no id may
        // open more than once.
        EXPECT_EQ (log.count ("b" + std::to_string (id)), log.count ("e" + std::to_string (id))) << id;
        EXPECT_LE (log.count ("b" + std::to_string (id)), 1) << id;
    }
    EXPECT_EQ (log.count ("b9"), 1);
}

TEST_F (EditorListeners, TheBypassButtonWritesBypassInsideAGestureAndMuteButtonsWriteWithoutOne)
{
    ParameterLog log (processor);

    window().bypassButton.triggerClick();
    // Runs queued messages before checking, in case the click's effects are posted rather than
    // done at once.
    pumpPendingMessages();
    EXPECT_EQ (parameter (27).getValue(), 1.0f);
    // Bypass must arrive wrapped in one begin/end pair, while a mute below writes only a value.
    EXPECT_EQ (log.events, (std::vector<std::string> { "b27", "v27", "e27" }));
    EXPECT_TRUE (processor.bypassed.load());

    log.clear();
    window().muteButtons[2].triggerClick();
    pumpPendingMessages();
    EXPECT_EQ (parameter (11).getValue(), 1.0f);
    EXPECT_TRUE (processor.instrumentMuted[2].load());
    EXPECT_EQ (log.events, (std::vector<std::string> { "v11" }));

    // A second click toggles the mute back, and both the parameter and the processor flag follow.
    window().muteButtons[2].triggerClick();
    pumpPendingMessages();
    EXPECT_EQ (parameter (11).getValue(), 0.0f);
    EXPECT_FALSE (processor.instrumentMuted[2].load());
}

TEST_F (EditorListeners, SoloMutesTheOtherTracksWithoutTouchingTheirMuteParameters)
{
    // Track 3's own Mute parameter is on before anything is soloed.
    window().muteButtons[3].triggerClick();
    pumpPendingMessages();
    ASSERT_EQ (parameter (15).getValue(), 1.0f);

    // muted is the expected silenced state of each of the six tracks after that solo button is
    // clicked.
    struct Step { int soloClicked; std::array<bool, 6> muted; };
    // The last step shows track 3 silenced again by its own Mute once no solo is left.
    const Step steps[] {
        { 0, { false, true, true, true, true, true } },      // Bass Drum soloed
        { 4, { false, true, true, true, false, true } },     // and Claves
        { 0, { true, true, true, true, false, true } },      // Bass Drum unsoloed
        { 4, { false, false, false, true, false, false } },  // the last solo off: each track's own Mute again
    };

    for (const auto& step : steps)
    {
        window().soloButtons[(size_t) step.soloClicked].triggerClick();
        pumpPendingMessages();
        for (size_t t = 0; t < 6; ++t)
        {
            EXPECT_EQ (processor.isInstrumentSilenced (t), step.muted[t]) << "track " << t;
            EXPECT_EQ (window().muteButtons[t].getToggleState(), step.muted[t]) << "track " << t;
        }
    }

    // Solo silences tracks without writing Mute parameters: only track 3's id 15, set earlier, is
    // on.
    for (int t = 0; t < 6; ++t)
        EXPECT_EQ (parameter (4 * t + 3).getValue(), t == 3 ? 1.0f : 0.0f) << "Mute parameter of track " << t;
}

TEST_F (EditorListeners, MutingASoloedTrackEndsItsSoloAndTheOthersFollowTheSolosLeftOrTheirOwnMutes)
{
    // Claves and Bass Drum soloed; muting the Bass Drum ends its solo, Claves' solo goes on.
    window().soloButtons[0].triggerClick();
    window().soloButtons[4].triggerClick();
    pumpPendingMessages();
    // Muting the soloed Bass Drum also turns on its Mute parameter, id 3.
    window().muteButtons[0].triggerClick();
    pumpPendingMessages();

    EXPECT_FALSE (window().soloButtons[0].getToggleState());
    EXPECT_EQ (parameter (3).getValue(), 1.0f);
    // With Claves' solo left, every track but 4 is silenced.
    for (size_t t = 0; t < 6; ++t)
        EXPECT_EQ (processor.isInstrumentSilenced (t), t != 4) << "track " << t;

    // Muting Claves ends the last solo: every track follows its own Mute parameter.
    window().muteButtons[4].triggerClick();
    pumpPendingMessages();

    EXPECT_FALSE (window().soloButtons[4].getToggleState());
    for (size_t t = 0; t < 6; ++t)
    {
        // After both mutes, only tracks 0 and 4 have their Mute parameter on.
        const bool mutedByParameter = t == 0 || t == 4;
        EXPECT_EQ (processor.isInstrumentSilenced (t), mutedByParameter) << "track " << t;
        EXPECT_EQ (window().muteButtons[t].getToggleState(), mutedByParameter) << "track " << t;
    }
}

TEST_F (EditorListeners, LockActionsRebuildTheLockedListWithBypassAlwaysInIt)
{
    struct Step { const char* action; int lockKnobFor; juce::StringArray expected; };

    // Builds the full lock list: the name of each knob's parameter, cut at 50 characters, plus
    // Bypass.
    juce::StringArray all;
    for (auto* knob : window().knobs)
        all.add (knob->parameter->getName (50));
    all.add ("Bypass");

    const Step steps[] {
        { "LockParameterUpdate", 0, { "Bass Drum Volume", "Bypass" } },
        { "LockParameterAll", -1, all },
        { "unLockParameterAll", -1, { "Bypass" } },
        { "midiLearning", -1, { "Bypass" } },   // not a lock action: the list stays
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.action);
        if (step.lockKnobFor >= 0)
            knobFor (step.lockKnobFor)->setLocked (true);

        window().actionListenerCallback (step.action);

        auto listed = processor.getLockedParameters();
        auto expected = step.expected;
        // Sorts both lists, so only which names are present is compared, not their order.
        listed.sort (false);
        expected.sort (false);
        EXPECT_EQ (listed, expected);
    }
}

TEST_F (EditorListeners, APresetPickedInTheDropDownIsLoadedAndShownAtOnce)
{
    GlobalSettings settings;
    const auto file = settings.getPresetsFolder().getChildFile ("User").getChildFile ("Dropdown Test.olp");
    // Saves the preset with parameter 0 at 0.25 and bypass off.
    parameter (0).setValueNotifyingHost (0.25f);
    parameter (27).setValueNotifyingHost (0.0f);
    ASSERT_TRUE (processor.savePresetToFile (file).wasOk());
    // Moves the value away and refreshes the window, so the knob shows 0.9 before the load; a knob
    // at 0.25 afterwards proves the load reached it.
    parameter (0).setValueNotifyingHost (0.9f);
    window().timerCallback (TumbaloPluginWindow::refreshTimerId);

    window().presetMenu.setCurrentPreset (file.getFullPathName(), false, true);
    ASSERT_EQ (window().presetMenu.getCurrentPresetPath(), file.getFullPathName());
    // Calls the change callback directly, as if the drop-down had broadcast the new choice.
    window().changeListenerCallback (&window().presetMenu);

    EXPECT_EQ (processor.getCurrentPresetName(), file.getFullPathName());
    EXPECT_NEAR (parameter (0).getValue(), 0.25f, 1.0e-6);
    EXPECT_NEAR (knobFor (0)->getValue(), 0.25, 1.0e-6);
    // Deletes the preset, so later tests do not find it in the User bank.
    file.deleteFile();
}
