#include "editor/SetPatternNameWindow.h"

#include "framework/look/CorvelLookAndFeel.h"
#include "framework/look/PanelPalette.h"
#include "framework/windows/Dialogs.h"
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

    // A click on a key leaves the keyboard with the name field, so that after a refusal (and its
    // message box) typing goes on in the field.
    cancelButton.setMouseClickGrabsKeyboardFocus (false);
    saveButton.setMouseClickGrabsKeyboardFocus (false);

    // Tab and Shift+Tab go round the field and the keys (Save only while there is a name to save)
    // and never leave the window for the panel behind it.
    setFocusContainerType (juce::Component::FocusContainerType::keyboardFocusContainer);
    int order = 0;
    for (auto* control : std::initializer_list<juce::Component*> { &nameEditor, &cancelButton, &saveButton })
        control->setExplicitFocusOrder (++order);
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
    promptLabel.setColour (juce::Label::textColourId, juce::Colour (corvel::PanelPalette::heading));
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
    // The panel's style: a dark recessed field with light text and amber selection, caret and focus.
    namespace palette = corvel::PanelPalette;
    palette::setTextFieldColours (nameEditor);
    nameEditor.applyColourToAllText (juce::Colour (palette::heading));
    nameEditor.removeListener (this);
    nameEditor.addListener (this);

    for (auto [button, x, text] : { std::tuple { &cancelButton, 14, "Cancel" }, std::tuple { &saveButton, 135, "Save" } })
    {
        addAndMakeVisible (*button);
        at (*button, x, 72, 82, 22);
        button->removeListener (this);
        button->addListener (this);
        palette::setKeyButtonColours (*button);
        button->setColour (juce::ComboBox::outlineColourId, juce::Colour (0x00000000));
        button->setButtonText (text);
    }
}

void SetPatternNameWindow::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (dimColour));
    corvel::PanelPalette::drawPlate (g, juce::Rectangle<int> (boxX, boxY, boxWidth, boxHeight).toFloat(), 6.0f);
    saveButton.setEnabled (nameEditor.getText().isNotEmpty());
}

void SetPatternNameWindow::mouseDown (const juce::MouseEvent&)
{
    setVisible (false);
}

bool SetPatternNameWindow::keyPressed (const juce::KeyPress& key)
{
    if (key.getKeyCode() == juce::KeyPress::tabKey)
        moveFocus (! key.getModifiers().isShiftDown());
    else if (key == juce::KeyPress::escapeKey)
        setVisible (false);
    else if (key == juce::KeyPress::returnKey)
        takeName();
    else if (key == juce::KeyPress::spaceKey)
        pressFocusedKey();

    // Keys typed while the window shows are its own; a host never sees them.
    return true;
}

void SetPatternNameWindow::pressFocusedKey()
{
    // A focused key answers Space as a key of any toolkit does (JUCE's answer only Return); the
    // field, when focused, takes Space as text before it comes here.
    if (auto* key = dynamic_cast<juce::Button*> (juce::Component::getCurrentlyFocusedComponent()))
        if (isParentOf (key) && key->isEnabled())
            key->triggerClick();
}

void SetPatternNameWindow::moveFocus (bool forwards)
{
    // Every key typed here is the window's own, Tab included: it moves the focus itself rather
    // than leaving Tab to the host.
    auto* focused = juce::Component::getCurrentlyFocusedComponent();

    if (focused != nullptr && isParentOf (focused))
        focused->moveKeyboardFocusToSibling (forwards);
    else
        nameEditor.grabKeyboardFocus();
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
