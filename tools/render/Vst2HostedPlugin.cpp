#include "HostedPlugin.h"

std::unique_ptr<HostedPlugin> loadVst2Plugin (const juce::File&, juce::String& error)
{
    error = "VST2 hosting is not built yet";
    return {};
}
