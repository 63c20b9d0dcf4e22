#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace corvel
{
/**
    A message or confirm box of the plug-in: a desktop window of its own that stays with the window
    that opened it, and gives the keyboard back when it closes.

    - On X11 it is a dialog window (_NET_WM_WINDOW_TYPE_DIALOG), transient for the top-level
      window that holds its component (the host's window around the editor), both set before it
      is first mapped: the window manager keeps it in front of that window and with it, so a host
      window can never cover a box that waits for an answer, and a tiling one floats it at its own
      size instead of making it a tile.
    - It has the scale of its component (the editor's) in every frame: its window is the box's
      size times that scale, and it is kept at that size (see keepAtItsSize).
    - The component that had the keyboard focus when the box was made gets it back when the box is
      answered, before any function waiting for the answer runs (which may move it on), so typing
      goes on where it was.
    - fitToText() makes the box just tall enough for its text and buttons: the text is drawn from
      the top and JUCE's own layout adds a band of empty space above the buttons.

    Threads: message thread only.
*/
class AlertBox : public juce::AlertWindow
{
public:
    /** title and message are shown as given (already wrapped); message is what AlertWindow lays out,
        shownMessage the text the box actually has to make room for. */
    AlertBox (const juce::String& title, const juce::String& message, const juce::String& shownMessage,
              juce::MessageBoxIconType iconType, juce::Component* associatedComponent);
    ~AlertBox() override;

    /** Sets the height from the text and places the buttons in a row along the bottom. Call after
        the buttons are added. */
    void fitToText (float textTop, float textLeft, float rightMargin);

    /** The X window this box is transient for, 0 where none was set (no X11, no component). */
    juce::uint64 getTransientForWindow() const noexcept { return transientFor; }

    /** True while the box watches that its window has the size it was made at (from when it
        shows until the window has that size, for at most five seconds). */
    bool isKeepingItsSize() const noexcept { return keepingItsSize; }

    void visibilityChanged() override;
    /** A size other than the fitted one while the box shows (JUCE taking a window manager's late
        answer to an earlier request, or laying the box out anew) starts the watch again. */
    void resized() override;
    /** Alt+F4 closes the box as a window manager's close does, where no window manager takes it. */
    bool keyPressed (const juce::KeyPress&) override;

    static constexpr int buttonGap = 16;
    static constexpr int bottomMargin = 16;

private:
    /** The window pixels of a length of the box's at its desktop scale (getDesktopScaleFactor()),
        rounded as JUCE rounds the window's size. */
    static int windowSizeFor (int boxPixels, float desktopScale) noexcept;
    /** The box's window area at its fitted size and its scale, in the X server's pixels. */
    juce::Rectangle<int> fittedWindowArea (juce::ComponentPeer& peer) const;
    void keepWithAssociatedWindow();
    /** The box is sized more than once before it shows, each time with a request to the window
        manager, which under load answers late: openbox then now and then leaves the window at an
        earlier, smaller size, and JUCE takes that size for the box. Its keys would sit below the
        window's visible part, where a click meant for them lands on the box. The window is
        watched until the X server shows it at the size the box was made, and asked for that size
        again while it is not. */
    void keepAtItsSize (double started, double lastAsked);
    void giveFocusBackWhenAnswered();

    const juce::String shownTitle, shownMessage;
    juce::Component::SafePointer<juce::Component> associated;
    juce::Component::SafePointer<juce::Component> focusedBefore;
    juce::uint64 transientFor = 0;
    juce::Point<int> fittedSize;
    bool focusCallbackAttached = false;
    bool keepingItsSize = false;
    // Watches started by resized() since the box showed: a window manager that insists on another
    // size is given its way after a few, rather than asked again for ever.
    int watchesRestarted = 0;
    static constexpr int maximumWatchRestarts = 8;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AlertBox)
};
} // namespace corvel
