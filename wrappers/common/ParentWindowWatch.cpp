// JUCE's X11 declarations, for the display and its symbols.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "wrappers/common/ParentWindowWatch.h"

#include "wrappers/common/XErrorFilter.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>

namespace
{
struct Watched
{
    ::Window window;
    std::function<void()> onGone;
};

// The message thread's alone: no lock. Made by the first watch and deleted with the last, never
// by a static destructor: a host may exit() with editors open, and a watch ended then (or a message
// thread still turning) must not find it gone, while an instance unloaded after its editors closed
// leaves nothing behind.
using WatchedWindows = std::map<int, Watched>;
WatchedWindows* watchedIfAny = nullptr;

void watch (int id, Watched entry)
{
    if (watchedIfAny == nullptr)
        watchedIfAny = new WatchedWindows();

    (*watchedIfAny)[id] = std::move (entry);
}

void forget (int id)
{
    if (watchedIfAny == nullptr)
        return;

    watchedIfAny->erase (id);
    if (watchedIfAny->empty())
    {
        delete watchedIfAny;
        watchedIfAny = nullptr;
    }
}

int nextId = 1;
::Display* connection = nullptr;

void noticeDestroyedWindows (int)
{
    auto* x11 = juce::X11Symbols::getInstance();

    while (connection != nullptr && x11->xPending (connection) > 0)
    {
        XEvent event;
        x11->xNextEvent (connection, &event);

        if (event.type != DestroyNotify)
            continue;

        if (watchedIfAny == nullptr)
            continue;

        for (const auto& [id, entry] : *watchedIfAny)
        {
            if (entry.window != event.xdestroywindow.window)
                continue;

            // From the message queue, after this dispatch: onGone may delete what is being dispatched.
            juce::MessageManager::callAsync ([watchId = id]
            {
                if (watchedIfAny == nullptr || watchedIfAny->count (watchId) == 0)
                    return;

                const auto onGone = (*watchedIfAny)[watchId].onGone;
                forget (watchId);
                onGone();
            });
        }
    }
}

bool openConnection()
{
    if (connection != nullptr)
        return true;

    auto* juceDisplay = juce::XWindowSystem::getInstance()->getDisplay();
    if (juceDisplay == nullptr)
        return false;

    auto* x11 = juce::X11Symbols::getInstance();
    connection = x11->xOpenDisplay (DisplayString (juceDisplay));
    if (connection == nullptr)
        return false;

    XErrorFilter::addConnection (connection);
    juce::LinuxEventLoop::registerFdCallback (x11->xConnectionNumber (connection), noticeDestroyedWindows);
    return true;
}

void closeConnectionWhenUnused()
{
    if (connection == nullptr || watchedIfAny != nullptr)
        return;

    auto* x11 = juce::X11Symbols::getInstance();
    juce::LinuxEventLoop::unregisterFdCallback (x11->xConnectionNumber (connection));
    XErrorFilter::syncFiltered (connection);    // errors still on their way arrive while they are filtered
    XErrorFilter::removeConnection (connection);
    x11->xCloseDisplay (connection);
    connection = nullptr;
}
} // namespace

ParentWindowWatch::ParentWindowWatch (unsigned long parentWindow, std::function<void()> onGone)
    : id (nextId++)
{
    if (parentWindow == 0 || ! openConnection())
        return;

    watch (id, { (::Window) parentWindow, std::move (onGone) });

    // Known to the server before this returns: a window destroyed from now on is noticed.
    auto* x11 = juce::X11Symbols::getInstance();
    x11->xSelectInput (connection, (::Window) parentWindow, StructureNotifyMask);
    XErrorFilter::syncFiltered (connection);

    // The sync read whatever the server had sent before its answer (another watched window's end,
    // say) into Xlib's queue, which leaves the descriptor quiet: nothing would wake for it.
    if (x11->xEventsQueued (connection, QueuedAlready) > 0)
        noticeDestroyedWindows (0);
}

ParentWindowWatch::~ParentWindowWatch()
{
    // The window's structure events are not unselected: the window may be gone already (the host
    // destroyed it and its end is not read yet), and a request about it would fail. Its events
    // until then match no watch and are dropped; closing the connection ends them all.
    forget (id);
    closeConnectionWhenUnused();
}
