#pragma once

#include "framework/GlobalSettings.h"
#include "presets/PresetStore.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace corvel
{
/**
    The preset browser overlay. Its logic (roots, scan, lists, search and sort, metadata, favourites,
    editing and archives) lives in the PresetStore it owns; this component shows the store's lists and
    turns gestures into store operations. The window's drawing and widgets are built on top of this
    body; everything a test needs can be driven through getStore() without showing anything.

    How the window drives the store (all on the message thread):
    - opening: store.addDefaultRootIfEmpty(), store.setExcludedFolders ({ "Patterns" }, false) once,
      then store.rescanPresets(); the lists arrive through store.onListsUpdated (bankList,
      categoryList, visibleRows, selectedBank, selectedCategory, selectedRow) and the status text
      through store.onStatusChanged;
    - rows: store.clickBank(row), store.clickCategory(row), store.selectRow(row) then onPresetChosen,
      store.toggleFavourite(row), store.pressRating/dragRating/releaseRating (x in row coordinates
      with the column widths), header clicks store.setSort, the search box store.setSearchText;
    - in-place edits: store.beginCellEdit(row, column) and store.getCellEditText(), then
      store.commitCellEdit(text, commit); set store.onCommitPendingEdit so a rescan commits first;
    - new bank or category: store.createBank(text) / store.createCategory(text);
    - delete preset: store.prepareDeletePreset(file, question), ask, then store.deletePreset(file);
    - delete bank or category: store.findFolderToDelete(bank, category, folder), ask (twice when
      PresetStore::countFolderEntries(folder) > 0), then store.deletePresetFolder(folder, isBank);
    - move: store.buildMoveMenu(file, menu) gives the menu's banks, items and ids, then
      store.movePreset(file, chosenId);
    - export: store.collectExportFiles(files), store.writePresetArchive(files,
      store.getExportArchiveFile()), the chooser, PresetStore::getExportDestination (ask when it
      exists), PresetStore::finishExport(archive, chosen, confirmed);
    - import: store.inspectPresetArchive(archive, store.getImportRoot()), store.checkImport(info,
      replaceNeeded), ask when replaceNeeded, then store.importPresetArchive(archive, info, replace).
    Every failed juce::Result goes to showError.

    Threads: message thread only (the store's scanner reports back through the message loop).
*/
class PresetBrowser  : public juce::Component
{
public:
    using PresetRoot = PresetStore::PresetRoot;
    using PresetEntry = PresetStore::PresetEntry;
    using FolderEntry = PresetStore::FolderEntry;
    using PresetLocation = PresetStore::PresetLocation;
    using ListEntry = PresetStore::ListEntry;
    using MetadataFields = PresetStore::MetadataFields;
    using ScanRecord = PresetStore::ScanRecord;
    using ArchiveInfo = PresetStore::ArchiveInfo;

    PresetBrowser();
    ~PresetBrowser() override;

    PresetStore& getStore() noexcept { return store; }

    /** The presets subsystem's report of a failed operation: the status line, then an asynchronous
        message box titled "Preset Browser". A successful result shows nothing. */
    void showError (const juce::Result& result);
    void showError (const juce::String& message);

    /** Set by the editor: load the current preset (store.currentPresetFile). */
    std::function<void()> onPresetChosen;

    juce::Label statusLabel;

    void resized() override;

private:
    GlobalSettings settings;
    PresetStore store { settings };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBrowser)
};
} // namespace corvel
