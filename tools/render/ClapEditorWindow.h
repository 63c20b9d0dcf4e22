#pragma once

#include "HostX11Window.h"
#include "wrappers/clap/ClapAbi.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/**
    The host's side of a CLAP plug-in's embedded editor: a desktop window of the host's own whose
    native X11 window the plug-in's view is placed into through the gui extension ("x11", never
    floating): create, set_scale (when the host has a display scale), get_size, set_parent, show;
    and on closing hide and destroy, before the host's window goes away. A plug-in that refuses
    set_scale is asked for the scaled design size through adjust_size and set_size instead.

    The window takes a size that the host accepted from the plug-in's own resize requests
    (ClapHost answers them), so the two do not differ.

    The host's window is a plain X window (HostX11Window), not a JUCE component.

    Threads: the host's main thread only, which is also JUCE's message thread of the host and the
    thread the plug-in's gui calls must come from.
*/
class ClapEditorWindow
{
public:
    /** Opens the plug-in's editor in a new host window; nothing (with a reason in error) when the
        plug-in offers no embeddable x11 editor or refuses a step. */
    static std::unique_ptr<ClapEditorWindow> open (const clapabi::Plugin& plugin, const clapabi::PluginGui& gui,
                                                   double hostScale, juce::String& error);

    /** Hides and destroys the plug-in's editor, then removes the host's window. */
    ~ClapEditorWindow();

    /** The host window's size and position in pixels. */
    juce::Rectangle<int> getBounds() const;

    /** The host window's X11 id. */
    juce::uint64 getWindowId() const;

    /** The host window takes this size (one the host agreed to); true when its size changed. */
    bool followSize (int width, int height);

private:
    /** What a host does when the user drags its window: can_resize, adjust_size to the nearest size
        the plug-in accepts, and set_size with that. */
    bool resizeView (int width, int height, juce::String& error);

    ClapEditorWindow (const clapabi::Plugin& plugin, const clapabi::PluginGui& gui);

    const clapabi::Plugin& plugin;
    const clapabi::PluginGui& gui;
    std::unique_ptr<HostX11Window> window;
    bool created = false;

    JUCE_DECLARE_NON_COPYABLE (ClapEditorWindow)
};
