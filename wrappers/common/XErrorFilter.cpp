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

    if (users == 0 || --users > 0)
        return;

    auto* x11 = juce::X11Symbols::getInstance();

    if (auto* display = ownDisplay.load())
        x11->xSync (display, False);    // errors still on their way arrive while we filter

    const auto current = x11->xSetErrorHandler (previous);
    if (current != filter)
        x11->xSetErrorHandler (current);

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
} // namespace XErrorFilter
