#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace corvel
{
/**
    A message or confirm box of the plug-in: a desktop window of its own that stays with the window
    that opened it, and gives the keyboard back when it closes.

    - On X11 it is transient for the top-level window that holds its component (the host's window
      around the editor), set before it is first mapped: the window manager keeps it in front of
      that window and with it, so a host window can never cover a box that waits for an answer.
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

    void visibilityChanged() override;
    /** Alt+F4 closes the box as a window manager's close does, where no window manager takes it. */
    bool keyPressed (const juce::KeyPress&) override;

    static constexpr int buttonGap = 16;
    static constexpr int bottomMargin = 16;

private:
    void keepWithAssociatedWindow();
    void giveFocusBackWhenAnswered();

    const juce::String shownTitle, shownMessage;
    juce::Component::SafePointer<juce::Component> associated;
    juce::Component::SafePointer<juce::Component> focusedBefore;
    juce::uint64 transientFor = 0;
    juce::Point<int> fittedSize;
    bool focusCallbackAttached = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AlertBox)
};
} // namespace corvel
