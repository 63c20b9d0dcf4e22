#pragma once

/**
    Keeps the X errors of the plug-in's own X connections away from the host's X error handler for
    as long as an editor exists.

    Inside a plug-in JUCE installs no X error handler. Once a host has destroyed the window an
    editor sits in, every request about the editor's vanished window (geometry, painting) fails,
    and a host whose handler aborts or exits, or Xlib's default one, which exits, would go down
    with it. Errors of other connections go on to the handler that was installed before. The
    handler is process-wide: it is put back only if nobody replaced ours in the meantime.

    A host may put a handler of its own over ours while an editor is open (some swap handlers
    around their own X work). The requests most likely to fail, those that take an editor down
    after its window went, are therefore made inside a Teardown, which puts the filter on top for
    its length and waits, before it ends, until every error of those requests has arrived.

    Threads: acquire, release and Teardown on JUCE's message thread (acquire opens JUCE's X
    connection when it is not open yet, so only an editor that is being opened may call it); the
    filter itself runs on whichever thread Xlib reports an error.
*/
namespace XErrorFilter
{
/** Counts one more editor; the first installs the filter. */
void acquire();

/** Counts one editor less, once the errors still on their way from the server have arrived; the
    last puts the previous handler back. */
void release();

/** Filters the errors of one more connection of the plug-in's own (see ParentWindowWatch.h) while
    the filter is held; removeConnection stops that (after the caller synchronised with the server). */
void addConnection (void* display);
void removeConnection (void* display);

/** Waits until the server has answered everything sent on that connection of the plug-in's,
    with the filter on top while the answers come in (when it is held). */
void syncFiltered (void* display);

/** While it lives the filter is on top of whatever handler is installed (when the filter is held
    at all); at its end the errors of what was sent meanwhile have arrived and the handler it
    displaced, if any, is back. JUCE's connection only: a watch's own syncs with syncFiltered. */
class Teardown
{
public:
    Teardown();
    ~Teardown();

private:
    using AnyFunction = void (*)();
    AnyFunction displaced = nullptr;    // the handler it displaced, as Xlib gave it

    Teardown (const Teardown&) = delete;
    Teardown& operator= (const Teardown&) = delete;
};
} // namespace XErrorFilter
