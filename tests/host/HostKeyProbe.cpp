/*
 * Listens, through an X connection of its own, for key presses on the host's window, and counts
 * them by keysym. The constructor opens the connection and subscribes to that window's presses.
 * Reads drain the event queue without blocking and add each matching press to a list that is never
 * cleared, so counts are totals since construction. makeOtherWindow creates and maps a second
 * window and keeps collecting presses while it waits. The destructor removes that window and
 * closes the connection.
 */
#include "HostKeyProbe.h"

#include "TestSupport.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace tumbalo::host
{
namespace
{
::Display* asDisplay (void* connection)
{
    return static_cast<::Display*> (connection);
}
} // namespace

HostKeyProbe::HostKeyProbe (const juce::String& display, juce::uint64 window) : listened (window)
{
    auto* d = XOpenDisplay (display.toRawUTF8());
    // When the display cannot be opened, connection stays null: isListening() reports false and
    // every later call does nothing or returns 0.
    if (d == nullptr)
        return;

    connection = d;
    XSelectInput (d, (::Window) window, KeyPressMask);
    // XSync waits until the server has applied the selection, so presses sent after construction
    // are not missed.
    XSync (d, False);
}

HostKeyProbe::~HostKeyProbe()
{
    if (auto* d = asDisplay (connection))
    {
        if (other != 0)
            XDestroyWindow (d, (::Window) other);
        XCloseDisplay (d);
    }
}

void HostKeyProbe::readAll()
{
    auto* d = asDisplay (connection);
    if (d == nullptr)
        return;

    while (XPending (d) > 0)
    {
        XEvent event;
        XNextEvent (d, &event);
        // Events for any other window are read and dropped. Index 0 takes the keycode's first
        // keysym, so a shifted press counts under its unshifted keysym.
        if (event.type == KeyPress && event.xkey.window == (::Window) listened)
            presses.push_back ((unsigned long) XLookupKeysym (&event.xkey, 0));
    }
}

int HostKeyProbe::pressesOf (unsigned long keysym)
{
    readAll();
    return (int) std::count (presses.begin(), presses.end(), keysym);
}

bool HostKeyProbe::waitForPresses (unsigned long keysym, int count, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + tumbalo::test::giveUpMs (timeoutMs);
    // If enough presses have already arrived, this returns true without sleeping. Otherwise it
    // polls every 20 ms until the scaled deadline.
    while (pressesOf (keysym) < count)
    {
        if (juce::Time::getMillisecondCounterHiRes() > end)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }
    return true;
}

juce::uint64 HostKeyProbe::makeOtherWindow()
{
    auto* d = asDisplay (connection);
    if (d == nullptr)
        return 0;

    const auto screen = DefaultScreen (d);
    // Far from the editor, where the user placed it, so that the pointer over the editor stays there.
    const auto window = XCreateSimpleWindow (d, RootWindow (d, screen), 2000, 1200, 200, 200, 0, 0, 0);
    XSizeHints hints {};
    hints.flags = USPosition | USSize;
    hints.x = 2000;
    hints.y = 1200;
    hints.width = hints.height = 200;
    XSetWMNormalHints (d, window, &hints);
    XSelectInput (d, window, StructureNotifyMask);
    XMapWindow (d, window);
    // other is set before the wait, so the destructor destroys the window even when mapping times
    // out and 0 is returned.
    other = window;

    // MapNotify comes once the window (a window manager's frame round it included) is mapped.
    const auto end = juce::Time::getMillisecondCounterHiRes() + tumbalo::test::giveUpMs (2 * 60 * 1000);
    while (juce::Time::getMillisecondCounterHiRes() < end)
    {
        while (XPending (d) > 0)
        {
            XEvent event;
            XNextEvent (d, &event);
            // Draining here would otherwise lose presses on the listened window, so they are
            // recorded just as readAll records them.
            if (event.type == KeyPress && event.xkey.window == (::Window) listened)
                presses.push_back ((unsigned long) XLookupKeysym (&event.xkey, 0));
            if (event.type == MapNotify && event.xmap.window == window)
                return window;
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }
    return 0;
}
} // namespace tumbalo::host
