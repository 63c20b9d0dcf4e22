#pragma once

/**
    Keeps the X errors of the plug-in's own X connection away from the host's X error handler for
    as long as an editor exists.

    Inside a plug-in JUCE installs no X error handler. Once a host has destroyed the window an
    editor sits in, every request about the editor's vanished window (geometry, painting) fails,
    and a host whose handler aborts, or Xlib's default one, which exits, would go down with it.
    Errors of other connections go on to the handler that was installed before. The handler is
    process-wide: it is put back only if nobody replaced ours in the meantime.

    Threads: acquire and release on JUCE's message thread (acquire opens JUCE's X connection when
    it is not open yet, so only an editor that is being opened may call it); the filter itself
    runs on whichever thread Xlib reports an error.
*/
namespace XErrorFilter
{
/** Counts one more editor; the first installs the filter. */
void acquire();

/** Counts one editor less; the last puts the previous handler back, once the errors still on
    their way from the server have arrived. */
void release();

/** Filters the errors of one more connection of the plug-in's own (see ParentWindowWatch.h) while
    the filter is held; removeConnection stops that (after the caller synchronised with the server). */
void addConnection (void* display);
void removeConnection (void* display);
} // namespace XErrorFilter
