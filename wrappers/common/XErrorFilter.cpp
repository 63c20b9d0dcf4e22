// JUCE's X11 declarations, for the display and its symbols.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "wrappers/common/XErrorFilter.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <mutex>

namespace
{
std::mutex mutex;
int users = 0;
XErrorHandler previous = nullptr;
std::atomic<::Display*> ownDisplay { nullptr };
std::atomic<::Display*> secondDisplay { nullptr };

int filter (::Display* display, XErrorEvent* event)
{
    if (display == ownDisplay.load() || display == secondDisplay.load())
        return 0;

    return previous != nullptr ? previous (display, event) : 0;
}

/** Puts the filter on top when it is held; gives the handler it displaced, or null. The caller
    holds the mutex. */
XErrorHandler putOnTop()
{
    return users > 0 ? juce::X11Symbols::getInstance()->xSetErrorHandler (filter) : nullptr;
}

/** Puts back a handler that the filter was put over, unless yet another one came on top since. */
void putBack (XErrorHandler displaced)
{
    if (displaced == nullptr || displaced == filter)
        return;

    auto* x11 = juce::X11Symbols::getInstance();
    const auto current = x11->xSetErrorHandler (displaced);
    if (current != filter)
        x11->xSetErrorHandler (current);
}
} // namespace

namespace XErrorFilter
{
void acquire()
{
    const std::lock_guard<std::mutex> lock (mutex);

    if (users++ > 0)
        return;

    ownDisplay = juce::XWindowSystem::getInstance()->getDisplay();
    previous = juce::X11Symbols::getInstance()->xSetErrorHandler (filter);
}

void release()
{
    const std::lock_guard<std::mutex> lock (mutex);

    if (users == 0)
        return;

    // The errors of the editor that is going arrive now, whoever is on top meanwhile.
    const auto displaced = putOnTop();
    auto* x11 = juce::X11Symbols::getInstance();
    if (auto* display = ownDisplay.load())
        x11->xSync (display, False);

    if (--users > 0)
    {
        putBack (displaced);
        return;
    }

    // A handler a host put over ours stays; otherwise the one that was there before ours.
    x11->xSetErrorHandler (displaced == filter ? previous : displaced);
    ownDisplay = nullptr;
}

void addConnection (void* display)
{
    secondDisplay = static_cast<::Display*> (display);
}

void removeConnection (void* display)
{
    ::Display* expected = static_cast<::Display*> (display);
    secondDisplay.compare_exchange_strong (expected, nullptr);
}

void syncFiltered (void* display)
{
    const std::lock_guard<std::mutex> lock (mutex);

    const auto displaced = putOnTop();
    if (display != nullptr)
        juce::X11Symbols::getInstance()->xSync (static_cast<::Display*> (display), False);
    putBack (displaced);
}

Teardown::Teardown()
{
    const std::lock_guard<std::mutex> lock (mutex);
    displaced = reinterpret_cast<AnyFunction> (putOnTop());
}

Teardown::~Teardown()
{
    const std::lock_guard<std::mutex> lock (mutex);

    if (auto* display = ownDisplay.load())
        juce::X11Symbols::getInstance()->xSync (display, False);

    putBack (reinterpret_cast<XErrorHandler> (displaced));
}
} // namespace XErrorFilter
