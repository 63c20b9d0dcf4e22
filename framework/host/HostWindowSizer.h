#pragma once

// framework/host: what an editor and its parameters settle with the host besides the desktop: the
// sizes the host's window may take and the request for one (FixedAspectSizes, HostWindowSizer), and
// whether a typed text names a value (TextReadingParameter). It includes no other room.

namespace juce { class AudioProcessorEditor; }

/**
    What stands between an editor and the host's window: the one that asks the host for a new
    window size. A size the editor wants for itself (its menu, its corner resizer) goes to the host
    first, and the editor takes it only when the host agreed, so that the host's window and the
    editor never differ.

    Sizes are the editor's own pixels (its bounds, before the host's display scale); the sizer turns
    them into the host's pixels.

    Threads: the message thread.
*/
class HostWindowSizer
{
public:
    virtual ~HostWindowSizer() = default;

    /** True when the host agreed to hold the editor at width x height. */
    virtual bool askHostForEditorSize (juce::AudioProcessorEditor& editor, int width, int height) = 0;

    /** False when the host cannot size its window at all: asking would be in vain. */
    virtual bool canAskHost() const { return true; }

    /** True while the sizer fits the editor into a host window that would not follow it (a new
        display scale the host declined to follow): such a size is the host's, not the user's. */
    virtual bool isFittingEditor() const { return false; }
};
