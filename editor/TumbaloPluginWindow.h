#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class TumbaloAudioProcessor;

/**
    The editor's only child: every control of the instrument, laid out at 915 x 585 and scaled by
    the editor.

    Threads: message thread only.
*/
class TumbaloPluginWindow : public juce::Component
{
public:
    explicit TumbaloPluginWindow (TumbaloAudioProcessor& processor);
    ~TumbaloPluginWindow() override;

    void paint (juce::Graphics& g) override;

private:
    TumbaloAudioProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TumbaloPluginWindow)
};
