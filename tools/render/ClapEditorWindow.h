#pragma once

#include "HostX11Window.h"
#include "wrappers/clap/ClapAbi.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/**
    The host's side of a CLAP plug-in's embedded editor: a desktop window of the host's own whose
    native X11 window the plug-in's view is placed into through the gui extension ("x11", never
    floating): create, get_size, set_parent, show; and on closing hide and destroy, before the
    host's window goes away.

    The window keeps the size the plug-in reported when it opened; the host declines the
    plug-in's own resize requests (ClapHost answers them with false), so the two cannot differ.

    The host's window is a plain X window (HostX11Window), not a JUCE component.

    Threads: the host's main thread only, which is also JUCE's message thread of the host and the
    thread the plug-in's gui calls must come from.
*/
class ClapEditorWindow
{
public:
    /** Opens the plug-in's editor in a new host window; nothing (with a reason in error) when the
        plug-in offers no embeddable x11 editor or refuses a step. */
    static std::unique_ptr<ClapEditorWindow> open (const clapabi::Plugin& plugin, const clapabi::PluginGui& gui, juce::String& error);

    /** Hides and destroys the plug-in's editor, then removes the host's window. */
    ~ClapEditorWindow();

    /** The host window's size and position in pixels. */
    juce::Rectangle<int> getBounds() const;

    /** The host window's X11 id. */
    juce::uint64 getWindowId() const;

    /** Resizes the way a host does when the user drags its window: can_resize, adjust_size to the
        nearest size the plug-in accepts, set_size with that, and the host window follows. */
    bool requestSize (int width, int height, juce::String& error);

private:
    ClapEditorWindow (const clapabi::Plugin& plugin, const clapabi::PluginGui& gui);

    const clapabi::Plugin& plugin;
    const clapabi::PluginGui& gui;
    std::unique_ptr<HostX11Window> window;
    bool created = false;

    JUCE_DECLARE_NON_COPYABLE (ClapEditorWindow)
};
