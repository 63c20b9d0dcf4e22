#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/**
    The main window's tooltips: a tooltip window inside the window (so a tip is scaled with the panel
    and drawn by its look-and-feel, in its tooltip colours), shown after the settings window's delay.

    A tooltip window listens to every mouse event of the desktop, and while any such listener exists
    JUCE polls the pointer through the X server ten times a second. So the tooltip window exists only
    while the pointer is over the window: it is made when the pointer enters the window or any of its
    children and released (asynchronously, never inside the mouse event that left) once the pointer is
    over none of them. An idle editor away from the pointer costs nothing.

    A child window with a tooltip window of its own (the settings window) shows its own tips; this
    one shows none for what lies inside it, so a tip never shows twice.

    Threads: message thread only.
*/
class EditorTooltips final : private juce::MouseListener,
                             private juce::AsyncUpdater
{
public:
    EditorTooltips (juce::Component& window, int delayMs);
    ~EditorTooltips() override;

    /** The tooltip window while the pointer is over the window, else nullptr. */
    juce::TooltipWindow* getTooltipWindow() const noexcept;

private:
    class Tips;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void handleAsyncUpdate() override;

    juce::Component& window;
    const int delayMs;
    std::unique_ptr<Tips> tips;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditorTooltips)
};
