#include "HostedPlugin.h"

std::unique_ptr<HostedPlugin> HostedPlugin::load (const juce::File& file, juce::String& error)
{
    if (! file.existsAsFile())
    {
        error = "No plug-in file at " + file.getFullPathName();
        return {};
    }

    if (file.hasFileExtension (".so"))
        return loadVst2Plugin (file, error);

    if (file.hasFileExtension (".clap"))
        return loadClapPlugin (file, error);

    error = "Not a plug-in file (expected .so or .clap): " + file.getFullPathName();
    return {};
}

bool HostedPlugin::openEditor (juce::String& error)
{
    error = getIdentity().format + " editor hosting is not built";
    return false;
}

void HostedPlugin::closeEditor() {}

juce::Rectangle<int> HostedPlugin::getEditorBounds() const
{
    return {};
}
