#include "presets/PresetStore.h"
#include "presets/PresetArchiveEntries.h"
#include "presets/PresetPathText.h"

#include "framework/files/FileNameRules.h"
#include "framework/files/RealPath.h"
#include "framework/files/Utf8Text.h"

#include <cstring>
#include <unistd.h>

namespace corvel
{
namespace
{
using presetpath::slashed;
using presetpath::splitPath;

/** What the system said when writing an imported preset failed; a short write that set no status
    (JUCE reports some only through its return value) is a lack of space. */
juce::String writeFailureCause (const juce::FileOutputStream& output)
{
    return output.getStatus().failed() ? output.getStatus().getErrorMessage() : juce::String ("No space left on device");
}

/** A zip archive holding no entry is exactly its 22-byte end record (without a comment), which
    begins with "PK\5\6" and counts no entry. */
bool isEmptyZipArchive (const juce::File& archive)
{
    juce::MemoryBlock data;

    if (archive.getSize() != 22 || ! archive.loadFileAsData (data) || data.getSize() != 22)
        return false;

    const auto* bytes = static_cast<const unsigned char*> (data.getData());
    return bytes[0] == 'P' && bytes[1] == 'K' && bytes[2] == 5 && bytes[3] == 6 && bytes[10] == 0 && bytes[11] == 0;
}
} // namespace

juce::String PresetStore::normaliseEntryName (const juce::String& name)
{
    // JUCE's zip reader makes each name from the archive's bytes as they stand, and a name that is
    // not UTF-8 reads past its end in every later string operation: such an entry is ignored before
    // anything else looks at it. Its bytes are exactly the string's (with a terminating zero).
    const auto* raw = name.toRawUTF8();

    if (! Utf8Text::isWellFormed (raw, std::strlen (raw)))
        return {};

    // Read as a path, however it was written: "\\" is a separator (archives made on Windows), a
    // leading "/" and doubled separators vanish ("/B//Kick.olp" is "B/Kick.olp"; an import leaves
    // such an absolute entry out and says so, see PresetArchiveEntries). Then every part must be a
    // name that stays in its folder: no ".", "..", "~", hidden names, drive letters ("C:") or
    // control characters. A preset's own name is judged as the save window judges it, without its
    // ".olp", so every name the save window takes comes back from an archive.
    const auto parts = splitPath (name.replaceCharacter ('\\', '/'));

    if (parts.isEmpty())
        return {};

    const auto extensionLength = (int) std::strlen (presetExtension);

    for (int i = 0; i < parts.size(); ++i)
    {
        const auto isPreset = i == parts.size() - 1 && FileNameRules::isPresetFileName (parts[i]);

        if (FileNameRules::check (isPreset ? parts[i].dropLastCharacters (extensionLength) : parts[i]).failed())
            return {};
    }

    return parts.joinIntoString ("/");
}

juce::File PresetStore::getImportRoot() const
{
    for (const auto& root : roots)
        if (root.editable && ! root.isBank)
            return root.folder;

    return {};
}

juce::Result PresetStore::checkImportRoot (juce::File& importRoot) const
{
    importRoot = getImportRoot();

    if (importRoot == juce::File())
        return juce::Result::fail ("No editable preset root");

    // The same check and words as New Bank and Save: found before the chooser opens.
    if (const auto usable = PresetRootCheck::checkRootTakesNewFolders (importRoot); usable.failed())
    {
        importRoot = juce::File();
        return usable;
    }

    return juce::Result::ok();
}

PresetStore::ArchiveInfo PresetStore::inspectPresetArchive (const juce::File& archive, const juce::File& importRoot) const
{
    ArchiveInfo info;

    if (! archive.existsAsFile())
    {
        info.refusal = "Preset archive does not exist";
        return info;
    }

    juce::ZipFile zip (archive);

    // No entry found: either an archive with nothing in it, or one whose directory is gone (a cut-off
    // download or copy) or that is no zip archive at all. Only the first is "empty".
    if (zip.getNumEntries() == 0 && ! isEmptyZipArchive (archive))
    {
        info.refusal = "Preset archive is damaged or is not a zip archive";
        return info;
    }

    if (zip.getNumEntries() > maximumArchiveEntries)
    {
        info.refusal = "Preset archive has too many entries";
        return info;
    }

    juce::StringArray topFolders;
    bool loosePreset = false;
    juce::int64 totalBytes = 0;

    const PresetArchiveEntries entries (zip);
    info.leftOut = entries.leftOut;

    for (const auto& [index, normalised] : entries.presets)
    {
        const auto* entry = zip.getEntry (index);

        if (entry->uncompressedSize < 0 || entry->uncompressedSize > maximumPresetBytes)
        {
            info.refusal = "Preset archive holds a preset that is too large";
            return info;
        }

        totalBytes += entry->uncompressedSize;

        if (totalBytes > maximumArchiveBytes)
        {
            info.refusal = "Preset archive is too large to import";
            return info;
        }

        ++info.presetCount;
        const auto parts = splitPath (normalised);

        if (parts.size() < 2)
            loosePreset = true;
        else
            addUniqueString (topFolders, parts[0]);
    }

    if (info.presetCount == 0)
    {
        if (! info.leftOut.isEmpty())
            info.refusal = "No preset in the archive can be imported: " + PresetArchiveEntries::describe (info.leftOut);

        return info;
    }

    info.topFolder = topFolders.size() == 1 && ! loosePreset ? topFolders[0] : juce::String();

    auto makeBankName = [] (const juce::String& base) -> juce::String
    {
        const auto trimmed = FileNameRules::take (base);

        if (trimmed.isEmpty() || trimmed == allCategoriesName)
            return {};

        return FileNameRules::check (trimmed).wasOk() ? trimmed : juce::String();
    };

    info.bankName = makeBankName (info.topFolder.isNotEmpty() ? info.topFolder : archive.getFileNameWithoutExtension());

    // A top folder that is no usable name falls back to the archive's name, then to a fixed one.
    if (info.bankName.isEmpty() && info.topFolder.isNotEmpty())
        info.bankName = makeBankName (archive.getFileNameWithoutExtension());

    if (info.bankName.isEmpty())
        info.bankName = "Imported Presets";

    info.bankFolder = FileNameRules::childOf (importRoot, info.bankName);
    return info;
}

juce::Result PresetStore::checkImport (const ArchiveInfo& info, bool& replaceNeeded) const
{
    replaceNeeded = false;

    // The lists may be older than the disk: a root that went away leaves its banks listed, and they
    // must not be reported as banks that cannot be overwritten.
    juce::File importRoot;

    if (const auto usable = checkImportRoot (importRoot); usable.failed())
        return usable;

    if (info.refusal.isNotEmpty())
        return juce::Result::fail (info.refusal);

    if (info.bankName.isEmpty() || info.bankFolder == juce::File() || ! info.bankFolder.isAChildOf (importRoot))
        return juce::Result::fail ("Preset archive is empty");

    if (const auto named = checkImportedBankName (info.bankName); named.failed())
        return named;

    if (const auto inside = checkInsideRoot (info.bankFolder, "Bank", "No editable preset root"); inside.failed())
        return inside;

    bool listed = false;

    for (const auto& row : bankList)
        listed = listed || row.name == info.bankName;

    if (listed && ! info.bankFolder.exists())
        return juce::Result::fail ("Bank \"" + info.bankName + "\" already exists and cannot be overwritten");

    // Only a bank folder the scan found may be replaced: never an excluded folder such as the
    // patterns, nor anything the lists do not show.
    if (info.bankFolder.exists() && ! isScannedBankFolder (info.bankFolder))
        return juce::Result::fail ("Bank \"" + info.bankName + "\" already exists and cannot be overwritten");

    replaceNeeded = info.bankFolder.exists();
    return juce::Result::ok();
}

juce::Result PresetStore::checkImportedBankName (const juce::String& bankName) const
{
    juce::StringArray banks;

    for (const auto& row : bankList)
        banks.add (row.name);

    return checkNewBankName (bankName, banks, excludedFolderNames, BankNameUse::importedBank);
}

juce::StringArray PresetStore::findPresetFiles (const juce::File& folder) const
{
    juce::Array<juce::File> files;
    collectPresetFilesNoLinks (folder, files, 0);
    juce::StringArray keys;

    for (const auto& file : files)
    {
        const auto key = getPresetKey (file);

        if (favorites.contains (key))
            keys.add (key);
    }

    return keys;
}

juce::Result PresetStore::importPresetArchive (const juce::File& archive, const ArchiveInfo& info, bool replaceExisting)
{
    const auto& bankFolder = info.bankFolder;

    juce::File importRoot;

    if (const auto usable = checkImportRoot (importRoot); usable.failed())
        return usable;

    if (! archive.existsAsFile())
        return juce::Result::fail ("Preset archive does not exist");

    // The bank folder must be a valid name directly in an editable folder root, whatever the caller passed.
    if (info.bankName.isEmpty() || info.bankFolder == juce::File()
        || FileNameRules::childOf (importRoot, info.bankName) != info.bankFolder)
        return juce::Result::fail ("Preset archive is empty");

    if (const auto named = checkImportedBankName (info.bankName); named.failed())
        return named;

    if (const auto inside = checkInsideRoot (bankFolder, "Bank", "No editable preset root"); inside.failed())
        return inside;

    juce::ZipFile zip (archive);

    if (zip.getNumEntries() == 0)
        return juce::Result::fail (isEmptyZipArchive (archive) ? "Preset archive is empty" : "Preset archive is damaged or is not a zip archive");

    // Checked again here: the archive may have changed since it was inspected.
    const auto inspected = inspectPresetArchive (archive, importRoot);

    if (inspected.refusal.isNotEmpty())
        return juce::Result::fail (inspected.refusal);

    // A bank folder that is a link never gets here: the write check above refuses it.
    const auto bankExists = bankFolder.exists();

    if (bankExists && ! replaceExisting)
        return juce::Result::fail ("Preset bank already exists");

    if (bankExists && (! bankFolder.isDirectory() || ! isScannedBankFolder (bankFolder)))
        return juce::Result::fail ("Bank \"" + info.bankName + "\" already exists and cannot be overwritten");

    const auto staging = getTemporarySibling (bankFolder, ".importing");

    if (const auto created = staging.createDirectory(); created.failed())
        return juce::Result::fail ("Could not create temporary preset bank in \"" + importRoot.getFullPathName() + "\": "
                                   + created.getErrorMessage());

    auto failAndClean = [&staging] (const juce::String& message)
    {
        deleteWithoutFollowingLinks (staging);
        return juce::Result::fail (message);
    };

    int count = 0;
    juce::int64 totalBytes = 0;
    juce::HeapBlock<char> buffer (archiveBufferSize);

    const PresetArchiveEntries entries (zip);

    for (const auto& [i, normalised] : entries.presets)
    {
        const auto* entry = zip.getEntry (i);
        auto parts = splitPath (normalised);

        if (info.topFolder.isNotEmpty() && parts.size() >= 2 && parts[0] == info.topFolder)
            parts.remove (0);

        const auto relative = parts.joinIntoString ("/");

        if (relative.isEmpty())
            continue;

        const auto target = staging.getChildFile (relative);

        // The entries never share a path (PresetArchiveEntries); one that meets something here
        // (letter case on a disk that ignores it) fails the import rather than vanish.
        if (! target.isAChildOf (staging) || target.exists() || target.isSymbolicLink())
            return failAndClean ("Preset archive holds two presets that would be the same file \"" + relative + "\"");

        if (const auto made = target.getParentDirectory().createDirectory(); made.failed())
            return failAndClean ("Could not create preset folder: " + made.getErrorMessage());

        const auto declared = entry->uncompressedSize;

        if (declared < 0 || declared > maximumPresetBytes || totalBytes + declared > maximumArchiveBytes)
            return failAndClean ("Preset archive holds a preset that is too large");

        std::unique_ptr<juce::InputStream> input (zip.createStreamForEntry (i));

        {
            juce::FileOutputStream output (target, archiveBufferSize);

            if (input == nullptr)
                return failAndClean ("Could not import preset: the archive's entry " + entry->filename.quoted() + " is damaged");

            if (! output.openedOk())
                return failAndClean ("Could not import preset: " + writeFailureCause (output));

            // Never more than the entry says it holds: a lying header cannot fill the disk.
            juce::int64 written = 0;

            for (;;)
            {
                const auto wanted = (int) juce::jmin ((juce::int64) archiveBufferSize, declared + 1 - written);

                if (wanted <= 0)
                    break;

                const auto got = input->read (buffer.get(), wanted);

                if (got <= 0)
                    break;

                if (! output.write (buffer.get(), (size_t) got))
                    return failAndClean ("Could not finish imported preset: " + writeFailureCause (output));

                written += got;
            }

            output.flush();

            if (output.getStatus().failed())
                return failAndClean ("Could not finish imported preset: " + writeFailureCause (output));

            if (written != declared)
                return failAndClean ("Could not finish imported preset: the archive's entry " + entry->filename.quoted() + " is damaged");

            totalBytes += written;
        }

        target.setLastModificationTime (entry->fileTime);
        ++count;
    }

    if (count == 0)
        return failAndClean ("Preset archive contains no importable presets");

    juce::StringArray oldKeys;
    juce::File backup;

    if (bankExists)
    {
        oldKeys = findPresetFiles (bankFolder);
        backup = getTemporarySibling (bankFolder, ".backup");

        if (! bankFolder.moveFileTo (backup))
            return failAndClean ("Could not prepare existing preset bank for replacement");
    }

    if (! staging.moveFileTo (bankFolder))
    {
        deleteWithoutFollowingLinks (staging);

        if (! bankExists)
            return juce::Result::fail ("Could not install imported preset bank");

        if (backup.moveFileTo (bankFolder))
            return juce::Result::fail ("Could not install imported preset bank");

        return juce::Result::fail ("Could not install imported preset bank or restore the previous bank at " + backup.getFullPathName());
    }

    auto stored = juce::Result::ok();

    if (bankExists)
    {
        deleteWithoutFollowingLinks (backup);
        const auto favouriteCount = favorites.size();
        dropFavouriteKeys (oldKeys);

        const auto prefix = slashed (juce::File::addTrailingSeparator (bankFolder.getFullPathName()));

        if (currentPresetFile.isNotEmpty() && slashed (currentPresetFile).startsWithIgnoreCase (prefix))
            setCurrentPreset ({});

        // Stored before the rescan starts: the scan marks stars from the favourites as they are.
        if (favorites.size() != favouriteCount)
            stored = storeFavouritesAfter ("The bank was imported");
    }

    hasScanRecords = false;
    lastScanSignature = {};
    scanRecords.clear();

    // Chosen after the rescan has started: its first list update would otherwise drop a bank it
    // does not know yet.
    rescanPresets();
    selectedBank = info.bankName;
    selectedCategory = {};

    // What was left out is said with the count, so the user knows the bank is not the whole archive.
    setStatus ("Imported " + juce::String (count) + " presets"
               + (inspected.leftOut.isEmpty() ? juce::String() : "; " + PresetArchiveEntries::describe (inspected.leftOut)));
    return stored;
}
} // namespace corvel
