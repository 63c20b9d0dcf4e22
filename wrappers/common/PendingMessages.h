#pragma once

/**
    One step of the plug-ins' message loops: JUCE's next pending message, or else the X events
    that Xlib has already read off the display connection.

    JUCE's Linux loop hands X events on only when the display connection's descriptor is readable.
    But every Xlib call that waits for a reply reads whatever events came in before that reply
    into Xlib's own queue, and JUCE makes such calls all the time (a pop-up menu or a tooltip asks
    where the pointer is twenty times a second). Events read that way leave the descriptor quiet:
    a click, a release or a key press then waits for the next event to arrive, so a click that
    should close a menu seems to do nothing until the mouse moves. Every loop of ours therefore
    looks at Xlib's queue whenever JUCE has nothing left to dispatch.

    Threads: the message thread only.
*/
namespace PendingMessages
{
/** Dispatches JUCE's next pending message, or else the X events already read; false when there
    was nothing to dispatch. Never waits. */
bool dispatchNext();

/** Dispatches the X events Xlib has read but nobody has handed on yet; false when there were
    none (or there is no display). Never blocks: it looks at the connection only when Xlib's queue
    holds events, and then reads just what has already arrived. */
bool dispatchXEventsAlreadyRead();
} // namespace PendingMessages
