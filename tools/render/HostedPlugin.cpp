/*
 * Loads a plug-in file after checking that it is a regular file ending in .so or .clap. Each error
 * names the file. The editor calls defined here report that no editor can be hosted: opening and
 * setEditorHost fail with a message naming the format, the bounds are empty and the window id is
 * 0. The host-side-only window is separate: openHostSideOnly makes an X window and starts the
 * host's idle ticks once, and closeHostSideOnly stops them before the window goes.
 */
#include "HostedPlugin.h"

std::unique_ptr<HostedPlugin> HostedPlugin::load (const juce::File& file, juce::String& error, const HostOptions& options)
{
    if (file.isDirectory())
    {
        error = file.getFullPathName() + " is a folder, not a plug-in file";
        return {};
    }

    if (! file.existsAsFile())
    {
        error = "No plug-in file at " + file.getFullPathName();
        return {};
    }

    if (! file.hasFileExtension (".so") && ! file.hasFileExtension (".clap"))
    {
        error = "Not a plug-in file (expected .so or .clap): " + file.getFullPathName();
        return {};
    }

    // Only the CLAP loader is given the host options.
    auto plugin = file.hasFileExtension (".so") ? loadVst2Plugin (file, error) : loadClapPlugin (file, error, options);

    // Every failure names the file, whichever format's loader reported it.
    if (plugin == nullptr && ! error.contains (file.getFullPathName()))
        error = file.getFullPathName() + ": " + error;

    return plugin;
}

bool HostedPlugin::openEditor (juce::String& error)
{
    error = getIdentity().format + " editor hosting is not built";
    return false;
}

void HostedPlugin::closeEditor() {}

bool HostedPlugin::openHostSideOnly (int width, int height, juce::String& error)
{
    // A second call while the window exists keeps it as it is, so idle is never started twice.
    if (hostSideWindow == nullptr)
    {
        hostSideWindow = HostX11Window::create (width, height, error);
        if (hostSideWindow == nullptr)
            return false;

        startHostIdle();
    }

    return true;
}

void HostedPlugin::closeHostSideOnly()
{
    // Idle is stopped only when a window was made, matching the single start in openHostSideOnly.
    if (hostSideWindow != nullptr)
        stopHostIdle();

    hostSideWindow.reset();
}

juce::Rectangle<int> HostedPlugin::getEditorBounds() const
{
    return {};
}

juce::uint64 HostedPlugin::getEditorWindowId() const
{
    return 0;
}

bool HostedPlugin::setEditorHost (double, bool, juce::String& error)
{
    error = getIdentity().format + " editor hosting is not built";
    return false;
}

bool HostedPlugin::followEditorSize()
{
    return false;
}

juce::StringArray HostedPlugin::takeEditorResizeRequests()
{
    return {};
}
