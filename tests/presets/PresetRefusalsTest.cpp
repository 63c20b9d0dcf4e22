/*
 * Tests that preset actions refuse to run after the disk has changed under a scanned store, naming
 * the real cause and writing nothing. ChangedWorld scans a small folder with User and Real banks.
 * Each case then alters the disk and runs one action, and the whole world is listed without
 * following links before and after, and the two listings must match. Further tests check that a
 * presets folder which is itself a link keeps every action working. They also check that a link to
 * an unmounted disk is reported missing by the scan, import and save checks, with no folder
 * created in its place.
 */
#include "PresetLinkLayout.h"
#include "PresetTestSupport.h"
#include "presets/PresetRootCheck.h"

#include <functional>

using corvel::PresetStore;
using tumbalo::test::PresetWorld;

namespace
{
using tumbalo::test::listWithoutFollowingLinks;

/** A scanned presets folder whose disk then changes behind the lists' back, as another program or
    the user in a file manager may change it while the browser is open. */
struct ChangedWorld  : PresetWorld
{
    // Builds the shared starting state: Lead in the User bank, Keep in Real/Cat, Patterns excluded
    // from the lists, and a scan listing All Presets so that rowOf can find Lead.
    ChangedWorld()
    {
        lead = addPreset ("User/Lead.olp", 1);
        addPreset ("Real/Cat/Keep.olp");
        store->setExcludedFolders ({ "Patterns" }, false);
        scan();
        store->selectedBank = "All Presets";
        store->updateLists();
    }

    /** The User bank moves to target's place and a link to it takes the bank's place. */
    void linkUserBankTo (const juce::File& target) const
    {
        // The bank is moved away first so that the link can take its exact path, and User then
        // resolves through the link to target.
        EXPECT_TRUE (root.getChildFile ("User").moveFileTo (target));
        EXPECT_TRUE (tumbalo::test::makeLink (root.getChildFile ("User"), target));
    }

    void replaceRootWith (const std::function<void()>& make) const
    {
        // The whole root is removed before make runs, so make can put a plain file or a link at
        // the root's path.
        EXPECT_TRUE (root.deleteRecursively());
        make();
    }

    // Runs the same inspect, check and import steps as a real import on a one-entry archive. If
    // the check refuses, its failure is returned and the import is never reached.
    juce::Result importOnly (const juce::String& entry)
    {
        const auto archive = world.getChildFile ("Incoming.zip");
        EXPECT_TRUE (tumbalo::test::writeOnePresetZip (archive, entry));
        const auto info = store->inspectPresetArchive (archive, store->getImportRoot());
        bool replace = false;

        if (const auto checked = store->checkImport (info, replace); checked.failed())
            return checked;

        return store->importPresetArchive (archive, info, replace);
    }

    juce::File lead;
};

juce::Result deleteAsked (ChangedWorld& w)
{
    juce::File file;
    juce::String question;
    w.store->selectedRow = w.rowOf ("Lead");
    // Selects Lead's row and asks for the delete question; only the returned result matters to the
    // cases.
    return w.store->prepareDeletePreset (file, question);
}

juce::Result moveToReal (ChangedWorld& w)
{
    // Clearing the targets leaves Real's resolved location as the only place to move to.
    w.store->moveTargets.clear();
    w.store->moveTargets.add (w.store->resolvePresetLocation ("Real", {}));
    return w.store->movePreset (w.lead, 2000);
}
} // namespace

TEST (PresetRefusals, EveryRefusalNamesItsTrueCauseAndNothingIsWritten)
{
    // The placeholders in angle brackets stand for paths that exist only at run time and are
    // filled in before comparing.
    const auto linkedOut = "Preset \"User/Lead.olp\" goes through the symbolic link \"User\", which leads outside the presets folder";
    const auto notAFolder = "The presets folder \"<root>\" is not a folder";

    // change may be empty, for refusals that need no disk change first.
    const struct { const char* what; std::function<void (ChangedWorld&)> change; std::function<juce::Result (ChangedWorld&)> act;
                   const char* message; } cases[] = {
        // A bank that has become a link: the link is named, never "Factory presets".
        { "rename in a bank become a link", [] (auto& w) { w.linkUserBankTo (w.outside.getChildFile ("Moved")); },
          [] (auto& w) { return w.store->renamePreset (w.lead, "Renamed"); }, linkedOut },
        { "delete asked in a bank become a link", [] (auto& w) { w.linkUserBankTo (w.outside.getChildFile ("Moved")); }, deleteAsked, linkedOut },
        { "delete in a bank become a link", [] (auto& w) { w.linkUserBankTo (w.outside.getChildFile ("Moved")); },
          [] (auto& w) { return w.store->deletePreset (w.lead); }, linkedOut },
        { "move out of a bank become a link", [] (auto& w) { w.linkUserBankTo (w.outside.getChildFile ("Moved")); }, moveToReal, linkedOut },
        { "rating in a bank become a link", [] (auto& w) { w.linkUserBankTo (w.outside.getChildFile ("Moved")); },
          [] (auto& w) { return w.store->setRating (w.rowOf ("Lead"), 4); }, linkedOut },
        { "delete a bank become a link", [] (auto& w) { w.linkUserBankTo (w.outside.getChildFile ("Moved")); },
          [] (auto& w) { juce::File folder; return w.store->findFolderToDelete ("User", {}, folder); },
          "Bank \"User\" is a symbolic link that leads outside the presets folder" },
        { "rename in a bank linked back inside", [] (auto& w) { w.linkUserBankTo (w.root.getChildFile ("Elsewhere")); },
          [] (auto& w) { return w.store->renamePreset (w.lead, "Renamed"); },
          "Preset \"User/Lead.olp\" goes through the symbolic link \"User\"; presets are kept only in real folders" },
        { "delete in a bank linked to nowhere", [] (auto& w)
          {
              EXPECT_TRUE (w.root.getChildFile ("User").deleteRecursively());
              EXPECT_TRUE (tumbalo::test::makeLink (w.root.getChildFile ("User"), w.world.getChildFile ("gone")));
          },
          [] (auto& w) { return w.store->deletePreset (w.lead); },
          "Preset \"User/Lead.olp\" goes through the symbolic link \"User\", which leads nowhere" },

        // The presets folder replaced by a plain file or a dangling link: no link is blamed that is not there.
        { "new bank, root a plain file", [] (auto& w) { w.replaceRootWith ([&w] { w.root.replaceWithText ("not a folder"); }); },
          [] (auto& w) { return w.store->createBank ("NBX"); }, notAFolder },
        { "new category, root a plain file", [] (auto& w) { w.replaceRootWith ([&w] { w.root.replaceWithText ("not a folder"); }); },
          [] (auto& w) { w.store->selectedBank = "User"; return w.store->createCategory ("Fresh"); }, notAFolder },
        { "move, root a plain file", [] (auto& w) { w.replaceRootWith ([&w] { w.root.replaceWithText ("not a folder"); }); }, moveToReal,
          notAFolder },
        { "new bank, root a dangling link", [] (auto& w)
          { w.replaceRootWith ([&w] { EXPECT_TRUE (tumbalo::test::makeLink (w.root, w.world.getChildFile ("gone"))); }); },
          [] (auto& w) { return w.store->createBank ("NBX"); },
          "The presets folder \"<root>\" is a symbolic link to the missing folder \"<world>/gone\" (on a disk that is not mounted?), "
          "and nothing is made in its place" },

        // Every name the browser keeps for itself, in any letter case, with that reason.
        { "new bank paTTerns", nullptr, [] (auto& w) { return w.store->createBank ("paTTerns"); },
          "Bank names cannot be \"Patterns\" in any letter case, as the browser leaves folders of that name out of its lists" },
        { "new bank FAVORITES", nullptr, [] (auto& w) { return w.store->createBank ("FAVORITES"); },
          "Bank names cannot be \"Favorites\" in any letter case, as the browser's own list has that name" },
        { "new bank all presets", nullptr, [] (auto& w) { return w.store->createBank ("all presets"); },
          "Bank names cannot be \"All Presets\" in any letter case, as the browser's own list has that name" },

        // An archive whose only preset is refused says what was left out and why.
        { "archive under a refused folder", nullptr, [] (auto& w) { return w.importOnly ("~Bank/a.olp"); },
          "No preset in the archive can be imported: \"~Bank/a.olp\" is left out, as folder names cannot begin with \"~\"" },
        { "archive with a hidden preset", nullptr, [] (auto& w) { return w.importOnly ("Bank/.a.olp"); },
          "No preset in the archive can be imported: \"Bank/.a.olp\" is left out, as preset names cannot begin with a dot" },

        { "delete outside the presets folder", nullptr, [] (auto& w) { return w.store->deletePreset (w.outside.getChildFile ("keep.txt")); },
          "Preset \"<outside>/keep.txt\" is outside the presets folder" },
    };

    for (const auto& c : cases)
    {
        // Each case builds a fresh world, so no change made by one case carries into the next.
        ChangedWorld w;

        if (c.change)
            c.change (w);

        // The listing is taken after the change and before the action, so only what the action
        // writes can make the two differ.
        const auto before = listWithoutFollowingLinks (w.world);
        const auto result = c.act (w);
        // Any rescan the action started is completed before the second listing, so writes done
        // late would still show up in it.
        w.store->finishScanNow();
        auto after = listWithoutFollowingLinks (w.world);
        after.erase ("Incoming.zip");   // the archive a case brings

        // The message is finished with this world's real paths before it is compared.
        const auto expected = juce::String (c.message).replace ("<root>", w.root.getFullPathName())
                                                      .replace ("<outside>", w.outside.getFullPathName())
                                                      .replace ("<world>", w.world.getFullPathName());
        EXPECT_EQ (result.getErrorMessage(), expected) << c.what;
        EXPECT_EQ (after, before) << c.what;
    }
}

TEST (PresetRefusals, APresetsFolderThatIsALinkKeepsWorking)
{
    PresetWorld w;
    // The real folder lies elsewhere, on a path with blanks and Chinese characters.
    const auto real = w.world.getChildFile (juce::String (juce::CharPointer_UTF8 ("My \xe9\x9f\xb3\xe8\x89\xb2 Presets")));
    ASSERT_TRUE (w.root.moveFileTo (real));
    ASSERT_TRUE (tumbalo::test::makeLink (w.root, real));
    const auto lead = w.addPreset ("User/Lead.olp");
    w.addPreset ("User/Pads/Soft.olp");
    w.scan();
    auto& s = *w.store;
    s.selectedBank = "All Presets";
    s.updateLists();

    // Each action that makes a folder is followed by finishScanNow, so its rescan completes before
    // the folder is checked through the real path.
    ASSERT_TRUE (s.createBank ("Fresh").wasOk());
    s.finishScanNow();
    EXPECT_TRUE (real.getChildFile ("Fresh").isDirectory());

    s.selectedBank = "User";
    ASSERT_TRUE (s.createCategory ("Keys").wasOk());
    s.finishScanNow();
    EXPECT_TRUE (real.getChildFile ("User/Keys").isDirectory());

    ASSERT_TRUE (s.renamePreset (lead, "Renamed").wasOk());
    EXPECT_TRUE (real.getChildFile ("User/Renamed.olp").existsAsFile());

    s.selectedBank = "All Presets";
    s.selectedCategory = {};
    s.updateLists();
    // setRating is called with a row number, so the lists are refreshed first so that rowOf finds
    // Soft.
    ASSERT_TRUE (s.setRating (w.rowOf ("Soft"), 3).wasOk());
    EXPECT_EQ (PresetStore::readPresetMetadata (real.getChildFile ("User/Pads/Soft.olp")).rating, 3);

    ASSERT_TRUE (s.deletePreset (w.root.getChildFile ("User/Renamed.olp")).wasOk());
    s.finishScanNow();
    EXPECT_FALSE (real.getChildFile ("User/Renamed.olp").exists());
    // After every action, the root must still be the link and not have been replaced by a real
    // folder.
    EXPECT_TRUE (w.root.isSymbolicLink());
}

// The presets folder is a link onto a disk that is not mounted (its mount point is there, empty):
// the scan, New Bank, Import and Save say that the folder is missing, and nothing is made in its
// place, so no preset is saved on the local disk to be hidden once the disk is back.
TEST (PresetRefusals, ALinkedPresetsFolderWhoseDiskIsAwayIsSaidMissingAndNeverMadeInItsPlace)
{
    const auto data = tumbalo::test::useFreshDataFolder();
    const auto mountPoint = data.getSiblingFile (data.getFileName() + "-disk");
    // The empty mount point stands for a disk that is not mounted; the link's target inside it
    // does not exist.
    ASSERT_TRUE (mountPoint.createDirectory().wasOk());
    const auto target = mountPoint.getChildFile ("Tumbalo Presets");

    GlobalSettings settings;
    // The link is placed where the settings look for the presets folder.
    const juce::File link (settings.getVendorFolder().getFullPathName() + "/Presets/Tumbalo");
    ASSERT_TRUE (link.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (tumbalo::test::makeLink (link, target));

    EXPECT_EQ (settings.getPresetsFolder(), link) << "the link itself, for whoever meets it to say so";
    EXPECT_FALSE (target.exists()) << "the missing folder was made on the local disk";

    const auto missing = "The presets folder \"" + link.getFullPathName() + "\" is a symbolic link to the missing folder \""
                         + target.getFullPathName() + "\"";
    PresetStore store (settings);
    store.rescanPresets();
    store.finishScanNow();
    // A scan must report the missing folder in its status text, not an empty list.
    EXPECT_TRUE (store.statusText.startsWith (missing)) << store.statusText;

    const auto root = settings.getPresetsFolder();
    const std::pair<const char*, std::function<juce::Result()>> acts[] = {
        { "new bank", [&] { return store.createBank ("Mine"); } },
        { "import", [&] { juce::File importRoot; return store.checkImportRoot (importRoot); } },
        // What the save window asks of a preset's place, and of a new bank's root.
        { "save into a bank", [&] { return corvel::PresetRootCheck::check (root.getChildFile ("Factory/Pad.olp"), root, "Preset",
                                                                          corvel::PresetRootCheck::LastPart::mayBeLink); } },
        { "save into a new bank", [&] { return corvel::PresetRootCheck::checkRootTakesNewFolders (root); } },
        { "the scan again", [&] { store.rescanPresets(); store.finishScanNow(); return juce::Result::fail (store.statusText); } },
    };

    for (const auto& [what, act] : acts)
    {
        const auto result = act();
        // Each action must name the missing target and leave both the target and the link as they
        // were.
        EXPECT_TRUE (result.getErrorMessage().startsWith (missing)) << what << ": " << result.getErrorMessage();
        EXPECT_FALSE (target.exists()) << what;
        EXPECT_TRUE (link.isSymbolicLink()) << what;
    }

    // The disk is back: its presets are listed where they are, and the link keeps working.
    ASSERT_TRUE (target.getChildFile ("User").createDirectory().wasOk());
    ASSERT_TRUE (target.getChildFile ("User/Lead.olp").replaceWithText ("<Tumbalo_SETTINGS Version=\"1\"/>"));
    store.rescanPresets();
    store.finishScanNow();
    // Once the target exists, the single preset is found through the link.
    EXPECT_EQ (store.statusText, "1 presets");
    EXPECT_TRUE (store.createBank ("Mine").wasOk());
    EXPECT_TRUE (target.getChildFile ("Mine").isDirectory());
    store.finishScanNow();

    // Removes the mount point the test made beside the data folder.
    mountPoint.deleteRecursively();
}
