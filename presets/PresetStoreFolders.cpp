/*
 * Creates and deletes the bank and category folders inside preset roots and decides which bank
 * names are allowed. createBank and createCategory tidy the name with FileNameRules::take and
 * check it. They then resolve a PresetLocation and pass it to createPresetLocation, which refuses
 * the browser's own list rows and places outside a root, makes the folder and rescans. Deleting
 * works only through folders the scan found: findFolderToDelete maps names to such a folder.
 * deletePresetFolder notes favourites and the current preset inside it before removing the tree
 * without following links, then tidies favourites, rescans and clears the selection.
 */
#include "presets/PresetStore.h"

#include "framework/files/AtomicFile.h"
#include "framework/files/FileNameRules.h"

#include <cerrno>

#include <unistd.h>

namespace corvel
{
//==============================================================================
juce::Result PresetStore::createPresetLocation (const PresetLocation& location, bool failIfExists, bool rescan)
{
    // Both a bank name and a folder are required; the "All presets" and favourites rows are views,
    // not folders.
    if (location.bank.isEmpty() || location.folder == juce::File())
        return juce::Result::fail ("Preset location is not valid");

    if (location.bank == allPresetsName || location.bank == favoritesName)
        return juce::Result::fail ("Preset location cannot be edited");

    // A bank root is its own bank folder: usable as a place to move to, never created or replaced.
    const auto rootIndex = findRootIndexForPath (location.folder);
    // The location is an editable root only when its folder is the root folder itself, not
    // something below it.
    const auto isEditableRoot = rootIndex >= 0 && roots.getReference (rootIndex).editable
                                && roots.getReference (rootIndex).folder == location.folder;

    // An existing editable root counts as already created unless the caller insists on a new
    // folder.
    if (isEditableRoot && ! failIfExists && location.folder.isDirectory())
        return juce::Result::ok();

    // The check's message names a "Bank" when there is no category, otherwise a "Category".
    if (const auto inside = checkInsideRoot (location.folder, location.category.isEmpty() ? "Bank" : "Category",
                                             "Preset location cannot be edited");
        inside.failed())
        return inside;

    // An existing folder is accepted only when failIfExists is false; a file with that name always
    // fails.
    if (location.folder.exists())
    {
        if (failIfExists || ! location.folder.isDirectory())
            return juce::Result::fail ("Preset location already exists");

        return juce::Result::ok();
    }

    // A new bank is made directly in its root: an unusable root says so as Import and Save say it.
    if (rootIndex >= 0 && location.folder.getParentDirectory() == roots.getReference (rootIndex).folder)
        if (const auto usable = PresetRootCheck::checkRootTakesNewFolders (roots.getReference (rootIndex).folder); usable.failed())
            return usable;

    if (const auto made = location.folder.createDirectory(); made.failed())
        return juce::Result::fail ("Could not create preset location: " + made.getErrorMessage());

    // Callers that make several folders can skip the rescan and do it once at the end.
    if (rescan)
        rescanPresets();

    return juce::Result::ok();
}

juce::Result PresetStore::createBank (const juce::String& name)
{
    // The bank names already in use are taken from the rows of the bank list.
    const auto text = FileNameRules::take (name);
    juce::StringArray existing;

    for (const auto& row : bankList)
        existing.add (row.name);

    if (const auto valid = checkNewBankName (text, existing, excludedFolderNames); valid.failed())
        return valid;

    const auto location = resolvePresetLocation (text, {});
    const auto created = createPresetLocation (location, true, true);

    if (created.wasOk())
    {
        // On success the new bank becomes the selection, with no category chosen.
        selectedBank = location.bank;
        selectedCategory = {};
    }

    return created;
}

juce::Result PresetStore::createCategory (const juce::String& name)
{
    const auto text = FileNameRules::take (name);

    // An empty name gets FileNameRules::check's own verdict for category names before the bank is
    // even looked at.
    if (text.isEmpty())
        return FileNameRules::check (text, "Category names");

    if (selectedBank.isEmpty() || ! isBankEditable (selectedBank))
        return juce::Result::fail ("Select an editable bank first");

    const auto valid = FileNameRules::check (FileNameRules::take (text), "Category names");

    if (valid.failed())
        return valid;

    const auto location = resolvePresetLocation (selectedBank, text);
    const auto created = createPresetLocation (location, true, true);

    if (created.wasOk())
        selectedCategory = location.category;

    return created;
}

juce::Result PresetStore::checkNewBankName (const juce::String& name, const juce::StringArray& existingBanks,
                                            const juce::StringArray& excludedNames, BankNameUse use)
{
    const auto importing = use == BankNameUse::importedBank;
    // When importing, the reason is wrapped with the archive's bank name and its first letter
    // lowered: "Bank names cannot…" becomes "Preset archive's bank "X" cannot be imported: bank
    // names cannot…".
    const auto refuse = [&name, importing] (const juce::String& reason)
    {
        if (! importing)
            return juce::Result::fail (reason);

        return juce::Result::fail ("Preset archive's bank \"" + name + "\" cannot be imported: "
                                   + reason.substring (0, 1).toLowerCase() + reason.substring (1));
    };

    if (const auto valid = FileNameRules::check (name, "Bank names"); valid.failed())
        return refuse (valid.getErrorMessage());

    // A preset saved into a folder named like a list row, or into a folder the scan leaves out,
    // would never show in any bank; in any letter case, and with no-break spaces read as the plain
    // blanks they look like, as it would read as that row.
    for (const auto* own : { allPresetsName, favoritesName })
        if (FileNameRules::sameName (name, own))
            return refuse ("Bank names cannot be \"" + juce::String (own) + "\" in any letter case, as the browser's own list has that name");

    // Blank entries in the exclusion list are ignored, so they never match any name.
    for (const auto& excluded : excludedNames)
        if (excluded.trim().isNotEmpty() && FileNameRules::sameName (name, excluded))
            return refuse ("Bank names cannot be \"" + excluded.trim()
                           + "\" in any letter case, as the browser leaves folders of that name out of its lists");

    // A bank of exactly this name is the one meant (created again it fails as existing, imported it
    // is replaced after asking); only a second bank that differs in letter case or in no-break
    // spaces is refused.
    if (existingBanks.contains (name))
        return juce::Result::ok();

    // The import message mentions no-break spaces only when the names also differ in more than
    // letter case.
    for (const auto& bank : existingBanks)
        if (FileNameRules::sameName (bank, name))
            return importing ? refuse ("Bank \"" + bank + "\" already exists, and the two would differ only in letter case"
                                       + juce::String (bank.equalsIgnoreCase (name) ? "" : " or in no-break spaces"))
                             : juce::Result::fail ("Bank \"" + bank + "\" already exists: choose it, or give the new bank a name of its own");

    return juce::Result::ok();
}

//==============================================================================
juce::Result PresetStore::findFolderToDelete (const juce::String& bank, const juce::String& category, juce::File& folder) const
{
    // The output is cleared first so a failed lookup never leaves an earlier folder in it.
    folder = juce::File();

    if (bank.isEmpty() || bank == allPresetsName || bank == favoritesName)
        return juce::Result::fail ("Preset location is not valid");

    // Only a folder the scan found stands for a bank or category: a name is never turned into a path
    // to delete.
    folder = findScannedFolder (bank, category);

    if (folder == juce::File())
        return juce::Result::fail ("Preset location does not exist");

    if (const auto inside = checkInsideRoot (folder, category.isEmpty() ? "Bank" : "Category", "Preset location cannot be edited");
        inside.failed())
        return inside;

    if (! folder.isDirectory())
        return juce::Result::fail ("Preset location does not exist");

    return juce::Result::ok();
}

int PresetStore::countFolderEntries (const juce::File& folder)
{
    // Counts the direct entries only, files and folders alike; a linked folder or a non-folder
    // counts as 0.
    if (! folder.isDirectory() || folder.isSymbolicLink())
        return 0;

    int count = 0;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
    {
        juce::ignoreUnused (entry);
        ++count;
    }

    return count;
}

void PresetStore::collectPresetFilesNoLinks (const juce::File& folder, juce::Array<juce::File>& found, int depth) const
{
    // Nesting deeper than 64 levels is not searched.
    if (depth > 64)
        return;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
    {
        const auto& file = entry.getFile();

        if (entry.isDirectory())
        {
            // Linked folders are never entered, so a link cannot lead the search outside the
            // folder.
            if (! file.isSymbolicLink())
                collectPresetFilesNoLinks (file, found, depth + 1);
        }
        else if (FileNameRules::isPresetFileName (file.getFileName()))
        {
            found.add (file);
        }
    }
}

int PresetStore::deleteWithoutFollowingLinks (const juce::File& file)
{
    const auto path = file.getFullPathName().toRawUTF8();

    // A link or a file is unlinked rather than entered; a file already gone counts as success, and
    // any other failure returns its errno.
    if (file.isSymbolicLink() || ! file.isDirectory())
        return ::unlink (path) == 0 || errno == ENOENT ? 0 : errno;

    int firstError = 0;

    // Children are removed first, and removal goes on after a failure; the first error is the one
    // reported.
    for (const auto& child : file.findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no))
        if (const auto error = deleteWithoutFollowingLinks (child); error != 0 && firstError == 0)
            firstError = error;

    // A folder left non-empty by a failure above says that failure's cause, not "not empty".
    if (::rmdir (path) != 0 && firstError == 0 && errno != ENOENT)
        firstError = errno;

    return firstError;
}

juce::Result PresetStore::deletePresetFolder (const juce::File& folder, bool isBank)
{
    // Only a folder listed by the last scan may be deleted, whatever path the caller passes.
    bool known = false;

    for (const auto& entry : folders)
        known = known || entry.folder == folder;

    if (! known || folder == juce::File())
        return juce::Result::fail ("Preset location is not valid");

    if (const auto inside = checkInsideRoot (folder, isBank ? "Bank" : "Category", "Preset location cannot be edited"); inside.failed())
        return inside;

    if (! folder.isDirectory())
        return juce::Result::fail ("Preset location does not exist");

    juce::Array<juce::File> files;
    collectPresetFilesNoLinks (folder, files, 0);
    juce::StringArray keys;

    // Favourite keys are gathered before deletion, while the files still exist to build keys from.
    for (const auto& file : files)
        if (favorites.contains (getPresetKey (file)))
            keys.add (getPresetKey (file));

    // The trailing separator keeps "/Pads" from matching "/Pads2/p1"; slashes are made forward and
    // case is ignored, as in the export paths.
    const auto prefix = juce::File::addTrailingSeparator (folder.getFullPathName()).replaceCharacter ('\\', '/');
    const auto currentInside = currentPresetFile.isNotEmpty()
                               && currentPresetFile.replaceCharacter ('\\', '/').startsWithIgnoreCase (prefix);

    // Part of the tree may already be gone, so a rescan refreshes the lists, while favourites and
    // the selection stay as they were.
    if (const auto error = deleteWithoutFollowingLinks (folder); error != 0)
    {
        rescanPresets();
        return juce::Result::fail ("Could not delete preset location: " + AtomicFile::describeError (error));
    }

    if (currentInside)
        setCurrentPreset ({});

    auto stored = juce::Result::ok();

    // Favourites are dropped and saved only if the folder held any; a failure to save them is
    // returned even though the folder is gone.
    if (! keys.isEmpty())
    {
        dropFavouriteKeys (keys);
        stored = storeFavouritesAfter (isBank ? "The bank was deleted" : "The category was deleted");
    }

    rescanPresets();

    // A deleted bank clears the bank selection; any deletion clears the category.
    if (isBank)
        selectedBank = {};

    selectedCategory = {};
    return stored;
}
} // namespace corvel
