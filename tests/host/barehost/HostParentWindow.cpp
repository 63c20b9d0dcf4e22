/*
 * Gives the host one X connection, opened on the first create and then shared by every window and
 * by the static queries. Its error handler sorts each error into the host's own or another
 * connection's by comparing the Display pointer. Each window is a mapped top-level window with
 * structure events selected. Methods that change a window call XSync, so the server has acted
 * before they return.
 */
#include "HostParentWindow.h"

#include "ConnectWatch.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <atomic>

namespace
{
// Set once by openHostDisplay and never reset, so every window and every static method works on
// this one connection.
Display* hostDisplay = nullptr;
std::atomic<int> ownErrors { 0 };
std::atomic<int> foreignErrors { 0 };

// Returning instead of exiting keeps the process alive, unlike Xlib's default handler; Xlib
// ignores the value returned.
int countErrors (Display* display, XErrorEvent*)
{
    if (display == hostDisplay)
        ++ownErrors;
    else
        ++foreignErrors;

    return 0;
}

Display* openHostDisplay (std::string& error)
{
    // Later creates reuse the connection, so the handler and XInitThreads run only once per
    // process.
    if (hostDisplay != nullptr)
        return hostDisplay;

    // Before any other Xlib call of the process: the plug-in's X connection lives in the same Xlib.
    XInitThreads();
    // Installed before the host's own connection opens, so errors on it are counted from its first
    // request on.
    XSetErrorHandler (countErrors);

    // This guard object lives only while the XOpenDisplay call just below runs.
    const ConnectWatch::HostConnection own;
    hostDisplay = XOpenDisplay (nullptr);
    if (hostDisplay == nullptr)
        error = "cannot open the X display";

    return hostDisplay;
}
} // namespace

std::unique_ptr<HostParentWindow> HostParentWindow::create (int width, int height, std::string& error)
{
    auto* display = openHostDisplay (error);
    if (display == nullptr)
        return nullptr;

    std::unique_ptr<HostParentWindow> result (new HostParentWindow());
    const auto screen = DefaultScreen (display);

    XSetWindowAttributes attributes {};
    attributes.background_pixel = BlackPixel (display, screen);
    attributes.event_mask = StructureNotifyMask | SubstructureNotifyMask;
    result->window = XCreateWindow (display, RootWindow (display, screen), 0, 0, (unsigned) width, (unsigned) height, 0,
                                    CopyFromParent, InputOutput, CopyFromParent, CWBackPixel | CWEventMask, &attributes);
    XStoreName (display, result->window, "bare host: plug-in editor");
    XClassHint classHint { const_cast<char*> ("tumbalo-barehost"), const_cast<char*> ("Tumbalo-barehost") };
    XSetClassHint (display, result->window, &classHint);
    XMapWindow (display, result->window);
    // Waits until the server has made and mapped the window, so a plug-in's own connection can use
    // its id as soon as this returns.
    XSync (display, False);
    return result;
}

HostParentWindow::~HostParentWindow()
{
    destroy();
}

void HostParentWindow::setSize (int width, int height)
{
    if (window != 0 && width > 0 && height > 0)
    {
        XResizeWindow (hostDisplay, window, (unsigned) width, (unsigned) height);
        XSync (hostDisplay, False);
    }
}

std::string HostParentWindow::sizeText() const
{
    XWindowAttributes attributes {};
    // XGetWindowAttributes returns 0 on failure; a destroyed or never-made window reads as "0x0".
    if (window == 0 || XGetWindowAttributes (hostDisplay, window, &attributes) == 0)
        return "0x0";

    return std::to_string (attributes.width) + "x" + std::to_string (attributes.height);
}

bool HostParentWindow::showsChildWindow()
{
    if (window == 0)
        return false;

    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;

    // XQueryTree returns 0 on failure, and the children list is then not filled in.
    if (XQueryTree (hostDisplay, window, &root, &parent, &children, &count) == 0)
        return false;

    bool shown = false;

    // The loop stops at the first child that is viewable; a child that is merely mapped under an
    // unmapped parent does not count.
    for (unsigned int i = 0; i < count && ! shown; ++i)
    {
        XWindowAttributes attributes {};
        if (XGetWindowAttributes (hostDisplay, children[i], &attributes) != 0)
            shown = attributes.map_state == IsViewable;
    }

    // XQueryTree allocates the list, and only XFree releases it.
    if (children != nullptr)
        XFree (children);

    return shown;
}

void HostParentWindow::destroy()
{
    if (window == 0)
        return;

    XDestroyWindow (hostDisplay, window);
    // The sync makes the destruction, and with it that of the plug-in's child windows, happen on
    // the server before the caller goes on.
    XSync (hostDisplay, False);
    // Clearing the id makes destroy safe to call again, turns setSize into a no-op, and makes
    // sizeText answer "0x0".
    window = 0;
}

bool HostParentWindow::displayOffersSharedMemory() const
{
    int opcode = 0, firstEvent = 0, firstError = 0;
    // XQueryExtension looks up the extension by name; opcode and event numbers are not used.
    return hostDisplay != nullptr && XQueryExtension (hostDisplay, "MIT-SHM", &opcode, &firstEvent, &firstError) == True;
}

void HostParentWindow::drainEvents()
{
    if (hostDisplay == nullptr)
        return;

    // Empties the queue without handling anything, so structure events do not pile up while the
    // host's loop turns.
    while (XPending (hostDisplay) > 0)
    {
        XEvent event;
        XNextEvent (hostDisplay, &event);
    }
}

void HostParentWindow::putErrorHandlerOnTop()
{
    // Replaces whatever handler is installed now, which may be one a plug-in set after
    // openHostDisplay.
    XSetErrorHandler (countErrors);
}

int HostParentWindow::getOwnErrorCount() noexcept
{
    return ownErrors.load();
}

int HostParentWindow::getForeignErrorCount() noexcept
{
    return foreignErrors.load();
}
