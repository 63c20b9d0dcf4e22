#pragma once

#include "wrappers/clap/ClapAbi.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

/**
    The processor's editor embedded in a host window through the "x11" GUI API (never floating).

    create makes the editor only; the X11 window is created inside the host's window, reparented
    and flushed in setParent, because hosts move and resize it right after that call. It stays
    unmapped until show; show and hide flush at once, since a host driving the event loop may not
    turn it for a while. adjustSize gives the largest size at the editor's aspect ratio within its
    limits that fits the host's box; setSize applies exactly such a size and refuses any other. Sizes given
    to and taken from the host are physical pixels; resizability, limits and the aspect ratio come
    from the editor and its constrainer. When the editor resizes itself the host is asked to follow.
    A host window destroyed before destroy is survived: while an editor exists, X errors of the
    plug-in's own X connection (about the vanished window) are filtered out before they reach the
    host's X error handler, and the editor is deleted normally.

    Threads: JUCE's message thread only (the plug-in instance calls in through
    callFunctionOnMessageThread). The host calls made from here (request_resize) are thread-safe.
*/
class ClapEditorHost
{
public:
    ClapEditorHost (juce::AudioProcessor& processor, const clapabi::Host* host, const clapabi::HostGui* hostGui);
    ~ClapEditorHost();

    /** False when the processor has no editor. */
    bool create();

    bool getSize (uint32_t& width, uint32_t& height) const;
    bool canResize() const;
    bool getResizeHints (clapabi::GuiResizeHints& hints) const;
    bool adjustSize (uint32_t& width, uint32_t& height) const;
    bool setSize (uint32_t width, uint32_t height);
    bool setParent (clapabi::XWindow parent);
    bool setVisible (bool shouldBeVisible);

private:
    class Frame;

    double physicalScale() const;
    /** The largest size within the limits and at the editor's aspect ratio inside a box (logical
        pixels); the smallest size when the box cannot hold that. */
    juce::Point<int> largestSizeWithin (juce::Point<int> logicalBox) const;
    void requestHostResize (int logicalWidth, int logicalHeight);

    juce::AudioProcessor& processor;
    const clapabi::Host* host;
    const clapabi::HostGui* hostGui;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<Frame> frame;

    JUCE_DECLARE_NON_COPYABLE (ClapEditorHost)
};
