/*
 * Builds and paints the rows of the list that the notifications panel scrolls; the list itself
 * paints nothing. setContent turns title and body into one word-wrapped attributed string, picks
 * an embedded SVG icon by the type, and sets the cursor by whether the link may open. mouseEnter
 * and mouseExit only drive the hover highlight, and a press hands the link to onOpenLink after the
 * same openable check.
 */
#include "framework/notifications/NotificationList.h"

#include "framework/look/CorvelLookAndFeel.h"
#include "framework/notifications/NotificationWindow.h"

#include "BinaryData.h"

namespace corvel
{
NotificationList::NotificationList() = default;
NotificationList::~NotificationList() = default;

void NotificationList::paint (juce::Graphics&) {}

//==============================================================================
NotificationList::NotificationEntry::NotificationEntry() = default;
NotificationList::NotificationEntry::~NotificationEntry() = default;

void NotificationList::NotificationEntry::setContent (const juce::String& title, const juce::String& body,
                                                      const juce::String& newLink, const juce::String& type)
{
    const juce::Colour colour (textColour);

    text.clear();
    text.append (title + "\n", CorvelLookAndFeel::boldFont (14.0f), colour);
    text.append (body + "\n", CorvelLookAndFeel::regularFont (14.0f), colour);
    text.setJustification (juce::Justification::left);
    text.setWordWrap (juce::AttributedString::byWord);

    link = newLink;
    setMouseCursor (hasOpenableLink() ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);

    const char* svg = BinaryData::newspaper_svg;
    int svgSize = BinaryData::newspaper_svgSize;
    iconName = "newspaper";

    // The download token is tested first, so a type such as "update none" gets the download icon;
    // a type with neither keeps the newspaper.
    if (type.contains (NotificationWindow::downloadIconToken))
    {
        svg = BinaryData::download_svg;
        svgSize = BinaryData::download_svgSize;
        iconName = "download";
    }
    else if (type.contains (NotificationWindow::emptyIconToken))
    {
        svg = BinaryData::mehblank_svg;
        svgSize = BinaryData::mehblank_svgSize;
        iconName = "mehblank";
    }

    // Reassigning the unique_ptr destroys the previous icon; when the image data cannot be read
    // the entry simply has no icon.
    icon = juce::Drawable::createFromImageData (svg, (size_t) svgSize);
    if (icon != nullptr)
    {
        // A press on the icon is a press on the entry.
        icon->setInterceptsMouseClicks (false, false);
        addAndMakeVisible (*icon);
        // The icon sits in a 15-pixel square at (5, 5), left of the text, which paint starts at x
        // = 26.
        icon->setTransformToFit ({ 5.0f, 5.0f, 15.0f, 15.0f }, juce::RectanglePlacement::centred);
        icon->replaceColour (juce::Colours::black, colour);
    }

    repaint();
}

bool NotificationList::NotificationEntry::hasOpenableLink() const
{
    return NotificationWindow::isOpenableLink (link);
}

void NotificationList::NotificationEntry::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void NotificationList::NotificationEntry::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    repaint();
}

void NotificationList::NotificationEntry::mouseDown (const juce::MouseEvent&)
{
    // The link is checked at the press as well as for the cursor.
    if (hasOpenableLink() && onOpenLink != nullptr)
        onOpenLink (link);
}

void NotificationList::NotificationEntry::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    if (hovered)
    {
        g.setColour (getLookAndFeel().findColour (juce::PopupMenu::highlightedBackgroundColourId)
                         .brighter (0.08f)
                         .withAlpha (0.95f));
        // The highlight stops 6 pixels short of the bottom, leaving the strip where the divider is
        // drawn at h - 3.
        g.fillRoundedRectangle (0.0f, 0.0f, w, h - 6.0f, 9.0f);
    }

    text.draw (g, { 26.0f, 4.0f, w - 30.0f, h - 6.0f });

    // lastEntry starts true and addNotification clears it on the previous row, so only the bottom
    // row has no divider.
    if (! lastEntry)
    {
        g.setColour (juce::Colour (textColour));
        g.drawLine (0.0f, h - 3.0f, w, h - 3.0f);
    }
}
} // namespace corvel
