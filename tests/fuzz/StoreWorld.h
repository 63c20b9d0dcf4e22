#pragma once

#include "tests/fuzz/FuzzSupport.h"

#include "framework/settings/GlobalSettings.h"
#include "presets/PresetStore.h"

/**
    A preset store whose only root is a folder in the data folder, holding a bank ("Keep") that
    inputs must never change unless they name it.
*/
namespace tumbalo::fuzz
{
struct StoreWorld
{
    StoreWorld()
    {
        root.createDirectory();
        store.roots.add ({ root, {}, "Factory", false, true });
        store.defaultPresetFolder = root.getFullPathName();
        keep().createDirectory();
        keepFile().replaceWithText (keepText());
    }

    static juce::String keepText() { return "<Tumbalo_SETTINGS Version=\"1\"><PresetMetadata rating=\"2\" tags=\"kept\"/></Tumbalo_SETTINGS>"; }
    juce::File keep() const { return root.getChildFile ("Keep"); }
    juce::File keepFile() const { return keep().getChildFile ("Kept.olp"); }

    /** Everything under the root but the kept bank goes; the kept bank is made whole again. */
    void restore()
    {
        for (const auto& child : root.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
            if (child != keep())
                require (child.deleteRecursively(), "an imported folder could not be removed");

        if (! keepFile().existsAsFile() || keepFile().loadFileAsString() != keepText())
        {
            keep().deleteRecursively();
            keep().createDirectory();
            keepFile().replaceWithText (keepText());
        }
    }

    GlobalSettings settings;
    juce::File root { dataFolder().getChildFile ("Root") };
    corvel::PresetStore store { settings };
};
} // namespace tumbalo::fuzz
