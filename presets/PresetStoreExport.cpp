/*
 * Builds a zip of the presets in the selected bank, or of every favourite, and writes it where the
 * user chose. collectExportFiles picks the files and getArchiveEntryName gives each one its path
 * inside the zip. writePresetArchive compresses them into a temporary sibling and then moves it
 * over the target, so an existing archive is only replaced by a complete one. exportArchiveTo
 * turns the chooser's result into a ".zip" path, asks for overwrite consent and, on success,
 * remembers the folder that getExportStartFolder offers next time.
 */
#include "presets/PresetStore.h"
#include "presets/PresetPathText.h"

#include "framework/files/FileNameRules.h"
#include "framework/settings/GlobalSettings.h"

namespace corvel
{
namespace
{
using presetpath::slashed;
using presetpath::splitPath;
} // namespace

juce::Result PresetStore::collectExportFiles (juce::Array<juce::File>& files) const
{
    files.clear();

    // "All presets" is a list row rather than a bank, so like an empty selection it has nothing to
    // export.
    if (selectedBank.isEmpty() || selectedBank == allPresetsName)
        return juce::Result::fail ("Select a bank to export");

    const auto favouritesExport = selectedBank == favoritesName;

    // A favourites export takes every flagged preset, whichever bank it lives in.
    for (const auto& preset : presets)
        if ((favouritesExport && preset.favourite) || preset.bank == selectedBank)
            files.add (preset.file);

    if (files.isEmpty())
        return juce::Result::fail ("No presets to export");

    return juce::Result::ok();
}

juce::String PresetStore::getExportFileName() const
{
    // Only a suggestion, which the user may edit in the chooser: characters other systems cannot
    // store in a file name are left out of it.
    const auto suggested = juce::File::createLegalFileName (settings.productName + " " + selectedBank + " Presets").trim() + ".zip";
    // If the built name still breaks FileNameRules, the suggestion drops the bank and uses the
    // product name alone.
    return FileNameRules::check (suggested).wasOk() ? suggested : settings.productName + " Presets.zip";
}

juce::File PresetStore::getExportStartFolder()
{
    const auto remembered = settings.getProductString (exportFolderKey, {});

    // The remembered folder is only reused if it is absolute, starts with '/' and still exists as
    // a folder; otherwise the chooser opens in the home folder.
    if (juce::File::isAbsolutePath (remembered) && remembered.startsWithChar ('/') && juce::File (remembered).isDirectory())
        return juce::File (remembered);

    return juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

juce::String PresetStore::getArchiveEntryName (const juce::File& presetFile) const
{
    // Used when no bank folder gives a path: the path below the preset's root, led by the root's
    // bank name when that root is itself a bank, or just the file name when the file lies under no
    // root.
    auto fallback = [&]
    {
        auto relative = getRelativePresetPath (presetFile);

        if (relative.isEmpty())
            return presetFile.getFileName();

        const auto index = findRootIndexForPath (presetFile);

        if (index >= 0 && roots.getReference (index).isBank && roots.getReference (index).bankName.isNotEmpty())
            relative = roots.getReference (index).bankName + "/" + relative;

        return slashed (relative);
    };

    const auto& bank = selectedBank;

    // Favourites go under a folder of that name; outside bank roots the leading bank folder is
    // dropped, so "Pads/Soft/p1" becomes "Favourites-name/Soft/p1", while a lone "p1" stays "p1".
    if (bank == favoritesName)
    {
        const auto relative = getRelativePresetPath (presetFile);
        const auto index = findRootIndexForPath (presetFile);
        juce::String sub;

        if (relative.isEmpty())
            sub = presetFile.getFileName();
        else if (index >= 0 && roots.getReference (index).isBank)
            sub = relative;
        else
        {
            auto parts = splitPath (relative);

            if (parts.size() > 1)
                parts.remove (0);

            sub = parts.isEmpty() ? presetFile.getFileName() : parts.joinIntoString ("/");
        }

        return slashed (juce::String (favoritesName) + "/" + sub);
    }

    if (bank.isEmpty() || bank == allPresetsName)
        return fallback();

    juce::File bankFolder;

    // The bank folder is looked for in three steps: a bank root of that name, then the scanned
    // folder, then the parent of the first preset in that bank.
    for (const auto& root : roots)
    {
        if (root.isBank && root.bankName == bank)
        {
            bankFolder = root.folder;
            break;
        }
    }

    if (bankFolder == juce::File())
        bankFolder = findScannedFolder (bank, {});

    if (bankFolder == juce::File())
    {
        for (const auto& preset : presets)
        {
            if (preset.bank == bank)
            {
                bankFolder = preset.file.getParentDirectory();
                break;
            }
        }
    }

    if (bankFolder != juce::File())
    {
        const auto prefix = slashed (juce::File::addTrailingSeparator (bankFolder.getFullPathName()));
        const auto path = slashed (presetFile.getFullPathName());
        // With bank folder "/x/Pads", "/x/Pads/Soft/p1" gives "Soft/p1" and the entry
        // "Pads/Soft/p1"; "/x/Pads/p1" gives just "p1", which equals the file name, so the
        // fallback decides.
        const auto relative = path.startsWithIgnoreCase (prefix) ? path.substring (prefix.length()) : presetFile.getFileName();

        if (relative.isNotEmpty() && relative != presetFile.getFileName())
            return slashed (bank + "/" + relative);
    }

    return fallback();
}

juce::Result PresetStore::writePresetArchive (const juce::Array<juce::File>& files, const juce::File& archive)
{
    if (files.isEmpty())
        return juce::Result::fail ("No presets to export");

    // Level 9 is the strongest compression; count only counts files that were really added, so
    // missing files or empty entry names are skipped.
    juce::ZipFile::Builder builder;
    int count = 0;

    for (const auto& file : files)
    {
        const auto entryName = getArchiveEntryName (file);

        if (file.existsAsFile() && entryName.isNotEmpty())
        {
            builder.addFile (file, 9, entryName);
            ++count;
        }
    }

    if (count == 0)
        return juce::Result::fail ("No presets to export");

    // A missing destination folder is created before anything is written.
    if (! archive.getParentDirectory().isDirectory() && archive.getParentDirectory().createDirectory().failed())
        return juce::Result::fail ("Could not create export folder");

    // Writing to a sibling keeps an existing archive intact until the new one is fully written.
    const auto temporary = getTemporarySibling (archive, ".writing");

    {
        // The stream lives in this block so the file is closed before it is moved into place.
        auto stream = std::make_unique<juce::FileOutputStream> (temporary, archiveBufferSize);

        if (! stream->openedOk())
        {
            // The stream is destroyed before the delete so the temporary file is no longer held
            // open.
            stream.reset();
            temporary.deleteFile();
            return juce::Result::fail ("Could not create preset archive");
        }

        if (! builder.writeToStream (*stream, nullptr))
        {
            stream.reset();
            temporary.deleteFile();
            return juce::Result::fail ("Could not write preset archive");
        }

        stream->flush();

        if (stream->getStatus().failed())
        {
            stream.reset();
            temporary.deleteFile();
            return juce::Result::fail ("Could not finish preset archive");
        }
    }

    if (! temporary.replaceFileIn (archive))
    {
        temporary.deleteFile();
        return juce::Result::fail ("Could not replace existing archive");
    }

    setStatus ("Exported " + juce::String (count) + " presets");
    return juce::Result::ok();
}

// A chosen folder gets the suggested name inside it; any path not ending in ".zip" gets it added,
// so "Pads" becomes "Pads.zip".
juce::File PresetStore::getExportDestination (const juce::File& chosen) const
{
    if (chosen == juce::File())
        return {};

    // Built by joining: a suggested or chosen name that begins with "~" stays a name in its folder.
    auto destination = chosen.isDirectory() ? juce::File (juce::File::addTrailingSeparator (chosen.getFullPathName()) + getExportFileName())
                                            : chosen;

    if (! destination.hasFileExtension ("zip"))
        destination = juce::File (destination.getFullPathName() + ".zip");

    return destination;
}

juce::Result PresetStore::exportArchiveTo (const juce::Array<juce::File>& files, const juce::File& chosen, bool overwriteConfirmed)
{
    // Cancelled: nothing was written, so nothing is left anywhere.
    if (chosen == juce::File())
        return juce::Result::ok();

    const auto destination = getExportDestination (chosen);

    // A folder or a link at the destination is never written over, confirmed or not.
    if (destination.isDirectory() || destination.isSymbolicLink())
        return juce::Result::fail ("Could not replace existing archive");

    // Overwriting needs the caller's confirmation; without it nothing is written.
    if (destination.exists() && ! overwriteConfirmed)
        return juce::Result::fail ("An archive of this name already exists");

    const auto written = writePresetArchive (files, destination);

    // Only a successful export moves the start folder that getExportStartFolder reads back.
    if (written.wasOk())
        settings.setProductString (exportFolderKey, destination.getParentDirectory().getFullPathName(), true);

    return written;
}
} // namespace corvel
