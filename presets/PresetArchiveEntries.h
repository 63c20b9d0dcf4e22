#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace corvel
{
/**
    What an import makes of an archive's entries: the presets it unpacks, each with its normalised
    path, and for every entry named as a preset that it does not unpack, one sentence saying which
    and why. Inspection and import both read the archive through this, so the entries named to the
    user before anything happens (in the question before a bank is replaced) are exactly the ones
    the import leaves out; no entry named as a preset is ever dropped without a word.

    An entry is named as a preset when its name ends in ".olp" in any letter case; anything else
    (folders, other files) is no preset and is passed over. A preset entry is left out when its
    name is not UTF-8; when it is a symbolic link; when its path is absolute (an archive's paths are
    relative to it, and one that begins at "/" is not moved into the bank behind the user's back);
    when a part of its path breaks the name rule, the preset's own name judged without its ".olp"
    as the save window judges it (PresetStore::normaliseEntryName); when it is empty; and when an
    earlier entry already takes its place: a second entry of the same path once normalised ("B/a.olp"
    and "B\\a.olp" too), or a preset and a folder of the same path.

    Threads: any; it reads only the zip file it is given.
*/
class PresetArchiveEntries
{
public:
    struct Preset
    {
        int index = 0;        // the entry's index in the zip file
        juce::String path;    // normalised: parts joined by "/"
    };

    explicit PresetArchiveEntries (juce::ZipFile& zip);

    /** The presets to unpack, in the archive's order. */
    std::vector<Preset> presets;

    /** For each preset entry left out, in the archive's order: "\"<entry>\" is left out, as ...". */
    juce::StringArray leftOut;

    /** Entries left out, for a message: the first shownAtMost joined by "; ", then how many more. */
    static juce::String describe (const juce::StringArray& leftOut, int shownAtMost = 3);

    /** The question before an import replaces the bank bankName. When the import leaves entries out
        it names them (up to eight, then how many more), so that the user, who would lose what the
        old bank holds in their place, can still cancel. */
    static juce::String replaceQuestion (const juce::String& bankName, const juce::StringArray& leftOut);
};
} // namespace corvel
