// JUCE's X11 types are visible only with this set before its first inclusion; kept apart from the
// tests, whose GoogleTest headers clash with Xlib's macros.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

namespace tumbalo::test
{
int paintsAwaitingTheXServer (juce::Component& component)
{
    auto* peer = component.getPeer();
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    if (peer == nullptr || windowSystem == nullptr)
        return 0;

    return windowSystem->getNumPaintsPendingForWindow ((::Window) peer->getNativeHandle());
}
} // namespace tumbalo::test
