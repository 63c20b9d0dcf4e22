// The window comes from the X server through JUCE's own X11 function table (the host links no X11
// library of its own), which needs JUCE's X11 declarations here.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "HostX11Window.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
constexpr int largestSide = 1 << 15;

juce::Rectangle<int> usableBounds (int width, int height)
{
    return { 0, 0, juce::jlimit (1, largestSide, width), juce::jlimit (1, largestSide, height) };
}
} // namespace

std::unique_ptr<HostX11Window> HostX11Window::create (int width, int height, juce::String& error)
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    if (display == nullptr)
    {
        error = "the host has no X display for the editor's window";
        return {};
    }

    std::unique_ptr<HostX11Window> result (new HostX11Window());
    result->bounds = usableBounds (width, height);

    auto* x11 = juce::X11Symbols::getInstance();
    const auto screen = x11->xDefaultScreen (display);
    XSetWindowAttributes attributes {};
    attributes.background_pixel = 0;       // black in the default TrueColor visual
    attributes.border_pixel = 0;
    const auto handle = x11->xCreateWindow (display, x11->xRootWindow (display, screen), 0, 0,
                                            (unsigned int) result->bounds.getWidth(), (unsigned int) result->bounds.getHeight(), 0,
                                            CopyFromParent, InputOutput, nullptr,
                                            CWBackPixel | CWBorderPixel, &attributes);
    if (handle == 0)
    {
        error = "the host could not make a window for the editor";
        return {};
    }

    result->window = (juce::uint64) handle;

    // A window manager asked to close a window that takes no close request kills its client's
    // whole X connection, as a host's window would never let it: this one takes the request (and
    // leaves its editor session to end when its input does).
    auto deleteWindow = x11->xInternAtom (display, "WM_DELETE_WINDOW", False);
    x11->xChangeProperty (display, handle, x11->xInternAtom (display, "WM_PROTOCOLS", False), XA_ATOM, 32,
                          PropModeReplace, reinterpret_cast<const unsigned char*> (&deleteWindow), 1);
    // Named as a host names its plug-in window, so that a window manager's rules (and people) can
    // tell it from the plug-in's own windows.
    static constexpr char title[] = "tumbalo-render: plug-in editor";
    x11->xChangeProperty (display, handle, XA_WM_NAME, XA_STRING, 8, PropModeReplace,
                          reinterpret_cast<const unsigned char*> (title), (int) sizeof (title) - 1);
    XClassHint classHint { const_cast<char*> ("tumbalo-render"), const_cast<char*> ("Tumbalo-render") };
    x11->xSetClassHint (display, handle, &classHint);
    x11->xMapWindow (display, handle);
    // The plug-in's own X connection looks the window up at once.
    x11->xSync (display, False);
    return result;
}

HostX11Window::~HostX11Window()
{
    if (auto* display = juce::XWindowSystem::getInstance()->getDisplay())
    {
        auto* x11 = juce::X11Symbols::getInstance();
        x11->xDestroyWindow (display, (::Window) window);
        x11->xFlush (display);
    }
}

void HostX11Window::setSize (int width, int height)
{
    bounds = usableBounds (width, height);

    if (auto* display = juce::XWindowSystem::getInstance()->getDisplay())
    {
        auto* x11 = juce::X11Symbols::getInstance();
        x11->xResizeWindow (display, (::Window) window, (unsigned int) bounds.getWidth(), (unsigned int) bounds.getHeight());
        x11->xFlush (display);
    }
}
