#pragma once

/**
    Makes the atoms of a window manager's properties exist on the plug-in's X display, so that
    JUCE's windows ask for no property whose atom does not exist.

    JUCE only looks these atoms up (it never creates them): a window manager creates them, and a
    display without one (a bare Xvfb, a kiosk) lacks them. JUCE then still sets the protocols of
    each window it makes, and reads its window-manager state whenever it asks whether a window is
    shown, with atom 0: the server answers each with a BadAtom error. Inside a plug-in JUCE installs
    no X error handler, so those errors reach the host's, and a host that keeps Xlib's default
    handler exits on the first. Atoms are names the server keeps; creating them is what every
    toolkit does, and JUCE's table of them is read again once they exist.

    Threads: message thread only.
*/
struct WindowManagerAtoms
{
    /** Creates the atoms that do not exist yet on JUCE's display, before the first window is made;
        does nothing without a display, and only the first time where the atoms are in place. */
    static void ensure();

    /** The atoms JUCE reads without creating them, that a window manager would have created. */
    static const char* const names[];
    static const int numNames;
};
