#pragma once

#include "tests/fuzz/FuzzSupport.h"

#include "framework/settings/GlobalSettings.h"
#include "processor/TumbaloAudioProcessor.h"

/**
    Shared by the two settings-file harnesses: the input becomes the settings file, the settings
    object reads it and writes a value back, and a file that could not be read must survive that
    write (as the file itself or as its ".damaged" copy).
*/
namespace tumbalo::fuzz
{
inline bool survives (const juce::File& file, const uint8_t* data, size_t size)
{
    if (fileHolds (file, data, size))
        return true;

    for (const auto& sibling : file.getParentDirectory().findChildFiles (juce::File::findFiles, false,
                                                                       file.getFileName() + "*"))
        if (sibling.getFileName().contains (GlobalSettings::damagedCopySuffix) && fileHolds (sibling, data, size))
            return true;

    return false;
}

inline void runSettingsInput (bool vendorFile, const uint8_t* data, size_t size)
{

    const auto settingsFolder = GlobalSettings().getSettingsFolder();
    settingsFolder.deleteRecursively();

    const juce::File file (vendorFile ? GlobalSettings().getVendorSettingsFile() : GlobalSettings().getProductSettingsFile());
    writeInput (file, data, size);

    // Read as the settings object reads it; an empty file holds nothing to lose.
    const bool readable = size == 0
                       || GlobalSettings::parseDocumentText (juce::String::createStringFromData (data, (int) size)) != nullptr;

    if (! vendorFile)
    {
        // The notifications check of a new processor stays off the network.
        GlobalSettings vendor;
        vendor.setVendorInt ("OL-pn1", 0, true);

        auto processor = std::make_unique<TumbaloAudioProcessor>();
        processor->setPlayConfigDetails (0, 2, 48000.0, 512);
        processor->prepareToPlay (48000.0, 512);
        requireSoundProcessor (*processor);
    }

    GlobalSettings settings;
    if (vendorFile)
    {
        settings.loadVendorSettings();
        settings.getVendorBool ("OL-LHMouse", false);
        settings.getVendorString ("OL-pnEndpoint", "");
        settings.setVendorInt ("OL-AccelerateGUI", 1, true);
        require (settings.loadVendorSettings() != nullptr, "the vendor settings read as nothing");
    }
    else
    {
        settings.loadProductSettings();
        settings.getProductInt ("StartNote", 72);
        settings.getProductDouble ("WindowSize", 1.0);
        settings.setProductInt ("ArpReset", 1, true);
        require (settings.loadProductSettings() != nullptr, "the product settings read as nothing");
    }

    if (! readable)
        require (survives (file, data, size), "an unreadable settings file was lost");

    requireOutsideUntouched();
}
} // namespace tumbalo::fuzz
