// JUCE's X11 declarations, for the display and its symbols.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "wrappers/common/PendingMessages.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_events/native/juce_linux_EventLoopInternal.h>

namespace juce
{
// JUCE's Linux message queue (juce_linux_Messaging.cpp): dispatches what is pending, if anything.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace PendingMessages
{
bool dispatchNext()
{
    return juce::dispatchNextMessageOnSystemQueue (true) || dispatchXEventsAlreadyRead();
}

bool dispatchXEventsAlreadyRead()
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    if (windowSystem == nullptr || windowSystem->getDisplay() == nullptr)
        return false;

    auto* display = windowSystem->getDisplay();
    int connection = -1;

    {
        juce::XWindowSystemUtilities::ScopedXLock xLock;
        auto* x11 = juce::X11Symbols::getInstance();

        if (x11->xEventsQueued (display, QueuedAlready) <= 0)
            return false;

        connection = x11->xConnectionNumber (display);
    }

    // The display's own callback: it dispatches every event Xlib holds, queued or still unread.
    juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (connection);
    return true;
}
} // namespace PendingMessages
