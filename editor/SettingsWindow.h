#pragma once

#include "editor/lAndF.h"
#include "framework/settings/GlobalSettings.h"
#include "processor/NoteMap.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

/**
    The settings overlay: which MIDI note plays each of the six instruments, which notes start and
    stop the sequencer, and the sequencer's three key options. It covers the whole main window,
    dims it and shows a centred 329 x 268 box.

    "Save" writes the product settings and sends "SettingsUpdated"; the main window then copies
    notes and toggles into the processor. "Default" only fills the fields and toggles with the
    defaults; like any other edit, they are written by "Save" and dropped by "Cancel". The window itself never touches the processor. A mapping
    that names no note (an empty or unknown text, or a stored value outside 0..127) is never saved:
    it would silence an instrument, so "Save" says which field is wrong and writes nothing.

    The note fields keep the keyboard while focused; Return saves, Escape closes without saving.

    Threads: message thread only.
*/
class SettingsWindow : public juce::Component,
                       public juce::Button::Listener,
                       public juce::TextEditor::Listener,
                       public juce::ActionBroadcaster
{
public:
    static constexpr int numNotes = NoteMap::numSlots;
    static constexpr int startSlot = NoteMap::startSlot;
    static constexpr int stopSlot = NoteMap::stopSlot;
    static constexpr std::array<int, numNotes> defaultNotes = NoteMap::defaults;
    static constexpr std::array<const char*, numNotes> noteKeys = NoteMap::settingKeys;
    static constexpr juce::uint32 dimColour = 0x805f5f5f;
    static constexpr juce::uint32 problemColour = 0xffe8a33d;
    static constexpr juce::uint32 textColour = 0xffd8cfc0;
    /** Wide enough for every note name in the field's font. */
    static constexpr int noteFieldWidth = 40;
    /** How long the pointer rests on a control before its tip shows (the main window's too). */
    static constexpr int tooltipDelayMs = 700;

    SettingsWindow();
    ~SettingsWindow() override;

    //==============================================================================
    /** The name of MIDI note 0..127 ("C-2" .. "G8"); empty for anything else. */
    static juce::String noteName (int note);

    /** A typed text as the field shows it: at most four characters, the letter upper case and the
        accidental lower case; a complete note is spelt as the list spells it, with the octave
        carried across the B-C boundary (B#3 is C4, Cb4 is B3); a partial text keeps its digits. */
    static juce::String normaliseNoteText (const juce::String& typed);

    /** The MIDI note a normalised text names, or -1. */
    static int noteNumber (const juce::String& text);

    //==============================================================================
    /** Shows the names of notes in the eight fields; the stop field is enabled exactly while
        "Stop with Note Off" is not ticked. */
    void updateFromValues();

    /** Writes the eight notes and the three toggles to the product settings file; false (and
        nothing written) when a note is not 0..127. */
    bool saveSettings();

    /** The first field (0..7) whose note is not 0..127, or -1 when every note is playable. */
    int firstInvalidNote() const;

    /** Re-reads every field's text now, as its asynchronous change message would. */
    void parseAllFields();

    /** The text of the problem line under the sequencer group (empty when there is none). */
    juce::String getProblemText() const { return problemLabel.getText(); }

    juce::TextEditor* noteEditor (int slot) const;

    //==============================================================================
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;
    void textEditorTextChanged (juce::TextEditor&) override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void textEditorEscapeKeyPressed (juce::TextEditor&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void visibilityChanged() override;

    //==============================================================================
    GlobalSettings settings;
    lAndF lookAndFeel;
    juce::StringArray noteNames;
    std::array<int, numNotes> notes = defaultNotes;
    std::unique_ptr<juce::GroupComponent> sequencerGroup, noteMappingGroup;
    std::array<std::unique_ptr<juce::Label>, 6> instrumentLabels;
    std::array<std::unique_ptr<juce::TextEditor>, 6> instrumentEditors;
    std::unique_ptr<juce::TextButton> cancelButton, defaultButton, saveButton;
    std::unique_ptr<juce::Label> startLabel;
    std::unique_ptr<juce::TextEditor> startEditor;
    std::unique_ptr<juce::Label> stopLabel;
    std::unique_ptr<juce::TextEditor> stopEditor;
    std::unique_ptr<juce::ToggleButton> resetToggle, startWithKeysToggle, noteOffToggle;
    juce::Label titleLabel;
    juce::Label problemLabel;
    lAndF tickLookAndFeel;
    int boxWidth = 329, boxHeight = 268;
    int boxX = 1, boxY = 1;
    /** Exists only while the window shows, inside it: a hidden window costs no timer, and the tips
        never need a desktop window of their own over the host. */
    std::unique_ptr<juce::TooltipWindow> tooltipWindow;

private:
    void updateLayout();
    void saveAndAnnounce();
    void clearChildren();
    int slotOf (const juce::TextEditor&) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsWindow)
};
