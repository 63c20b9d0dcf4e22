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

// The message thread's alone: no lock. Never destroyed: a host may exit() with editors open, and
// a watch ended then (or a message thread still turning) must not find it gone. Made by the first
// watch only, so that an instance that never opens an editor leaves nothing behind when unloaded.
std::map<int, Watched>& watchedWindows()
{
    static auto* windows = new std::map<int, Watched>();
    return *windows;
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

        for (const auto& [id, entry] : watchedWindows())
        {
            if (entry.window != event.xdestroywindow.window)
                continue;

            // From the message queue, after this dispatch: onGone may delete what is being dispatched.
            juce::MessageManager::callAsync ([watchId = id]
            {
                const auto found = watchedWindows().find (watchId);
                if (found == watchedWindows().end())
                    return;

                const auto onGone = found->second.onGone;
                watchedWindows().erase (found);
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
    if (connection == nullptr || ! watchedWindows().empty())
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

    watchedWindows()[id] = { (::Window) parentWindow, std::move (onGone) };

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
    watchedWindows().erase (id);
    closeConnectionWhenUnused();
}
