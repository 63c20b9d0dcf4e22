/*
 * Sorts a zip's entries, in one pass in archive order, into presets to unpack and sentences for
 * the preset entries left out. Each preset-named entry meets the checks in a fixed order, and only
 * the first that fails is reported. Two sets hold the paths claimed by accepted presets and the
 * folders those paths pass through. As a result, in any clash the earlier entry wins and the later
 * one is reported. describe and replaceQuestion turn the leftOut list into message text.
 */
#include "presets/PresetArchiveEntries.h"
#include "presets/PresetPathText.h"
#include "presets/PresetStore.h"

#include "framework/files/FileNameRules.h"
#include "framework/files/Utf8Text.h"

#include <cstring>
#include <set>

namespace corvel
{
namespace
{
using presetpath::slashed;
using presetpath::splitPath;

juce::String lowerFirst (const juce::String& text)
{
    // Only the first character is lowercased, so a checker message reads on after "as "
    // mid-sentence.
    return text.substring (0, 1).toLowerCase() + text.substring (1);
}

bool isPresetEntryName (const char* raw, size_t length)
{
    return FileNameRules::isPresetFileName (raw, length);
}

/** Why a preset entry whose name normalises to nothing is left out: the first part that breaks the
    name rule, judged as normaliseEntryName judges it. */
juce::String whyNameIsRefused (const juce::String& name)
{
    // The last part is the preset, judged without the presetExtension's length of characters as
    // "Preset names". Every earlier part is judged as "Folder names".
    const auto parts = splitPath (slashed (name));
    const auto extensionLength = (int) std::strlen (PresetStore::presetExtension);

    for (int i = 0; i < parts.size(); ++i)
    {
        const auto isPreset = i == parts.size() - 1;
        const auto part = isPreset ? parts[i].dropLastCharacters (extensionLength) : parts[i];

        if (const auto named = FileNameRules::check (part, isPreset ? "Preset names" : "Folder names"); named.failed())
            return lowerFirst (named.getErrorMessage());
    }

    // This is reached when every part passes the check and the normalised path is still empty.
    return "its name leads nowhere";
}
} // namespace

PresetArchiveEntries::PresetArchiveEntries (juce::ZipFile& zip)
{
    // Every path an earlier entry gave a preset, and every folder those paths go through.
    std::set<juce::String> presetPaths, folderPaths;

    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        const auto* entry = zip.getEntry (i);

        // Entries the zip cannot give are skipped without a sentence.
        if (entry == nullptr)
            continue;

        // A name that is not UTF-8 is looked at only as bytes (see PresetStore::normaliseEntryName).
        const auto* raw = entry->filename.toRawUTF8();
        const auto length = std::strlen (raw);

        // Names not ending as a preset are passed over before any other check, so folders and
        // other files never reach leftOut.
        if (! isPresetEntryName (raw, length))
            continue;

        // This check runs before the quoted name is built, so this sentence never carries bytes
        // that are not text.
        if (! Utf8Text::isWellFormed (raw, length))
        {
            leftOut.add ("An entry whose name is not UTF-8 text is left out");
            continue;
        }

        const auto shown = "\"" + slashed (entry->filename) + "\" is left out, as ";

        if (entry->isSymbolicLink)
        {
            leftOut.add (shown + "it is a symbolic link");
            continue;
        }

        const auto path = PresetStore::normaliseEntryName (entry->filename);

        if (path.isEmpty())
        {
            leftOut.add (shown + whyNameIsRefused (entry->filename));
            continue;
        }

        // The raw first byte is checked after normalisation, so a name starting at "/" or "\\" is
        // refused even when it normalises to a path.
        if (raw[0] == '/' || raw[0] == '\\')
        {
            leftOut.add (shown + "its path is absolute rather than inside the archive");
            continue;
        }

        // An empty file holds no sound: loaded, it would only fail.
        if (entry->uncompressedSize == 0)
        {
            leftOut.add (shown + "it is empty");
            continue;
        }

        // Duplicates are compared after normalisation, so two spellings of one path clash here.
        if (presetPaths.count (path) > 0)
        {
            leftOut.add (shown + "an earlier entry has the same name");
            continue;
        }

        if (folderPaths.count (path) > 0)
        {
            leftOut.add (shown + "an earlier entry has a folder of that name");
            continue;
        }

        const auto parts = splitPath (path);
        juce::StringArray folders;
        bool blocked = false;

        // For "A/B/c.olp" the folders are "A" and then "A/B". The loop stops at the first one that
        // is already an earlier preset's path.
        for (int part = 0; part < parts.size() - 1 && ! blocked; ++part)
        {
            folders.add (parts.joinIntoString ("/", 0, part + 1));
            blocked = presetPaths.count (folders[part]) > 0;
        }

        if (blocked)
        {
            leftOut.add (shown + "an earlier entry is a preset where one of its folders would be");
            continue;
        }

        // Nothing is claimed until every check has passed, so a refused entry never blocks a later
        // one.
        presetPaths.insert (path);

        for (const auto& folder : folders)
            folderPaths.insert (folder);

        // The zip index is kept so the import can read this exact entry back.
        presets.push_back ({ i, path });
    }
}

juce::String PresetArchiveEntries::describe (const juce::StringArray& leftOut, int shownAtMost)
{
    // With 5 entries and shownAtMost 3, the first three are joined and then "; and 2 more" is
    // added. With 3 or fewer, nothing is added.
    auto text = leftOut.joinIntoString ("; ", 0, shownAtMost);

    if (leftOut.size() > shownAtMost)
        text << "; and " << (leftOut.size() - shownAtMost) << " more";

    return text;
}
juce::String PresetArchiveEntries::replaceQuestion (const juce::String& bankName, const juce::StringArray& leftOut)
{
    auto question = "Bank \"" + bankName + "\" already exists. Replace it with the imported bank?";

    if (! leftOut.isEmpty())
        question << "\n\nNot every preset of the archive can be imported, and the bank would be replaced without these: "
                 << describe (leftOut, 8) << ".";

    return question;
}
} // namespace corvel
