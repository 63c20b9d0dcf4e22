// The settings window: note names both ways, what is typed into the fields, what "Save",
// "Default" and "Cancel" write, and the round trip through the settings files into a processor.

#include "OverlaySupport.h"

using namespace tumbalo::editortest;

namespace
{
// Drives the settings window through the editor's own options menu, and flushes the message queue
// after each action so that deferred work has run before anything is checked.
class SettingsWindowTest : public EditorFixture
{
protected:
    SettingsWindow& settings() { return window().settingsWindow.get(); }

    void open()
    {
        // The options menu has to be filled before findItem can find "Settings" in it.
        window().initMorePopupMenu();
        findItem (window().optionsMenu, "Settings")->action();
        pumpPendingMessages();
    }

    void type (int slot, const juce::String& text)
    {
        // Passing true sends the change notification, so the window's own handling of typed text
        // runs, just as it would for a keystroke.
        settings().noteEditor (slot)->setText (text, true);
        pumpPendingMessages();
    }

    void click (juce::Button& button)
    {
        // In JUCE, triggerClick posts the click to the message thread, so the click only takes
        // effect after the pump.
        button.triggerClick();
        pumpPendingMessages();
    }
};

// Keeps every message the window broadcasts, so a test can check that a window sent nothing, or
// sent exactly one message.
struct ActionCounter : juce::ActionListener
{
    void actionListenerCallback (const juce::String& message) override { messages.add (message); }
    juce::StringArray messages;
};
} // namespace

// Middle C (60) is named C3, so the octave is note / 12 - 2: for 59, 59 / 12 = 4 gives octave 2,
// and 59 % 12 = 11 gives B, so "B2".
TEST (NoteNames, EveryNoteHasOneNameThatReadsBackAsIt)
{
    for (int note = 0; note < 128; ++note)
        EXPECT_EQ (SettingsWindow::noteNumber (SettingsWindow::noteName (note)), note) << note;

    struct Case { int note; const char* name; };
    // Sharps are used for C# and flats for Bb; notes outside 0 to 127 get an empty name.
    const Case cases[] { { 0, "C-2" }, { 13, "C#-1" }, { 22, "Bb-1" }, { 59, "B2" }, { 60, "C3" }, { 127, "G8" }, { -1, "" }, { 128, "" } };
    for (const auto& c : cases)
        EXPECT_EQ (SettingsWindow::noteName (c.note), c.name) << c.note;
}

TEST (NoteNames, TypedTextsAreSpeltAsTheListSpellsThem)
{
    struct Case { const char* typed; const char* shown; int note; };
    // The shown text is the list's own spelling of the note: "g#2" is 4 * 12 + 8 = 56, which the
    // list spells Ab2. "Cb-2" would be one below note 0, so it stays as typed and its note is -1.
    const Case cases[] {
        { "c#3", "C#3", 61 },   { "db3", "C#3", 61 },   { "e#3", "F3", 65 },    { "fb3", "E3", 64 },
        { "bb-1", "Bb-1", 22 }, { "g#2", "Ab2", 56 },   { "a#0", "Bb0", 34 },   { "C3", "C3", 60 },
        // Across the B-C boundary the octave moves with the letter.
        { "B#3", "C4", 72 },    { "Cb4", "B3", 71 },    { "b#-1", "C0", 24 },   { "cb-1", "B-2", 11 },
        // Beyond the ends nothing is named.
        { "Cb-2", "Cb-2", -1 }, { "B#8", "B#8", -1 },   { "Ab8", "Ab8", -1 },   { "G8", "G8", 127 },
        // Only four characters count.
        { "C#3x", "C#3x", -1 }, { "C#-12", "C#-1", 13 },
        // Partial and wrong texts.
        { "", "", -1 },         { "c", "C", -1 },       { "db", "C#", -1 },     { "H3", "H3", -1 },  { "x#", "X#", -1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        const auto shown = SettingsWindow::normaliseNoteText (c.typed);
        EXPECT_EQ (shown, c.shown);
        // A second pass must leave the text as it is, so rewriting a field's text does not go on
        // changing it.
        EXPECT_EQ (SettingsWindow::normaliseNoteText (shown), shown) << "settles after one pass";
        EXPECT_EQ (SettingsWindow::noteNumber (shown), c.note);
    }
}

// Each case types into its own slot, so earlier cases do not affect later ones; unknown text such
// as "zz" only gains a capital first letter, and its stored note is -1.
TEST_F (SettingsWindowTest, AFieldShowsAndStoresTheNoteTyped)
{
    open();
    struct Case { int slot; const char* typed; const char* shown; int note; };
    const Case cases[] { { 0, "db3", "C#3", 61 }, { 5, "B#3", "C4", 72 }, { 6, "cb4", "B3", 71 }, { 7, "zz", "Zz", -1 }, { 2, "", "", -1 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        type (c.slot, c.typed);
        EXPECT_EQ (settings().noteEditor (c.slot)->getText(), c.shown);
        EXPECT_EQ (settings().notes[(size_t) c.slot], c.note);
    }
}

// Whatever makes a slot invalid, the window stays open with a message, sends nothing and leaves
// the file as it was.
TEST_F (SettingsWindowTest, SaveRefusesAMappingThatWouldSilenceAnInstrument)
{
    struct Case { const char* why; std::function<void()> spoil; };
    const Case cases[] {
        { "empty field", [this] { type (1, ""); } },
        { "unknown name", [this] { type (4, "H3"); } },
        { "stop note out of range", [this] { type (SettingsWindow::stopSlot, "B#8"); } },
        { "stored value -1", [this] { processor.setInstrumentNote (0, -1); open(); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.why);
        // When no file exists, the empty string stands for it, so "still no file" also counts as
        // unchanged.
        const auto fileBefore = productSettingsXml() != nullptr ? productSettingsXml()->toString() : juce::String();
        // Sets note 0 back to a valid value before every case, because the last case leaves -1 in
        // the processor.
        processor.setInstrumentNote (0, 60);
        open();
        ActionCounter counter;
        settings().addActionListener (&counter);

        c.spoil();
        click (*settings().saveButton);

        EXPECT_TRUE (counter.messages.isEmpty());
        EXPECT_TRUE (settings().isVisible());
        EXPECT_TRUE (settings().getProblemText().contains ("needs a note")) << settings().getProblemText();
        const auto fileAfter = productSettingsXml() != nullptr ? productSettingsXml()->toString() : juce::String();
        EXPECT_EQ (fileAfter, fileBefore);
        // Calling saveSettings directly is refused as well, not only the button.
        EXPECT_FALSE (settings().saveSettings());
        // Track 0 is left out because the test itself set it to -1; tracks 1 to 5 must still hold
        // playable notes.
        for (int track = 1; track < 6; ++track)
            EXPECT_TRUE (juce::isPositiveAndBelow (processor.instrumentNote[(size_t) track].load(), 128));

        settings().removeActionListener (&counter);
        settings().setVisible (false);
    }
}

TEST_F (SettingsWindowTest, SavedSettingsReachTheProcessorAndANewProcessorThroughTheFile)
{
    open();
    // "C2" is (2 + 2) * 12 = 48, "f#4" is 6 * 12 + 6 = 78, and "C-1" is 1 * 12 = 12.
    type (0, "C2");
    type (3, "f#4");
    type (SettingsWindow::startSlot, "C-1");
    // dontSendNotification changes only the toggle's state, so what gets saved is read from the
    // toggles when Save runs.
    settings().startWithKeysToggle->setToggleState (true, juce::dontSendNotification);
    settings().resetToggle->setToggleState (false, juce::dontSendNotification);
    click (*settings().saveButton);
    pumpPendingMessages();

    EXPECT_FALSE (settings().isVisible());
    EXPECT_EQ (processor.instrumentNote[0].load(), 48);
    EXPECT_EQ (processor.instrumentNote[3].load(), 78);
    EXPECT_EQ (processor.arpeggiator.trackNote[3].load(), 78);
    EXPECT_EQ (processor.startNote.load(), 12);
    EXPECT_TRUE (processor.startWithKey.load());
    EXPECT_FALSE (processor.arpReset.load());

    const auto xml = productSettingsXml();
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getIntAttribute ("BassDrumNote"), 48);
    EXPECT_EQ (xml->getIntAttribute ("BongoNote"), 78);
    EXPECT_EQ (xml->getIntAttribute ("StartNote"), 12);
    EXPECT_EQ (xml->getIntAttribute ("StartWithKey"), 1);
    EXPECT_EQ (xml->getIntAttribute ("ArpReset"), 0);

    // A new processor must read these values back from the settings file.
    TumbaloAudioProcessor fresh;
    EXPECT_EQ (fresh.instrumentNote[0].load(), 48);
    EXPECT_EQ (fresh.instrumentNote[3].load(), 78);
    EXPECT_EQ (fresh.startNote.load(), 12);
    EXPECT_EQ (fresh.stopNote.load(), 74);
    EXPECT_TRUE (fresh.startWithKey.load());
    EXPECT_FALSE (fresh.arpReset.load());
}

TEST_F (SettingsWindowTest, DefaultFillsTheFieldsAndWritesNothingUntilSave)
{
    const auto& keys = NoteMap::settingKeys;
    // The test goes by the window's own keys and defaults, so it stays valid if the defaults
    // change.
    const auto& values = NoteMap::defaults;

    // Default, then Cancel: neither the file nor the processor changes.
    const auto fileText = []
    {
        const auto xml = productSettingsXml();
        return xml == nullptr ? juce::String ("<none>") : xml->toString();
    };
    const auto before = fileText();
    const auto congaHighBefore = processor.instrumentNote[2].load();
    open();
    type (2, "C0");
    settings().noteOffToggle->setToggleState (true, juce::dontSendNotification);
    ActionCounter counter;
    settings().addActionListener (&counter);

    click (*settings().defaultButton);

    EXPECT_TRUE (counter.messages.isEmpty());
    EXPECT_TRUE (settings().isVisible());
    EXPECT_EQ (juce::Array<int> (settings().notes.data(), 8), juce::Array<int> (values.data(), 8));
    // E3 is 5 * 12 + 4 = 64, the default for slot 2, which replaces the "C0" typed before.
    EXPECT_EQ (settings().noteEditor (2)->getText(), "E3");
    // Default turns reset on and note-off detection off, whatever the toggles showed before.
    EXPECT_TRUE (settings().resetToggle->getToggleState());
    EXPECT_FALSE (settings().noteOffToggle->getToggleState());
    EXPECT_EQ (fileText(), before) << "Default wrote the settings file";

    click (*settings().cancelButton);
    EXPECT_FALSE (settings().isVisible());
    EXPECT_EQ (fileText(), before) << "Default then Cancel wrote the settings file";
    EXPECT_EQ (processor.instrumentNote[2].load(), congaHighBefore);
    EXPECT_TRUE (counter.messages.isEmpty());

    // Default, then Save: the defaults are what is written.
    open();
    // JUCE's ActionBroadcaster does not add the same listener twice, so this second add still
    // gives one message for each broadcast.
    settings().addActionListener (&counter);
    type (2, "C0");
    click (*settings().defaultButton);
    click (*settings().saveButton);
    EXPECT_EQ (settings().getProblemText(), juce::String());

    const auto xml = productSettingsXml();
    ASSERT_NE (xml, nullptr);
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ (xml->getIntAttribute (keys[i]), values[i]) << keys[i];
    EXPECT_EQ (xml->getIntAttribute ("StartWithKey", -1), 0);
    EXPECT_EQ (xml->getIntAttribute ("DetectNoteOff", -1), 0);
    EXPECT_EQ (xml->getIntAttribute ("ArpReset", -1), 1);
    // Exactly one message: the Cancel in the first part sent nothing.
    EXPECT_EQ (counter.messages, juce::StringArray ("SettingsUpdated"));
    settings().removeActionListener (&counter);
}

TEST_F (SettingsWindowTest, CancelEscapeAndAClickOutsideTheControlsCloseWithoutSaving)
{
    struct Case { const char* how; std::function<void()> close; };
    const Case cases[] {
        { "Cancel", [this] { click (*settings().cancelButton); } },
        { "Escape in a field", [this] { settings().noteEditor (1)->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)); pumpPendingMessages(); } },
        { "dimmed area", [this] { settings().mouseDown (pressAt (settings(), { 5, 5 })); } },
        { "empty part of the box", [this] { settings().mouseDown (pressAt (settings(), { settings().boxX + 20, settings().boxY + 262 })); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.how);
        open();
        type (1, "C1");
        c.close();
        EXPECT_FALSE (settings().isVisible());
        // 62 (D3) is the note slot 1 held before "C1" (36) was typed.
        EXPECT_EQ (processor.instrumentNote[1].load(), 62);
        // The editor saves every setting, as the processor holds it, soon after it opens; when
        // that save comes (a busy machine delays it) must not matter: the typed note is never written.
        const auto xml = productSettingsXml();
        EXPECT_TRUE (xml == nullptr || xml->getIntAttribute ("CongaLowNote", 62) == 62)
            << (xml != nullptr ? xml->toString() : juce::String());

        open();
        // A reopened window shows the processor's value, not the text typed before it closed.
        EXPECT_EQ (settings().noteEditor (1)->getText(), "D3");
    }
}

TEST_F (SettingsWindowTest, FieldsKeepTheirKeysAndReturnSaves)
{
    open();
    auto* field = settings().noteEditor (0);
    // The field must consume these keys itself, so typing does not trigger the editor's shortcuts.
    for (const auto& key : { juce::KeyPress (juce::KeyPress::backspaceKey), juce::KeyPress (juce::KeyPress::spaceKey, {}, ' '), juce::KeyPress ('a', {}, 'a') })
        EXPECT_TRUE (field->keyPressed (key)) << key.getTextDescription();
    // Space is also consumed at the window's level.
    EXPECT_TRUE (settings().keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));

    // The toggles' tips are shown inside the window, and only while it shows.
    ASSERT_NE (settings().tooltipWindow, nullptr);
    EXPECT_EQ (settings().tooltipWindow->getParentComponent(), &settings());

    // No change notification is sent here, yet Return still saves D2 (4 * 12 + 2 = 50), so the
    // saved note must come from the field's text.
    settings().noteEditor (0)->setText ("D2", false);
    field->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    pumpPendingMessages();
    EXPECT_FALSE (settings().isVisible());
    EXPECT_EQ (processor.instrumentNote[0].load(), 50);
    // The tooltip window exists only while the settings window is shown.
    EXPECT_EQ (settings().tooltipWindow, nullptr);
}
