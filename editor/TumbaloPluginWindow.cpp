#include "editor/TumbaloPluginWindow.h"

#include "processor/TumbaloAudioProcessor.h"

TumbaloPluginWindow::TumbaloPluginWindow (TumbaloAudioProcessor& p) : processor (p)
{
    setOpaque (true);
}

TumbaloPluginWindow::~TumbaloPluginWindow() = default;

void TumbaloPluginWindow::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff1d1f22));
}
