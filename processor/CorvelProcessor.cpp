#include "processor/CorvelProcessor.h"

CorvelProcessor::CorvelProcessor() = default;

bool CorvelProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    if (layouts.inputBuses.isEmpty() || layouts.outputBuses.isEmpty())
        return false;

    const auto in = layouts.getMainInputChannels();
    const auto out = layouts.getMainOutputChannels();
    return (in == 1 && out == 1) || ((in == 1 || in == 2) && out == 2);
}

const juce::String CorvelProcessor::getName() const { return "Tumbalo"; }
bool CorvelProcessor::acceptsMidi() const { return true; }
bool CorvelProcessor::producesMidi() const { return false; }
bool CorvelProcessor::isMidiEffect() const { return false; }
double CorvelProcessor::getTailLengthSeconds() const { return 0.0; }
int CorvelProcessor::getNumPrograms() { return 1; }
int CorvelProcessor::getCurrentProgram() { return 0; }
void CorvelProcessor::setCurrentProgram (int) {}
const juce::String CorvelProcessor::getProgramName (int) { return {}; }
void CorvelProcessor::changeProgramName (int, const juce::String&) {}
bool CorvelProcessor::hasEditor() const { return true; }

void CorvelProcessor::setBypass (bool shouldBypass)
{
    bypassed = shouldBypass;
}
