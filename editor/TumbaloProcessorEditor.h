#pragma once

#include "editor/TumbaloPluginWindow.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class TumbaloAudioProcessor;

/**
    The plug-in's editor: a resizable frame at a fixed 915:585 aspect ratio whose only child is the
    plug-in window, laid out at 915 x 585 and scaled as a whole by one transform. The scale is kept
    in the processor (windowSize), and saved to the settings file 1.5 s after the first of a burst
    of size changes, or when the editor closes with that save still pending.

    The editor's size is in its own pixels: the user's window size (0.5 to 2 times 915 x 585). A
    host's display scale is put on top of it by whatever holds the editor (the VST2 wrapper, the CLAP
    wrapper) and is never stored. A size the editor wants for itself (the options menu, the corner
    resizer) is asked of the host first (requestSize) and taken only when the host agrees; sizes
    the host sets are taken as they come.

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

    /** Asks the host for this size (the editor's own pixels) and takes it when the host agrees.
        True when the editor now has that size; false, with nothing changed, when the host declined.
        Without a host to ask (the editor shown on its own) the size is simply taken. */
    bool requestSize (int width, int height);

    /** The plug-in window's scale for a given editor width: width / 915, limited to 0.5..2. */
    static double scaleForWidth (int width) noexcept;

    TumbaloPluginWindow& getPluginWindow() noexcept { return *window; }

    /** True while a settings save is pending after a resize. */
    bool isSaveScheduled() const { return isTimerRunning(); }

private:
    /** The editor's limits and aspect ratio; a drag of the corner resizer asks the host first. */
    struct HostFirstConstrainer final : public juce::ComponentBoundsConstrainer
    {
        void applyBoundsToComponent (juce::Component& component, juce::Rectangle<int> bounds) override;
    };

    void timerCallback() override;

    HostFirstConstrainer constrainer;

    std::unique_ptr<TumbaloPluginWindow> window;
    TumbaloAudioProcessor& audioProcessor;
    bool firstPictureAsked = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TumbaloProcessorEditor)
};
