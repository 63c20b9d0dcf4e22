#include "HostedPlugin.h"

#include <juce_events/juce_events.h>

#include <iostream>

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    if (argc < 2)
    {
        std::cerr << "usage: tumbalo-render --plugin PATH ...\n";
        return 2;
    }
    juce::String error;
    auto plugin = HostedPlugin::load (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]), error);
    if (plugin == nullptr)
    {
        std::cerr << error << "\n";
        return 1;
    }
    return 0;
}
