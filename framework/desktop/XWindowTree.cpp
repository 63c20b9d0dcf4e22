// The X11 declarations come with JUCE's own headers only when asked for before their first inclusion.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "framework/desktop/XWindowTree.h"

#if JUCE_LINUX || JUCE_BSD
namespace corvel
{
::Display* XWindowTree::display()
{
    // Looks the window system up without creating one, so asking for the display never starts
    // JUCE's X connection; null until JUCE has made it.
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    return windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
}

bool XWindowTree::rootAndParent (::Display* display, ::Window window, ::Window& root, ::Window& parent)
{
    auto* x11 = juce::X11Symbols::getInstance();
    ::Window* children = nullptr;
    unsigned int numChildren = 0;
    // Both are cleared first, so a failed query leaves root and parent as None.
    root = parent = None;

    if (x11->xQueryTree (display, window, &root, &parent, &children, &numChildren) == 0)
        return false;
    // Only root and parent are wanted; the child list Xlib allocated is freed at once.
    if (children != nullptr)
        x11->xFree (children);
    return true;
}

::Window XWindowTree::parentOf (::Display* display, ::Window window)
{
    ::Window root = None, parent = None;
    // None both for the root, whose parent is None, and for a tree that cannot be read.
    return rootAndParent (display, window, root, parent) ? parent : None;
}

bool XWindowTree::liesIn (::Display* display, ::Window window, ::Window ancestor)
{
    // A bound on the depth guards against a tree that changes while it is walked.
    for (int depth = 0; depth < 64 && window != None && window != PointerRoot; ++depth)
    {
        // Compared before stepping out, so a window counts as lying in itself.
        if (window == ancestor)
            return true;
        window = parentOf (display, window);
    }

    return false;
}

std::vector<::Window> XWindowTree::outToRoot (::Display* display, ::Window window)
{
    std::vector<::Window> windows;

    // A bound on the depth guards against a tree that changes while it is walked.
    for (int depth = 0; depth < 64 && window != None; ++depth)
    {
        // For a plug-in window P in host window H in frame F under root R, the list grows to {P,
        // H, F, R}.
        windows.push_back (window);

        ::Window root = None, parent = None;
        if (! rootAndParent (display, window, root, parent))
            return {};

        // A window without a parent is the root itself, already pushed as the last entry.
        if (parent == None)
            return windows;
        if (parent == root)
        {
            windows.push_back (root);
            return windows;
        }
        window = parent;
    }

    // A walk cut off at 64 levels gives an empty list, not one that stops short of the root.
    return {};
}

bool XWindowTree::focusIsAround (::Display* display, ::Window focus, ::Window window)
{
    if (focus == None || focus == PointerRoot)
        return true;

    const auto windows = outToRoot (display, window);
    // Entry 0 is the window itself and is skipped, so focus on the window is not around it; a root
    // alone or an empty list gives false.
    return windows.size() > 1 && std::find (windows.begin() + 1, windows.end(), focus) != windows.end();
}

::Window XWindowTree::topLevelWindowOf (::Display* display, ::Window window)
{
    const auto windows = outToRoot (display, window);
    if (windows.size() < 2)
        return windows.empty() ? None : windows.front();

    // Looked up without creating it: None without a window manager, and then no window matches.
    const auto wmState = juce::X11Symbols::getInstance()->xInternAtom (display, "WM_STATE", True);
    // Stops before the root's direct child and the root; with {P, H, F, R} it checks P and H, else
    // returns F.
    for (size_t i = 0; i + 2 < windows.size(); ++i)
        if (wmState != None && hasProperty (display, windows[i], wmState))
            return windows[i];

    return windows[windows.size() - 2];
}

juce::Rectangle<int> XWindowTree::screenArea (::Display* display, ::Window window, bool onlyWhileShown)
{
    auto* x11 = juce::X11Symbols::getInstance();
    XWindowAttributes attributes {};
    ::Window child = None;
    int x = 0, y = 0;

    if (window == None || x11->xGetWindowAttributes (display, window, &attributes) == 0
        || (onlyWhileShown && attributes.map_state != IsViewable)
        || x11->xTranslateCoordinates (display, window, attributes.root, 0, 0, &x, &y, &child) == 0)
        return {};

    // The origin comes from translating the window's (0, 0) into root coordinates; the size is the
    // attributes' width and height, without the border.
    return { x, y, attributes.width, attributes.height };
}

bool XWindowTree::hasProperty (::Display* display, ::Window window, ::Atom property)
{
    ::Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    auto* x11 = juce::X11Symbols::getInstance();

    // A length of 0 fetches no data; only whether the property exists is wanted.
    if (x11->xGetWindowProperty (display, window, property, 0, 0, False, AnyPropertyType, &type, &format,
                                 &count, &remaining, &data) != Success)
        return false;

    if (data != nullptr)
        x11->xFree (data);

    return type != None;
}
} // namespace corvel
#endif
