/*
 * Runs the drop-down notifications panel as a full-size overlay that dims everything, paints a
 * rounded panel hanging below and left of an anchor, and scrolls the entries in a viewport.
 * Callers clear and add entries, set the anchor, then call showNotifications, which picks height
 * and scrollbars from the entry count and fades the overlay in. Entry presses reach openLink only
 * for the allowed link.
 */
#include "framework/notifications/NotificationWindow.h"

#include "framework/notifications/PluginNotifications.h"

namespace corvel
{
namespace
{
constexpr juce::uint32 panelColour = 0xffd2d2d2;
}

NotificationWindow::NotificationWindow (int panelWidth)
    : width (panelWidth)
{
    setAlwaysOnTop (true);
    // The list is a member, so the viewport must not delete it; the destructor detaches it because
    // the list, declared after the viewport, is destroyed first.
    viewport.setViewedComponent (&list, false);
    viewport.setScrollBarThickness (12);
    addAndMakeVisible (viewport);

    openLink = [] (const juce::URL& url) { url.launchInDefaultBrowser(); };
}

NotificationWindow::~NotificationWindow()
{
    viewport.setViewedComponent (nullptr, false);
}

bool NotificationWindow::isOpenableLink (const juce::String& link)
{
    // The panel only ever opens the maker's account page: a link that arrived from anywhere else
    // (a reply, a cache file) is not followed.
    return link == PluginNotifications::noticeLink() && juce::URL (link).getScheme() == "https";
}

void NotificationWindow::setAnchor (int x, int y)
{
    anchorX = x;
    anchorY = y;
    resized();
}

void NotificationWindow::clearNotifications()
{
    list.entries.clear();
    list.setSize (list.getWidth(), 0);
}

void NotificationWindow::addNotification (const juce::String& title, const juce::String& text,
                                          const juce::String& link, const juce::String& type)
{
    auto* entry = list.entries.add (new NotificationList::NotificationEntry());
    const auto n = list.entries.size();

    list.addAndMakeVisible (entry);
    // Rows stack by position: the third entry (n = 3) goes at y = 128.
    entry->setBounds (0, NotificationList::entryHeight * (n - 1), list.getWidth(), NotificationList::entryHeight);
    entry->setContent (title, text, link, type);
    entry->onOpenLink = [this] (const juce::String& address)
    {
        if (isOpenableLink (address) && openLink != nullptr)
            openLink (juce::URL (address));
    };
    list.setSize (list.getWidth(), NotificationList::entryHeight * n);

    if (n > 1)
    {
        list.entries[n - 2]->lastEntry = false;
        list.entries[n - 2]->repaint();
    }
}

void NotificationWindow::showNotifications (int threshold)
{
    const auto n = list.entries.size();

    // Three or more entries get a 130-pixel panel with a vertical scrollbar; two fit at 130 and
    // one at 66 without one, and the painted panel then narrows by 10 pixels.
    if (n > 2)
    {
        panelHeight = 130;
        widthAdjustment = 0;
        viewport.setScrollBarsShown (true, false);
    }
    else
    {
        panelHeight = n == 2 ? 130 : 66;
        widthAdjustment = -10;
        viewport.setScrollBarsShown (false, false, false, false);
    }

    viewport.setViewPosition (0, 0);
    resized();
    repaint();
    animator.fadeIn (this, 35);

    // The count restarts on every show, so only presses after this call count toward closing.
    clicksToClose = threshold;
    clickCount = 0;
}

void NotificationWindow::resized()
{
    panelX = anchorX - width;
    panelY = anchorY + 24;

    viewport.setBounds (panelX + 4, panelY + 4, width - 6, panelHeight - 8);

    // Leaves 12 pixels inside the viewport for its scrollbar; jmax stops a narrow window from
    // giving a negative width.
    const auto listWidth = juce::jmax (0, width - 18);
    list.setSize (listWidth, NotificationList::entryHeight * list.entries.size());
    for (auto* entry : list.entries)
        entry->setSize (listWidth, NotificationList::entryHeight);
}

void NotificationWindow::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black.withAlpha (0.45f));

    const juce::Rectangle<float> panel ((float) panelX, (float) panelY, (float) (width + widthAdjustment - 1),
                                        (float) (panelHeight - 1));

    g.setColour (juce::Colour (panelColour).withAlpha (0.95f));
    g.fillRoundedRectangle (panel, 9.0f);

    g.setColour (juce::Colour (panelColour).darker (0.4f).withAlpha (0.45f));
    g.drawRoundedRectangle (panel, 9.0f, 1.0f);
}

void NotificationWindow::mouseDown (const juce::MouseEvent&)
{
    ++clickCount;

    // The alpha check stops further presses from starting another fade-out once the overlay is
    // already invisible.
    if (clickCount >= clicksToClose && getAlpha() > 0.0f)
        animator.fadeOut (this, 35);
}
} // namespace corvel
