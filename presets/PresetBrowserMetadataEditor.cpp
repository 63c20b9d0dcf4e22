#include "presets/PresetBrowserMetadataEditor.h"

namespace corvel
{
PresetBrowserMetadataEditor::PresetBrowserMetadataEditor()
    : juce::TextEditor ({}, 0)
{
    setMultiLine (false);
    makeFrameworkDrawingTransparent();
}

void PresetBrowserMetadataEditor::insertKeepingLineBreaks (juce::TextEditor& field, const juce::String& text)
{
    // juce::TextEditor turns each line break into a blank in a single-line field; for the moment of
    // the insertion the field takes several lines, which keeps them.
    if (field.isMultiLine() || ! text.containsAnyOf ("\r\n"))
        return field.juce::TextEditor::insertTextAtCaret (text);

    field.setMultiLine (true, false);
    field.juce::TextEditor::insertTextAtCaret (text);
    field.setMultiLine (false, false);
}

void PresetBrowserMetadataEditor::insertTextAtCaret (const juce::String& text)
{
    if (keepsLineBreaks)
        insertKeepingLineBreaks (*this, text);
    else
        juce::TextEditor::insertTextAtCaret (text);
}

void PresetBrowserMetadataEditor::makeFrameworkDrawingTransparent()
{
    setTextToShowWhenEmpty ({}, juce::Colours::transparentBlack);
    setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
}

void PresetBrowserMetadataEditor::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat();
    g.setColour (backgroundColour);
    g.fillRoundedRectangle (area, 5.0f);

    juce::TextEditor::paint (g);

    if (getTotalNumChars() == 0 && placeholderText.isNotEmpty())
    {
        g.setColour (placeholderColour);
        g.setFont (getFont());
        g.drawText (placeholderText,
                    juce::Rectangle<float> (area.getX() + 5.0f, area.getY(), juce::jmax (0.0f, area.getWidth() - 10.0f),
                                            juce::jmax (0.0f, area.getHeight())),
                    juce::Justification::centredLeft, true);
    }
}

void PresetBrowserMetadataEditor::paintOverChildren (juce::Graphics& g)
{
    juce::TextEditor::paintOverChildren (g);

    const auto area = getLocalBounds().toFloat();
    g.setColour (hasKeyboardFocus (true) ? focusedOutlineColour : outlineColour);
    g.drawRoundedRectangle (area.getX() + 0.5f, area.getY() + 0.5f, juce::jmax (0.0f, area.getWidth() - 1.0f),
                            juce::jmax (0.0f, area.getHeight() - 1.0f), 5.0f, 1.0f);
}

void PresetBrowserMetadataEditor::resized()
{
    const auto lineHeight = juce::roundToInt (getFont().getHeight());
    setIndents (5, juce::jmax (0, (getHeight() - lineHeight) / 2 - 1));
    juce::TextEditor::resized();
}

bool PresetBrowserMetadataEditor::keyPressed (const juce::KeyPress& key)
{
    if (juce::TextEditor::keyPressed (key))
        return true;

    // What the editor did not use stays here too, so the host never sees a key typed into a
    // field; only Tab and Shift+Tab (focus order) and command shortcuts travel on.
    return ! (key.isKeyCode (juce::KeyPress::tabKey) || key.getModifiers().isCommandDown());
}
} // namespace corvel
