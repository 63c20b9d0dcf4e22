#pragma once

/**
    One step of the plug-ins' message loops: whatever JUCE's Linux loop finds ready, or else the X
    events that Xlib has already read off the display connection.

    JUCE's Linux loop runs a descriptor's handler only when the descriptor is readable. But every
    Xlib call that waits for a reply reads whatever events came in before that reply into Xlib's
    own queue, and JUCE makes such calls all the time (a pop-up menu or a tooltip asks where the
    pointer is twenty times a second). Events read that way leave the descriptor quiet: a click, a
    release or a key press then waits for the next event to arrive, so a click that should close a
    menu seems to do nothing until the mouse moves. Every loop of ours therefore looks at Xlib's
    queue whenever JUCE's loop finds nothing ready.

    Threads: the message thread only.
*/
namespace PendingMessages
{
/** One pass of JUCE's loop that does not wait: every handler whose descriptor is ready runs (the
    message queue's runs every message posted so far, the display's every X event it can read);
    when none is ready, dispatchXEventsAlreadyRead. False when neither dispatched anything. */
bool dispatchNext();

/** When Xlib's queue holds events that nobody has handed on, runs the display's own handler, which
    dispatches them and then whatever else it can read off the connection without waiting, until
    Xlib holds none (so events that arrive meanwhile go too). True only when Xlib's queue is shorter
    afterwards than before, so that a loop stepping until this answers false always ends: false
    when there were none, when there is no display, and when events came in as fast as they went. */
bool dispatchXEventsAlreadyRead();
} // namespace PendingMessages
