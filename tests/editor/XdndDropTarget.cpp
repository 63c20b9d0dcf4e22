/*
 * Plays the receiving side of an XDND drag on its own Xlib connection. The constructor opens the
 * display, interns the protocol atoms and maps an override-redirect window that advertises
 * XdndAware version 5; ready becomes true only if all of that was reached. poll() then drains
 * queued events: XdndEnter and XdndPosition record the source window, each position gets an
 * accepting XdndStatus, XdndDrop asks for the selection as text/uri-list, and the resulting
 * SelectionNotify stores the list and, if confirmDrops is set, sends XdndFinished. Connection
 * carries the display, both windows and the atoms between these calls.
 */
#include "XdndDropTarget.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstring>

struct XdndDropTarget::Connection
{
    Display* display = nullptr;
    Window window = 0, source = 0;
    Atom aware, enter, position, status, leave, drop, finished, selection, actionCopy, uriList, property;
};

void XdndDropTarget::prepareProcess()
{
    // The function-local static runs its initialiser once per process, so XInitThreads and the
    // error handler are installed a single time; XInitThreads must come before other Xlib calls to
    // take effect, and a handler returning 0 lets X errors pass without ending the process.
    static const bool prepared = []
    {
        XInitThreads();
        XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
        return true;
    }();
    (void) prepared;
}

XdndDropTarget::XdndDropTarget (int x, int y, int width, int height) : connection (std::make_unique<Connection>())
{
    auto& c = *connection;
    c.display = XOpenDisplay (nullptr);

    // Without a display, ready stays false, poll() returns at once and the destructor skips its
    // cleanup.
    if (c.display == nullptr)
        return;

    const auto atom = [&] (const char* name) { return XInternAtom (c.display, name, False); };
    c.aware = atom ("XdndAware");
    c.enter = atom ("XdndEnter");
    c.position = atom ("XdndPosition");
    c.status = atom ("XdndStatus");
    c.leave = atom ("XdndLeave");
    c.drop = atom ("XdndDrop");
    c.finished = atom ("XdndFinished");
    c.selection = atom ("XdndSelection");
    c.actionCopy = atom ("XdndActionCopy");
    c.uriList = atom ("text/uri-list");
    c.property = atom ("TUMBALO_TEST_DROP");

    XSetWindowAttributes attributes {};
    // override_redirect keeps a window manager from placing or decorating the window, so it
    // appears at exactly x, y.
    attributes.override_redirect = True;
    attributes.background_pixel = BlackPixel (c.display, DefaultScreen (c.display));
    c.window = XCreateWindow (c.display, DefaultRootWindow (c.display), x, y, (unsigned) width, (unsigned) height, 0,
                              CopyFromParent, InputOutput, static_cast<Visual*> (nullptr), CWOverrideRedirect | CWBackPixel, &attributes);
    // Xlib takes the data of a format-32 property as an array of long, hence the long holding the
    // version.
    const long version = 5;
    XChangeProperty (c.display, c.window, c.aware, XA_ATOM, 32, PropModeReplace, reinterpret_cast<const unsigned char*> (&version), 1);
    XSelectInput (c.display, c.window, StructureNotifyMask | PropertyChangeMask);
    XMapRaised (c.display, c.window);
    // XSync waits until the server has handled the creation and mapping, so a drag source can find
    // the window once the constructor returns.
    XSync (c.display, False);
    ready = true;
}

XdndDropTarget::~XdndDropTarget()
{
    if (auto* display = connection->display)
    {
        XDestroyWindow (display, connection->window);
        XCloseDisplay (display);
    }
}

std::vector<std::string> XdndDropTarget::getDrops() const
{
    return drops;
}

void XdndDropTarget::poll()
{
    auto& c = *connection;

    if (c.display == nullptr)
        return;

    // Builds an XDND reply from this window: XdndFinished carries its action in l[2], while
    // XdndStatus carries it in l[4] and leaves l[2] and l[3], the no-repeat rectangle, at zero.
    const auto reply = [&] (Window to, Atom type, long l1, long action)
    {
        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.display = c.display;
        event.xclient.window = to;
        event.xclient.message_type = type;
        event.xclient.format = 32;
        event.xclient.data.l[0] = (long) c.window;
        event.xclient.data.l[1] = l1;
        if (type == c.finished)
            event.xclient.data.l[2] = action;
        else
            event.xclient.data.l[4] = action;
        XSendEvent (c.display, to, False, NoEventMask, &event);
        XFlush (c.display);
    };

    // XPending limits the loop to events already queued, so poll() returns instead of blocking.
    while (XPending (c.display) > 0)
    {
        XEvent event;
        XNextEvent (c.display, &event);

        if (event.type == ClientMessage)
        {
            const auto& message = event.xclient;
            if (message.message_type == c.enter)
            {
                c.source = (Window) message.data.l[0];
                ++enters;
            }
            else if (message.message_type == c.position)
            {
                c.source = (Window) message.data.l[0];
                reply (c.source, c.status, 1 | 2, (long) c.actionCopy); // accept, keep sending positions
                ++positionsAnswered;
            }
            else if (message.message_type == c.drop)
            {
                c.source = (Window) message.data.l[0];
                // The drop's l[2] is the timestamp the conversion must use; the answer arrives as
                // SelectionNotify on this window with the data in the TUMBALO_TEST_DROP property.
                XConvertSelection (c.display, c.selection, c.uriList, c.property, c.window, (Time) message.data.l[2]);
                XFlush (c.display);
            }
        }
        else if (event.type == SelectionNotify && event.xselection.property != None)
        {
            Atom type;
            int format;
            unsigned long items, remaining;
            unsigned char* data = nullptr;

            // Reads up to 65536 32-bit units and deletes the property; for 8-bit text, items is
            // the byte count used to build the string.
            if (XGetWindowProperty (c.display, c.window, c.property, 0, 65536, True, AnyPropertyType, &type, &format,
                                    &items, &remaining, &data) == Success && data != nullptr)
            {
                drops.emplace_back (reinterpret_cast<const char*> (data), items);
                XFree (data);
            }

            // With confirmDrops off, the source is left waiting for XdndFinished.
            if (confirmDrops && c.source != 0)
                reply (c.source, c.finished, 1, (long) c.actionCopy);
        }
    }
}
