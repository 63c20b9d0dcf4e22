#pragma once

#include <juce_core/juce_core.h>

namespace corvel
{
/**
    The one answer to "does this path really lie inside the presets folder, and if not, why": the
    store's writes, renames, moves and deletes, the save window and the top bar's Delete all ask it,
    and all show its message, so a refusal reads the same wherever it comes from.

    A path passes when it lies below the root by name and no part of it below the root is a symbolic
    link: presets are kept only in real folders, so a link is refused wherever it leads, even to a
    folder inside the root. The root itself may be a link (a presets folder moved elsewhere and
    linked back keeps working), and a root that does not exist yet passes (writing creates it). The
    last part of the path may be a link only where the caller acts on the link itself (a delete or a
    rename removes or moves the link, never what it leads to).

    A refusal names the path (below the root, or whole when it lies outside), the link it goes
    through when there is one, and where that link leads: outside the presets folder, nowhere (a
    dangling link or a loop), or back inside. A presets folder that is itself a link to a place that
    does not exist says where that place is and why it cannot be made, when something stands in the
    way (a file on the path, no permission, a read-only file system), and otherwise that the folder
    it leads to is missing: such a place is never made, since it is most often a disk that is not
    mounted, whose presets a stand-in folder would hide once it is back.

    Threads: stateless; any thread. It reads the file system only.
*/
struct PresetRootCheck
{
    enum class LastPart { mustBeReal, mayBeLink };

    /** ok when path really lies inside root, as above; otherwise one sentence beginning with what
        ("Preset", "Bank", "Category") and the path, or with "The presets folder" when the root
        itself is unusable (a file, or a link that leads nowhere). */
    static juce::Result check (const juce::File& path, const juce::File& root, const juce::String& what,
                               LastPart last = LastPart::mustBeReal);

    /** ok when root itself can be the presets folder as it stands (a folder, a link to one, or
        nothing yet); otherwise the refusal check gives for the root itself. What the scan says
        when the presets folder is unusable. */
    static juce::Result checkRoot (const juce::File& root);

    /** ok when a new folder (a bank, an imported bank) can be made directly in root: the root's own
        refusals of check, then a root that is missing is made, and a root that cannot be written is
        refused with the system's cause. New Bank, Save into a new bank and Import all ask this, so
        an unusable presets folder reads the same from each. */
    static juce::Result checkRootTakesNewFolders (const juce::File& root);

    /** Where file really lies below root, its folder's links resolved, as the names below root's
        real path ("Bank", "Category", "Preset.olp"); empty when it does not lie below root at all.
        Used to place a preset named by another route (a linked root, a linked bank) where the
        store would find it. */
    static juce::StringArray realPartsBelow (const juce::File& file, const juce::File& root);

    /** root as path names it: root itself when path lies below it by name, otherwise the shallowest
        folder on path's way that really is root (root reached through a link: a presets folder
        moved elsewhere and linked back, named by the other path); root when there is none. check
        against it holds path to the same rules below the root, without waiting for a listing that
        would give the path the root's own name. */
    static juce::File rootAsNamedBy (const juce::File& path, const juce::File& root);
};
} // namespace corvel
