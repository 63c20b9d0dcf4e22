#pragma once

#include "editor/TumbaloPluginWindow.h"
#include "framework/desktop/HostKeys.h"
#include "framework/desktop/KeyboardFocus.h"
#include "framework/desktop/ModifierKeysCheck.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class HostWindowSizer;
class TumbaloAudioProcessor;

/**
    The plug-in's editor: a resizable frame at a fixed 915:585 aspect ratio whose only child is the
    plug-in window, laid out at 915 x 585 and scaled as a whole by one transform.

    The editor's size is in its own pixels: the user's window size (0.5 to 2 times 915 x 585), one
    of the sizes FixedAspectSizes gives for the editor's limits. A host's display scale is put on
    top of it by whatever holds the editor (the VST2 wrapper, the CLAP wrapper) and is never stored.
    A size the editor wants for itself (the options menu, the corner resizer) is asked of the host
    first (requestSize) and taken only when the host agrees.

    Only the user's choices are kept in the processor (windowSize) and saved: the menu, the corner,
    and a size a CLAP host sets (its frame dragged by the user). A size the editor only takes to fit
    a host window that would not follow a new display scale is not, and neither is the size it opens
    at. The stored value is the height over 585, which gives back the same height, and so the same
    size, in any later editor of either format. A choice is saved 1.5 s after the first of a burst
    of changes, or when the editor closes with that save still pending.

    In a VST2 host the editor's size is only ever its own doing: JUCE's wrapper, which holds it in a
    component the size of the scaled editor, sets the editor from that component's size at fractional
    scales one pixel larger than it was; such a size is put back.

    Threads: message thread only. The host owns the editor and deletes it before the processor.
*/
class TumbaloProcessorEditor : public juce::AudioProcessorEditor,
                               private juce::Timer
{
public:
    static constexpr int baseWidth = 915;
    static constexpr int baseHeight = 585;
    static constexpr int minWidth = 457;
    static constexpr int minHeight = 292;
    static constexpr int maxWidth = 1830;
    static constexpr int maxHeight = 1170;
    static constexpr double aspectRatio = 1.564102564102564;
    static constexpr int saveSizeDelayMs = 1500;
    static constexpr juce::uint32 backgroundColour = 0xff2c2c2d;

    explicit TumbaloProcessorEditor (TumbaloAudioProcessor& processor);
    ~TumbaloProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void parentHierarchyChanged() override;
    void setScaleFactor (float newScale) override;

    /** Asks the host for this size (the editor's own pixels) and takes it when the host agrees, as
        the user's choice. True when the editor now has that size; false, with nothing changed, when
        the host declined. Without a host to ask (the editor shown on its own) the size is taken. */
    bool requestSize (int width, int height);

    /** False in a host that cannot size its window (a VST2 host without "sizeWindow"): the editor
        then has no corner resizer and its Window Size items are disabled. */
    bool canChangeSize() const noexcept { return hostCanResize; }

    /** The editor's size for a stored window size: the height is 585 times it rounded (halves
        down, so that 0.5 is the smallest size, 457 x 292), the width follows at the ratio. */
    static juce::Point<int> sizeForWindowSize (double windowSize) noexcept;

    /** The window size stored for an editor of this height, which gives that height back. */
    static double windowSizeForHeight (int height) noexcept;

    /** The plug-in window's scale for a given editor width: width / 915, limited to 0.5..2. */
    static double scaleForWidth (int width) noexcept;

    TumbaloPluginWindow& getPluginWindow() noexcept { return *window; }

    /** True while a settings save is pending after a resize. */
    bool isSaveScheduled() const { return isTimerRunning(); }

private:
    /** The editor's limits and aspect ratio; a drag of the corner resizer asks the host first, for
        the nearest of the editor's sizes. */
    struct HostFirstConstrainer final : public juce::ComponentBoundsConstrainer
    {
        void applyBoundsToComponent (juce::Component& component, juce::Rectangle<int> bounds) override;
    };

    void timerCallback() override;
    void layOutWindow();
    HostWindowSizer* findHostSizer() const;
    /** Keeps the editor's size as the user's choice, and saves it soon. */
    void keepUsersSize();
    /** Takes the largest size whose picture fits the host's box (its pixels), without storing it. */
    void fitInto (juce::Rectangle<int> hostBox);

    HostFirstConstrainer constrainer;

    std::unique_ptr<TumbaloPluginWindow> window;
    TumbaloAudioProcessor& audioProcessor;
    bool firstPictureAsked = false;
    bool hostCanResize = true;
    bool takingOwnSize = false;     // inside requestSize: the size is the user's
    bool fitting = false;           // inside fitInto: the size is the host's
    juce::Point<int> ownSize;       // the last size the editor took itself or was given as the user's
    // A click on a field always lets the user type into it, wherever the host's window manager
    // has put the X focus.
    corvel::KeyboardFocus keyboardFocus { *this };
    // Only what types takes the keyboard from the host; keys nothing of ours uses go on to it.
    corvel::HostKeys hostKeys { *this };
    // Keys typed after a modifier's release went to another window come without that modifier.
    juce::SharedResourcePointer<corvel::ModifierKeysCheck> modifierKeysCheck;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TumbaloProcessorEditor)
};
