#include "ClapEditorWindow.h"

std::unique_ptr<ClapEditorWindow> ClapEditorWindow::open (const clapabi::Plugin& plugin, const clapabi::PluginGui& gui,
                                                         double hostScale, juce::String& error)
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

    // The display scale comes before any size; a plug-in that will not take it gets the design
    // size at that scale the way a host's window drag would ask.
    if (hostScale > 0.0 && (gui.setScale == nullptr || ! gui.setScale (&plugin, hostScale))
        && ! editor->resizeView (juce::roundToInt (915.0 * hostScale), juce::roundToInt (585.0 * hostScale), error))
        return {};

    uint32_t width = 0, height = 0;
    if (! gui.getSize (&plugin, &width, &height) || width == 0 || height == 0)
    {
        error = "the plug-in's editor reported no size";
        return {};
    }

    editor->window = HostX11Window::create ((int) juce::jmin (width, 1u << 15), (int) juce::jmin (height, 1u << 15), error);
    if (editor->window == nullptr)
        return {};

    clapabi::Window parent {};
    parent.api = clapabi::ids::windowApiX11;
    parent.x11 = (clapabi::XWindow) editor->window->getId();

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

    // The host's window goes after the view has left it.
    window.reset();
}

juce::Rectangle<int> ClapEditorWindow::getBounds() const
{
    return window != nullptr ? window->getBounds() : juce::Rectangle<int>();
}

juce::uint64 ClapEditorWindow::getWindowId() const
{
    return window != nullptr ? window->getId() : 0;
}

bool ClapEditorWindow::followSize (int width, int height)
{
    if (window == nullptr || width <= 0 || height <= 0
        || (window->getBounds().getWidth() == width && window->getBounds().getHeight() == height))
        return false;

    window->setSize (width, height);
    return true;
}

bool ClapEditorWindow::resizeView (int width, int height, juce::String& error)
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

    return true;
}
