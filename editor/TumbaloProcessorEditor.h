#pragma once

#include "editor/TumbaloPluginWindow.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class TumbaloAudioProcessor;

/**
    The plug-in's editor: a resizable frame at a fixed 915:585 aspect ratio whose only child is the
    plug-in window, laid out at 915 x 585 and scaled as a whole by one transform. The scale is kept
    in the processor (windowSize), and saved to the settings file 1.5 s after the first of a burst
    of size changes.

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

    /** The plug-in window's scale for a given editor width: width / 915, limited to 0.5..2. */
    static double scaleForWidth (int width) noexcept;

    TumbaloPluginWindow& getPluginWindow() noexcept { return *window; }

    /** True while a settings save is pending after a resize. */
    bool isSaveScheduled() const { return isTimerRunning(); }

private:
    void timerCallback() override;

    std::unique_ptr<TumbaloPluginWindow> window;
    TumbaloAudioProcessor& audioProcessor;
    bool firstPictureAsked = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TumbaloProcessorEditor)
};
