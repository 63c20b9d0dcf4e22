// The plug-in reaches the host's window through its own X connection: the window must be known to
// the X server before its id is handed over, which needs JUCE's X11 declarations here.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "ClapEditorWindow.h"

std::unique_ptr<ClapEditorWindow> ClapEditorWindow::open (const clapabi::Plugin& plugin, const clapabi::PluginGui& gui, juce::String& error)
{
    if (! gui.isApiSupported (&plugin, clapabi::ids::windowApiX11, false))
    {
        error = "the plug-in offers no embedded x11 editor";
        return {};
    }

    std::unique_ptr<ClapEditorWindow> editor (new ClapEditorWindow (plugin, gui));

    if (! gui.create (&plugin, clapabi::ids::windowApiX11, false))
    {
        error = "the plug-in did not create its editor";
        return {};
    }

    editor->created = true;

    uint32_t width = 0, height = 0;
    if (! gui.getSize (&plugin, &width, &height) || width == 0 || height == 0)
    {
        error = "the plug-in's editor reported no size";
        return {};
    }

    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    auto* x11 = juce::X11Symbols::getInstance();
    if (display == nullptr)
    {
        error = "the host has no X display for the editor's window";
        return {};
    }

    // At the screen's corner, so that even the largest editor lies wholly on screen (and can be
    // captured); black until the plug-in's view covers it.
    editor->bounds = { 0, 0, (int) juce::jmin (width, 1u << 15), (int) juce::jmin (height, 1u << 15) };
    const auto screen = x11->xDefaultScreen (display);
    XSetWindowAttributes attributes {};
    attributes.background_pixel = 0;        // black in the default TrueColor visual
    attributes.border_pixel = 0;
    attributes.override_redirect = True;    // a temporary window, as JUCE's host windows are
    const auto handle = x11->xCreateWindow (display, x11->xRootWindow (display, screen), 0, 0,
                                            (unsigned int) editor->bounds.getWidth(), (unsigned int) editor->bounds.getHeight(), 0,
                                            CopyFromParent, InputOutput, nullptr, CWBackPixel | CWBorderPixel | CWOverrideRedirect, &attributes);
    if (handle == 0)
    {
        error = "the host could not make a window for the editor";
        return {};
    }

    editor->window = (juce::uint64) handle;
    x11->xMapWindow (display, handle);
    // The plug-in's X connection looks the window up at once.
    x11->xSync (display, False);

    clapabi::Window parent {};
    parent.api = clapabi::ids::windowApiX11;
    parent.x11 = (clapabi::XWindow) handle;

    if (! gui.setParent (&plugin, &parent))
    {
        error = "the plug-in's editor refused the host's window";
        return {};
    }

    if (! gui.show (&plugin))
    {
        error = "the plug-in's editor could not be shown";
        return {};
    }

    return editor;
}

ClapEditorWindow::ClapEditorWindow (const clapabi::Plugin& p, const clapabi::PluginGui& g)
    : plugin (p), gui (g)
{
}

ClapEditorWindow::~ClapEditorWindow()
{
    // The plug-in's view leaves the host's window before that window is destroyed.
    if (created)
    {
        gui.hide (&plugin);
        gui.destroy (&plugin);
    }

    if (window != 0)
    {
        if (auto* display = juce::XWindowSystem::getInstance()->getDisplay())
        {
            auto* x11 = juce::X11Symbols::getInstance();
            x11->xDestroyWindow (display, (::Window) window);
            x11->xFlush (display);
        }
    }
}

juce::Rectangle<int> ClapEditorWindow::getBounds() const
{
    return bounds;
}

juce::uint64 ClapEditorWindow::getWindowId() const
{
    return window;
}

bool ClapEditorWindow::requestSize (int width, int height, juce::String& error)
{
    if (! gui.canResize (&plugin))
    {
        error = "the plug-in's editor cannot be resized";
        return false;
    }

    auto w = (uint32_t) juce::jmax (1, width);
    auto h = (uint32_t) juce::jmax (1, height);
    if (! gui.adjustSize (&plugin, &w, &h) || w == 0 || h == 0)
    {
        error = "the plug-in's editor proposed no size near " + juce::String (width) + "x" + juce::String (height);
        return false;
    }

    if (! gui.setSize (&plugin, w, h))
    {
        error = "the plug-in's editor refused its own proposal " + juce::String (w) + "x" + juce::String (h);
        return false;
    }

    bounds.setSize ((int) juce::jmin (w, 1u << 15), (int) juce::jmin (h, 1u << 15));
    if (auto* display = juce::XWindowSystem::getInstance()->getDisplay())
    {
        auto* x11 = juce::X11Symbols::getInstance();
        x11->xResizeWindow (display, (::Window) window, (unsigned int) bounds.getWidth(), (unsigned int) bounds.getHeight());
        x11->xFlush (display);
    }
    return true;
}
