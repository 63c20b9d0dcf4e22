// The X11 declarations come with JUCE's own headers only when asked for before their first inclusion.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/DragDropMidi.h"

bool releaseStaleExternalDrag (juce::Component& source)
{
#if JUCE_LINUX || JUCE_BSD
    auto* peer = source.getPeer();
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();

    if (peer == nullptr || windowSystem == nullptr || windowSystem->getDisplay() == nullptr)
        return false;

    auto* display = windowSystem->getDisplay();
    const auto selection = windowSystem->getAtoms().XdndSelection;
    const auto window = (::Window) peer->getNativeHandle();
    auto* x11 = juce::X11Symbols::getInstance();

    juce::XWindowSystemUtilities::ScopedXLock lock;

    if (x11->xGetSelectionOwner (display, selection) != window)
        return false;

    // The server answers with a SelectionClear to our window, on which JUCE ends its drag, before
    // it delivers the pointer events of the new press's drag.
    x11->xSetSelectionOwner (display, selection, None, CurrentTime);
    x11->xFlush (display);
    return true;
#else
    juce::ignoreUnused (source);
    return false;
#endif
}
