#pragma once

// Include after JUCE's GUI headers, asked for with their X declarations
// (JUCE_GUI_BASICS_INCLUDE_XHEADERS before their first inclusion).

#if JUCE_LINUX || JUCE_BSD
#include <vector>

namespace corvel
{
/**
    Reads of the X server's window tree: where a window lies among the windows around it (a
    plug-in's window inside a host's, inside a window manager's frame), and where it is on the
    screen. The callers hold JUCE's X lock (XWindowSystemUtilities::ScopedXLock).

    Threads: message thread only.
*/
class XWindowTree
{
public:
    /** JUCE's X display; null when there is none. */
    static ::Display* display();

    /** The window, then each window around it out to the root, which comes last; empty when the
        tree cannot be read that far. */
    static std::vector<::Window> outToRoot (::Display* display, ::Window window);

    /** The window's parent; None for the root, or when the tree cannot be read. One round trip. */
    static ::Window parentOf (::Display* display, ::Window window);

    /** True when window is ancestor or lies inside it (PointerRoot and None lie nowhere). Walks
        out from window, one round trip per level. */
    static bool liesIn (::Display* display, ::Window window, ::Window ancestor);

    /** True when focus is none of the windows, PointerRoot, or one around window (the host's
        window, the root): where a window manager leaves it when a focused window goes. */
    static bool focusIsAround (::Display* display, ::Window focus, ::Window window);

    /** The client top-level window around a window: the first one out to the root that a window
        manager manages (it carries WM_STATE), or, without a window manager, the one right below the
        root. A plug-in's window lies inside the host's, so this is the host's window, not the
        plug-in's own. None when the tree cannot be read. */
    static ::Window topLevelWindowOf (::Display* display, ::Window window);

    /** The place of a window on the screen (root coordinates); empty when it cannot be read, and,
        with onlyWhileShown, while the window is not shown. */
    static juce::Rectangle<int> screenArea (::Display* display, ::Window window, bool onlyWhileShown = false);

private:
    /** The window's root and parent; false when the tree cannot be read. */
    static bool rootAndParent (::Display* display, ::Window window, ::Window& root, ::Window& parent);
    static bool hasProperty (::Display* display, ::Window window, ::Atom property);
};
} // namespace corvel
#endif
