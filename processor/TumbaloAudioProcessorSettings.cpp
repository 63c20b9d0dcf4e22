#include "processor/TumbaloAudioProcessor.h"

void TumbaloAudioProcessor::loadGlobalSettings()
{
}

void TumbaloAudioProcessor::saveGlobalSettings()
{
}
