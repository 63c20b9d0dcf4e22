#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace corvel
{
/**
    The framework's image button, in one of three modes:
    - flash (setup): a press reports a click at once and the down image stays up for the press
      plus 80 ms;
    - toggle (setupWithParameter without a parameter): each click flips the toggle state;
    - parameter (setupWithParameter with a parameter): toggle mode bound to a raw, not owned
      parameter pointer, with a lock badge and a right-click menu for parameter lock and MIDI learn.

    The button never writes its parameter. Clicks go to its juce::Button::Listener, menu choices to
    its juce::ActionListeners as action strings; the owner changes the parameter, keeps the lock
    list and the learn map, and writes the button's lock and learn state back.

    The menu opens on the right button, or ctrl + left button; with leftHandedMouse every press
    other than the right button opens it (and a right press clicks).

    Threads: message thread only. The parameter is read with getValue, which the audio thread may
    change meanwhile; the owner's next refresh picks the change up.
*/
class CorvelButton : public juce::ImageButton,
                     public juce::ActionBroadcaster,
                     public juce::Timer
{
public:
    static constexpr int lockIconSize = 13;
    static constexpr int flashMs = 80;

    CorvelButton();
    ~CorvelButton() override;

    void setButtonImages (const juce::Image& normal, const juce::Image& down, bool applySize, float opacity);

    /** Flash mode at x, y; the button takes the normal image's size. */
    void setup (const juce::Image& normal, const juce::Image& down, int x, int y, juce::Button::Listener* listener);

    /** Toggle mode, or parameter mode when p is not null. */
    void setupWithParameter (juce::AudioProcessorParameter* p, const juce::Image& normal, const juce::Image& down, int x, int y);

    /** Makes the button lockable and puts its badge over its top-left corner (in the parent when
        it has one). Call after the button was placed in its window. */
    void attachLockIcon();

    /** false: not lockable, counted as locked, badge hidden. true: as attachLockIcon. */
    void setLockable (bool shouldBeLockable);
    void setLocked (bool shouldBeLocked);
    void addListeners (juce::Button::Listener* buttonListener, juce::ActionListener* actionListener);
    void updateFromParameter();
    void updatePopupMenu();
    /** Rebuilds the menu and shows it asynchronously at the mouse. */
    virtual void showPopupMenu();
    static void menuItemChosen (int result, CorvelButton* button);
    void menuItemChosen (int result);

    /** Bounds become the remembered picture size divided by divisor (1..3). */
    void setImageDivisor (int divisor);

    const juce::PopupMenu& getPopupMenu() const noexcept { return popupMenu; }

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void visibilityChanged() override;
    void lookAndFeelChanged() override;
    void parentHierarchyChanged() override;
    bool keyPressed (const juce::KeyPress&) override { return false; }
    void timerCallback() override;

    int imageWidth = 1, imageHeight = 1;
    int imageDivisor = 1;
    bool learnable = false;
    int midiLearnState = 0;
    int midiLearnCC = -1;
    /** Called as the menu opens, before it is built: the owner brings the learn state up to date. */
    std::function<void()> onMenuOpening;
    juce::ImageComponent lockIcon;
    juce::Image lockImage;
    juce::PopupMenu popupMenu;
    bool lockable = false;
    bool locked = false;
    bool leftHandedMouse = false;
    juce::AudioProcessorParameter* parameter = nullptr;

private:
    void placeLockIcon();
    void applyLockIconVisibility();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CorvelButton)
};
} // namespace corvel
