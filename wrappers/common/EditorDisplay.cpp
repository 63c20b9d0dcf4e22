// JUCE's X11 declarations, for its X window system.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "wrappers/common/EditorDisplay.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>

namespace EditorDisplay
{
bool isNamed()
{
    const auto* name = std::getenv ("DISPLAY");
    return name != nullptr && name[0] != '\0';
}

bool isOpen()
{
    return isNamed() && juce::XWindowSystem::getInstance()->isX11Available();
}
} // namespace EditorDisplay
