#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace corvel
{
/**
    The single-line text field of the preset browser and the save window: a rounded background, a
    rounded outline that shows keyboard focus and a placeholder of its own. The owner sets the colour
    members directly, clears juce::TextEditor's own empty-field text and makes its background and
    outline colours transparent, so that only this drawing shows.

    Keys typed while the field has focus are always consumed here (printable keys, Backspace, Delete,
    arrows, Home/End), so a host never receives them: a host that maps Backspace to "delete track"
    must not act while the user edits a name. Return, Escape and Tab still reach the listeners and
    the focus order.

    Threads: message thread only.
*/
class PresetBrowserMetadataEditor  : public juce::TextEditor
{
public:
    PresetBrowserMetadataEditor();

    juce::String placeholderText;
    juce::Colour placeholderColour { 0x00000000 };
    juce::Colour backgroundColour { 0xffffffff };
    juce::Colour outlineColour { 0xffa8aca8 };
    juce::Colour focusedOutlineColour { 0xff777d77 };

    /** Set for fields that hold a name: a pasted line break is kept instead of becoming a blank, so
        the name rule refuses it with its message rather than the name changing without a word. */
    bool keepsLineBreaks = false;

    /** Inserts text into a single-line field keeping its line breaks. */
    static void insertKeepingLineBreaks (juce::TextEditor& field, const juce::String& text);

    /** Clears the framework's empty-field text and its own background and outline colours. */
    void makeFrameworkDrawingTransparent();

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void insertTextAtCaret (const juce::String&) override;
    /** Keeps the single line of text centred vertically in whatever height the owner gives. */
    void resized() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBrowserMetadataEditor)
};
} // namespace corvel
