#pragma once

#include "editor/TumbaloPluginWindow.h"

#include <juce_audio_processors/juce_audio_processors.h>

class TumbaloAudioProcessor;

/**
    The plug-in's editor: a resizable frame at a fixed 915:585 aspect ratio whose only child is the
    plug-in window, drawn at 915 x 585 and scaled to fit.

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

    explicit TumbaloProcessorEditor (TumbaloAudioProcessor& processor);
    ~TumbaloProcessorEditor() override;

    void resized() override;

    /** The scale of the plug-in window for a given editor width: width / 915, limited to 0.5..2. */
    static double scaleForWidth (int width) noexcept;

    TumbaloPluginWindow& getPluginWindow() noexcept { return pluginWindow; }

private:
    void timerCallback() override;

    TumbaloAudioProcessor* processor;
    TumbaloPluginWindow pluginWindow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TumbaloProcessorEditor)
};
