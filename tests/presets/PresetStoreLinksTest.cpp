/*
 * Tests that the preset store keeps out of the symbolic links in its presets root. LinkWorld
 * builds a root that holds real presets next to links of every kind: to an outside folder, to a
 * file, to nothing, to themselves, and to a real folder inside the root. It then scans that root.
 * One test checks that the bank and category lists name only real folders. The other runs each
 * writing action (rename, move, new bank, new category, import) in a fresh LinkWorld and expects a
 * failure whose message holds the case's reason, with the root and the outside folder listed the
 * same before and after.
 */
#include "PresetLinkLayout.h"
#include "PresetTestSupport.h"

#include <functional>

using corvel::PresetStore;
using tumbalo::test::PresetWorld;

namespace
{
using tumbalo::test::listWithoutFollowingLinks;

/** The presets root with every kind of link a user or another program may leave in it; the real
    presets are User/Lead.olp and Real/Keep.olp. */
struct LinkWorld  : PresetWorld
{
    // Lead gets rating 1 and Keep the default. The outside folder gets a preset and a text file,
    // so a write that leaked through LinkBank or LinkCat would change a listing the tests compare.
    LinkWorld()
    {
        lead = addPreset ("User/Lead.olp", 1);
        addPreset ("Real/Keep.olp");
        outside.getChildFile ("Victim.olp").replaceWithText ("outside preset");
        outside.getChildFile ("fav.txt").replaceWithText ("outside favourites");

        link ("LinkBank", outside);                                     // a linked bank
        link ("User/LinkCat", outside);                                 // a linked category
        link ("User/ToFile.olp", outside.getChildFile ("Victim.olp"));  // a link to a file
        link ("User/Dangling.olp", world.getChildFile ("gone.olp"));    // a dangling link
        // The link names its own path, so following it never reaches a file; LoopBank does the
        // same for a folder.
        link ("User/Loop.olp", root.getChildFile ("User/Loop.olp"));    // a link loop
        link ("LoopBank", root.getChildFile ("LoopBank"));
        // "gone" is never created, so DanglingBank, like User/Dangling.olp, points at nothing.
        link ("DanglingBank", world.getChildFile ("gone"));
        // Alias stays inside the root, yet it must still be refused as a place to keep presets.
        link ("Alias", root.getChildFile ("Real"));                     // a link to a folder inside the root
        // The scan runs only after every link exists, so the lists it builds already meet all of
        // them; scan() both starts the scan and waits for its end.
        scan();
    }

    void link (const juce::String& relative, const juce::File& target) const
    {
        // A failed link fails the test and names the path, but the constructor goes on, so the
        // remaining links are still made.
        EXPECT_TRUE (tumbalo::test::makeLink (root.getChildFile (relative), target)) << relative;
    }

    /** Moves Lead as the "Move To..." menu would, to bank/category as the lists would name them. */
    juce::Result moveLeadTo (const juce::String& bank, const juce::String& category)
    {
        // The move writes to every entry of moveTargets, so the list is cleared and given one
        // location: the one the store resolves for these bank and category names, exactly as the
        // lists would show them.
        store->moveTargets.clear();
        store->moveTargets.add (store->resolvePresetLocation (bank, category));
        return store->movePreset (lead, 2000);
    }

    /** Imports an archive holding the bank as the window would; forced: past the window's check,
        as if the question had been answered. */
    juce::Result importBank (const juce::String& bank, bool forced = false)
    {
        // The archive sits in the world folder, outside the root, and holds one preset under a top
        // folder named for the bank, so importing it aims at that bank in the import root.
        const auto archive = world.getChildFile (bank + ".zip");
        EXPECT_TRUE (tumbalo::test::writeOnePresetZip (archive, bank + "/a.olp"));
        const auto info = store->inspectPresetArchive (archive, store->getImportRoot());
        bool replace = false;

        // Unforced, a failing checkImport is returned as it is, as the window would stop there.
        // replace only receives the check's answer; the import below always passes true.
        if (! forced)
            if (const auto checked = store->checkImport (info, replace); checked.failed())
                return checked;

        // Whether forced or past a passing check, importPresetArchive itself must still refuse the
        // linked bank.
        return store->importPresetArchive (archive, info, true);
    }

    // The preset file that every rename and move case acts on.
    juce::File lead;
};
} // namespace

TEST (PresetStoreLinks, NoLinkIsListedAsABankOrCategory)
{
    LinkWorld w;
    juce::StringArray banks, categories;

    // The lists are read straight after the constructor's scan, with nothing selected by the test.
    for (const auto& row : w.store->bankList)
        banks.add (row.name);

    // Only folders flagged isCategory count. Lead and Keep sit directly in their banks, so with
    // links left out no category remains.
    for (const auto& folder : w.store->folders)
        if (folder.isCategory)
            categories.add (folder.category);

    // Besides the fixed All Presets and Favorites rows, only the real folders Real and User
    // appear; Alias is absent although it leads to Real.
    EXPECT_EQ (banks, juce::StringArray ({ "All Presets", "Favorites", "Real", "User" })) << banks.joinIntoString (", ");
    EXPECT_TRUE (categories.isEmpty()) << categories.joinIntoString (", ");
}

TEST (PresetStoreLinks, EveryWriteThroughALinkIsRefusedWithItsReasonAndNothingIsWritten)
{
    // Each case pairs an action with part of the expected message. Rename cases name the link
    // file; the others name the bank or category and where its link leads: outside, nowhere, or to
    // a folder inside the root.
    const struct { const char* what; std::function<juce::Result (LinkWorld&)> act; const char* reason; } cases[] = {
        { "rename onto a link to a file", [] (auto& w) { return w.store->renamePreset (w.lead, "ToFile"); }, "symbolic link named \"ToFile.olp\"" },
        { "rename onto a dangling link", [] (auto& w) { return w.store->renamePreset (w.lead, "Dangling"); }, "symbolic link named \"Dangling.olp\"" },
        { "rename onto a link loop", [] (auto& w) { return w.store->renamePreset (w.lead, "Loop"); }, "symbolic link named \"Loop.olp\"" },

        { "move into a linked bank", [] (auto& w) { return w.moveLeadTo ("LinkBank", {}); }, "Bank \"LinkBank\" is a symbolic link that leads outside the presets folder" },
        { "move into a linked category", [] (auto& w) { return w.moveLeadTo ("User", "LinkCat"); }, "Category \"User/LinkCat\" is a symbolic link that leads outside the presets folder" },
        { "move below a linked bank", [] (auto& w) { return w.moveLeadTo ("LinkBank", "New"); }, "Category \"LinkBank/New\" goes through the symbolic link \"LinkBank\", which leads outside the presets folder" },
        { "move into a looping bank", [] (auto& w) { return w.moveLeadTo ("LoopBank", {}); }, "Bank \"LoopBank\" is a symbolic link that leads nowhere" },
        { "move into a dangling bank", [] (auto& w) { return w.moveLeadTo ("DanglingBank", {}); }, "Bank \"DanglingBank\" is a symbolic link that leads nowhere" },
        { "move into a link inside the root", [] (auto& w) { return w.moveLeadTo ("Alias", {}); }, "Bank \"Alias\" is a symbolic link; presets are kept only in real folders" },

        { "new bank over a linked bank", [] (auto& w) { return w.store->createBank ("LinkBank"); }, "Bank \"LinkBank\" is a symbolic link that leads outside the presets folder" },
        { "new bank over a link inside the root", [] (auto& w) { return w.store->createBank ("Alias"); }, "Bank \"Alias\" is a symbolic link; presets are kept only in real folders" },
        { "new category in a linked bank", [] (auto& w) { w.store->selectedBank = "LinkBank"; return w.store->createCategory ("Fresh"); },
          "Category \"LinkBank/Fresh\" goes through the symbolic link \"LinkBank\", which leads outside the presets folder" },
        { "new category over a linked category", [] (auto& w) { w.store->selectedBank = "User"; return w.store->createCategory ("LinkCat"); },
          "Category \"User/LinkCat\" is a symbolic link that leads outside the presets folder" },

        { "import into a linked bank", [] (auto& w) { return w.importBank ("LinkBank"); }, "Bank \"LinkBank\" is a symbolic link that leads outside the presets folder" },
        { "import into a looping bank", [] (auto& w) { return w.importBank ("LoopBank"); }, "Bank \"LoopBank\" is a symbolic link that leads nowhere" },
        { "import into a dangling bank", [] (auto& w) { return w.importBank ("DanglingBank"); }, "Bank \"DanglingBank\" is a symbolic link that leads nowhere" },
        { "import into a link inside the root", [] (auto& w) { return w.importBank ("Alias"); }, "Bank \"Alias\" is a symbolic link; presets are kept only in real folders" },
        { "import forced past the check", [] (auto& w) { return w.importBank ("LinkBank", true); }, "Bank \"LinkBank\" is a symbolic link that leads outside the presets folder" },

    };

    // A fresh LinkWorld per case keeps anything one case did from changing what the next case
    // meets.
    for (const auto& c : cases)
    {
        LinkWorld w;
        // Every case starts from the All Presets view with rebuilt lists; the new-category cases
        // set selectedBank themselves inside the action.
        w.store->selectedBank = "All Presets";
        w.store->updateLists();
        // The listings do not follow links, so each link counts as one entry and the outside
        // folder is not listed a second time through LinkBank or LinkCat.
        const auto outsideBefore = listWithoutFollowingLinks (w.outside), rootBefore = listWithoutFollowingLinks (w.root);

        const auto result = c.act (w);
        // Any scan the action started is finished before checking, so a file written late would
        // still show in the listings.
        w.store->finishScanNow();

        EXPECT_TRUE (result.failed()) << c.what;
        EXPECT_TRUE (result.getErrorMessage().contains (c.reason)) << c.what << ": " << result.getErrorMessage();
        // Neither folder may differ: a refused action leaves nothing behind, either through the
        // link or next to it.
        EXPECT_EQ (listWithoutFollowingLinks (w.outside), outsideBefore) << c.what;
        EXPECT_EQ (listWithoutFollowingLinks (w.root), rootBefore) << c.what;
    }
}
