#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The overlay that asks for the name of a new pattern file: it dims the main window and shows a
    centred 230 x 108 box with a prompt, a field, "Cancel" and "Save".

    "Save" (or Return) with a non-empty field keeps the text as the pattern name and sends
    "SavePatternButtonClicked"; the main window then checks the name, writes the file and hides the
    window. This window writes nothing; when the main window refuses a name it says why here
    (showProblem) and the window stays open.

    The field keeps the keyboard while focused (a host never sees keys typed into it); Escape closes
    the window without saving. Tab and Shift+Tab move the focus round the field, "Cancel" and
    "Save" (a focused key shows its amber ring; Return presses it).

    Threads: message thread only.
*/
class SetPatternNameWindow : public juce::Component,
                             public juce::Button::Listener,
                             public juce::TextEditor::Listener,
                             public juce::ActionBroadcaster
{
public:
    static constexpr juce::uint32 dimColour = 0x805f5f5f;
    static constexpr juce::uint32 problemColour = 0xffe8a33d;

    SetPatternNameWindow();
    ~SetPatternNameWindow() override;

    /** Sets the field's text (with a change notification) and clears any problem shown. */
    void setPatternName (const juce::String& text);

    /** The name taken at the last "Save" or Return, not the field's live text. */
    juce::String getPatternName() const { return patternName; }

    /** Says a name was refused: a short note in place of the prompt (until the field changes) and
        the whole reason in a message box. */
    void showProblem (const juce::String& text);
    juce::String getPromptText() const { return promptLabel.getText(); }

    /** Shows the window with an empty field that has the keyboard focus. */
    void open();

    //==============================================================================
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;
    void textEditorTextChanged (juce::TextEditor&) override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void textEditorEscapeKeyPressed (juce::TextEditor&) override;
    bool keyPressed (const juce::KeyPress&) override;

    //==============================================================================
    juce::TextButton saveButton, cancelButton;
    juce::Label promptLabel;
    /** The name field: a pasted line break is kept (and then refused by the name rule), never turned
        into a blank. */
    struct NameField  : public juce::TextEditor
    {
        void insertTextAtCaret (const juce::String&) override;
    };

    NameField nameEditor;
    juce::Component boxComponent;
    juce::String patternName;
    int boxWidth = 230, boxHeight = 108;
    int boxX = 1, boxY = 1;

private:
    void updateLayout();
    void moveFocus (bool forwards);
    void pressFocusedKey();
    void takeName();
    void showPrompt();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SetPatternNameWindow)
};
