#pragma once

#include "framework/host/FixedAspectSizes.h"
#include "wrappers/clap/ClapAbi.h"
#include "wrappers/common/ParentWindowWatch.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

/**
    The processor's editor embedded in a host window through the "x11" GUI API (never floating).

    create makes the editor only; the X11 window is created inside the host's window, reparented
    and flushed in setParent, because hosts move and resize it right after that call. It stays
    unmapped until show; show and hide flush at once, since a host driving the event loop may not
    turn it for a while.

    Sizes given to and taken from the host are physical pixels: the editor's own size (the user's
    window size) times the host's scale. The host's scale is the one set_scale gave, or else the
    display's as JUCE sees it; the part of it that JUCE's window does not already apply goes on the
    editor as its scale factor, so the editor's own size, and so the stored window size, never holds
    the host's scale. The editor's sizes are those of FixedAspectSizes, and its size in the host's
    pixels is each side times the scale, rounded: adjustSize gives the largest of them that fits
    the host's box, setSize applies exactly such a size and refuses any other, getSize gives it, and
    the plug-in's X window has it. A size the editor wants for itself is asked of the host
    (request_resize) before the editor takes it; a declined request changes nothing. A new scale
    the host will not follow makes the editor fit the host's window, as a size of the host's (the
    editor does not keep it as the user's).
    A host window destroyed before destroy is survived: while an editor exists, X errors of the
    plug-in's own X connection (about the vanished window) are filtered out before they reach the
    host's X error handler (see XErrorFilter.h). As soon as the server says the host's window is
    gone (see ParentWindowWatch.h), the editor and its window are taken down, so that nothing
    draws into a window that no longer exists, and onLost is called; every call afterwards fails
    as for an editor that was never made, and the object is deleted normally.

    Threads: JUCE's message thread only (the plug-in instance calls in through
    callFunctionOnMessageThread). request_resize is made from there: on a host-driven loop that is
    the host's main thread; otherwise the host's true only acknowledges the request, and a host that
    then cannot follow sets the size back through set_size.
*/
class ClapEditorHost
{
public:
    /** onLost: called on the message thread when the host's window went away under the editor. */
    ClapEditorHost (juce::AudioProcessor& processor, const clapabi::Host* host, const clapabi::HostGui* hostGui,
                    std::function<void()> onLost = {});
    ~ClapEditorHost();

    /** False when the processor has no editor. */
    bool create();

    /** The host's display scale; false for a scale that is not a finite number above zero. */
    bool setScale (double scale);
    bool getSize (uint32_t& width, uint32_t& height) const;
    bool canResize() const;
    bool getResizeHints (clapabi::GuiResizeHints& hints) const;
    bool adjustSize (uint32_t& width, uint32_t& height) const;
    bool setSize (uint32_t width, uint32_t height);
    bool setParent (clapabi::XWindow parent);
    bool setVisible (bool shouldBeVisible);

private:
    class Frame;

    /** What JUCE's window applies by itself (the display's scale as JUCE reads it). */
    double platformScale() const;
    /** The host's pixels per pixel of the editor. */
    double physicalScale() const;
    juce::Point<int> physicalSizeOf (juce::Point<int> logicalSize) const;
    /** Puts the host's scale on the editor and makes the frame hold it. */
    void applyScale();
    /** The sizes the editor can have (its limits and aspect ratio). */
    FixedAspectSizes editorSizes() const;
    bool requestHostResize (int logicalWidth, int logicalHeight);
    /** Waits until the X server has done what our window was asked. */
    void syncWithServer() const;
    /** Takes the editor and its window down, the host's window being gone. */
    void parentGone();
    /** Stops watching the host's window, then takes the editor out of its window and both down. */
    void takeEditorDown();

    juce::AudioProcessor& processor;
    const clapabi::Host* host;
    const clapabi::HostGui* hostGui;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<Frame> frame;
    std::unique_ptr<ParentWindowWatch> parentWatch;
    std::function<void()> onLost;
    double hostScale = 0.0;     // 0 until set_scale gave one

    JUCE_DECLARE_NON_COPYABLE (ClapEditorHost)
};
