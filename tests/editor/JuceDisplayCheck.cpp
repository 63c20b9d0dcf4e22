// JUCE's X11 types are visible only with this set before its first inclusion; kept apart from the
// tests, whose GoogleTest headers clash with Xlib's macros.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

namespace tumbalo::test
{
bool juceHasConnectedToADisplay()
{
    return juce::XWindowSystem::getInstanceWithoutCreating() != nullptr;
}
} // namespace tumbalo::test
