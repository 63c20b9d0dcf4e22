#pragma once

#include "framework/look/CorvelLookAndFeel.h"

namespace corvel
{
/**
    The in-window file dialog's look: the panel's warm dark plate with recessed wells for the folder
    box, the file list and the name field, buttons like the panel's keys, and every text of the dialog
    (list rows, path, name, labels) in the look-and-feel's fonts, so names in any script are drawn
    with real glyphs.

    JUCE's own file list draws stock light-blue folder pictures, a second font and size and date
    columns in dark grey; the rows here are drawn whole instead: a plain folder or page mark, the
    name in the panel's light text and the size and date in its label colour, lit on the
    highlighted row so that they stay readable there too.

    Threads: message thread only.
*/
class FileChoiceLook : public CorvelLookAndFeel
{
public:
    FileChoiceLook();

    static constexpr int rowHeight = 24;

    static juce::Font nameFont() { return regularFont (14.0f); }
    static juce::Font detailFont() { return regularFont (12.0f); }

    void drawFileBrowserRow (juce::Graphics&, int width, int height, const juce::File&, const juce::String& filename,
                             juce::Image* icon, const juce::String& fileSizeDescription,
                             const juce::String& fileTimeDescription, bool isDirectory, bool isItemSelected,
                             int itemIndex, juce::DirectoryContentsDisplayComponent&) override;
    void layoutFileBrowserComponent (juce::FileBrowserComponent&, juce::DirectoryContentsDisplayComponent*,
                                     juce::FilePreviewComponent*, juce::ComboBox* currentPathBox,
                                     juce::TextEditor* filenameBox, juce::Button* goUpButton) override;
    juce::Button* createFileBrowserGoUpButton() override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool isHighlighted, bool isDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;

    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;

    void drawScrollbar (juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height, bool isScrollbarVertical,
                        int thumbStartPosition, int thumbSize, bool isMouseOver, bool isMouseDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FileChoiceLook)
};
} // namespace corvel
