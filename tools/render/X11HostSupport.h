#pragma once

#include <juce_core/juce_core.h>

/**
    What a JUCE host that is not a JUCEApplication must do for X11 itself: JUCE only prepares Xlib
    for threads and installs its forgiving X error handler in standalone apps. Without them, the
    host's and the hosted plug-in's JUCE (each on its own thread with its own display connection)
    share an Xlib that is not thread-safe, and the first harmless X error (an atom that only a
    window manager defines, say) ends the process through Xlib's default handler.

    Threads: call once from the main thread at start-up, before anything opens a display. Does
    nothing where libX11 is not installed: rendering needs no display.
*/
class X11HostSupport
{
public:
    static void prepareProcess();

    /** How many X errors the process's connections have received since prepareProcess; a window
        that a plug-in or the host misuses shows up here instead of ending the process. Any thread. */
    static int getErrorCount() noexcept;

    /** Why no X display can be opened (DISPLAY unset, or naming one that cannot be reached);
        empty when one can. Main thread, after prepareProcess. */
    static juce::String whyNoDisplay();

    /** The first X error's request (major.minor) and error code, empty while there was none. */
    static juce::String describeFirstError();
};
