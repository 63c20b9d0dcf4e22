/*
 * Carries out the browser's edits of single presets: in-place edits of a table cell, renaming,
 * deleting and moving a preset, and the "Move To..." menu that a move is picked from. Each edit
 * finds its preset again by file at the end, so a rescan in between cannot redirect it to another
 * row. Renames and cell edits patch the lists, the scan records and the favourites in place, while
 * deletes and moves rescan instead. Every change to a file passes checkInsideRoot first, and a
 * favourite's key follows the file through storeFavouritesAfter.
 */
#include "presets/PresetStore.h"

#include "framework/files/AtomicFile.h"

#include "framework/files/FileNameRules.h"

#include <algorithm>

#include <cerrno>

#include <unistd.h>

namespace corvel
{
// Brings the scan records in line with a preset that was rewritten or renamed from oldKey, so the
// next check does not take this store's own change for a change on disk.
void PresetStore::updateScanRecord (const juce::String& oldKey, const juce::File& file)
{
    // A scan that is still running built its records from the old state; the change is queued and
    // replayed on them when the scan ends.
    if (scanGeneration != 0 && ! scanComplete)
        scanRecordFixes.emplace_back (oldKey, file);

    if (! hasScanRecords)
        return;

    for (auto& record : scanRecords)
    {
        // Only the first record with the old key is rewritten; it takes the new key and the file's
        // current time and size.
        if (record.key == "preset:" + oldKey)
        {
            record.key = "preset:" + getPresetKey (file);
            record.modificationTime = file.getLastModificationTime().toMilliseconds();
            record.size = file.getSize();
            break;
        }
    }

    // Writing or renaming a file can change its folder's modification time, so the folder's record
    // is refreshed as well.
    const auto parent = file.getParentDirectory();

    if (parent.isDirectory())
    {
        for (auto& record : scanRecords)
        {
            if (record.key == "folder:" + getPresetKey (parent))
            {
                record.modificationTime = parent.getLastModificationTime().toMilliseconds();
                record.size = parent.getSize();
                break;
            }
        }
    }
}

//==============================================================================
juce::Result PresetStore::beginCellEdit (int row, int column)
{
    // Any earlier edit ends here, so a press on a row or column that cannot be edited leaves no
    // edit running.
    editColumn = -1;
    editFile = juce::File();
    auto* preset = getPresetAtRow (row);

    // Only the name, tags and author columns are edited in place; any other column, or a row
    // without a preset, quietly starts nothing.
    if (preset == nullptr || (column != nameColumn && column != tagsColumn && column != authorColumn))
        return juce::Result::ok();

    if (! preset->editable)
        return juce::Result::fail ("Factory presets cannot be edited");

    editColumn = column;
    editFile = preset->file;
    return juce::Result::ok();
}

juce::String PresetStore::getCellEditText() const
{
    // Looked up by file, so an edit whose preset vanished in a rescan yields an empty text instead
    // of another preset's.
    const auto index = findPresetIndex (editFile);

    if (editColumn < 0 || index < 0)
        return {};

    const auto& preset = presets.getReference (index);
    return editColumn == nameColumn ? preset.name : editColumn == tagsColumn ? preset.tags : preset.author;
}

juce::Result PresetStore::commitCellEdit (const juce::String& text, bool commit)
{
    // The edit is copied and cleared before any check, so every return path, cancel and failure
    // included, ends it.
    const auto column = editColumn;
    const auto file = editFile;
    editColumn = -1;
    editFile = juce::File();

    if (column < 0 || ! commit)
        return juce::Result::ok();

    // Found again by its file: the lists may have been rebuilt since the edit began.
    const auto index = findPresetIndex (file);

    if (index < 0)
        return juce::Result::fail ("The preset being edited no longer exists");

    auto& preset = presets.getReference (index);

    if (! preset.editable)
        return juce::Result::fail ("Factory presets cannot be edited");

    // A name edit is a file rename and takes renamePreset's checks; tags and author are trimmed
    // and written into the preset's metadata.
    if (column == nameColumn)
        return renamePreset (file, text);

    if (column == tagsColumn)
        preset.tags = text.trim();
    else
        preset.author = text.trim();

    // The list entry changes before the write, so a failed write still leaves the new text shown
    // and is reported through the returned result.
    presetEdited (index);

    const auto written = writeListedMetadata (file, preset.getMetadata());
    // The key is unchanged here, so the record keeps its key and only takes the rewritten file's
    // new time and size.
    updateScanRecord (preset.key, file);
    updateLists();
    return written;
}

juce::Result PresetStore::renamePreset (const juce::File& presetFile, const juce::String& newName)
{
    const auto index = findPresetIndex (presetFile);

    if (index < 0)
        return juce::Result::fail ("Preset file does not exist");

    auto& entry = presets.getReference (index);

    // Checked on the scanned entry first, then on the path itself, which allows the preset to be a
    // link but not the folders above it.
    if (! entry.editable)
        return juce::Result::fail ("Factory presets cannot be renamed");

    // A preset that is a link is renamed itself; the folders it lies in must be real.
    if (const auto inside = checkInsideRoot (presetFile, "Preset", "Factory presets cannot be renamed", PresetRootCheck::LastPart::mayBeLink);
        inside.failed())
        return inside;

    const auto name = FileNameRules::take (newName);

    if (name.isEmpty())
        return juce::Result::fail ("Preset name cannot be empty");

    const auto valid = FileNameRules::check (name, "Preset names");

    if (valid.failed())
        return valid;

    // An unchanged name is a successful no-op; the comparison is exact, so a change of letter case
    // alone goes on to the rename.
    if (name == entry.name)
        return juce::Result::ok();

    // The whole name is kept, dots included: "Pad 1.2" becomes "Pad 1.2.olp".
    const auto folder = presetFile.getParentDirectory();
    const auto target = FileNameRules::fileIn (folder, name, presetFile.getFileExtension());

    // A preset file with no extension is refused, because its renamed file would not be a preset
    // the scan lists.
    if (target == juce::File() || presetFile.getFileExtension().isEmpty())
        return juce::Result::fail ("Could not rename preset");

    if (const auto free = checkFreePresetName (target); free.failed())
        return free;

    // Both the key and the favourite flag come from the old path, so they must be read before the
    // file moves.
    const auto oldKey = getPresetKey (presetFile);
    const auto wasCurrent = currentPresetFile == presetFile.getFullPathName();
    const auto wasFavourite = favorites.contains (oldKey);

    if (! presetFile.moveFileTo (target))
        return juce::Result::fail ("Could not rename preset");

    // The entry is patched in place rather than rescanned; presetEdited moves it to its new place
    // in the table order.
    entry.file = target;
    entry.name = target.getFileNameWithoutExtension();
    entry.key = getPresetKey (target);
    presetEdited (index);

    if (wasCurrent)
        setCurrentPreset (target);

    auto stored = juce::Result::ok();

    // The star moves from the old key to the new one; when the favourites cannot be stored, the
    // rename stands but the failure is what comes back.
    if (wasFavourite)
    {
        favorites.removeString (oldKey, false);
        addUniqueString (favorites, entry.key);
        stored = storeFavouritesAfter ("The preset was renamed");
    }

    updateScanRecord (oldKey, target);

    // The new key may sort elsewhere, so the records are sorted again into the order that
    // compareScanKeys gives.
    if (hasScanRecords && scanRecords.size() >= 2)
        std::sort (scanRecords.begin(), scanRecords.end(), compareScanKeys);

    updateLists();

    if (wasCurrent && onCurrentPresetMoved)
        onCurrentPresetMoved();

    return stored;
}

juce::Result PresetStore::checkFreePresetName (const juce::File& target) const
{
    // A link already at the target name is never replaced, even one that points nowhere.
    if (target.isSymbolicLink())
        return juce::Result::fail ("A symbolic link named \"" + target.getFileName() + "\" is already there and is never replaced");

    // The same name with its extension in another letter case ("Pad.OLP" for "Pad.olp") is the
    // same preset to the browser and the menus: a second one would look like the first.
    const auto taken = FileNameRules::presetFileIn (target.getParentDirectory(), target.getFileNameWithoutExtension());

    // For example, renaming to "Pad" is refused when "Pad.OLP" exists beside the "Pad.olp" target,
    // since presetFileIn finds the name whatever the letter case of its extension.
    if (target.exists() || (taken != juce::File() && (taken.exists() || taken.isSymbolicLink())))
        return juce::Result::fail ("A preset with this name already exists");

    return checkInsideRoot (target, "Preset", "Preset location cannot be edited");
}

//==============================================================================
juce::Result PresetStore::findPresetToActOn (juce::File& presetFile) const
{
    // The selected row wins; both indices are checked, so a stale visibleRows can never reach past
    // the end of presets.
    if (juce::isPositiveAndBelow (selectedRow, visibleRows.size()) && juce::isPositiveAndBelow (visibleRows[selectedRow], presets.size()))
    {
        presetFile = presets.getReference (visibleRows[selectedRow]).file;
        return juce::Result::ok();
    }

    if (currentPresetFile.isNotEmpty())
    {
        // The current preset is used only while the scan lists it.
        const auto index = findPresetIndex (juce::File (currentPresetFile));

        if (index >= 0)
        {
            presetFile = presets.getReference (index).file;
            return juce::Result::ok();
        }
    }

    return juce::Result::fail ("Select a preset first");
}

juce::Result PresetStore::prepareDeletePreset (juce::File& presetFile, juce::String& question) const
{
    const auto found = findPresetToActOn (presetFile);

    if (found.failed())
        return found;

    const auto index = findPresetIndex (presetFile);

    // A preset that is not listed is refused with the same message as a factory preset.
    if (index < 0 || ! presets.getReference (index).editable)
        return juce::Result::fail ("Factory presets cannot be deleted");

    if (const auto inside = checkInsideRoot (presetFile, "Preset", "Factory presets cannot be deleted", PresetRootCheck::LastPart::mayBeLink);
        inside.failed())
        return inside;

    question = "Delete preset \"" + presetFile.getFileNameWithoutExtension() + "\"?";
    return juce::Result::ok();
}

juce::Result PresetStore::deletePreset (const juce::File& presetFile)
{
    // The act half checks everything again, since the files may have changed while the window
    // asked for confirmation.
    if (const auto inside = checkInsideRoot (presetFile, "Preset", "Factory presets cannot be deleted", PresetRootCheck::LastPart::mayBeLink);
        inside.failed())
        return inside;

    if (! presetFile.existsAsFile())
        return juce::Result::fail ("Preset file does not exist");

    if (! FileNameRules::isPresetFileName (presetFile.getFileName()))
        return juce::Result::fail ("\"" + presetFile.getFileName() + "\" is not a preset file");

    const auto key = getPresetKey (presetFile);
    const auto wasFavourite = favorites.contains (key);

    // A link is removed itself; what it points at stays.
    if (::unlink (presetFile.getFullPathName().toRawUTF8()) != 0)
        return juce::Result::fail ("Could not delete preset: " + AtomicFile::describeError (errno));

    // The current preset is cleared only after the file is gone, so a failed unlink leaves it in
    // place.
    if (currentPresetFile == presetFile.getFullPathName())
        setCurrentPreset ({});

    auto stored = juce::Result::ok();

    if (wasFavourite)
    {
        favorites.removeString (key, false);
        stored = storeFavouritesAfter ("The preset was deleted");
    }

    // A delete rebuilds the lists by a rescan instead of patching them.
    rescanPresets();
    return stored;
}

//==============================================================================
juce::Result PresetStore::buildMoveMenu (juce::File& presetFile, std::vector<MoveMenuBank>& menu)
{
    // Both lists are cleared first, so an id from an earlier menu can never map to a target of
    // this one.
    menu.clear();
    moveTargets.clear();

    const auto found = findPresetToActOn (presetFile);

    if (found.failed())
        return found;

    const auto index = findPresetIndex (presetFile);

    if (index < 0 || ! presets.getReference (index).editable)
        return juce::Result::fail ("Factory presets cannot be moved");

    // Ids start at 2000: the first target gives 1999 + 1 = 2000 and the third gives 2002, matching
    // movePreset's 2000 + index.
    auto addTarget = [this] (const PresetLocation& location)
    {
        moveTargets.add (location);
        return 1999 + moveTargets.size();
    };

    for (const auto& bankRow : bankList)
    {
        const auto& bank = bankRow.name;

        if (bank == allPresetsName || bank == favoritesName || ! isBankEditable (bank))
            continue;

        juce::StringArray categories;

        for (const auto& folder : folders)
            if (folder.bank == bank && folder.isCategory && folder.category.isNotEmpty())
                addUniqueString (categories, folder.category);

        // Categories are also taken from the presets' own category names, not only from the
        // scanned category folders.
        for (const auto& preset : presets)
            if (preset.bank == bank && preset.category.isNotEmpty() && preset.category != allPresetsName)
                addUniqueString (categories, preset.category);

        categories.sortNatural();
        MoveMenuBank entry;
        entry.bank = bank;

        // A bank without categories becomes a single plain item, or no item at all when its
        // location cannot be used.
        if (categories.isEmpty())
        {
            const auto location = resolvePresetLocation (bank, {});

            if (location.isUsable())
            {
                entry.id = addTarget (location);
                menu.push_back (entry);
            }

            continue;
        }

        const auto bankLocation = resolvePresetLocation (bank, {});

        if (bankLocation.isUsable())
        {
            // The bank's own folder comes first, as "No Category", with a separator under it.
            entry.items.push_back ({ "No Category", addTarget (bankLocation) });
            entry.separatorAfterFirst = true;
        }

        for (const auto& category : categories)
        {
            const auto location = resolvePresetLocation (bank, category);

            if (location.isUsable())
                entry.items.push_back ({ category, addTarget (location) });
        }

        menu.push_back (entry);
    }

    // The menu is refused when no bank offered even one usable location.
    if (moveTargets.isEmpty())
        return juce::Result::fail ("No editable preset locations");

    return juce::Result::ok();
}

juce::Result PresetStore::movePreset (const juce::File& presetFile, int menuId)
{
    // An id from no item (for example 0 for a dismissed menu gives -2000) moves nothing and
    // reports success.
    const auto targetIndex = menuId - 2000;

    if (! juce::isPositiveAndBelow (targetIndex, moveTargets.size()))
        return juce::Result::ok();

    const auto location = moveTargets[targetIndex];

    if (const auto inside = checkInsideRoot (presetFile, "Preset", "Factory presets cannot be moved", PresetRootCheck::LastPart::mayBeLink);
        inside.failed())
        return inside;

    if (! presetFile.existsAsFile())
        return juce::Result::fail ("Preset file does not exist");

    // Creates the target folder when it is missing; an existing one is fine, and no rescan starts
    // before the move.
    const auto ready = createPresetLocation (location, false, false);

    if (ready.failed())
        return ready;

    const auto target = FileNameRules::fileIn (location.folder, presetFile.getFileNameWithoutExtension(), presetFile.getFileExtension());

    if (target == juce::File())
        return juce::Result::fail ("Could not move preset");

    // Moving a preset to the folder it is already in changes nothing.
    if (target == presetFile)
        return juce::Result::ok();

    if (const auto free = checkFreePresetName (target); free.failed())
        return free;

    const auto oldKey = getPresetKey (presetFile);
    const auto wasFavourite = favorites.contains (oldKey);

    if (! presetFile.moveFileTo (target))
        return juce::Result::fail ("Could not move preset");

    // The current preset follows its file only after the move has succeeded.
    if (currentPresetFile == presetFile.getFullPathName())
        setCurrentPreset (target);

    auto stored = juce::Result::ok();

    if (wasFavourite)
    {
        favorites.removeString (oldKey, false);
        addUniqueString (favorites, getPresetKey (target));
        stored = storeFavouritesAfter ("The preset was moved");
    }

    // As with a delete, the lists are rebuilt by a rescan, which picks up the preset in its new
    // bank and category.
    rescanPresets();
    return stored;
}
} // namespace corvel
