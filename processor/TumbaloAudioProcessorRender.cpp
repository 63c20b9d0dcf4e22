#include "processor/TumbaloAudioProcessor.h"

void TumbaloAudioProcessor::renderAudio (juce::AudioBuffer<float>&, juce::MidiBuffer&, int) noexcept
{
}
