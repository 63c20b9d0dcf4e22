#pragma once

#include <functional>

/**
    Notices when the host destroys the window that an editor sits in, while the editor still
    exists, so that the editor can stop drawing at once (taken down, or taken off the screen where
    the host still has to close it) rather than go on drawing into a window that is no longer
    there (hosts that tear a track down destroy the plug-in's window first and close the plug-in
    afterwards, some without ever closing its editor).

    The notice comes from the server itself: a connection of the watch's own, opened with the first
    watch (an editor is open by then) and closed with the last, asks for the structure events of
    each watched window, and its descriptor is one more that the message loop waits on (JUCE's own
    connection cannot be asked: JUCE reads and drops such events before anyone else sees them).
    Its X errors (a window destroyed before it could be watched) are filtered like JUCE's own (see
    XErrorFilter.h), so the filter must be held while a watch exists.

    Threads: JUCE's message thread only. onGone runs there too, from the message queue, never
    inside the event loop's own dispatching, and never after the watch was destroyed. The message
    loop reads the watches' connection, so a watch is destroyed on the thread that runs that loop,
    before any other thread takes the loop over (where the host drives the loop while an editor is
    open, its thread stays the message thread until the editor's watch is gone).
*/
class ParentWindowWatch
{
public:
    ParentWindowWatch (unsigned long parentWindow, std::function<void()> onGone);
    ~ParentWindowWatch();

private:
    const int id;

    ParentWindowWatch (const ParentWindowWatch&) = delete;
    ParentWindowWatch& operator= (const ParentWindowWatch&) = delete;
};
