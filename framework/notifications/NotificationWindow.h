#pragma once

#include "framework/notifications/NotificationList.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace corvel
{
/**
    The notifications panel that drops from the editor's bell: a full-size, normally hidden child of
    the plug-in window that dims the window and draws a light rounded panel below its anchor, with a
    scrollable list of notifications. The editor fills it from the notifications snapshot each time
    the bell is pressed and then shows it; clicks on the dimmed area close it.

    A press on an entry opens its link only when it is the maker's fixed notice link
    (PluginNotifications::noticeLink) over https; any other address, whatever supplied it, is
    shown without a link and never opened.

    Threads: message thread only.
*/
class NotificationWindow : public juce::Component
{
public:
    /** An entry whose type contains this shows the download icon. */
    static constexpr const char* downloadIconToken = "update";
    /** An entry whose type contains this (and not the first token) shows the blank face: the
        editor's entry for "nothing new". */
    static constexpr const char* emptyIconToken = "none";

    explicit NotificationWindow (int width);
    ~NotificationWindow() override;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    /** Puts the panel's right edge at x and its top at y + 24. */
    void setAnchor (int x, int y);
    void clearNotifications();
    void addNotification (const juce::String& title, const juce::String& text, const juce::String& link,
                          const juce::String& type);
    /** Sizes the panel for its entries and fades it in; it fades out after clicksToClose presses on
        the dimmed area. */
    void showNotifications (int clicksToClose);

    /** True for the one link an entry may open. */
    static bool isOpenableLink (const juce::String& link);

    /** Opens a link an entry passed on; the default launches the desktop's web browser. */
    std::function<void (const juce::URL&)> openLink;

    juce::Rectangle<int> getPanelBounds() const noexcept { return { panelX, panelY, width, panelHeight }; }
    int getWidthAdjustment() const noexcept { return widthAdjustment; }
    int getNumEntries() const noexcept { return list.entries.size(); }
    NotificationList::NotificationEntry* getEntry (int index) const noexcept { return list.entries[index]; }
    juce::Viewport& getViewport() noexcept { return viewport; }

private:
    juce::ComponentAnimator animator;
    juce::Viewport viewport;
    NotificationList list;
    const int width;
    int panelHeight = 72;
    int widthAdjustment = 0;
    int panelX = 1, panelY = 1;
    int clickCount = 0;
    int clicksToClose = 1;
    int anchorX = 0, anchorY = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NotificationWindow)
};
} // namespace corvel
