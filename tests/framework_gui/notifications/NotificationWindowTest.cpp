/*
 * Drives NotificationWindow inside a bare parent component through the Panel fixture. The tests
 * check layout against the entry count, scrolling, the icon chosen from the type token, which
 * links a press opens, and closing by clicks outside the panel. Links go to the fixture's openLink
 * hook, which only records them. One test writes a cached notifications reply and parses it with
 * PluginNotifications before filling the panel from it.
 */
#include <gtest/gtest.h>

#include "../GuiTestSupport.h"

#include "framework/look/CorvelLookAndFeel.h"
#include "framework/notifications/NotificationWindow.h"
#include "framework/notifications/PluginNotifications.h"
#include "framework/settings/GlobalSettings.h"

using namespace tumbalo::test;
using corvel::NotificationWindow;

namespace
{
/** The panel as the editor holds it: a full-size child of a 915 x 585 window, anchored below the
    bell, opening links into a list instead of a browser. */
struct Panel
{
    // The look-and-feel set on the window reaches the panel as its child. The panel covers the
    // whole window, and the cases expect it to hang from the anchor: right edge at x 828, top at y
    // 52, 24 below the anchor's 28.
    Panel()
    {
        window.setLookAndFeel (&lookAndFeel);
        window.setSize (915, 585);
        window.addChildComponent (panel);
        panel.setBounds (window.getLocalBounds());
        panel.setAnchor (828, 28);
        panel.openLink = [this] (const juce::URL& url) { opened.add (url.toString (true)); };
    }

    // Clears the window's look-and-feel before the members are destroyed.
    ~Panel() { window.setLookAndFeel (nullptr); }

    // Clearing first makes the count exactly n even on a filled panel; titles differ by index.
    void fill (int n)
    {
        panel.clearNotifications();
        for (int i = 0; i < n; ++i)
            panel.addNotification ("New Version Available: v.1.8." + juce::String (i),
                                   "Log in to your account to download the new version.",
                                   corvel::PluginNotifications::noticeLink(), "update");
    }

    corvel::CorvelLookAndFeel lookAndFeel;
    juce::Component window;
    // The tests expect a 300-pixel-wide panel, the value passed here.
    NotificationWindow panel { 300 };
    juce::StringArray opened;
};
} // namespace

TEST (NotificationWindow, PanelSizeScrollBarAndSeparatorsFollowTheEntryCount)
{
    // Heights are 66 for zero or one entry and 130 from two on. A scroll bar appears from three
    // entries, where the width adjustment also goes from -10 to 0.
    struct Case { int entries; int height; int widthAdjustment; bool scrollBar; };
    const Case cases[] = {
        { 0, 66, -10, false },
        { 1, 66, -10, false },
        { 2, 130, -10, false },
        { 3, 130, 0, true },
        { 12, 130, 0, true },
    };

    for (const auto& c : cases)
    {
        Panel p;
        p.fill (c.entries);
        p.panel.showNotifications (1);

        EXPECT_EQ (p.panel.getNumEntries(), c.entries);
        EXPECT_EQ (p.panel.getPanelBounds(), juce::Rectangle<int> (528, 52, 300, c.height)) << c.entries;
        EXPECT_EQ (p.panel.getWidthAdjustment(), c.widthAdjustment) << c.entries;
        // The viewport is inset 4 pixels at left and top and 2 at right: 532 = 528 + 4, 56 = 52 +
        // 4, and 532 + 294 = 826; its height is the panel's less 8.
        EXPECT_EQ (p.panel.getViewport().getBounds(), juce::Rectangle<int> (532, 56, 294, c.height - 8)) << c.entries;
        EXPECT_EQ (p.panel.getViewport().isVerticalScrollBarShown(), c.scrollBar) << c.entries;
        EXPECT_EQ (p.panel.getViewport().getScrollBarThickness(), 12);
        EXPECT_TRUE (p.panel.isVisible());

        for (int i = 0; i < c.entries; ++i)
        {
            auto* entry = p.panel.getEntry (i);
            // Entries stack every 64 pixels at width 282, which is 294 less the 12-pixel scroll
            // bar, whether or not the bar shows.
            EXPECT_EQ (entry->getBounds(), juce::Rectangle<int> (0, 64 * i, 282, 64)) << c.entries << ": " << i;
            // Only the final entry has lastEntry set.
            EXPECT_EQ (entry->lastEntry, i == c.entries - 1) << c.entries << ": separator under " << i;
        }
    }
}

TEST (NotificationWindow, ManyEntriesScroll)
{
    Panel p;
    p.fill (12);
    p.panel.showNotifications (1);
    auto& viewport = p.panel.getViewport();
    viewport.setViewPosition (0, 10000);
    // An oversized position is clamped to the content height less the view height; 12 entries make
    // 768 pixels of content.
    EXPECT_EQ (viewport.getViewPositionY(), 12 * 64 - viewport.getViewHeight());
    EXPECT_TRUE (viewport.getViewArea().intersects (p.panel.getEntry (11)->getBounds()));
}

TEST (NotificationWindow, IconFollowsTheType)
{
    struct Case { const char* type; const char* icon; };
    // Both update tokens map to the download icon; an unknown, empty or differently cased token
    // gets the newspaper icon.
    const Case cases[] = {
        { "update", "download" },
        { "minor-update", "download" },
        { "none", "mehblank" },
        { "news", "newspaper" },
        { "", "newspaper" },
        { "Update", "newspaper" },   // tokens are case-sensitive
    };

    Panel p;
    for (const auto& c : cases)
        p.panel.addNotification ("Title", "Text", "#", c.type);

    for (int i = 0; i < (int) std::size (cases); ++i)
    {
        auto* entry = p.panel.getEntry (i);
        EXPECT_EQ (entry->getIconName(), juce::String (cases[i].icon)) << cases[i].type;
        // The lines below dereference the icon, so a null one ends the test.
        ASSERT_NE (entry->getIcon(), nullptr);
        EXPECT_EQ (entry->getIcon()->getParentComponent(), entry);
        EXPECT_TRUE (entry->getIcon()->isVisible());
    }
}

TEST (NotificationWindow, OnlyTheMakersHttpsNoticeLinkIsOpened)
{
    const auto notice = corvel::PluginNotifications::noticeLink();
    // The http case is derived from this link, so it must start with https.
    ASSERT_TRUE (notice.startsWith ("https://"));

    struct Case { juce::String link; bool opens; };
    // Only the exact notice link opens. Another host, an http scheme, an appended parameter, a
    // file or script scheme and an empty or "#" link are all refused. The pointing-hand cursor
    // appears only where a press would open.
    const Case cases[] = {
        { notice, true },
        { "#", false },
        { "", false },
        { "https://elsewhere.example/account/?source=pni", false },
        { notice.replace ("https://", "http://"), false },
        { notice + "&next=https://elsewhere.example", false },
        { "file:///etc/passwd", false },
        { "javascript:alert(1)", false },
    };

    for (const auto& c : cases)
    {
        Panel p;
        p.panel.addNotification ("Title", "Text", c.link, "update");
        p.panel.showNotifications (1);
        auto* entry = p.panel.getEntry (0);

        EXPECT_EQ (entry->getMouseCursor() == juce::MouseCursor::PointingHandCursor, c.opens) << c.link;

        // (100, 30) lies inside the 282 x 64 entry.
        entry->mouseDown (makeMouseEvent (*entry, { 100.0f, 30.0f }));
        EXPECT_EQ (p.opened.size(), c.opens ? 1 : 0) << c.link;
        if (c.opens)
        {
            EXPECT_EQ (p.opened[0], notice);
        }
        EXPECT_TRUE (p.panel.isVisible()) << "a press on an entry does not close the panel";
    }
}

TEST (NotificationWindow, AReplyNamingAnotherLinkStillLinksToTheMakersPage)
{
    // A reply (as cached) that names an address of its own: the notice never carries it.
    juce::File cache (GlobalSettings().getNotificationsCacheFile());
    // The cache folder may not exist yet, so it is created before the reply is written.
    ASSERT_TRUE (cache.getParentDirectory().createDirectory());
    ASSERT_TRUE (cache.replaceWithText ("<ORLINDE_NOTIFICATIONS LatestVersion=\"9.0.0\" NoticeType=\"update\""
                                        " Link=\"https://elsewhere.example/\" href=\"https://elsewhere.example/\">"
                                        "<a href=\"https://elsewhere.example/\"/></ORLINDE_NOTIFICATIONS>",
                                        false, false, "\r\n"));

    corvel::PluginNotifications notifications ("tumbalo");
    notifications.parseNotifications();
    // The cached reply must yield exactly one notice before its link is checked.
    ASSERT_EQ (notifications.getNumNotifications(), 1);

    Panel p;
    for (const auto& n : *notifications.getLatestNotifications())
        p.panel.addNotification (n.title, n.text, n.link, n.type);
    p.panel.showNotifications (1);

    auto* entry = p.panel.getEntry (0);
    // Whatever Link or href attributes the reply carries, the entry holds noticeLink, both as
    // stored and as opened.
    EXPECT_EQ (entry->getLink(), corvel::PluginNotifications::noticeLink());
    entry->mouseDown (makeMouseEvent (*entry, { 100.0f, 30.0f }));
    ASSERT_EQ (p.opened.size(), 1);
    EXPECT_EQ (p.opened[0], corvel::PluginNotifications::noticeLink());
    EXPECT_FALSE (p.opened[0].contains ("elsewhere"));

    // Removing the cache keeps later runs from parsing this reply.
    cache.deleteFile();
}

TEST (NotificationWindow, ClicksOnTheDimmedAreaCloseAtTheThreshold)
{
    for (int threshold : { 1, 2 })
    {
        Panel p;
        p.fill (1);
        p.panel.showNotifications (threshold);
        // Messages are pumped until the fade-in ends, so the clicks act on a fully shown panel.
        ASSERT_TRUE (runMessagesUntil ([&p] { return p.panel.getAlpha() == 1.0f; })); // the fade-in ends
        ASSERT_TRUE (p.panel.isVisible());

        for (int click = 1; click <= threshold; ++click)
        {
            // (20, 400) lies outside the panel's bounds, on the dimmed area. The panel stays
            // visible until the click count reaches the threshold given to showNotifications.
            p.panel.mouseDown (makeMouseEvent (p.panel, { 20.0f, 400.0f }));
            EXPECT_EQ (p.panel.isVisible(), click < threshold) << "threshold " << threshold << ", click " << click;
        }
    }
}

TEST (NotificationWindow, HoverHighlightsAnEntryAndClearingRemovesEveryEntry)
{
    Panel p;
    p.fill (3);
    auto* entry = p.panel.getEntry (1);
    // Calling mouseEnter and mouseExit directly tests hover without a pointer or an on-screen
    // window.
    entry->mouseEnter (makeMouseEvent (*entry));
    EXPECT_TRUE (entry->isHovered());
    entry->mouseExit (makeMouseEvent (*entry));
    EXPECT_FALSE (entry->isHovered());

    p.panel.clearNotifications();
    EXPECT_EQ (p.panel.getNumEntries(), 0);
    p.panel.showNotifications (1);
    // An empty panel keeps the 66-pixel height of the zero-entry case.
    EXPECT_EQ (p.panel.getPanelBounds().getHeight(), 66);
}
