/*
 * Edits and stores the note mapping and sequencer key options in a dimmed overlay whose controls
 * are rebuilt from scratch on every resize. Text typed in a note field is normalised to the note
 * list's spelling and parsed into notes, one int per slot, with -1 where the text names no note.
 * updateFromValues spells notes back into the fields. saveAndAnnounce parses every field, puts a
 * refusal on the problem line if any note is outside 0..127, and otherwise writes the product
 * settings and broadcasts "SettingsUpdated". Nothing is written before that, so Cancel, Escape or
 * a click on the window itself leave the stored settings as they were.
 */
#include "editor/SettingsWindow.h"

#include "framework/look/CorvelLookAndFeel.h"
#include "framework/look/PanelPalette.h"

namespace
{
// Indexed by note % 12, so the list spells C#, F# as sharps and Eb, Ab, Bb as flats;
// normaliseNoteText maps every other spelling onto these.
const char* const pitchNames[12] { "C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B" };

// Semitones of the letters C D E F G A B above C.
int letterSemitone (juce::juce_wchar letter)
{
    switch (letter)
    {
        case 'C': return 0;
        case 'D': return 2;
        case 'E': return 4;
        case 'F': return 5;
        case 'G': return 7;
        case 'A': return 9;
        case 'B': return 11;
        // -1 marks a character that is no note letter; normaliseNoteText then skips the note
        // arithmetic and only runs the enharmonic pass.
        default: return -1;
    }
}

// Spellings the note list does not use, and the ones it uses for them (same octave digits).
const std::pair<const char*, const char*> enharmonics[] {
    { "Db", "C#" }, { "D#", "Eb" }, { "E#", "F" }, { "Fb", "E" }, { "Gb", "F#" },
    { "G#", "Ab" }, { "A#", "Bb" }, { "Cb", "B" }, { "B#", "C" },
};

// True for an optional minus followed by at least one digit: "8" and "-1" pass, "" and "-" fail,
// so a half-typed octave is never read by getIntValue as octave 0.
bool isOctaveText (const juce::String& text)
{
    auto digits = text.startsWithChar ('-') ? text.substring (1) : text;
    return digits.isNotEmpty() && digits.containsOnly ("0123456789");
}

} // namespace

SettingsWindow::SettingsWindow()
{
    // noteNames[i] equals noteName (i), so an index found in this list is the MIDI note number
    // itself.
    for (int note = 0; note < 128; ++note)
        noteNames.add (noteName (note));

    // The panel's palette: beige captions on the warm dark plate, light text in dark wells, amber
    // for what has the keyboard or is selected.
    namespace palette = corvel::PanelPalette;
    lookAndFeel.setColour (juce::GroupComponent::outlineColourId, juce::Colour (palette::faint));
    lookAndFeel.setColour (juce::GroupComponent::textColourId, juce::Colour (palette::label));
    palette::setTextFieldColours (lookAndFeel);
    lookAndFeel.setColour (juce::Label::textColourId, juce::Colour (textColour));
    lookAndFeel.setColour (juce::ToggleButton::textColourId, juce::Colour (textColour));

    setName ("Tumbalo");
    setAlwaysOnTop (true);
    setWantsKeyboardFocus (true);
}

SettingsWindow::~SettingsWindow()
{
    // The tooltip window was created with this window as its parent and goes first; clearChildren
    // then detaches the editors and destroys the created controls.
    tooltipWindow.reset();
    clearChildren();
}

//==============================================================================
juce::String SettingsWindow::noteName (int note)
{
    if (! juce::isPositiveAndBelow (note, 128))
        return {};

    // The octave is note / 12 - 2: 0 is "C-2", 60 is "C3", 127 is "G8" (127 % 12 = 7, 127 / 12 - 2
    // = 8).
    return juce::String (pitchNames[note % 12]) + juce::String (note / 12 - 2);
}

juce::String SettingsWindow::normaliseNoteText (const juce::String& typed)
{
    // Only the first four characters survive: "dB-10x" becomes "Db-1", which the arithmetic below
    // turns into note (-1 + 2) * 12 + 2 - 1 = 13, spelt "C#-1".
    auto text = typed.substring (0, 1).toUpperCase() + typed.substring (1, 2).toLowerCase() + typed.substring (2, 4);

    // A whole note is spelt from its number, so an accidental that crosses the B-C boundary moves
    // the octave with it.
    const auto semitone = letterSemitone (text[0]);
    if (semitone >= 0)
    {
        // '#' raises and a lower-case 'b' lowers; anything else counts as no accidental, and the
        // octave text then starts at the second character.
        const auto accidental = text[1] == '#' ? 1 : (text[1] == 'b' ? -1 : 0);
        const auto octaveText = text.substring (accidental != 0 ? 2 : 1);
        if (isOctaveText (octaveText))
        {
            // Example "E#4": (4 + 2) * 12 + 4 + 1 = 77, which noteName spells "F4" (77 % 12 = 5,
            // 77 / 12 - 2 = 4).
            const auto note = (octaveText.getIntValue() + 2) * 12 + semitone + accidental;
            // Out of range (Cb-2, B#8) it stays as typed and names no note.
            return juce::isPositiveAndBelow (note, 128) ? noteName (note) : text;
        }
    }

    // Reached only by a text with no complete octave, so each spelling is replaced wherever it
    // occurs with no octave change: "Db" becomes "C#", "B#" becomes "C".
    for (const auto& [from, to] : enharmonics)
        text = text.replace (from, to);

    return text;
}

int SettingsWindow::noteNumber (const juce::String& text)
{
    // Linear search over the 128 names, so the text must already be spelt as noteName spells it:
    // "C#3" gives 61, "Db3" gives -1.
    for (int note = 0; note < 128; ++note)
        if (noteName (note) == text)
            return note;

    return -1;
}

//==============================================================================
juce::TextEditor* SettingsWindow::noteEditor (int slot) const
{
    // Slots 0..5 are the instrument fields in the order of instrumentTexts. Any other slot that is
    // neither startSlot nor stopSlot gives nullptr, and before the first layout every editor is
    // null.
    if (juce::isPositiveAndBelow (slot, 6))
        return instrumentEditors[(size_t) slot].get();
    if (slot == startSlot)
        return startEditor.get();
    if (slot == stopSlot)
        return stopEditor.get();
    return nullptr;
}

int SettingsWindow::slotOf (const juce::TextEditor& editor) const
{
    // Compares addresses with each slot's editor, so an editor that belongs to no slot gives -1.
    for (int slot = 0; slot < numNotes; ++slot)
        if (noteEditor (slot) == &editor)
            return slot;
    return -1;
}

void SettingsWindow::updateFromValues()
{
    // setText with notification queues a change message that parses the shown name back into
    // notes; a stored value outside 0..127 shows as an empty field and parses back to -1, so it
    // stays invalid until edited.
    for (int slot = 0; slot < numNotes; ++slot)
        if (auto* editor = noteEditor (slot))
            editor->setText (noteName (notes[(size_t) slot]), true);

    if (stopEditor != nullptr && noteOffToggle != nullptr)
        stopEditor->setEnabled (! noteOffToggle->getToggleState());

    problemLabel.setText ({}, juce::dontSendNotification);
}

int SettingsWindow::firstInvalidNote() const
{
    // Reads notes, not the field texts, so a field whose change message is still queued counts
    // with its old value; saveAndAnnounce parses every field first for that reason.
    for (int slot = 0; slot < numNotes; ++slot)
        if (! juce::isPositiveAndBelow (notes[(size_t) slot], 128))
            return slot;
    return -1;
}

bool SettingsWindow::saveSettings()
{
    if (firstInvalidNote() >= 0)
        return false;

    // The settings are reloaded, then every note and toggle value is set, and one
    // saveProductSettings call writes them together.
    settings.loadProductSettings();
    for (int slot = 0; slot < numNotes; ++slot)
        settings.setProductInt (noteKeys[(size_t) slot], notes[(size_t) slot], false);

    // A toggle that does not exist yet counts as unticked (0).
    const auto ticked = [] (const std::unique_ptr<juce::ToggleButton>& toggle) { return toggle != nullptr && toggle->getToggleState() ? 1 : 0; };
    settings.setProductInt ("StartWithKey", ticked (startWithKeysToggle), false);
    settings.setProductInt ("DetectNoteOff", ticked (noteOffToggle), false);
    settings.setProductInt ("ArpReset", ticked (resetToggle), false);
    settings.saveProductSettings();
    return true;
}

void SettingsWindow::parseAllFields()
{
    for (int slot = 0; slot < numNotes; ++slot)
        if (auto* editor = noteEditor (slot))
            textEditorTextChanged (*editor);
}

void SettingsWindow::saveAndAnnounce()
{
    // The fields' change messages may still be queued; what the user sees is what is saved.
    parseAllFields();

    if (const auto slot = firstInvalidNote(); slot >= 0)
    {
        // An instrument field is named by its label up to the last colon ("Bass Drum:" gives "Bass
        // Drum"); any later slot is named Start or Stop.
        const juce::String field = slot < 6 ? instrumentLabels[(size_t) slot]->getText().upToLastOccurrenceOf (":", false, false)
                                            : juce::String (slot == startSlot ? "Start" : "Stop");
        problemLabel.setText (field + " needs a note from C-2 to G8.", juce::dontSendNotification);
        // The wrong field gets the keyboard, and nothing is written or broadcast.
        if (auto* editor = noteEditor (slot))
            editor->grabKeyboardFocus();
        return;
    }

    problemLabel.setText ({}, juce::dontSendNotification);
    saveSettings();
    sendActionMessage ("SettingsUpdated");
}

//==============================================================================
void SettingsWindow::clearChildren()
{
    // The editors stop reporting to this window before they are destroyed below.
    for (auto* editor : { startEditor.get(), stopEditor.get() })
        if (editor != nullptr)
            editor->removeListener (this);
    for (auto& editor : instrumentEditors)
        if (editor != nullptr)
            editor->removeListener (this);

    sequencerGroup.reset();
    noteMappingGroup.reset();
    for (auto& label : instrumentLabels)
        label.reset();
    for (auto& editor : instrumentEditors)
        editor.reset();
    cancelButton.reset();
    defaultButton.reset();
    saveButton.reset();
    startLabel.reset();
    startEditor.reset();
    stopLabel.reset();
    stopEditor.reset();
    resetToggle.reset();
    startWithKeysToggle.reset();
    noteOffToggle.reset();
}

void SettingsWindow::resized()
{
    // Centres the box: a 500 x 400 window gives boxX = (500 - 329) / 2 = 85 and boxY = (400 - 268)
    // / 2 = 66, and every control is then rebuilt at that offset.
    boxX = (getWidth() - boxWidth) / 2;
    boxY = (getHeight() - boxHeight) / 2;
    updateLayout();
}

void SettingsWindow::updateLayout()
{
    const auto at = [this] (juce::Component& child, int x, int y, int w, int h) { child.setBounds (boxX + x, boxY + y, w, h); };

    addAndMakeVisible (titleLabel);
    at (titleLabel, 0, 5, boxWidth, 29);
    titleLabel.setColour (juce::Label::textColourId, juce::Colour (corvel::PanelPalette::heading));
    titleLabel.setFont (corvel::CorvelLookAndFeel::boldFont (16.0f));
    titleLabel.setText ("Settings", juce::dontSendNotification);
    titleLabel.setJustificationType (juce::Justification::centred);

    // A new layout keeps what the toggles showed.
    const auto wasTicked = [] (const std::unique_ptr<juce::ToggleButton>& toggle, bool fallback) { return toggle != nullptr ? toggle->getToggleState() : fallback; };
    // Captured before clearChildren destroys the toggles; on the first layout there are none, so
    // each falls back to unticked. Field texts need no capture, because notes holds what was
    // parsed from them and updateFromValues spells it again.
    const auto reset = wasTicked (resetToggle, false);
    const auto withKeys = wasTicked (startWithKeysToggle, false);
    const auto noteOff = wasTicked (noteOffToggle, false);

    clearChildren();

    const auto makeGroup = [this] (const juce::String& text)
    {
        auto group = std::make_unique<juce::GroupComponent> (juce::String(), juce::translate (text));
        addAndMakeVisible (*group);
        group->setLookAndFeel (&lookAndFeel);
        return group;
    };
    const auto makeLabel = [this] (const juce::String& text, juce::Justification justification)
    {
        auto label = std::make_unique<juce::Label> (juce::String(), juce::translate (text));
        addAndMakeVisible (*label);
        label->setFont (corvel::CorvelLookAndFeel::regularFont (15.0f));
        label->setJustificationType (justification);
        label->setEditable (false);
        label->setLookAndFeel (&lookAndFeel);
        return label;
    };
    const auto makeEditor = [this]
    {
        auto editor = std::make_unique<juce::TextEditor>();
        addAndMakeVisible (*editor);
        editor->setMultiLine (false);
        editor->setReadOnly (false);
        editor->setCaretVisible (true);
        editor->setPopupMenuEnabled (true);
        editor->setFont (corvel::CorvelLookAndFeel::regularFont (15.0f));
        editor->setJustification (juce::Justification::centred);
        // The whole field is for the note: the longest names ("C#-1", "Bb-2") fit with room to spare.
        editor->setIndents (0, 0);
        editor->setBorder ({});
        editor->setLookAndFeel (&lookAndFeel);
        // Starts empty with no change message; updateFromValues fills it at the end of the layout.
        editor->setText ({}, false);
        return editor;
    };
    const auto makeButton = [this] (const juce::String& text)
    {
        auto button = std::make_unique<juce::TextButton> (juce::translate (text));
        addAndMakeVisible (*button);
        button->addListener (this);
        button->setLookAndFeel (&lookAndFeel);
        return button;
    };
    const auto makeToggle = [this] (const juce::String& text, const juce::String& tip, bool ticked)
    {
        auto toggle = std::make_unique<juce::ToggleButton> (juce::translate (text));
        addAndMakeVisible (*toggle);
        toggle->setTooltip (juce::translate (tip));
        toggle->addListener (this);
        toggle->setLookAndFeel (&lookAndFeel);
        // Set without notification, so rebuilding a toggle sends nothing to buttonClicked.
        toggle->setToggleState (ticked, juce::dontSendNotification);
        return toggle;
    };

    sequencerGroup = makeGroup ("Sequencer");
    noteMappingGroup = makeGroup ("Note Mapping");

    const char* const instrumentTexts[6] { "Bass Drum:", "Conga Low:", "Conga High:", "Bongo:", "Claves:", "Maracas:" };
    for (size_t i = 0; i < 6; ++i)
        instrumentLabels[i] = makeLabel (instrumentTexts[i], juce::Justification::centredRight);
    for (auto& editor : instrumentEditors)
        editor = makeEditor();

    cancelButton = makeButton ("Cancel");
    defaultButton = makeButton ("Default");
    saveButton = makeButton ("Save");
    startLabel = makeLabel ("Start:", juce::Justification::centredLeft);
    startEditor = makeEditor();
    stopLabel = makeLabel ("Stop:", juce::Justification::centredLeft);
    stopEditor = makeEditor();
    resetToggle = makeToggle ("Reset at every start", "Reset the index every time the Sequencer starts", reset);
    startWithKeysToggle = makeToggle ("Start/Stop with Keys", "When disabled, the sequencer will start when the project is playing or recording", withKeys);
    noteOffToggle = makeToggle ("Stop with Note Off", "Stop the sequencer when the Start Note is released", noteOff);

    at (*sequencerGroup, 152, 33, 168, 172);
    at (*noteMappingGroup, 8, 33, 136, 224);
    for (int i = 0; i < 6; ++i)
    {
        // Rows are 32 pixels apart from y 57: the sixth row (i = 5) spans 217..241, inside the
        // Note Mapping group's 33..257.
        at (*instrumentLabels[(size_t) i], 16, 57 + 32 * i, 80, 24);
        at (*instrumentEditors[(size_t) i], 98, 57 + 32 * i, noteFieldWidth, 24);
    }
    at (*startLabel, 160, 57, 48, 24);
    at (*startEditor, 208, 57, noteFieldWidth, 24);
    at (*stopLabel, 160, 89, 48, 24);
    at (*stopEditor, 208, 89, noteFieldWidth, 24);
    at (*startWithKeysToggle, 160, 121, 150, 24);
    at (*noteOffToggle, 160, 145, 150, 24);
    at (*resetToggle, 160, 169, 150, 24);
    at (*cancelButton, 151, 228, 52, 24);
    at (*defaultButton, 207, 228, 53, 24);
    at (*saveButton, 264, 228, 52, 24);

    addAndMakeVisible (problemLabel);
    // Sits between the bottom of the sequencer group (33 + 172 = 205) and the top of the buttons
    // (228).
    at (problemLabel, 148, 205, 176, 22);
    problemLabel.setFont (corvel::CorvelLookAndFeel::regularFont (12.0f));
    problemLabel.setColour (juce::Label::textColourId, juce::Colour (problemColour));
    problemLabel.setJustificationType (juce::Justification::centred);
    problemLabel.setMinimumHorizontalScale (0.7f);
    problemLabel.setInterceptsMouseClicks (false, false);

    // The result is used without a null check, so every slot below numNotes must map to an editor
    // created above.
    for (int slot = 0; slot < numNotes; ++slot)
        noteEditor (slot)->addListener (this);

    updateFromValues();
}

void SettingsWindow::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (dimColour));
    corvel::PanelPalette::drawPlate (g, juce::Rectangle<int> (boxX, boxY, boxWidth, boxHeight).toFloat(), 6.0f);
}

void SettingsWindow::mouseDown (const juce::MouseEvent&)
{
    // Reached only by clicks on the window itself rather than on a child control; hiding saves
    // nothing.
    setVisible (false);
}

void SettingsWindow::visibilityChanged()
{
    // One tip window per showing, a child of this window, dropped again as soon as the window
    // hides.
    if (isVisible() && tooltipWindow == nullptr)
        tooltipWindow = std::make_unique<juce::TooltipWindow> (this, tooltipDelayMs);
    else if (! isVisible())
        tooltipWindow.reset();
}

bool SettingsWindow::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress::escapeKey)
    {
        setVisible (false);
        return true;
    }
    if (key == juce::KeyPress::returnKey)
    {
        saveAndAnnounce();
        return true;
    }
    // Keys typed while the window shows are its own; a host never sees them.
    return true;
}

//==============================================================================
void SettingsWindow::buttonClicked (juce::Button* button)
{
    if (button == cancelButton.get())
    {
        setVisible (false);
    }
    else if (button == defaultButton.get())
    {
        // The toggles' click messages come back to buttonClicked and match none of its branches.
        notes = defaultNotes;
        resetToggle->setToggleState (true, juce::sendNotification);
        noteOffToggle->setToggleState (false, juce::sendNotification);
        startWithKeysToggle->setToggleState (false, juce::sendNotification);
        // Only the fields change: nothing is written until "Save", so "Cancel" still leaves the
        // stored settings as they were.
        updateFromValues();
    }
    else if (button == saveButton.get())
    {
        saveAndAnnounce();
    }
}

void SettingsWindow::textEditorTextChanged (juce::TextEditor& editor)
{
    // Setting a changed text sends a further change message; that pass finds the text already
    // normal, so the text is set at most once per edit.
    const auto text = normaliseNoteText (editor.getText());
    if (text != editor.getText())
        editor.setText (text, true);

    // noteNames is in MIDI order, so the index is the note: "C3" gives 60, and a partial text such
    // as "C" gives -1.
    if (const auto slot = slotOf (editor); slot >= 0)
        notes[(size_t) slot] = noteNames.indexOf (text);
}

void SettingsWindow::textEditorReturnKeyPressed (juce::TextEditor&)
{
    saveAndAnnounce();
}

void SettingsWindow::textEditorEscapeKeyPressed (juce::TextEditor&)
{
    setVisible (false);
}
