#pragma once

#include <juce_graphics/juce_graphics.h>

/**
    A plain top-level X11 window of the host's that a plug-in's editor is placed into, made through
    JUCE's Xlib function table on the host's own X connection.

    It is not a JUCE component on purpose: a JUCE window brings a repaint timer at the display's
    rate and a first-use set-up of JUCE's desktop, which this window, which never paints anything
    itself, does not need. Measurements of a plug-in's editor then see the editor's cost rather
    than the host's. It lies at the screen's corner, so that even the largest editor is wholly on
    screen (and can be captured), and is black until the plug-in's view covers it. It is a plain
    top-level window, as a host's plug-in window is: a window manager running on the display
    manages it (frames it, moves the keyboard focus to and from it) as it would any host's.

    Threads: the host's message thread, which owns JUCE's X display connection.
*/
class HostX11Window
{
public:
    /** A mapped window of the given size, known to the X server when this returns (so another
        connection can use it at once); nothing when there is no display. */
    static std::unique_ptr<HostX11Window> create (int width, int height, juce::String& error);

    ~HostX11Window();

    juce::uint64 getId() const noexcept { return window; }
    juce::Rectangle<int> getBounds() const noexcept { return bounds; }
    void setSize (int width, int height);

private:
    HostX11Window() = default;

    juce::uint64 window = 0;
    juce::Rectangle<int> bounds;

    JUCE_DECLARE_NON_COPYABLE (HostX11Window)
};
