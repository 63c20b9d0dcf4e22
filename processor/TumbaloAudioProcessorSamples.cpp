#include "processor/TumbaloAudioProcessor.h"

void TumbaloAudioProcessor::createSynths()
{
}

void TumbaloAudioProcessor::loadSamples()
{
    buildSounds();
}

void TumbaloAudioProcessor::buildSounds()
{
}
