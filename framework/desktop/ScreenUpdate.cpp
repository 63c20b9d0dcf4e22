// The X11 declarations come with JUCE's own headers only when asked for before their first inclusion.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "framework/desktop/ScreenUpdate.h"

namespace corvel::ScreenUpdate
{
void showPendingPaintsNow (juce::Component& component)
{
    auto* peer = component.getPeer();
    if (peer == nullptr || ! component.isShowing())
        return;

#if JUCE_LINUX || JUCE_BSD
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    if (display == nullptr)
        return;

    // A paint whose shared-memory copy the X server has not yet confirmed holds the next one back;
    // the confirmation is usually waiting in the queue already.
    const auto window = (::Window) peer->getNativeHandle();
    windowSystem->processPendingPaintsForWindow (window);
    peer->performAnyPendingRepaintsNow();

    // Xlib keeps requests until something flushes them; a host-driven loop may not before its next
    // idle call.
    juce::XWindowSystemUtilities::ScopedXLock xLock;
    juce::X11Symbols::getInstance()->xFlush (display);
#else
    peer->performAnyPendingRepaintsNow();
#endif
}
} // namespace corvel::ScreenUpdate
