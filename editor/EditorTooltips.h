#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/**
    The main window's tooltips: a tip inside the window (so it is scaled with the panel and drawn by
    its look-and-feel, in its tooltip colours), shown once the pointer has rested on a control for
    the settings window's delay.

    It works from the window's own mouse events, and asks nothing while the pointer rests: JUCE's
    tooltip window would poll the pointer through the X server about eight times a second, and make
    JUCE poll it ten times more, for as long as it exists. The pointer coming onto a control starts
    the delay (each move starts it again); leaving the control, a click or the wheel take the tip
    away; moving from one control to another while a tip shows (or has just gone) shows the other's
    at once. The leaving event does not always come (the pointer moved while another program held
    it), so while a tip shows, a look once a second notices a pointer that has gone.

    A child window with a tooltip window of its own (the settings window) shows its own tips; this
    one shows none for what lies inside it, so a tip never shows twice.

    Threads: message thread only.
*/
class EditorTooltips final : private juce::MouseListener,
                             private juce::Timer
{
public:
    EditorTooltips (juce::Component& window, int delayMs);
    ~EditorTooltips() override;

    /** The tip while one shows, else nullptr. */
    juce::Component* getShownTip() const noexcept;

private:
    class Tip;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void timerCallback() override;

    void pointerOn (const juce::MouseEvent&);
    juce::String tipFor (juce::Component&) const;
    void show();
    void hide();

    juce::Component& window;
    const int delayMs;
    std::unique_ptr<Tip> tip;
    juce::Component::SafePointer<juce::Component> under;   // what the pointer is on, while on the window
    juce::Point<int> pointer;                                // on the screen, at the last event
    juce::uint32 hiddenAtMs = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditorTooltips)
};
