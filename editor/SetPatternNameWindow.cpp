#include "editor/SetPatternNameWindow.h"

#include "framework/CorvelLookAndFeel.h"
#include "framework/Dialogs.h"
#include "presets/PresetBrowserMetadataEditor.h"

namespace
{
const char* const promptText = "Set a name for this preset:";
const char* const problemPromptText = "Please choose another name:";
}

SetPatternNameWindow::SetPatternNameWindow()
{
    nameEditor.setPasswordCharacter (0);
    nameEditor.setMultiLine (false);
    // No length limit here: the name rule refuses a name that is too long, with its reason, instead
    // of the field cutting it short.
    updateLayout();
    repaint();
    setAlwaysOnTop (true);
    setWantsKeyboardFocus (true);
}

SetPatternNameWindow::~SetPatternNameWindow()
{
    nameEditor.removeListener (this);
}

void SetPatternNameWindow::setPatternName (const juce::String& text)
{
    nameEditor.setText (text, true);
    saveButton.setEnabled (nameEditor.getText().isNotEmpty());
    showPrompt();
}

void SetPatternNameWindow::open()
{
    setPatternName ({});
    setVisible (true);
    toFront (false);
    if (isShowing())
        nameEditor.grabKeyboardFocus();
}

void SetPatternNameWindow::NameField::insertTextAtCaret (const juce::String& text)
{
    corvel::PresetBrowserMetadataEditor::insertKeepingLineBreaks (*this, text);
}

void SetPatternNameWindow::showProblem (const juce::String& text)
{
    promptLabel.setColour (juce::Label::textColourId, juce::Colour (problemColour));
    promptLabel.setFont (corvel::CorvelLookAndFeel::boldFont (13.0f));
    promptLabel.setText (problemPromptText, juce::dontSendNotification);
    corvel::Dialogs::message (*this, "Problem saving pattern", text, {});
}

void SetPatternNameWindow::showPrompt()
{
    promptLabel.setColour (juce::Label::textColourId, juce::Colour (promptColour));
    promptLabel.setFont (corvel::CorvelLookAndFeel::boldFont (16.0f));
    promptLabel.setText (promptText, juce::dontSendNotification);
}

//==============================================================================
void SetPatternNameWindow::resized()
{
    boxX = (getWidth() - boxWidth) / 2;
    boxY = (getHeight() - boxHeight) / 2;
    updateLayout();
}

void SetPatternNameWindow::updateLayout()
{
    const auto at = [this] (juce::Component& child, int x, int y, int w, int h) { child.setBounds (boxX + x, boxY + y, w, h); };

    addAndMakeVisible (boxComponent);
    at (boxComponent, 0, 0, boxWidth, boxHeight);

    addAndMakeVisible (promptLabel);
    // Wide enough for the longest refusal; the prompt itself fits the first 172 pixels.
    at (promptLabel, 12, 12, 206, 22);
    promptLabel.setMinimumHorizontalScale (0.8f);
    promptLabel.setInterceptsMouseClicks (false, false);
    showPrompt();

    addAndMakeVisible (nameEditor);
    at (nameEditor, 15, 38, 200, 24);
    nameEditor.setFont (corvel::CorvelLookAndFeel::regularFont (15.0f));
    nameEditor.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff46494c));
    nameEditor.setColour (juce::TextEditor::textColourId, juce::Colour (0xffd9dde4));
    nameEditor.setColour (juce::TextEditor::highlightColourId, juce::Colour (0xffa0a7ac));
    nameEditor.setColour (juce::TextEditor::highlightedTextColourId, juce::Colour (0xff55585a));
    nameEditor.setColour (juce::CaretComponent::caretColourId, juce::Colour (0xffa0a7ac));
    nameEditor.setColour (juce::TextEditor::outlineColourId, juce::Colour (0x00000000));
    nameEditor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0x00000000));
    nameEditor.applyColourToAllText (juce::Colour (0xffd9dde4));
    nameEditor.removeListener (this);
    nameEditor.addListener (this);

    for (auto [button, x, text] : { std::tuple { &cancelButton, 14, "Cancel" }, std::tuple { &saveButton, 135, "Save" } })
    {
        addAndMakeVisible (*button);
        at (*button, x, 72, 82, 22);
        button->removeListener (this);
        button->addListener (this);
        button->setColour (juce::TextButton::buttonColourId, juce::Colour (0x00000000));
        button->setColour (juce::TextButton::buttonOnColourId, juce::Colour (0x00000000));
        button->setColour (juce::TextButton::textColourOffId, juce::Colour (0xb2ffffff));
        button->setColour (juce::TextButton::textColourOnId, juce::Colour (0xffffffff));
        button->setColour (juce::ComboBox::outlineColourId, juce::Colour (0x00000000));
        button->setButtonText (text);
    }
}

void SetPatternNameWindow::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (dimColour));
    g.setColour (juce::Colour (boxColour));
    g.fillRoundedRectangle ((float) boxX, (float) boxY, (float) boxWidth, (float) boxHeight, 6.0f);
    saveButton.setEnabled (nameEditor.getText().isNotEmpty());
}

void SetPatternNameWindow::mouseDown (const juce::MouseEvent&)
{
    setVisible (false);
}

bool SetPatternNameWindow::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress::escapeKey)
        setVisible (false);
    else if (key == juce::KeyPress::returnKey)
        takeName();

    // Keys typed while the window shows are its own; a host never sees them.
    return true;
}

//==============================================================================
void SetPatternNameWindow::takeName()
{
    patternName = nameEditor.getText();
    if (patternName.isNotEmpty())
        sendActionMessage ("SavePatternButtonClicked");
}

void SetPatternNameWindow::buttonClicked (juce::Button* button)
{
    if (button == &saveButton)
        takeName();
    else if (button == &cancelButton)
        setVisible (false);
}

void SetPatternNameWindow::textEditorTextChanged (juce::TextEditor&)
{
    saveButton.setEnabled (nameEditor.getText().isNotEmpty());
    showPrompt();
}

void SetPatternNameWindow::textEditorReturnKeyPressed (juce::TextEditor&)
{
    takeName();
}

void SetPatternNameWindow::textEditorEscapeKeyPressed (juce::TextEditor&)
{
    setVisible (false);
}
