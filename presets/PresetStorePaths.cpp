/*
 * Places preset files and folders within the store's roots. The deepest root holding a path gives
 * that path's relative form, its key, and its bank and category. The same lookups decide where a
 * new bank or category folder goes and whether a path may be edited. Results follow the current
 * roots, folders and presets lists, so they shift after a rescan. Construction joins the
 * process-wide favourites sharing, and destruction leaves it before stopping the scanner thread
 * and dropping any pending update.
 */
#include "presets/PresetStore.h"
#include "presets/PresetPathText.h"

#include "framework/files/FileNameRules.h"
#include "framework/settings/GlobalSettings.h"
#include "framework/ThreadNames.h"

#include <limits>

namespace corvel
{
namespace
{
using presetpath::slashed;
using presetpath::splitPath;

juce::String withTrailingSlash (const juce::File& folder)
{
    // The trailing separator keeps a prefix test for "/P/Bank" from also matching
    // "/P/Bank2/x.xml".
    return slashed (juce::File::addTrailingSeparator (folder.getFullPathName()));
}

juce::String bankOrFactory (const juce::String& name)
{
    // An empty bank name stands for the factory bank.
    return name.isEmpty() ? juce::String (PresetStore::factoryName) : name;
}
} // namespace

PresetStore::PresetStore (GlobalSettings& settingsToUse)
    : juce::Thread (ThreadNames::presetScanner), settings (settingsToUse)
{
    joinFavouritesSharing();
}

PresetStore::~PresetStore()
{
    // Leaving first means a save in another store no longer calls favouritesStoredElsewhere on
    // this one while it is being torn down.
    leaveFavouritesSharing();
    stopScan();
    cancelPendingUpdate();
}

void PresetStore::addDefaultRootIfEmpty()
{
    if (! roots.isEmpty())
        return;

    defaultPresetFolder = settings.getPresetsFolder().getFullPathName();

    if (defaultPresetFolder.isNotEmpty())
        roots.add ({ juce::File (defaultPresetFolder), {}, factoryName, false, true });

    // Dropping the records and signature makes the next rescanPresets clear the lists and do a
    // full scan instead of a check.
    hasScanRecords = false;
    lastScanSignature = {};
    scanRecords.clear();
}

// The longest matching root wins. With roots "/P" and "/P/Bank", "/P/Bank/a.xml" matches both and
// gets "/P/Bank" (length 7 beats 2). The prefix test ignores case, but the exact-match test does
// not. The result is -1 when no root holds the file.
int PresetStore::findRootIndexForPath (const juce::File& file) const
{
    const auto path = slashed (file.getFullPathName());
    int best = -1;
    int bestLength = -1;

    for (int i = 0; i < roots.size(); ++i)
    {
        const auto rootPath = slashed (roots.getReference (i).folder.getFullPathName());
        const auto prefix = withTrailingSlash (roots.getReference (i).folder);

        if (path == rootPath || path.startsWithIgnoreCase (prefix))
        {
            if (rootPath.length() > bestLength)
            {
                best = i;
                bestLength = rootPath.length();
            }
        }
    }

    return best;
}

juce::String PresetStore::getRelativePresetPath (const juce::File& file) const
{
    const auto index = findRootIndexForPath (file);
    const auto base = index >= 0 ? roots.getReference (index).folder : juce::File (defaultPresetFolder);
    const auto prefix = withTrailingSlash (base);
    const auto path = slashed (file.getFullPathName());

    // With no holding root, the default presets folder is tried. A file below neither comes back
    // as its bare name.
    if (base != juce::File() && path.startsWithIgnoreCase (prefix))
        return path.substring (prefix.length());

    return file.getFileName();
}

juce::String PresetStore::getPresetKey (const juce::File& file) const
{
    const auto relative = getRelativePresetPath (file);

    // A bare name means the file sits outside every root or directly in one; both are keyed by
    // full path.
    if (relative.isEmpty() || relative == file.getFileName())
        return file.getFullPathName();

    // With several roots the key is prefixed, so one relative path under two roots stays distinct.
    // For example, a bank root named "Extra" holding "Pads/x.xml" gives "Extra/Pads/x.xml".
    if (roots.size() < 2)
        return relative;

    const auto index = findRootIndexForPath (file);

    if (index < 0)
        return relative;

    const auto& root = roots.getReference (index);
    const auto prefix = root.isBank && root.bankName.isNotEmpty() ? root.bankName : root.folder.getFileName();
    return prefix + "/" + relative;
}

// Under a folder root, "Bass/Sub/x.xml" gives bank "Bass" and category "Sub". A lone "x.xml" keeps
// the root's default bank (or factory) and allPresetsName. Under a bank root the first folder is
// the category.
void PresetStore::getBankAndCategoryForPath (PresetEntry& entry) const
{
    const auto parts = splitPath (getRelativePresetPath (entry.file));
    const auto index = findRootIndexForPath (entry.file);
    const PresetRoot* root = index >= 0 ? &roots.getReference (index) : nullptr;

    entry.editable = root != nullptr ? root->editable : true;
    entry.bank = root != nullptr ? bankOrFactory (root->defaultBankName) : juce::String (factoryName);
    entry.category = allPresetsName;

    if (root != nullptr && root->isBank)
    {
        entry.bank = root->bankName;

        if (parts.size() > 1)
            entry.category = parts[0];
    }
    else
    {
        if (parts.size() > 1)
            entry.bank = parts[0];

        if (parts.size() > 2)
            entry.category = parts[1];
    }
}

// The first folder in sorted order wins each bank/category pair. Deeper folders fold into the pair
// their first two parts (one under a bank root) name.
juce::Array<PresetStore::FolderEntry> PresetStore::buildFolderEntries (const juce::Array<juce::File>& sortedFolders) const
{
    juce::Array<FolderEntry> result;
    std::set<juce::String> seen;

    for (const auto& folder : sortedFolders)
    {
        FolderEntry entry;
        entry.folder = folder;
        entry.relativePath = getRelativePresetPath (folder);
        const auto parts = splitPath (entry.relativePath);

        if (parts.isEmpty())
            continue;

        const auto index = findRootIndexForPath (folder);
        const PresetRoot* root = index >= 0 ? &roots.getReference (index) : nullptr;
        entry.editable = root != nullptr ? root->editable : true;

        if (root != nullptr && root->isBank)
        {
            entry.bank = root->bankName;
            entry.category = parts[0];
            entry.isCategory = true;

            if (entry.bank.isEmpty() || entry.category.isEmpty())
                continue;
        }
        else
        {
            entry.bank = parts[0];

            if (parts.size() > 1)
            {
                entry.category = parts[1];
                entry.isCategory = true;
            }

            if (entry.bank.isEmpty())
                continue;
        }

        // A bank's own entry has an empty category after the slash, so it never collides with any
        // of its categories.
        const auto key = entry.bank + "/" + (entry.isCategory ? entry.category : juce::String());

        if (! seen.insert (key).second)
            continue;

        result.add (entry);
    }

    return result;
}

PresetStore::PresetLocation PresetStore::resolvePresetLocation (const juce::String& bankName, const juce::String& categoryName) const
{
    // Blank text and the all-categories name both count as no name. Anything else is passed
    // through FileNameRules::take.
    auto cleanName = [] (const juce::String& text) -> juce::String
    {
        const auto trimmed = text.trim();

        if (trimmed.isEmpty() || trimmed == allCategoriesName)
            return {};

        return FileNameRules::take (trimmed);
    };

    PresetLocation location;
    location.bank = cleanName (bankName);
    location.category = cleanName (categoryName);

    // An empty location.folder is the refusal: special or missing bank names get no folder.
    if (location.bank.isEmpty() || location.bank == allPresetsName || location.bank == favoritesName)
        return location;

    // A cleaned name that could still leave its folder ("..", "~", ".corvel-...") gets no folder.
    if (FileNameRules::check (location.bank).failed()
        || (location.category.isNotEmpty() && FileNameRules::check (location.category).failed()))
        return location;

    // A read-only bank root of that name keeps the bank read-only even if a writable root could
    // hold a folder of the same name.
    for (const auto& root : roots)
        if (root.isBank && root.bankName == location.bank && ! root.editable)
            return location;

    // A folder the scan never enters (the patterns folder) is no bank and no category.
    if (isExcludedName (location.bank) || isExcludedName (location.category))
        return location;

    // Root choice, in order: the root of an editable scanned folder of this bank, then of an
    // editable preset in it, then the first editable folder root, then the first editable root.
    int chosen = -1;

    for (const auto& folder : folders)
    {
        if (folder.bank == location.bank && folder.editable)
        {
            chosen = findRootIndexForPath (folder.folder);
            break;
        }
    }

    if (chosen < 0)
    {
        for (const auto& preset : presets)
        {
            if (preset.bank == location.bank && preset.editable)
            {
                chosen = findRootIndexForPath (preset.file);
                break;
            }
        }
    }

    if (chosen < 0)
        for (int i = 0; i < roots.size() && chosen < 0; ++i)
            if (roots.getReference (i).editable && ! roots.getReference (i).isBank)
                chosen = i;

    if (chosen < 0)
        for (int i = 0; i < roots.size() && chosen < 0; ++i)
            if (roots.getReference (i).editable)
                chosen = i;

    if (chosen < 0 || ! roots.getReference (chosen).editable)
        return location;

    const auto& root = roots.getReference (chosen);
    // A bank root is the bank's folder itself. A folder root gets the bank as a subfolder.
    auto folder = root.isBank ? root.folder : FileNameRules::childOf (root.folder, location.bank);

    if (folder != juce::File() && location.category.isNotEmpty())
        folder = FileNameRules::childOf (folder, location.category);

    location.folder = folder;
    return location;
}

// Lookup order matches resolvePresetLocation. An unknown bank counts as editable when any root is,
// since a new one would be made there.
bool PresetStore::isBankEditable (const juce::String& bankName) const
{
    if (bankName == allPresetsName || bankName == favoritesName)
        return false;

    for (const auto& root : roots)
        if (root.isBank && root.bankName == bankName)
            return root.editable;

    for (const auto& folder : folders)
        if (folder.bank == bankName)
            return folder.editable;

    for (const auto& preset : presets)
        if (preset.bank == bankName)
            return preset.editable;

    for (const auto& root : roots)
        if (root.editable)
            return true;

    return false;
}

void PresetStore::setCurrentPreset (const juce::File& file)
{
    if (file == juce::File())
    {
        currentPresetFile = {};
        currentPresetName = {};
        return;
    }

    // The listed path is stored so the current preset matches its row even when named through a
    // link.
    currentPresetFile = findListedFile (file).getFullPathName();
    currentPresetName = file.getFileNameWithoutExtension();
}

juce::File PresetStore::findListedFile (const juce::File& file) const
{
    // A preset named by another route than the scan's (the presets folder moved to another disk and
    // linked back, and a project that kept the path through the link) is placed by its real path
    // below the deepest root that holds it.
    juce::File listed;
    // The fewest parts below a root means the deepest root.
    int fewestParts = std::numeric_limits<int>::max();

    for (const auto& root : roots)
    {
        const auto parts = PresetRootCheck::realPartsBelow (file, root.folder);

        if (! parts.isEmpty() && parts.size() < fewestParts)
        {
            listed = juce::File (juce::File::addTrailingSeparator (root.folder.getFullPathName()) + parts.joinIntoString ("/"));
            fewestParts = parts.size();
        }
    }

    return listed != juce::File() ? listed : file;
}

juce::File PresetStore::getTemporarySibling (const juce::File& target, const juce::String& suffix)
{
    // The prefix matters: folders starting with temporaryPrefix are skipped by the scan. An
    // existing candidate is replaced by an unused sibling name.
    const auto candidate = target.getSiblingFile (temporaryPrefix + target.getFileName() + suffix);

    if (! candidate.exists())
        return candidate;

    return candidate.getNonexistentSibling (false);
}

juce::File PresetStore::findScannedFolder (const juce::String& bank, const juce::String& category) const
{
    for (const auto& folder : folders)
    {
        if (folder.bank != bank)
            continue;

        // An empty category asks for the bank's own folder entry.
        if (category.isEmpty() ? ! folder.isCategory : (folder.isCategory && folder.category == category))
            return folder.folder;
    }

    return {};
}

int PresetStore::findPresetIndex (const juce::File& file) const
{
    const auto path = file.getFullPathName();

    // Full paths are compared exactly, case included, so a path differing only in case is not
    // found.
    for (int i = 0; i < presets.size(); ++i)
        if (presets.getReference (i).file.getFullPathName() == path)
            return i;

    return -1;
}

juce::Result PresetStore::checkInsideRoot (const juce::File& path, const juce::String& what, const juce::String& readOnlyRefusal,
                                           PresetRootCheck::LastPart last) const
{
    const auto index = findRootIndexForPath (path);

    if (index >= 0 && ! roots.getReference (index).editable)
        return juce::Result::fail (readOnlyRefusal);

    // A path outside every root is checked against the first root, or against an empty File when
    // there are no roots.
    const auto root = index >= 0 ? roots.getReference (index).folder : roots.isEmpty() ? juce::File() : roots.getReference (0).folder;
    return PresetRootCheck::check (path, root, what, last);
}

juce::Result PresetStore::writeListedMetadata (const juce::File& presetFile, const MetadataFields& fields) const
{
    if (const auto checked = checkInsideRoot (presetFile, "Preset", "Factory presets cannot be edited"); checked.failed())
        return checked;

    return writePresetMetadata (presetFile, fields);
}

bool PresetStore::isExcludedName (const juce::String& name) const
{
    // Names are compared trimmed and case-insensitively. An empty name is never excluded.
    for (const auto& excluded : excludedFolderNames)
        if (name.isNotEmpty() && name.equalsIgnoreCase (excluded.trim()))
            return true;

    return false;
}

bool PresetStore::isScannedBankFolder (const juce::File& folder) const
{
    for (const auto& entry : folders)
        if (! entry.isCategory && entry.folder == folder)
            return true;

    return false;
}

void PresetStore::setStatus (const juce::String& text)
{
    // The text is stored before the callback runs, so the callback can read it.
    statusText = text;

    if (onStatusChanged)
        onStatusChanged();
}
} // namespace corvel
