#include "HostedPlugin.h"

std::unique_ptr<HostedPlugin> loadClapPlugin (const juce::File&, juce::String& error)
{
    error = "CLAP hosting is not built yet";
    return {};
}
