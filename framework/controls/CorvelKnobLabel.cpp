/*
 * Drives the knob's text label, which shows the display name while idle and the formatted value
 * while the knob is hovered, dragged or edited. A timer with id 0 polls hover and editing state
 * and returns the label to the name once the pointer has left. Typed label text is converted
 * through the parameter and set as the value inside a drag-style gesture. The label's editor is
 * moved while it is shown and put back when it is hidden.
 */
#include "framework/controls/CorvelKnob.h"

namespace corvel
{
juce::String CorvelKnob::getTextFromValue (double v)
{
    // Without a parameter the text is a fixed placeholder.
    if (parameter == nullptr)
        return "na";

    auto text = parameter->getText ((float) v, 4);
    // The value text is limited to 4 characters, and the name, limited to 50, is prefixed only
    // when showNameInText is set.
    return showNameInText ? parameter->getName (50) + ": " + text : text;
}

void CorvelKnob::setDisplayName (const juce::String& name)
{
    parameterName = name;
    showNameIfIdle();
}

void CorvelKnob::showValueText()
{
    valueLabel.setText (getTextFromValue (getValue()), juce::dontSendNotification);
}

void CorvelKnob::labelShowsValue()
{
    // While the name is shown, value changes leave the label alone; the hover timer brings the
    // value back.
    if (! showName)
        showValueText();
}

void CorvelKnob::showNameIfIdle()
{
    // The name replaces the value only when nobody hovers the knob or label and nothing is being
    // edited, so it never overwrites text being read or typed.
    if (showName && ! isMouseOverOrDragging() && ! valueLabel.isMouseOver() && ! valueLabel.isBeingEdited())
        valueLabel.setText (parameterName, juce::dontSendNotification);
}

void CorvelKnob::setShowName (bool shouldShowName)
{
    showName = shouldShowName;

    if (showName)
        showNameIfIdle();
    else
        showValueText();
}

void CorvelKnob::setFont (const juce::Font& font)
{
    labelFont = font;
    valueLabel.setFont (font);
    updateValueFont();
    repaint();
}

void CorvelKnob::setLabelEditable (bool onDoubleClick)
{
    valueLabel.setEditable (false, onDoubleClick, false);
}

void CorvelKnob::setLabelTextColour (juce::Colour colour)
{
    valueLabel.setColour (juce::Label::textColourId, colour);
}

void CorvelKnob::placeLabel()
{
    // The label sits 6 px under the frame, scaled by imageScale, spanning the knob's full width at
    // 16 px high.
    valueLabel.setBounds ((int) labelX, (frameHeight + 6) / imageScale, getWidth(), 16);
}

void CorvelKnob::setupLabel()
{
    addAndMakeVisible (valueLabel);
    valueLabel.setFont (labelFont);
    valueLabel.setJustificationType (juce::Justification::centred);
    valueLabel.setText (parameterName, juce::dontSendNotification);
    valueLabel.setEditable (false, true, false);
    // Removing before adding keeps a repeated setup from registering the knob twice.
    valueLabel.removeListener (this);
    valueLabel.addListener (this);
    valueLabel.removeMouseListener (this);
    valueLabel.addMouseListener (this, true);
}

void CorvelKnob::timerCallback (int timerId)
{
    // Only timer 0 belongs to the label; other ids are ignored here.
    if (timerId != 0)
        return;

    if (valueLabel.isBeingEdited())
    {
        // An open editor stops the polling; editorHidden starts it again.
        stopTimer (0);
        return;
    }

    if (isMouseOverOrDragging() || valueLabel.isMouseOver())
    {
        showValueText();
        return;
    }

    showNameIfIdle();
    stopTimer (0);
}

void CorvelKnob::labelTextChanged (juce::Label* label)
{
    if (label != &valueLabel)
        return;

    // The converted value is clamped to 0–1 before it is set.
    const auto v = juce::jlimit (0.0, 1.0, (double) parameterValueForText (valueLabel.getText()));

    // The owner writes the parameter from the value change; a gesture brackets it as for a drag.
    {
        const juce::Slider::ScopedDragNotification gesture (*this);
        setValue (v, juce::sendNotificationSync);
    }
    labelShowsValue();
}

void CorvelKnob::editorShown (juce::Label* label, juce::TextEditor&)
{
    if (label != &valueLabel)
        return;

    if (editingInPlace)
    {
        valueLabel.setBounds (getInPlaceEditorBounds());
        return;
    }

    // An editor shown outside in-place editing is centred on the knob using editLabelWidth, at the
    // label's usual height.
    valueLabel.setBounds (getWidth() / 2 + (int) labelX - editLabelWidth / 2, (frameHeight + 6) / imageScale, getWidth(), 16);
}

void CorvelKnob::editorHidden (juce::Label* label, juce::TextEditor&)
{
    if (label != &valueLabel)
        return;

    if (editingInPlace)
    {
        editingInPlace = false;
        // Ending in-place editing shows the label again only in popupMode 0.
        valueLabel.setVisible (popupMode == 0);
        if (popupMode == 0)
            placeLabel();
        repaint();
        return;
    }

    placeLabel();
    // After a normal edit, polling restarts at 50 ms so the label falls back to the name once the
    // pointer is gone.
    startTimer (0, 50);
}
} // namespace corvel
