#pragma once

// Include after JUCE's GUI headers, asked for with their X declarations
// (JUCE_GUI_BASICS_INCLUDE_XHEADERS before their first inclusion).

#if JUCE_LINUX || JUCE_BSD
namespace corvel
{
/**
    Lets JUCE handle a press that is to leave the keyboard where it is (HostKeys decides which)
    without the X requests of its bring-to-front and focus grab.

    On every press JUCE maps its window again, reads the window's state, the X focus and the
    window's user time, moves the X focus to the window, asks the window manager to activate it and
    waits for the server; then the clicked component takes JUCE's focus, which reads the focus and
    the window's state again. For a click that needs no keys all of it only moves the focus that the
    hand-back then moves back, each move bringing focus events that JUCE answers with more reads.
    From the moment such a press is read until JUCE has brought the window to front:

    - the map request for the window is left out (a window that gets a press is mapped);
    - the focus grab finds the window's attributes unreadable, and so asks and moves nothing;
    - the window's user time reads as unset (as it is: JUCE never sets it), the request that a
      window manager activate the window is left out, and so is the sync that waited for it;

    and the clicked component takes no focus for this click. JUCE's question where the pointer is,
    once the component has had the press, is answered with where the press came. Everything else
    of JUCE's press (the mouse event with its modifiers and time, modal components brought to
    front) runs as ever. An X focus request for the window made while the press is handled (by
    whatever the click opens) is sent, and noted.

    Threads: message thread only (JUCE's X requests of a press are made on it).
*/
class QuietPress
{
public:
    /** Puts the hooks into JUCE's table of Xlib functions (once; they pass everything on unless a
        quiet press is being handled). */
    static void hook();
    /** Takes the hooks out again where nothing has hooked the table on top of them. */
    static void unhook();

    /** A press (in its event's window, on clicked) that is to leave the keyboard where it is:
        called as its event is read, before JUCE handles it. */
    static void begin (const XButtonEvent& event, juce::Component& clicked);
    /** The press has been handled (the clicked component and its listeners have seen it). */
    static void end();

    /** True when an X focus request for the window of the last press was made since begin. */
    static bool focusRequested();
};
} // namespace corvel
#endif
