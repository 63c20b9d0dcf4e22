#include "editor/TumbaloProcessorEditor.h"

#include "processor/TumbaloAudioProcessor.h"

namespace
{
// The window size is saved to the settings file once the user has stopped resizing for this long.
constexpr int saveSizeDelayMs = 1500;
} // namespace

TumbaloProcessorEditor::TumbaloProcessorEditor (TumbaloAudioProcessor& p)
    : juce::AudioProcessorEditor (p), processor (&p), pluginWindow (p)
{
    addAndMakeVisible (pluginWindow);

    // The size goes first: the constrainer would otherwise squeeze the empty editor to its minimum.
    const auto scale = juce::jlimit (0.5, 2.0, processor->windowSize);
    setSize (juce::roundToInt (scale * baseWidth), juce::roundToInt (scale * baseHeight));

    setResizable (true, true);
    setResizeLimits (minWidth, minHeight, maxWidth, maxHeight);
    getConstrainer()->setFixedAspectRatio ((double) baseWidth / (double) baseHeight);
}

TumbaloProcessorEditor::~TumbaloProcessorEditor()
{
    stopTimer();
}

double TumbaloProcessorEditor::scaleForWidth (int width) noexcept
{
    return juce::jlimit (0.5, 2.0, (double) width / (double) baseWidth);
}

void TumbaloProcessorEditor::resized()
{
    const auto scale = scaleForWidth (getWidth());
    pluginWindow.setBounds (0, 0, baseWidth, baseHeight);
    pluginWindow.setTransform (juce::AffineTransform::scale ((float) scale));
    processor->windowSize = scale;

    if (! isTimerRunning())
        startTimer (saveSizeDelayMs);
}

void TumbaloProcessorEditor::timerCallback()
{
    processor->saveGlobalSettings();
    stopTimer();
}
