#include "PresetTestSupport.h"

#include "presets/PresetBrowser.h"

TEST (PresetBrowserBody, TheStoresStatusReachesTheStatusLineAndRenamesReachTheOwner)
{
    tumbalo::test::useFreshDataFolder();
    corvel::PresetBrowser browser;
    auto& store = browser.getStore();
    store.setStatus ("Exported 3 presets");
    EXPECT_EQ (browser.statusLabel.getText(), "Exported 3 presets");

    // The browser's own root is the product's presets folder, found on the first scan.
    const auto folder = GlobalSettings().getPresetsFolder();
    folder.getChildFile ("User").createDirectory();
    const auto file = folder.getChildFile ("User/Pad.olp");
    file.replaceWithText ("<Tumbalo_SETTINGS/>");
    store.rescanPresets();
    store.finishScanNow();
    ASSERT_EQ (store.presets.size(), 1);
    EXPECT_EQ (browser.statusLabel.getText(), "1 presets");

    // Renaming the current preset reports the new path without reloading it, so the user's unsaved
    // edits to the sound survive the rename.
    int chosen = 0, renamed = 0;
    browser.onPresetChosen = [&] { ++chosen; };
    browser.onCurrentPresetRenamed = [&] { ++renamed; };
    store.setCurrentPreset (file);
    ASSERT_TRUE (store.renamePreset (file, "Pad 2").wasOk());
    EXPECT_EQ (renamed, 1);
    EXPECT_EQ (chosen, 0);
    EXPECT_EQ (store.currentPresetFile, folder.getChildFile ("User/Pad 2.olp").getFullPathName());
}
