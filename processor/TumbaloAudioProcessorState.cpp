#include "processor/TumbaloAudioProcessor.h"

void TumbaloAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    destData.reset();
}

void TumbaloAudioProcessor::setStateInformation (const void*, int)
{
}
