// JUCE's X11 declarations, for the display and its symbols.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "wrappers/common/ParentWindowWatch.h"

#include "wrappers/common/XErrorFilter.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <map>

namespace
{
struct Watched
{
    ::Window window;
    std::function<void()> onGone;
};

// The message thread's alone: no lock.
std::map<int, Watched> watched;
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

        for (const auto& [id, entry] : watched)
        {
            if (entry.window != event.xdestroywindow.window)
                continue;

            // From the message queue, after this dispatch: onGone may delete what is being dispatched.
            juce::MessageManager::callAsync ([watchId = id]
            {
                const auto found = watched.find (watchId);
                if (found == watched.end())
                    return;

                const auto onGone = found->second.onGone;
                watched.erase (found);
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
    if (connection == nullptr || ! watched.empty())
        return;

    auto* x11 = juce::X11Symbols::getInstance();
    juce::LinuxEventLoop::unregisterFdCallback (x11->xConnectionNumber (connection));
    x11->xSync (connection, False);    // errors still on their way arrive while they are filtered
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

    watched[id] = { (::Window) parentWindow, std::move (onGone) };

    // Known to the server before this returns: a window destroyed from now on is noticed.
    auto* x11 = juce::X11Symbols::getInstance();
    x11->xSelectInput (connection, (::Window) parentWindow, StructureNotifyMask);
    x11->xSync (connection, False);
}

ParentWindowWatch::~ParentWindowWatch()
{
    const auto found = watched.find (id);
    if (found == watched.end())
    {
        closeConnectionWhenUnused();
        return;
    }

    const auto window = found->second.window;
    watched.erase (found);

    // The same window may be watched again (an editor opened anew in it).
    const bool stillWatched = std::any_of (watched.begin(), watched.end(), [window] (const auto& entry) { return entry.second.window == window; });
    if (! stillWatched && connection != nullptr)
        juce::X11Symbols::getInstance()->xSelectInput (connection, window, NoEventMask);

    closeConnectionWhenUnused();
}
