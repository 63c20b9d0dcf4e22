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
    const auto queued = [display]
    {
        juce::XWindowSystemUtilities::ScopedXLock xLock;
        return juce::X11Symbols::getInstance()->xEventsQueued (display, QueuedAlready);
    };

    const auto before = queued();
    if (before <= 0)
        return false;

    // The display's own callback: it dispatches every event Xlib holds, queued or still unread.
    juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (juce::X11Symbols::getInstance()->xConnectionNumber (display));

    // Only progress counts, so that a loop stepping until nothing is left always ends.
    return queued() < before;
}
} // namespace PendingMessages
