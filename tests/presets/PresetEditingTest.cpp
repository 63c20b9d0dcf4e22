/*
 * Tests for the editing side of PresetStore: renaming, table cell edits, ratings, favourites,
 * deleting presets and folders, creating banks and categories, and moving presets between banks.
 * Each test builds an EditWorld, calls one store method, then checks the returned juce::Result
 * message, the files on disk and the store's lists. A refused edit is checked by comparing
 * w.snapshot() before and after, so every failure path must leave the disk exactly as it was.
 * Tests that check the lists after a delete, move or create call finishScanNow first, so any
 * pending scan is completed before the lists are read.
 */
#include "PresetTestSupport.h"

#include <algorithm>

using corvel::PresetStore;
using tumbalo::test::PresetWorld;

namespace
{
// Three presets in two banks: Soft (rating 2, tags "airy", author "Ann") in the category Pads of
// User, Lead (rating 1) directly in User, and Keep in Other. The constructor scans them, then
// selects "All Presets" and updates the lists so rowOf finds any of them, whatever bank it is in.
struct EditWorld  : PresetWorld
{
    EditWorld()
    {
        addPreset ("User/Pads/Soft.olp", 2, "airy", "Ann");
        addPreset ("User/Lead.olp", 1);
        addPreset ("Other/Keep.olp");
        scan();
        store->selectedBank = "All Presets";
        store->updateLists();
    }

    // Resolves a path relative to the presets root, so the cases can name files as
    // "User/Pads/Soft.olp".
    juce::File file (const juce::String& relative) const { return root.getChildFile (relative); }
};
} // namespace

TEST (PresetEditing, RenameKeepsTheWholeNameOrRefusesItWithItsReason)
{
    // The two names sit exactly on the 200-byte limit: 200 ASCII bytes, and 100 copies of a
    // character that takes two bytes in UTF-8. One more "a" makes each 201 bytes, and both are
    // refused, so the limit counts UTF-8 bytes, not characters.
    const auto longAscii = juce::String::repeatedString ("a", 200);
    const auto twoByte = juce::String::repeatedString (juce::CharPointer_UTF8 ("\xc3\xa9"), 100);
    const auto longAsciiFile = "User/Pads/" + longAscii + ".olp";
    const auto twoByteFile = "User/Pads/" + twoByte + ".olp";

    // Each case has the typed name, the start of the expected error (nullptr when the rename must
    // succeed) and the file it must produce. Surrounding spaces are trimmed before any check, so "
    // Soft  " renames Soft to its own name and succeeds, while " .." and " ~" are refused for
    // their first visible character. Dots inside or at the end are kept: "Trail. . " becomes
    // "Trail. ..olp".
    const struct { juce::String typed; const char* error; juce::String file; } cases[] = {
        { "  Soft  ", nullptr, "User/Pads/Soft.olp" },
        { "Pad 1.2", nullptr, "User/Pads/Pad 1.2.olp" },
        { "Trail. . ", nullptr, "User/Pads/Trail. ..olp" },
        { longAscii, nullptr, longAsciiFile },
        { twoByte, nullptr, twoByteFile },
        { "Lead", nullptr, "User/Pads/Lead.olp" },   // another folder's name is no clash
        { "", "Preset name cannot be empty", {} },
        { "   ", "Preset name cannot be empty", {} },
        { "a/b", "Preset names cannot contain any of", {} },
        { "a\\b", "Preset names cannot contain any of", {} },
        { "My:Pad", "Preset names cannot contain any of", {} },
        { "line\nbreak", "Preset names cannot contain line breaks", {} },
        { longAscii + "a", "Preset names cannot be longer than 200 bytes", {} },
        { twoByte + "a", "Preset names cannot be longer than 200 bytes", {} },
        { ".", "Preset names cannot begin with a dot", {} },
        { "..", "Preset names cannot begin with a dot", {} },
        { " ..", "Preset names cannot begin with a dot", {} },
        { "~", "Preset names cannot begin with \"~\"", {} },
        { " ~", "Preset names cannot begin with \"~\"", {} },
    };

    for (const auto& c : cases)
    {
        // Each case gets a fresh world, so a rename that succeeded in an earlier case cannot
        // change the names a later case meets.
        EditWorld w;
        const auto before = w.snapshot();
        const auto result = w.store->renamePreset (w.file ("User/Pads/Soft.olp"), c.typed);

        if (c.error != nullptr)
        {
            // startsWith is used because the message about forbidden characters goes on to list
            // them.
            EXPECT_TRUE (result.getErrorMessage().startsWith (c.error)) << c.typed << ": " << result.getErrorMessage();
            EXPECT_EQ (w.snapshot(), before) << c.typed;
            continue;
        }

        EXPECT_TRUE (result.wasOk()) << c.typed << ": " << result.getErrorMessage();
        EXPECT_TRUE (w.file (c.file).existsAsFile()) << c.typed;
        // The metadata travels with the renamed file: Soft's tags "airy" are read back from the
        // new path.
        EXPECT_EQ (PresetStore::readPresetMetadata (w.file (c.file)).tags, "airy");
        // The store's own preset list already holds the new file under its new name, with no scan
        // called by the test.
        EXPECT_TRUE (std::any_of (w.store->presets.begin(), w.store->presets.end(),
                                  [&] (auto& p) { return p.file == w.file (c.file) && p.name == w.file (c.file).getFileNameWithoutExtension(); }));
    }
}

// The clash is checked against the other preset in the same folder; a refused rename must leave
// both files and everything else untouched.
TEST (PresetEditing, RenameRefusesAClashAndKeepsBothFiles)
{
    EditWorld w;
    w.addPreset ("User/Pads/Taken.olp");
    w.scan();
    const auto before = w.snapshot();
    EXPECT_EQ (w.store->renamePreset (w.file ("User/Pads/Soft.olp"), "Taken").getErrorMessage(),
               "A preset with this name already exists");
    EXPECT_EQ (w.snapshot(), before);
}

// Renaming the current preset fires onCurrentPresetMoved once and updates currentPresetName. The
// favourite's key, a path relative to the root, is rewritten both in memory and in the favourites
// file. Renaming Lead, which is not current, must not fire the callback again.
TEST (PresetEditing, RenamingTheCurrentFavouriteMovesItsKeyAndTellsTheOwnerOnce)
{
    EditWorld w;
    auto& s = *w.store;
    int moved = 0;
    s.onCurrentPresetMoved = [&] { ++moved; };
    s.setCurrentPreset (w.file ("User/Pads/Soft.olp"));
    s.toggleFavourite (w.rowOf ("Soft"));

    ASSERT_TRUE (s.renamePreset (w.file ("User/Pads/Soft.olp"), "Softer").wasOk());
    EXPECT_EQ (moved, 1);
    EXPECT_EQ (s.currentPresetName, "Softer");
    EXPECT_EQ (s.favorites, juce::StringArray ({ "User/Pads/Softer.olp" }));
    EXPECT_TRUE (s.getFavoritesFile().loadFileAsString().contains ("User/Pads/Softer.olp"));

    ASSERT_TRUE (s.renamePreset (w.file ("User/Lead.olp"), "Lead 2").wasOk());
    EXPECT_EQ (moved, 1);
}

// Clearing hasScanRecords makes the next scan a full one, which rebuilds the lists while the edit
// is open. AAA sorts before Lead, so Lead's row index shifts by one. The commit must still reach
// Lead and leave AAA's tags empty.
TEST (PresetEditing, ACellEditSurvivesARescanThatReordersTheLists)
{
    EditWorld w;
    auto& s = *w.store;
    ASSERT_TRUE (s.beginCellEdit (w.rowOf ("Lead"), PresetStore::tagsColumn).wasOk());
    EXPECT_EQ (s.getCellEditText(), "");

    // A new preset sorts before Lead, and a full scan rebuilds the lists under the open edit.
    w.addPreset ("User/AAA.olp");
    s.hasScanRecords = false;
    w.scan();

    // The second argument chooses commit (true) over cancel (false). The stored tags come out
    // trimmed: "  bright  " is saved as "bright".
    ASSERT_TRUE (s.commitCellEdit ("  bright  ", true).wasOk());
    EXPECT_EQ (PresetStore::readPresetMetadata (w.file ("User/Lead.olp")).tags, "bright");
    EXPECT_EQ (PresetStore::readPresetMetadata (w.file ("User/AAA.olp")).tags, "");
    EXPECT_EQ (w.find ("Lead")->tags, "bright");

    // The search sees the new text at once.
    s.setSearchText ("BRIGHT");
    // The search is case-insensitive and matches tags, and it finds the new text at once, without
    // a rescan.
    EXPECT_EQ (w.visibleNames(), juce::StringArray ({ "Lead" }));
}

TEST (PresetEditing, CellEditsCommitOrCancel)
{
    EditWorld w;
    auto& s = *w.store;

    ASSERT_TRUE (s.beginCellEdit (w.rowOf ("Soft"), PresetStore::authorColumn).wasOk());
    EXPECT_EQ (s.getCellEditText(), "Ann");
    // A cancelled edit returns ok but writes nothing, so the file still has the author "Ann".
    EXPECT_TRUE (s.commitCellEdit ("Bob", false).wasOk());
    EXPECT_EQ (PresetStore::readPresetMetadata (w.file ("User/Pads/Soft.olp")).author, "Ann");

    ASSERT_TRUE (s.beginCellEdit (w.rowOf ("Soft"), PresetStore::nameColumn).wasOk());
    // Committing in the name column renames the file, as renamePreset does.
    ASSERT_TRUE (s.commitCellEdit ("Velvet", true).wasOk());
    EXPECT_TRUE (w.file ("User/Pads/Velvet.olp").existsAsFile());

    // A rating cell gives an ok result but opens no text edit.
    ASSERT_TRUE (s.beginCellEdit (w.rowOf ("Velvet"), PresetStore::ratingColumn).wasOk());
    EXPECT_FALSE (s.isEditingCell());

    // A preset that vanished while being edited is reported, and nothing else is touched.
    ASSERT_TRUE (s.beginCellEdit (w.rowOf ("Velvet"), PresetStore::tagsColumn).wasOk());
    // The file disappears and a scan runs while the tags edit is still open, so the commit has no
    // preset left to write to and must fail.
    w.file ("User/Pads/Velvet.olp").deleteFile();
    w.scan();
    EXPECT_TRUE (s.commitCellEdit ("x", true).failed());
}

TEST (PresetEditing, ReadOnlyRootsRefuseEveryEdit)
{
    EditWorld w;
    auto& s = *w.store;
    // The first root is made read-only and scanned again. Every edit is then refused with a
    // message that calls the presets factory presets. createBank fails because no editable root is
    // left to create it in.
    s.roots.getReference (0).editable = false;
    w.scan();
    s.selectedBank = "All Presets";
    s.updateLists();
    const auto before = w.snapshot();

    EXPECT_EQ (s.beginCellEdit (w.rowOf ("Soft"), PresetStore::tagsColumn).getErrorMessage(), "Factory presets cannot be edited");
    EXPECT_EQ (s.setRating (w.rowOf ("Soft"), 5).getErrorMessage(), "Factory presets cannot be edited");
    EXPECT_EQ (s.renamePreset (w.file ("User/Pads/Soft.olp"), "New").getErrorMessage(), "Factory presets cannot be renamed");
    EXPECT_EQ (s.deletePreset (w.file ("User/Pads/Soft.olp")).getErrorMessage(), "Factory presets cannot be deleted");
    EXPECT_EQ (s.createBank ("Fresh").getErrorMessage(), "Preset location is not valid");
    EXPECT_EQ (w.snapshot(), before);
}

TEST (PresetEditing, NewBanksAndCategoriesAreCheckedBeforeAnythingIsCreated)
{
    // Each case has a bank name, a category (nullptr means a bank is created), the expected error
    // (nullptr for success) and the folder that must appear. Names are trimmed but keep a trailing
    // dot ("My Bank."). A bank whose name differs from an existing one only in letter case is
    // refused with a message that names the existing bank. A category can only be made in an
    // editable bank, so "All Presets" is refused.
    const struct { const char* bank; const char* category; const char* error; const char* folder; } cases[] = {
        { "Fresh", nullptr, nullptr, "Fresh" },
        { "  My Bank. ", nullptr, nullptr, "My Bank." },
        { "My:Bank", nullptr, "Bank names cannot contain any of / \\ : * ? \" < > |", nullptr },
        { "a/b", nullptr, "Bank names cannot contain any of / \\ : * ? \" < > |", nullptr },
        { "User", nullptr, "Preset location already exists", nullptr },
        { "All Presets", nullptr, "Bank names cannot be \"All Presets\" in any letter case, as the browser's own list has that name", nullptr },
        { "Favorites", nullptr, "Bank names cannot be \"Favorites\" in any letter case, as the browser's own list has that name", nullptr },
        // A second bank that differs from a listed one only in letter case is named, not made.
        { "user", nullptr, "Bank \"User\" already exists: choose it, or give the new bank a name of its own", nullptr },
        { "   ", nullptr, "Bank names cannot be empty", nullptr },
        { "User", "  ", "Category names cannot be empty", nullptr },
        { "..", nullptr, "Bank names cannot begin with a dot", nullptr },
        { " ~", nullptr, "Bank names cannot begin with \"~\"", nullptr },
        { "User", "Bright", nullptr, "User/Bright" },
        { "User", "Pads", "Preset location already exists", nullptr },
        { "User", " ..", "Category names cannot begin with a dot", nullptr },
        { "User", "~", "Category names cannot begin with \"~\"", nullptr },
        { "User", "x\\y", "Category names cannot contain any of / \\ : * ? \" < > |", nullptr },
        { "All Presets", "Cat", "Select an editable bank first", nullptr },
    };

    for (const auto& c : cases)
    {
        EditWorld w;
        auto& s = *w.store;
        const auto before = w.snapshot();
        juce::Result result = juce::Result::ok();

        if (c.category == nullptr)
        {
            result = s.createBank (c.bank);
        }
        else
        {
            // A category is created inside the selected bank, so that bank is chosen first.
            s.selectedBank = c.bank;
            result = s.createCategory (c.category);
        }

        s.finishScanNow();

        if (c.error != nullptr)
        {
            EXPECT_EQ (result.getErrorMessage(), c.error) << c.bank << " " << (c.category ? c.category : "");
            EXPECT_EQ (w.snapshot(), before);
            continue;
        }

        EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();
        EXPECT_TRUE (w.file (c.folder).isDirectory()) << c.folder;
        // After a success the store selects what it made: the new bank, or the new category within
        // its bank.
        EXPECT_EQ (c.category == nullptr ? s.selectedBank : s.selectedCategory, w.file (c.folder).getFileName());
    }
}

TEST (PresetEditing, DeletingAPresetDropsItsFavouriteAndTheCurrentPreset)
{
    EditWorld w;
    auto& s = *w.store;
    s.toggleFavourite (w.rowOf ("Lead"));
    s.setCurrentPreset (w.file ("User/Lead.olp"));
    s.updateLists();

    juce::File target;
    juce::String question;
    // With no row selected, prepareDeletePreset takes the current preset (Lead). It returns that
    // file and the question to show the user, and deletes nothing itself.
    ASSERT_TRUE (s.prepareDeletePreset (target, question).wasOk());
    EXPECT_EQ (target, w.file ("User/Lead.olp"));
    EXPECT_EQ (question, "Delete preset \"Lead\"?");

    ASSERT_TRUE (s.deletePreset (target).wasOk());
    s.finishScanNow();
    EXPECT_FALSE (target.exists());
    // Deleting the current preset clears currentPresetFile and removes its favourite key. A second
    // delete of the same file reports that it is missing.
    EXPECT_TRUE (s.currentPresetFile.isEmpty());
    EXPECT_TRUE (s.favorites.isEmpty());
    EXPECT_EQ (w.find ("Lead"), nullptr);
    EXPECT_EQ (s.deletePreset (target).getErrorMessage(), "Preset file does not exist");

    // With neither a selected row nor a current preset, there is nothing to ask about.
    s.selectedRow = -1;
    s.currentPresetFile = {};
    EXPECT_EQ (s.prepareDeletePreset (target, question).getErrorMessage(), "Select a preset first");
}

TEST (PresetEditing, DeletingAPresetOutsideTheRootIsRefused)
{
    EditWorld w;
    const auto before = w.snapshot();
    // The refusal message quotes the full path it was given.
    EXPECT_EQ (w.store->deletePreset (w.outside.getChildFile ("keep.txt")).getErrorMessage(),
               "Preset \"" + w.outside.getChildFile ("keep.txt").getFullPathName() + "\" is outside the presets folder");
    EXPECT_EQ (w.snapshot(), before);
}

TEST (PresetEditing, FolderDeletionTakesOnlyScannedFoldersAndNeverFollowsLinks)
{
    EditWorld w;
    auto& s = *w.store;
    // A link inside the bank points outside; deleting the bank removes the link, not its target.
    ASSERT_EQ (::symlink (w.outside.getFullPathName().toRawUTF8(), w.file ("User/Link").getFullPathName().toRawUTF8()), 0);
    // Soft is starred and made current so the test can check that deleting the whole User bank
    // clears both.
    s.toggleFavourite (w.rowOf ("Soft"));
    s.setCurrentPreset (w.file ("User/Pads/Soft.olp"));
    w.scan();

    juce::File folder;
    ASSERT_TRUE (s.findFolderToDelete ("User", {}, folder).wasOk());
    EXPECT_EQ (folder, w.file ("User"));
    EXPECT_EQ (PresetStore::countFolderEntries (folder), 3);
    ASSERT_TRUE (s.findFolderToDelete ("User", "Pads", folder).wasOk());
    EXPECT_EQ (folder, w.file ("User/Pads"));

    // Names that would reach outside a bank are refused, as are the browser's own list names, an
    // unknown bank and an empty name.
    for (auto* name : { "..", "~", " ..", "All Presets", "Favorites", "Nope", "" })
        EXPECT_TRUE (s.findFolderToDelete (name, {}, folder).failed()) << name;

    // deletePresetFolder refuses w.root, w.outside and w.world; only a folder returned by
    // findFolderToDelete is removed below.
    EXPECT_TRUE (s.deletePresetFolder (w.root, true).failed());
    EXPECT_TRUE (s.deletePresetFolder (w.outside, true).failed());
    EXPECT_TRUE (s.deletePresetFolder (w.world, true).failed());

    ASSERT_TRUE (s.findFolderToDelete ("User", {}, folder).wasOk());
    ASSERT_TRUE (s.deletePresetFolder (folder, true).wasOk());
    s.finishScanNow();
    EXPECT_FALSE (w.file ("User").exists());
    // The link was removed with the bank, but the file it pointed to is still there with its text.
    EXPECT_EQ (w.outside.getChildFile ("keep.txt").loadFileAsString(), "outside");
    EXPECT_TRUE (s.favorites.isEmpty());
    EXPECT_TRUE (s.currentPresetFile.isEmpty());
    EXPECT_TRUE (w.file ("Other/Keep.olp").existsAsFile());
}

TEST (PresetEditing, UnwritableFolderFailuresChangeNothing)
{
    EditWorld w;
    auto& s = *w.store;
    // A second preset named Soft, in Other, is why the row below is found by its file rather than
    // by rowOf("Soft").
    w.addPreset ("Other/Soft.olp");
    w.scan();
    s.selectedBank = "All Presets";
    s.updateLists();
    const auto before = w.snapshot();

    // UnwritableFolder takes away write access to Pads. Its works flag is false when this account
    // can still write there, and the test is then skipped.
    tumbalo::test::UnwritableFolder pads (w.file ("User/Pads"));

    if (! pads.works)
        GTEST_SKIP() << "this account can write into any folder";

    EXPECT_EQ (s.renamePreset (w.file ("User/Pads/Soft.olp"), "New").getErrorMessage(), "Could not rename preset");
    // The cause the system gave follows: the immutable folder (root) or its bits (anyone else).
    const auto deleted = s.deletePreset (w.file ("User/Pads/Soft.olp")).getErrorMessage();
    // The message ends with the cause the system reported.
    EXPECT_TRUE (deleted == "Could not delete preset: Operation not permitted" || deleted == "Could not delete preset: Permission denied") << deleted;

    int softRow = -1;
    for (int row = 0; row < s.visibleRows.size(); ++row)
        if (s.presets[s.visibleRows[row]].file == w.file ("User/Pads/Soft.olp"))
            softRow = row;

    // A rating is written into the preset file, so it fails while Pads is unwritable.
    const auto rated = s.setRating (softRow, 5).getErrorMessage();
    EXPECT_TRUE (rated == "Could not write preset metadata: Operation not permitted" || rated == "Could not write preset metadata: Permission denied")
        << rated;

    juce::File folder;
    ASSERT_TRUE (s.findFolderToDelete ("User", "Pads", folder).wasOk());
    const auto removed = s.deletePresetFolder (folder, false).getErrorMessage();
    EXPECT_TRUE (removed == "Could not delete preset location: Operation not permitted" || removed == "Could not delete preset location: Permission denied")
        << removed;
    s.finishScanNow();

    // Moving out of the folder needs it writable too.
    s.selectRow (softRow);
    juce::File preset;
    std::vector<PresetStore::MoveMenuBank> menu;
    ASSERT_TRUE (s.buildMoveMenu (preset, menu).wasOk());
    // menu[1] is the User bank, as MoveMenuOffersEditableBanksAndMovesThePreset shows. A bank with
    // categories has id 0, and its first item is the move target instead. Taking Soft out of Pads
    // still needs Pads to be writable.
    EXPECT_EQ (s.movePreset (w.file ("User/Pads/Soft.olp"), menu[1].id != 0 ? menu[1].id : menu[1].items[0].id).getErrorMessage(),
               "Could not move preset");

    // Write access is given back before the final snapshot is taken.
    pads.release();
    EXPECT_EQ (w.snapshot(), before);
}

TEST (PresetEditing, MoveMenuOffersEditableBanksAndMovesThePreset)
{
    EditWorld w;
    auto& s = *w.store;
    // Lead is selected again after updateLists, so that buildMoveMenu reads the row that holds
    // Lead.
    s.selectRow (w.rowOf ("Lead"));
    s.toggleFavourite (w.rowOf ("Lead"));
    s.updateLists();
    s.selectRow (w.rowOf ("Lead"));

    juce::File preset;
    std::vector<PresetStore::MoveMenuBank> menu;
    ASSERT_TRUE (s.buildMoveMenu (preset, menu).wasOk());
    EXPECT_EQ (preset, w.file ("User/Lead.olp"));
    // Only editable banks are listed, sorted by name. Other has no categories, so it is a single
    // entry with its own id. User lists "No Category" (the bank folder itself) and then Pads.
    ASSERT_EQ (menu.size(), 2u);
    EXPECT_EQ (menu[0].bank, "Other");
    EXPECT_NE (menu[0].id, 0);
    EXPECT_EQ (menu[1].bank, "User");
    ASSERT_EQ (menu[1].items.size(), 2u);
    EXPECT_EQ (menu[1].items[0].label, "No Category");
    EXPECT_EQ (menu[1].items[1].label, "Pads");

    // An id of 0 means the menu was dismissed: the result is ok and nothing moves. Choosing the
    // place where the preset already is also does nothing.
    EXPECT_TRUE (s.movePreset (preset, 0).wasOk());                     // dismissed
    EXPECT_TRUE (s.movePreset (preset, menu[1].items[0].id).wasOk());  // its own place
    EXPECT_TRUE (preset.existsAsFile());

    ASSERT_TRUE (s.movePreset (preset, menu[1].items[1].id).wasOk());
    s.finishScanNow();
    EXPECT_TRUE (w.file ("User/Pads/Lead.olp").existsAsFile());
    EXPECT_FALSE (preset.exists());
    // The favourite key follows the moved file.
    EXPECT_EQ (s.favorites, juce::StringArray ({ "User/Pads/Lead.olp" }));

    w.addPreset ("Other/Soft.olp");
    w.scan();
    s.selectedBank = "All Presets";
    s.updateLists();
    s.selectRow (0);
    ASSERT_TRUE (s.buildMoveMenu (preset, menu).wasOk());
    ASSERT_EQ (menu[0].bank, "Other");
    const auto before = w.snapshot();
    // Other now holds a Soft, so moving Pads' Soft there is refused as a clash and changes
    // nothing.
    EXPECT_EQ (s.movePreset (w.file ("User/Pads/Soft.olp"), menu[0].id).getErrorMessage(), "A preset with this name already exists");
    EXPECT_EQ (w.snapshot(), before);
}

// "Pad.OLP" is the preset "Pad" to the browser, the top bar and Save alike: a rename or a move that
// would put a second "Pad.olp" beside it is refused as for any name that is taken.
TEST (PresetEditing, ANameTakenByAPresetWithItsExtensionInCapitalsIsTaken)
{
    PresetWorld w;
    const auto lead = w.addPreset ("User/Lead.olp");
    const auto capitals = w.addPreset ("User/Pad.OLP");
    w.addPreset ("Other/Lead.OLP");
    w.scan();
    // The scan lists "Pad.OLP" under the name "Pad", so that name counts as taken.
    ASSERT_NE (w.find ("Pad"), nullptr) << "the scan lists \"Pad.OLP\"";

    EXPECT_EQ (w.store->renamePreset (lead, "Pad").getErrorMessage(), "A preset with this name already exists");
    EXPECT_TRUE (lead.existsAsFile());
    EXPECT_FALSE (w.root.getChildFile ("User/Pad.olp").exists());
    EXPECT_TRUE (capitals.existsAsFile());

    // Moved into a bank that holds "Lead.OLP": refused the same way.
    w.store->selectedBank = "All Presets";
    w.store->updateLists();
    // The row holding lead is found by its file, because two presets named Lead are listed under
    // "All Presets".
    for (int row = 0; row < w.store->visibleRows.size(); ++row)
        if (w.store->getPresetAtRow (row)->file == lead)
            w.store->selectRow (row);
    juce::File preset;
    std::vector<PresetStore::MoveMenuBank> menu;
    ASSERT_TRUE (w.store->buildMoveMenu (preset, menu).wasOk());
    ASSERT_EQ (preset, lead);
    int otherId = 0;
    for (const auto& bank : menu)
        if (bank.bank == "Other")
            otherId = bank.id != 0 ? bank.id : bank.items.front().id;
    ASSERT_NE (otherId, 0);
    // Other holds "Lead.OLP", so moving "Lead.olp" there would put two files for the same preset
    // side by side.
    EXPECT_EQ (w.store->movePreset (lead, otherId).getErrorMessage(), "A preset with this name already exists");
    EXPECT_TRUE (lead.existsAsFile());
    EXPECT_FALSE (w.root.getChildFile ("Other/Lead.olp").exists());
}
