/*
 * Draws the in-window file dialog in the panel's palette. The constructor fills in colour ids that
 * JUCE's file browser, list, combo box, label and scroll bar read. The overrides then draw each
 * list row themselves, lay out the browser's path box, go-up key, name field and list, and hand
 * key, field and well drawing to the palette's helpers. Three path helpers build the folder mark,
 * the page mark and the up arrow. Rows fill the folder mark and stroke the page mark at their icon
 * area, and the go-up key strokes the arrow in a 10 by 11 box at its centre. nameFont is shared by
 * the row names and the combo box, so the path and the list read alike.
 */
#include "framework/windows/FileChoiceLook.h"

#include "framework/look/PanelPalette.h"

namespace corvel
{
namespace palette = PanelPalette;

namespace
{
/** A folder: a tab on the left of a rounded body. */
juce::Path folderMark (juce::Rectangle<float> area)
{
    // The folder's size comes from the width: h = 0.78 w. For the rows' 16 by 14 icon area, w = 16
    // and h = 12.48, centred within the 14 of height.
    const auto w = area.getWidth();
    const auto h = w * 0.78f;
    const auto box = area.withSizeKeepingCentre (w, h);
    juce::Path path;
    // The tab's top sits 12% down and runs to 38% of the width, then slopes to the body's top at
    // 26%. With w = 16 that is x + 6.08, then x + 7.68 at y + 3.24.
    path.startNewSubPath (box.getX(), box.getY() + h * 0.12f);
    path.lineTo (box.getX() + w * 0.38f, box.getY() + h * 0.12f);
    path.lineTo (box.getX() + w * 0.48f, box.getY() + h * 0.26f);
    path.lineTo (box.getRight(), box.getY() + h * 0.26f);
    path.lineTo (box.getRight(), box.getBottom());
    path.lineTo (box.getX(), box.getBottom());
    path.closeSubPath();
    // The outline is built with sharp corners and rounded afterwards, by 1.5, so the tab's slope
    // and the body share one smooth edge.
    return path.createPathWithRoundedCorners (1.5f);
}

/** A page with its top right corner folded. */
juce::Path pageMark (juce::Rectangle<float> area)
{
    // The page's size comes from the height: h = 14 gives w = 10.92 and a fold of 3.71. The page
    // is narrower than the folder in the same icon area.
    const auto h = area.getHeight();
    const auto w = h * 0.78f;
    const auto box = area.withSizeKeepingCentre (w, h);
    const auto fold = w * 0.34f;
    juce::Path path;
    path.startNewSubPath (box.getX(), box.getY());
    path.lineTo (box.getRight() - fold, box.getY());
    path.lineTo (box.getRight(), box.getY() + fold);
    path.lineTo (box.getRight(), box.getBottom());
    path.lineTo (box.getX(), box.getBottom());
    path.closeSubPath();
    // A second, open subpath draws the fold's crease. This only shows because the row strokes the
    // page; a fill would hide it.
    path.startNewSubPath (box.getRight() - fold, box.getY());
    path.lineTo (box.getRight() - fold, box.getY() + fold);
    path.lineTo (box.getRight(), box.getY() + fold);
    return path;
}

/** The up key's arrow, a head over a shaft (the folder box draws a chevron of its own). */
juce::Path upArrow()
{
    // The arrow uses fixed coordinates within 10 by 11, matching the box GoUpKey::paintButton
    // centres it in. The head runs from (0,5) to (5,0) to (10,5), and the shaft from the tip down
    // to 11.
    juce::Path path;
    path.startNewSubPath (0.0f, 5.0f);
    path.lineTo (5.0f, 0.0f);
    path.lineTo (10.0f, 5.0f);
    path.startNewSubPath (5.0f, 0.0f);
    path.lineTo (5.0f, 11.0f);
    return path;
}

/** The key that shows the folder above: the panel's key with an arrow. */
class GoUpKey : public juce::Button
{
public:
    GoUpKey() : juce::Button ("up") {}

    void paintButton (juce::Graphics& g, bool isHighlighted, bool isDown) override
    {
        // The face is drawn through the current look-and-feel's drawButtonBackground. Under
        // FileChoiceLook that is palette::drawKey, so this key matches the dialog's other buttons.
        getLookAndFeel().drawButtonBackground (g, *this, findColour (juce::TextButton::buttonColourId), isHighlighted, isDown);
        const auto area = getLocalBounds().toFloat().withSizeKeepingCentre (10.0f, 11.0f);
        // A disabled key keeps its arrow but at 40% alpha, the same dimming the combo box applies
        // to its chevron.
        g.setColour (juce::Colour (palette::heading).withMultipliedAlpha (isEnabled() ? 1.0f : 0.4f));
        g.strokePath (upArrow(), juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded),
                      juce::AffineTransform::translation (area.getX(), area.getY()));
    }
};
} // namespace

FileChoiceLook::FileChoiceLook()
{
    palette::setTextFieldColours (*this);
    palette::setKeyButtonColours (*this);
    // This is set after the palette's key colours, so this text colour stands whatever those set.
    setColour (juce::TextButton::textColourOffId, juce::Colour (palette::heading));

    setColour (juce::Label::textColourId, juce::Colour (palette::label));
    setColour (juce::Label::textWhenEditingColourId, juce::Colour (palette::heading));
    setColour (juce::ComboBox::textColourId, juce::Colour (palette::heading));
    setColour (juce::ComboBox::arrowColourId, juce::Colour (palette::label));
    setColour (juce::ComboBox::backgroundColourId, juce::Colour (palette::recess));

    setColour (juce::ListBox::backgroundColourId, juce::Colour (palette::recess));
    setColour (juce::ListBox::outlineColourId, juce::Colour (palette::plateEdge));
    // The list's own highlight uses the same amberDim that drawFileBrowserRow fills a selected row
    // with.
    setColour (juce::DirectoryContentsDisplayComponent::highlightColourId, juce::Colour (palette::amberDim));
    setColour (juce::DirectoryContentsDisplayComponent::textColourId, juce::Colour (palette::heading));
    setColour (juce::DirectoryContentsDisplayComponent::highlightedTextColourId, juce::Colour (palette::heading));
    setColour (juce::ScrollBar::thumbColourId, juce::Colour (palette::faint));

    // The file browser copies these ids of its own over the colours of its path box (an editable
    // combo box) and its name field whenever the look changes, so they carry the dialog's colours.
    using Browser = juce::FileBrowserComponent;
    setColour (Browser::currentPathBoxBackgroundColourId, juce::Colour (palette::recess));
    setColour (Browser::currentPathBoxTextColourId, juce::Colour (palette::heading));
    setColour (Browser::currentPathBoxArrowColourId, juce::Colour (palette::label));
    setColour (Browser::filenameBoxBackgroundColourId, juce::Colour (palette::recess));
    setColour (Browser::filenameBoxTextColourId, juce::Colour (palette::heading));
}

//==============================================================================
void FileChoiceLook::drawFileBrowserRow (juce::Graphics& g, int width, int height, const juce::File&,
                                         const juce::String& filename, juce::Image*, const juce::String& fileSizeDescription,
                                         const juce::String& fileTimeDescription, bool isDirectory, bool isItemSelected,
                                         int itemIndex, juce::DirectoryContentsDisplayComponent& list)
{
    // The name as the folder holds it: the one handed in is that of a juce::File built from it,
    // which reads a leading "~" as a home folder ("~root" would show as "root").
    juce::DirectoryContentsList::FileInfo info;
    // getFileInfo fails for an index outside the list; the handed-in filename is then shown
    // instead.
    const auto name = list.directoryContentsList.getFileInfo (itemIndex, info) ? info.filename : filename;
    const auto row = juce::Rectangle<int> (width, height).toFloat();

    // A selected row gets a rounded fill inset 2 at the sides and 1 at top and bottom, so
    // neighbouring selections never touch.
    if (isItemSelected)
    {
        g.setColour (juce::Colour (palette::amberDim));
        g.fillRoundedRectangle (row.reduced (2.0f, 1.0f), 3.0f);
    }

    // The size and date go in columns of their own where the row is wide enough for a name too.
    const auto showDetails = width > 360 && ! isDirectory;
    // On a 400-wide file row the name gets 400 − 32 − 118 − 72 − 8 = 170. On a 300-wide row, or
    // any folder row, it gets 300 − 32 − 8 = 260.
    const auto dateWidth = showDetails ? 118 : 0;
    const auto sizeWidth = showDetails ? 72 : 0;

    // The icon area is a 16 by 14 box at x 8, centred on the row's height; the name starts at 32,
    // leaving a gap after it.
    const auto iconArea = juce::Rectangle<float> (8.0f, 0.0f, 16.0f, (float) height).withSizeKeepingCentre (16.0f, 14.0f);
    // The mark turns to the heading colour on a selected row, so it stays visible on the amber
    // fill.
    const auto markColour = isItemSelected ? juce::Colour (palette::heading) : juce::Colour (isDirectory ? palette::amber : palette::label);

    if (isDirectory)
    {
        // Folders are filled at 85% alpha, while pages are drawn only as a 1.1 outline.
        g.setColour (markColour.withMultipliedAlpha (0.85f));
        g.fillPath (folderMark (iconArea));
    }
    else
    {
        g.setColour (markColour);
        g.strokePath (pageMark (iconArea), juce::PathStrokeType (1.1f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    const auto nameX = 32;
    const auto nameWidth = width - nameX - dateWidth - sizeWidth - 8;
    g.setColour (juce::Colour (palette::heading));
    g.setFont (nameFont());
    // The name is drawn on one line, shrunk to at most 90% of its width before it is cut short.
    g.drawFittedText (name, nameX, 0, nameWidth, height, juce::Justification::centredLeft, 1, 0.9f);

    if (! showDetails)
        return;

    g.setFont (detailFont());
    g.setColour (isItemSelected ? juce::Colour (palette::heading).withMultipliedAlpha (0.9f) : juce::Colour (palette::label));
    // The size column ends where the date column begins. Both are right-justified, with an 8-pixel
    // margin on the right that matches the name's.
    g.drawFittedText (fileSizeDescription, width - dateWidth - sizeWidth - 8, 0, sizeWidth, height, juce::Justification::centredRight, 1);
    g.drawFittedText (fileTimeDescription, width - dateWidth - 8, 0, dateWidth, height, juce::Justification::centredRight, 1);
}

// The browser is cut into strips. The top 26 holds the path box and, at its right, a 34-wide go-up
// key; the bottom 26 holds the name field. The list takes what is left, with 8 between strips.
void FileChoiceLook::layoutFileBrowserComponent (juce::FileBrowserComponent& browser, juce::DirectoryContentsDisplayComponent* list,
                                                 juce::FilePreviewComponent*, juce::ComboBox* currentPathBox,
                                                 juce::TextEditor* filenameBox, juce::Button* goUpButton)
{
    constexpr int controlHeight = 26, gap = 8;
    auto area = browser.getLocalBounds();

    auto top = area.removeFromTop (controlHeight);
    // The key is controlHeight + 8 = 34 wide, so it is a little wider than tall.
    goUpButton->setBounds (top.removeFromRight (controlHeight + 8));
    top.removeFromRight (gap);
    currentPathBox->setBounds (top);
    area.removeFromTop (gap);

    // The name field's caption is a label attached on its left; it sizes itself to its text.
    auto bottom = area.removeFromBottom (controlHeight);
    area.removeFromBottom (gap);
    // The 78 pixels left free on the left are where the caption label, attached to the field,
    // places itself.
    filenameBox->setBounds (bottom.withTrimmedLeft (78));

    // DirectoryContentsDisplayComponent is not itself a Component, so the list is reached through
    // a cast. When the cast gives null, the list is not resized.
    if (auto* listComponent = dynamic_cast<juce::Component*> (list))
        listComponent->setBounds (area);
}

juce::Button* FileChoiceLook::createFileBrowserGoUpButton()
{
    // The browser takes the returned key as its own, following JUCE's create-functions.
    return new GoUpKey();
}

//==============================================================================
void FileChoiceLook::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& face,
                                           bool isHighlighted, bool isDown)
{
    // Every button drawn under this look, including the dialog's own, gets the panel's key face.
    palette::drawKey (g, button, face, isHighlighted, isDown);
}

juce::Font FileChoiceLook::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    return palette::keyFont (buttonHeight);
}

void FileChoiceLook::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    palette::drawField (g, width, height, editor);
}

void FileChoiceLook::drawTextEditorOutline (juce::Graphics&, int, int, juce::TextEditor&)
{
    // The well drawn with the background carries its own edge.
}

void FileChoiceLook::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    // hasKeyboardFocus (true) counts the box's children too, so the well lights while the editable
    // path's text field is typed in.
    palette::drawRecess (g, { 0.0f, 0.0f, (float) width, (float) height }, 3.0f, box.hasKeyboardFocus (true));

    // A chevron: the box lists the folders above and the usual places.
    const auto arrow = juce::Rectangle<float> ((float) width - 20.0f, 0.0f, 10.0f, (float) height).withSizeKeepingCentre (9.0f, 5.0f);
    juce::Path chevron;
    chevron.startNewSubPath (arrow.getX(), arrow.getY());
    chevron.lineTo (arrow.getCentreX(), arrow.getBottom());
    chevron.lineTo (arrow.getRight(), arrow.getY());
    g.setColour (box.findColour (juce::ComboBox::arrowColourId).withMultipliedAlpha (box.isEnabled() ? 1.0f : 0.4f));
    g.strokePath (chevron, juce::PathStrokeType (1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

juce::Font FileChoiceLook::getComboBoxFont (juce::ComboBox&)
{
    // The path box shares the row names' 14-point font.
    return nameFont();
}

void FileChoiceLook::drawScrollbar (juce::Graphics& g, juce::ScrollBar& bar, int x, int y, int width, int height,
                                    bool isScrollbarVertical, int thumbStart, int thumbSize, bool isMouseOver, bool isMouseDown)
{
    // The thumb is inset 3 across the bar and runs thumbSize along it from thumbStart; the track
    // is left undrawn.
    juce::Rectangle<int> thumb;

    if (isScrollbarVertical)
        thumb = { x + 3, thumbStart, width - 6, thumbSize };
    else
        thumb = { thumbStart, y + 3, thumbSize, height - 6 };

    auto colour = bar.findColour (juce::ScrollBar::thumbColourId);
    // Hovering or dragging brightens the thumb by 0.3.
    if (isMouseOver || isMouseDown)
        colour = colour.brighter (0.3f);

    g.setColour (colour);
    // The radius is half the thumb's shorter side, so the ends are fully round. A 12-wide bar
    // gives a 6-wide thumb with radius 3.
    g.fillRoundedRectangle (thumb.toFloat(), (float) juce::jmin (thumb.getWidth(), thumb.getHeight()) * 0.5f);
}
} // namespace corvel
