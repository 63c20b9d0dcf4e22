#pragma once

#include <memory>
#include <string>

/**
    The host's window that a plug-in's editor is put into: a plain top-level X window on the
    host's own X connection, as a host's plug-in window is (a host made with a toolkit has one
    such window per plug-in editor).

    The host may destroy it while the plug-in's editor still sits inside it, as hosts do when they
    tear down a track: the plug-in's window, a child of it, goes with it on the server.

    X errors are the host's to handle: the host installs a handler that counts the errors of its
    own connection and lets every other pass quietly, as toolkits do, so that a plug-in's errors
    about a window that has gone cannot end the process. Both counts are kept for the report.

    Threads: the thread that drives the editor (the host's main thread, or with --editor-thread a
    thread of its own), one at a time.
*/
class HostParentWindow
{
public:
    /** A mapped window of that size, known to the server when this returns; null (with the reason
        in error) when there is no display. */
    static std::unique_ptr<HostParentWindow> create (int width, int height, std::string& error);

    ~HostParentWindow();

    unsigned long getId() const noexcept { return window; }
    void setSize (int width, int height);
    /** "WIDTHxHEIGHT" as the server has it now. */
    std::string sizeText() const;

    /** True once a window of the plug-in's is inside this one and shown. */
    bool showsChildWindow();

    /** Destroys the window on the server (and every window inside it) and waits until that is done. */
    void destroy();

    /** True when the display offers X's shared memory, which a plug-in then draws through. */
    bool displayOffersSharedMemory() const;

    /** Reads and drops whatever events the host's connection has received. */
    void drainEvents();

    /** Installs the host's handler again, over whatever a plug-in installed since, as hosts that
        swap handlers around X work of their own leave it. */
    static void putErrorHandlerOnTop();

    /** X errors on the host's own connection so far. */
    static int getOwnErrorCount() noexcept;

    /** X errors of other connections (the plug-in's) that reached the host's handler so far. */
    static int getForeignErrorCount() noexcept;

private:
    HostParentWindow() = default;

    unsigned long window = 0;
};
