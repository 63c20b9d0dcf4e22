#pragma once

/**
    Whether an editor can be shown, asked only when a host asks for one.

    Nothing in the plug-in connects to an X server before a host opens an editor, and then only to
    the display that DISPLAY names. JUCE on its own would take display :0 when DISPLAY is unset or
    empty, which on a machine with another user's or session's display :0 connects a headless host
    to a server it never asked for, and ties the host's life to that server's. Without DISPLAY the
    editor cannot open, and says so to the host.

    Threads: isNamed on any thread (it reads the environment only); isOpen on JUCE's message thread.
*/
namespace EditorDisplay
{
/** True when DISPLAY names a display. No X call. */
bool isNamed();

/** isNamed, and JUCE's connection to that display is open: the first editor opens it here. */
bool isOpen();
} // namespace EditorDisplay
