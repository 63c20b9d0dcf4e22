/*
 * Keeps a per-window record of the top-level windows of an X display, kept up to date by a reader
 * thread on one connection while the test thread queries on a second. The reader selects
 * substructure events on the root, then structure and property events on each new child of the
 * root. From these it fills the records, guarded by lock, with the sizes a window took after
 * mapping and the sizes its WM_NORMAL_HINTS asked for. recordOf aligns the two threads by setting
 * a mark property on the root and waiting until the reader has counted it. A shared X error
 * handler silences errors raised on either connection.
 */
#include "TopLevelWindowWatch.h"

#include "TestSupport.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <poll.h>

#include <algorithm>

namespace tumbalo::host
{
namespace
{
::Display* x (void* display) { return static_cast<::Display*> (display); }

/** The watch's connections meet windows that go at any moment: those errors are theirs to ignore.
    Others go to the handler that was there before. */
std::mutex handlerLock;
// The connections whose errors are swallowed. The handler is installed when the first one is added
// and the earlier handler is restored when the last one goes, so watches can overlap.
std::vector<::Display*> ownConnections;
XErrorHandler previousHandler = nullptr;

// Returning 0 for its own connections lets a request on a window that has just been destroyed pass
// quietly instead of reaching the earlier handler.
int ignoreOwnErrors (::Display* display, XErrorEvent* error)
{
    {
        const std::lock_guard<std::mutex> guard (handlerLock);
        if (std::find (ownConnections.begin(), ownConnections.end(), display) != ownConnections.end())
            return 0;
    }
    return previousHandler != nullptr ? previousHandler (display, error) : 0;
}

void addOwnConnection (::Display* display)
{
    const std::lock_guard<std::mutex> guard (handlerLock);
    // Only the first connection installs the handler, so previousHandler holds whatever was there
    // before any watch existed, not this function.
    if (ownConnections.empty())
        previousHandler = XSetErrorHandler (ignoreOwnErrors);
    ownConnections.push_back (display);
}

void removeOwnConnection (::Display* display)
{
    const std::lock_guard<std::mutex> guard (handlerLock);
    ownConnections.erase (std::remove (ownConnections.begin(), ownConnections.end(), display), ownConnections.end());
    // With no watch connection left, the handler that was there before the first one is put back.
    if (ownConnections.empty())
        XSetErrorHandler (previousHandler);
}
} // namespace

// Two connections, because the reader thread blocks on events while the test thread sends
// requests. If either fails to open, both are closed and the pointers stay null, so isWatching
// reports false and every query returns an empty answer.
TopLevelWindowWatch::TopLevelWindowWatch (const juce::String& display)
{
    auto* e = XOpenDisplay (display.toRawUTF8());
    auto* q = XOpenDisplay (display.toRawUTF8());
    if (e == nullptr || q == nullptr)
    {
        if (e != nullptr)
            XCloseDisplay (e);
        if (q != nullptr)
            XCloseDisplay (q);
        return;
    }

    events = e;
    queries = q;
    addOwnConnection (e);
    addOwnConnection (q);
    // Atoms are global to the server, so the value interned on the queries connection also matches
    // PropertyNotify events seen on the events connection.
    markAtom = XInternAtom (q, "TUMBALO_WINDOW_WATCH_MARK", False);

    // New top-level windows are told on the root; the marks the test thread sets too.
    XSelectInput (e, DefaultRootWindow (e), SubstructureNotifyMask | PropertyChangeMask);
    // The sync makes sure the root selection is in place before the reader starts, so no window
    // created after construction goes unseen.
    XSync (e, False);
    reader = std::thread ([this] { readEvents(); });
}

TopLevelWindowWatch::~TopLevelWindowWatch()
{
    stopping = true;
    if (reader.joinable())
        reader.join();

    for (auto* connection : { events, queries })
        if (connection != nullptr)
        {
            XCloseDisplay (x (connection));
            removeOwnConnection (x (connection));
        }
}

void TopLevelWindowWatch::readEvents()
{
    auto* d = x (events);
    const auto root = DefaultRootWindow (d);

    while (! stopping)
    {
        // With nothing queued, the thread waits on the socket for at most 50 ms and then rechecks
        // stopping, so the destructor's join waits at most about that long.
        if (XPending (d) == 0)
        {
            // A bounded wait, so that the end of the watch is noticed.
            pollfd fd { ConnectionNumber (d), POLLIN, 0 };
            ::poll (&fd, 1, 50);
            continue;
        }

        XEvent e;
        XNextEvent (d, &e);

        // Only children of the root count as top-level. Nested windows are never selected, so
        // their later events never arrive here.
        if (e.type == CreateNotify && e.xcreatewindow.parent == root)
        {
            const auto window = e.xcreatewindow.window;
            XSelectInput (d, window, StructureNotifyMask | PropertyChangeMask);

            // A window mapped before that selection reached the server (JUCE maps a box right
            // after making it) told no one here; asked after selecting, its state misses nothing.
            XWindowAttributes attributes {};
            // Asking for the attributes after selecting closes the gap. Either the map came before
            // the selection and shows up here, or it comes after and arrives as a MapNotify.
            const auto mappedAlready = XGetWindowAttributes (d, window, &attributes) != 0 && attributes.map_state != IsUnmapped;

            const std::lock_guard<std::mutex> guard (lock);
            // operator[] creates the record, so every window created on the root gets one even if
            // it is never mapped.
            auto& record = records[(juce::uint64) window];
            if (mappedAlready && ! record.mapped)
            {
                record.mapped = true;
                record.sizesShown.push_back ({ attributes.width, attributes.height });
            }
            else if (! mappedAlready)
            {
                record.sizeBeforeMapping = { attributes.width, attributes.height };
            }
        }
        else if (e.type == PropertyNotify && e.xproperty.window == root && e.xproperty.atom == (Atom) markAtom)
        {
            // Counted atomically without the lock; recordOf polls this count from the test thread.
            ++marksSeen;
        }
        else if (e.type == MapNotify && e.xmap.event == e.xmap.window)
        {
            // Shown at the size it last took before.
            const std::lock_guard<std::mutex> guard (lock);
            // The window's own StructureNotify copy has event equal to window. The root's
            // substructure copy has event equal to root and is skipped, so each mapping is handled
            // once. The mapped check also prevents a duplicate entry when the CreateNotify
            // handling already saw the window mapped.
            if (auto found = records.find ((juce::uint64) e.xmap.window); found != records.end() && ! found->second.mapped)
            {
                found->second.mapped = true;
                // A width of 0 means no size was seen before mapping, so nothing is appended.
                if (found->second.sizeBeforeMapping.x > 0)
                    found->second.sizesShown.push_back (found->second.sizeBeforeMapping);
            }
        }
        else if (e.type == ConfigureNotify && e.xconfigure.event == e.xconfigure.window)
        {
            const std::lock_guard<std::mutex> guard (lock);
            // Every ConfigureNotify after mapping appends, including a move or restack at an
            // unchanged size, so sizesShown can repeat a size.
            if (auto found = records.find ((juce::uint64) e.xconfigure.window); found != records.end())
            {
                const juce::Point<int> size { e.xconfigure.width, e.xconfigure.height };
                if (found->second.mapped)
                    found->second.sizesShown.push_back (size);
                else
                    found->second.sizeBeforeMapping = size;
            }
        }
        else if (e.type == PropertyNotify && e.xproperty.atom == XA_WM_NORMAL_HINTS && e.xproperty.state == PropertyNewValue)
        {
            // The lock is released before the X request and taken again afterwards, so the test
            // thread is not held up while the server answers.
            bool mapped = false;
            {
                const std::lock_guard<std::mutex> guard (lock);
                auto found = records.find ((juce::uint64) e.xproperty.window);
                mapped = found != records.end() && found->second.mapped;
            }
            XSizeHints hints {};
            long supplied = 0;
            // Hints that carry no user or program size are skipped; only a requested size is
            // recorded.
            if (mapped && XGetWMNormalHints (d, e.xproperty.window, &hints, &supplied) != 0 && (hints.flags & (USSize | PSize)) != 0)
            {
                const std::lock_guard<std::mutex> guard (lock);
                records[(juce::uint64) e.xproperty.window].sizesHinted.push_back ({ hints.width, hints.height });
            }
        }
    }
}

TopLevelWindowWatch::Record TopLevelWindowWatch::recordOf (juce::uint64 window)
{
    if (! isWatching())
        return {};

    // A mark on the root, after everything the server did before: once the reader has seen it, it
    // has seen all of that.
    const long mark = ++marksSent;
    XChangeProperty (x (queries), DefaultRootWindow (x (queries)), (Atom) markAtom, XA_CARDINAL, 32, PropModeReplace,
                     reinterpret_cast<const unsigned char*> (&mark), 1);
    XSync (x (queries), False);

    // The wait is bounded. If the mark never arrives, the record is returned as it stands,
    // possibly incomplete.
    const auto end = juce::Time::getMillisecondCounterHiRes() + test::giveUpMs (test::hangBoundMs);
    while (marksSeen < mark && juce::Time::getMillisecondCounterHiRes() < end)
        juce::Thread::sleep (5);

    const std::lock_guard<std::mutex> guard (lock);
    auto found = records.find (window);
    // A copy is returned under the lock, so the caller can read it while the reader keeps changing
    // the map.
    return found != records.end() ? found->second : Record {};
}

// Walks up through the parents. It stops at the first window carrying WM_STATE, which a window
// manager sets on the windows it manages, or else at the child of the root. A failed tree query,
// or more than 64 levels, gives 0.
juce::uint64 TopLevelWindowWatch::topLevelOf (juce::uint64 window) const
{
    if (! isWatching())
        return 0;

    auto* d = x (queries);
    const auto wmState = XInternAtom (d, "WM_STATE", False);
    auto current = (::Window) window;
    for (int depth = 0; depth < 64; ++depth)
    {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, remaining = 0;
        unsigned char* data = nullptr;
        // A read of length 0 only tests whether the property exists: an absent property comes back
        // with type None.
        const auto hasState = XGetWindowProperty (d, current, wmState, 0, 0, False, AnyPropertyType, &type, &format, &count,
                                                  &remaining, &data) == Success && type != None;
        if (data != nullptr)
            XFree (data);
        if (hasState)
            return (juce::uint64) current;

        ::Window root = 0, parent = 0;
        ::Window* children = nullptr;
        unsigned int numChildren = 0;
        if (XQueryTree (d, current, &root, &parent, &children, &numChildren) == 0)
            return 0;
        if (children != nullptr)
            XFree (children);
        // A parent that is the root (or none) means current is top-level even without WM_STATE, as
        // happens when no window manager runs.
        if (parent == root || parent == 0)
            return (juce::uint64) current;
        current = parent;
    }
    return 0;
}

juce::Point<int> TopLevelWindowWatch::sizeOf (juce::uint64 window) const
{
    XWindowAttributes attributes;
    // Reads the server's current geometry directly on the queries connection, not from the
    // records, so it needs no mark.
    if (! isWatching() || XGetWindowAttributes (x (queries), (::Window) window, &attributes) == 0)
        return {};
    return { attributes.width, attributes.height };
}

juce::Point<int> TopLevelWindowWatch::hintedSizeOf (juce::uint64 window) const
{
    XSizeHints hints {};
    long supplied = 0;
    // Returns the hints as they stand now, unlike sizesHinted, which holds every value seen after
    // mapping.
    if (! isWatching() || XGetWMNormalHints (x (queries), (::Window) window, &hints, &supplied) == 0
        || (hints.flags & (USSize | PSize)) == 0)
        return {};
    return { hints.width, hints.height };
}
} // namespace tumbalo::host
