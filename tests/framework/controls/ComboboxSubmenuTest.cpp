/*
 * Tests the preset drop-down through TestBox, a subclass that records every change message and
 * every revealed folder instead of opening a file manager. Each test writes preset files into its
 * own temporary folder, builds the menu with setRootFolder and getMenu, and compares
 * describeMenu's text, in which ids count up in menu order. Arrows, setCurrentPreset and menu
 * choices are then driven directly. Change messages arrive asynchronously, so tests run the
 * message loop before reading `changes`. Background listings are awaited with isListing and
 * pumpMessagesUntil.
 */
#include <gtest/gtest.h>

#include "ControlsTestSupport.h"
#include "TestSupport.h"
#include "../look/SharedDataTestSupport.h"
#include "framework/controls/ComboboxSubmenu.h"

#include <unistd.h>

using namespace tumbalo::test;

namespace
{
/** Records change messages and reveals instead of opening a file manager. */
struct TestBox : corvel::ComboboxSubmenu, juce::ChangeListener
{
    // The box listens to itself, so each change it broadcasts lands in `changes`; the destructor
    // unregisters before the base part goes.
    TestBox() { addChangeListener (this); }
    ~TestBox() override { removeChangeListener (this); }

    // Reads the path when the message is delivered, not when the change was made, so several
    // coalesced changes record only the latest preset.
    void changeListenerCallback (juce::ChangeBroadcaster*) override { changes.add (getCurrentPresetPath()); }
    // Replaces the file manager, so tests can check which folder the box would open.
    void revealFolder (const juce::File& folder) override { revealed.add (folder.getFullPathName()); }

    juce::StringArray changes, revealed;
};

class DropDownTest : public ::testing::Test
{
protected:
    DropDownTest() : root (createUniqueTemporaryFolder ("tumbalo-dropdown")) {}
    ~DropDownTest() override { root.deleteRecursively (false); }

    // Creates missing parent folders, so paths such as "A/Pad 2.olp" work, and returns the file so
    // tests can compare full paths.
    juce::File preset (const juce::String& relativePath)
    {
        auto f = root.getChildFile (relativePath);
        f.getParentDirectory().createDirectory();
        f.replaceWithText ("<Tumbalo_SETTINGS/>");
        return f;
    }

    // The second argument lets the link overwrite an existing entry; a platform that cannot make
    // links fails the test here.
    void link (const juce::String& relativePath, const juce::File& target)
    {
        ASSERT_TRUE (target.createSymbolicLink (root.getChildFile (relativePath), true));
    }

    /** The box's menu after a build, as "id name" lines with sub-menus indented. */
    juce::String menu()
    {
        // Setting the root on every call makes each check read a menu built from the folder's
        // current contents.
        box.setRootFolder (root.getFullPathName());
        return describeMenu (box.getMenu());
    }

    juce::File root;
    TestBox box;
};
} // namespace

// Folders come first, then presets; names sort by number and ignore case, so "preset 1" < "Preset
// 2" < "Preset 10". "Patterns" is excluded at every depth, including A/Patterns, and notes.txt is
// not a preset.
TEST_F (DropDownTest, ListsFoldersFirstThenPresetsInNaturalOrder)
{
    preset ("Preset 10.olp");
    preset ("Preset 2.olp");
    preset ("preset 1.olp");
    preset ("B/Bass.olp");
    preset ("A/Pad 10.olp");
    preset ("A/Pad 2.olp");
    preset ("A/Patterns/Kept out.olp");
    preset ("Patterns/Pattern.olp");
    preset ("notes.txt");

    box.setExcludedFolders ({ "Patterns" });

    EXPECT_EQ (menu(),
               "A\n"
               "  1 Pad 2\n"
               "  2 Pad 10\n"
               "B\n"
               "  3 Bass\n"
               "4 preset 1\n"
               "5 Preset 2\n"
               "6 Preset 10\n"
               "-\n"
               "99999 Open presets folder\n");
    // itemPaths is zero-based: index 1 holds item id 2, "Pad 10".
    EXPECT_EQ (box.itemPaths[1], root.getChildFile ("A/Pad 10.olp").getFullPathName());
}

TEST_F (DropDownTest, HidesEmptyFoldersAndListsExtraFoldersInsteadOfTheRoot)
{
    preset ("Full/One.olp");
    preset ("Nested/Deeper/Two.olp");
    root.getChildFile ("Empty").createDirectory();

    box.setHideEmptyFolders (true);
    // Empty is hidden, and so is Nested, whose only preset lies in Deeper, one level below what
    // the menu shows.
    EXPECT_EQ (menu(), "Full\n  1 One\n-\n99999 Open presets folder\n");

    box.setHideEmptyFolders (false);
    // The extra folders replace the root: each one's sub-folders become sub-menus and its presets
    // become top-level items. Folders still come first, so Deeper's Two gets id 1 and Full's One
    // gets id 2.
    box.setExtraFolders ({ root.getChildFile ("Nested").getFullPathName(), root.getChildFile ("Full").getFullPathName() });
    EXPECT_EQ (describeMenu (box.getMenu()), "Deeper\n  1 Two\n2 One\n-\n99999 Open presets folder\n");

    // The open-folder item still reveals the root, even while extra folders are listed.
    box.menuItemChosen (corvel::ComboboxSubmenu::openFolderItemId);
    EXPECT_EQ (box.revealed, juce::StringArray (box.getRootFolder().getFullPathName()));
}

// The browser lists "Caps.OLP" (an import keeps an archive's letter case); so does the top bar,
// and a folder holding only such presets is no empty folder.
TEST_F (DropDownTest, ListsPresetsWhateverTheLetterCaseOfTheirExtension)
{
    preset ("Low.olp");
    preset ("Caps.OLP");
    preset ("Mixed.oLp");
    preset ("Only/Upper.OLP");
    preset ("notes.txt");
    preset ("x.olp.bak");

    box.setHideEmptyFolders (true);
    // The extension is matched whatever its case, so "Only" counts as non-empty; "x.olp.bak" and
    // notes.txt are left out. Top-level presets sort ignoring case: Caps, Low, Mixed.
    EXPECT_EQ (menu(), "Only\n  1 Upper\n2 Caps\n3 Low\n4 Mixed\n-\n99999 Open presets folder\n");
    EXPECT_EQ (box.itemPaths[0], root.getChildFile ("Only/Upper.OLP").getFullPathName());
}

TEST_F (DropDownTest, NeverListsThePresetStoresWorkingEntries)
{
    preset ("Keep.olp");
    preset (".corvel-Bank.importing/Hidden.olp");
    preset (".corvel-Old.olp");
    preset (".hidden/Shown.olp");

    // Entries whose names start with ".corvel-" are hidden, folders and files alike; other
    // dot-named folders such as ".hidden" are listed.
    EXPECT_EQ (menu(), ".hidden\n  1 Shown\n2 Keep\n-\n99999 Open presets folder\n");
}

TEST_F (DropDownTest, ListsNoLinksAndSurvivesUnreadableFolders)
{
    preset ("Bank/Kick.olp");
    link ("Bank/Loop", root.getChildFile ("Bank"));
    link ("Back to root", root);
    link ("Bank/Again.olp", root.getChildFile ("Bank/Kick.olp"));
    link ("Bank/Gone.olp", root.getChildFile ("Nowhere.olp"));
    root.getChildFile ("Locked").createDirectory();
    preset ("Locked/Secret.olp");
    root.getChildFile ("Locked").setReadOnly (true);
    ::chmod (root.getChildFile ("Locked").getFullPathName().toRawUTF8(), 0);

    // Mode 0 removes all access to Locked. Access is restored right after listing, so the fixture
    // can delete the folder.
    const auto listed = menu();
    ::chmod (root.getChildFile ("Locked").getFullPathName().toRawUTF8(), 0755);

    // Links to folders and files, dangling or not, are not listed. The locked folder's preset is
    // listed only where the account may still read it (root may).
    const auto secret = listed.contains ("Secret") ? juce::String ("  2 Secret\n") : juce::String();
    // An unreadable folder is still listed but marked "(off)". Where it can be read, as for root,
    // its preset gets id 2 and the folder is not marked.
    EXPECT_EQ (listed, juce::String ("Bank\n"
                       "  1 Kick\n") +
                       "Locked" + (secret.isEmpty() ? " (off)\n" : "\n") + secret +
                       "-\n"
                       "99999 Open presets folder\n");
}

TEST_F (DropDownTest, EmptyOrMissingFolderGivesOnlyTheOpenFolderItem)
{
    // With nothing listed, the menu holds only the open-folder item, with no separator.
    EXPECT_EQ (menu(), "99999 Open presets folder\n");

    // With nothing listed, the arrows neither report a change nor set a label.
    box.nextPreset();
    box.previousPreset();
    runMessageLoop (20);
    EXPECT_TRUE (box.changes.isEmpty());
    EXPECT_EQ (box.getLabelText(), juce::String());

    box.setRootFolder (root.getChildFile ("missing").getFullPathName());
    EXPECT_EQ (describeMenu (box.getMenu()), "99999 Open presets folder\n");
}

TEST_F (DropDownTest, StepsWrapAroundAtBothEnds)
{
    const auto a = preset ("A.olp"), b = preset ("B.olp"), c = preset ("C.olp");
    menu();

    struct Step { bool next; juce::File expected; };
    // Select C (id 3) as the starting point. The steps then run: next wraps to A, previous wraps
    // back to C, previous goes to B, next returns to C.
    box.setCurrentPreset (c.getFullPathName(), false, false);
    ASSERT_EQ (box.selectedItemId, 3);

    for (const auto& s : { Step { true, a }, Step { false, c }, Step { false, b }, Step { true, c } })
    {
        if (s.next)
            box.nextPreset();
        else
            box.previousPreset();

        EXPECT_EQ (box.getCurrentPresetPath(), s.expected.getFullPathName());
        EXPECT_EQ (box.getLabelText(), s.expected.getFileNameWithoutExtension());
    }

    // The label changes at each step, but messages arrive only when the loop runs; the last one
    // names C, where the steps ended.
    runMessageLoop (20);
    // Change messages coalesce; the last one reports the current preset.
    ASSERT_FALSE (box.changes.isEmpty());
    EXPECT_EQ (box.changes[box.changes.size() - 1], c.getFullPathName());
}

TEST_F (DropDownTest, WithNothingSelectedNextGoesToTheFirstItemAndPreviousToTheLast)
{
    const auto a = preset ("A.olp"), b = preset ("B.olp"), c = preset ("C.olp");
    menu();

    // -1: after a reset; 0: the current preset is not listed (or failed to load from a stale path).
    for (int selection : { -1, 0 })
    {
        for (bool next : { true, false })
        {
            // -1 and 0 behave alike: next selects id 1 (A) and previous selects id 3 (C), each
            // reported by exactly one message.
            box.selectedItemId = selection;
            box.changes.clear();
            next ? box.nextPreset() : box.previousPreset();
            runMessageLoop (20);
            EXPECT_EQ (box.selectedItemId, next ? 1 : 3) << selection;
            EXPECT_EQ (box.changes, juce::StringArray ((next ? a : c).getFullPathName())) << selection;
            EXPECT_EQ (box.getLabelText(), next ? "A" : "C");
        }
    }

    // The current preset is deleted: the arrows step through what is left, at once, without
    // waiting for the delayed rebuild and never reporting the deleted file or an empty path.
    for (bool next : { true, false })
    {
        box.setCurrentPreset (a.getFullPathName(), false, true);
        ASSERT_EQ (box.selectedItemId, 1);
        a.deleteFile();
        // Trace: with A deleted, B and C are left as ids 1 and 2. Next from A gives B (id 1);
        // previous wraps round to C (id 2).
        box.refreshMenu (true);
        box.changes.clear();
        next ? box.nextPreset() : box.previousPreset();
        runMessageLoop (20);
        EXPECT_EQ (box.changes, juce::StringArray ((next ? b : c).getFullPathName()));
        EXPECT_EQ (box.selectedItemId, next ? 1 : 2);
        a.replaceWithText ("<a/>");
        // Recreate A and rebuild at once, so the next round again starts from three items.
        box.refreshMenu (false);
    }
}

TEST_F (DropDownTest, CurrentPresetSelectsItsItemAndShowsItsName)
{
    const auto warm = preset ("Bank/Warm.olp");
    preset ("Bank/Cold.olp");
    menu();

    struct Case { juce::String path; bool showAsGiven; juce::String label; int selected; };
    const Case cases[] = {
        { warm.getFullPathName(), false, "Warm", 2 },
        { "C:" + warm.getFullPathName().replaceCharacter ('/', '\\'), false, "Warm", 2 },
        { "Init", false, "Init", 1 },
        { "/nowhere/Gone.olp", false, "Gone", 1 },            // names no file: the selection stays
        { "anything at all", true, "anything at all", 1 },
        { warm.getFullPathName() + "X", false, "Warm", 1 },
    };

    for (const auto& c : cases)
    {
        // The expected selections run in order, so each case starts from the previous case's
        // selection. A path that names no file still sets the label, here its file name without
        // extension. showAsGiven puts the text in the label unchanged.
        box.setCurrentPreset (c.path, c.showAsGiven, false);
        EXPECT_EQ (box.getLabelText(), c.label) << c.path;
        EXPECT_EQ (box.selectedItemId, c.selected) << c.path;
    }

    runMessageLoop (20);
    // None of these setCurrentPreset calls produces a change message.
    EXPECT_TRUE (box.changes.isEmpty());
}

TEST_F (DropDownTest, APresetNamedThroughALinkSelectsTheItemThatIsTheSameFile)
{
    // The presets folder moved elsewhere and linked back: the box lists one route to it, a project
    // may name the preset by the other. Real paths decide which item it is.
    const auto warm = preset ("Bank/Warm.olp");
    preset ("Bank/Cold.olp");
    preset ("Other/Warm.olp");
    const auto linkToRoot = root.getSiblingFile (root.getFileName() + " link");
    ASSERT_TRUE (root.createSymbolicLink (linkToRoot, true));
    link ("Linked Bank", root.getChildFile ("Bank"));   // listed by no one: the box lists no links

    struct Case { juce::String listedRoot, path; juce::String label; juce::String selectedPath; };
    const Case cases[] = {
        { root.getFullPathName(), linkToRoot.getFullPathName() + "/Bank/Warm.olp", "Warm", warm.getFullPathName() },
        { root.getFullPathName(), root.getFullPathName() + "/Linked Bank/Warm.olp", "Warm", warm.getFullPathName() },
        { linkToRoot.getFullPathName(), warm.getFullPathName(), "Warm", linkToRoot.getFullPathName() + "/Bank/Warm.olp" },
    };

    for (const auto& c : cases)
    {
        box.setRootFolder (c.listedRoot);
        // Going to "Init" first keeps the previous case's selection from deciding this one.
        box.setCurrentPreset ("Init", false, true);
        box.setCurrentPreset (c.path, false, false);
        EXPECT_EQ (box.getLabelText(), c.label) << c.path;
        EXPECT_EQ (box.getCurrentPresetPath(), c.selectedPath) << c.path;

        // Given while a listing is being made, it is selected when the listing arrives.
        box.setCurrentPreset ("Init", false, false);
        // A preset given while a listing is under way must be resolved against the listing when it
        // arrives.
        box.refreshMenuInBackground();
        box.setCurrentPreset (c.path, false, false);
        ASSERT_TRUE (pumpMessagesUntil ([this] { return ! box.isListing(); }));
        EXPECT_EQ (box.getCurrentPresetPath(), c.selectedPath) << c.path;
    }

    // The link sits beside the root, outside the fixture's folder, so the fixture's clean-up would
    // not remove it.
    linkToRoot.deleteFile();
}

TEST_F (DropDownTest, DrivePrefixIsRemovedOnlyAtTheStart)
{
    struct Case { const char* in; const char* out; };
    const Case cases[] = {
        { "C:/Presets/Warm.olp", "/Presets/Warm.olp" },
        { "Z:/x.olp", "/x.olp" },
        { "A:/x.olp", "A:/x.olp" },
        { "c:/x.olp", "c:/x.olp" },
        { "/home/u/Bank D:/Pad.olp", "/home/u/Bank D:/Pad.olp" },
        { "/Presets/ABC:X.olp", "/Presets/ABC:X.olp" },
    };

    // At the start of a path, "C:" and "Z:" are removed, while "A:" and lowercase "c:" are kept.
    // Drive-like text later in the path is never touched.
    for (const auto& c : cases)
        EXPECT_EQ (corvel::ComboboxSubmenu::withoutDrivePrefix (c.in), c.out) << c.in;

    // A name that merely contains a drive-like text still finds its file.
    const auto odd = preset ("Bank D:/Pad.olp");
    menu();
    box.setCurrentPreset (odd.getFullPathName(), false, false);
    EXPECT_EQ (box.getCurrentPresetPath(), odd.getFullPathName());
}

TEST_F (DropDownTest, MenuChoicesSelectOrRevealTheRoot)
{
    preset ("A.olp");
    preset ("B.olp");
    menu();

    // Id 2 is B: choosing it selects B and reports it once.
    box.menuItemChosen (2);
    runMessageLoop (20);
    EXPECT_EQ (box.changes, juce::StringArray (root.getChildFile ("B.olp").getFullPathName()));
    EXPECT_EQ (box.getLabelText(), "B");

    // Of these three calls, only the open-folder item has an effect. Id 0 and the static call with
    // no box change nothing: one reveal, still one change, B still selected.
    box.menuItemChosen (corvel::ComboboxSubmenu::openFolderItemId);
    box.menuItemChosen (0);
    corvel::ComboboxSubmenu::menuItemChosen (1, nullptr);
    runMessageLoop (20);
    EXPECT_EQ (box.revealed, juce::StringArray (root.getFullPathName()));
    EXPECT_EQ (box.changes.size(), 1);
    EXPECT_EQ (box.selectedItemId, 2);

    // The tick follows the selection at the next build.
    EXPECT_TRUE (describeMenu (box.getMenu()).contains ("2 B (on)"));
}

TEST_F (DropDownTest, ClickCallbackReplacesTheMenu)
{
    int calls = 0;
    // With onClick set, a left click calls it.
    box.onClick = [&] { ++calls; };
    box.mouseDown (mouseEvent (box, {}, juce::ModifierKeys::leftButtonModifier, {}));
    EXPECT_EQ (calls, 1);
}

TEST_F (DropDownTest, ABackgroundListingShowsTheCurrentPresetAtOnceAndMakesTheArrowsPressedMeanwhile)
{
    for (const auto* name : { "A/One.olp", "A/Two.olp", "B/Three.olp", "Four.olp", "Patterns/Kept out.olp" })
        preset (name);
    const auto one = root.getChildFile ("A/One.olp").getFullPathName();

    box.rootFolder = root.getFullPathName();
    box.excludedFolderNames = { "Patterns" };
    box.refreshMenuInBackground();
    // Given while the listing runs, the preset's label and path are answered at once, though
    // itemPaths is still empty.
    box.setCurrentPreset (one, false, false);

    // Until the message thread takes the listing: the preset is shown and answered, nothing listed.
    ASSERT_TRUE (box.isListing());
    EXPECT_EQ (box.getLabelText(), "One");
    EXPECT_EQ (box.getCurrentPresetPath(), one);
    EXPECT_TRUE (box.itemPaths.isEmpty());

    // These presses send nothing yet and are applied once the listing arrives. One(1), Two(2),
    // Three(3), Four(4): next gives Two, next gives Three, previous gives Two, reported as a
    // single change.
    box.nextPreset();
    box.nextPreset();
    box.previousPreset();
    EXPECT_TRUE (box.changes.isEmpty());

    ASSERT_TRUE (pumpMessagesUntil ([this] { return ! box.isListing(); }));
    EXPECT_EQ (box.getCurrentPresetPath(), root.getChildFile ("A/Two.olp").getFullPathName());
    EXPECT_EQ (box.changes, juce::StringArray (root.getChildFile ("A/Two.olp").getFullPathName()));
    EXPECT_EQ (box.getLabelText(), "Two");

    // The same menu as a listing made at once, the selection ticked.
    const auto listedInBackground = describeMenu (box.getMenu());
    EXPECT_TRUE (listedInBackground.contains ("2 Two (on)")) << listedInBackground;
    // A synchronous rebuild must give the same text, tick included.
    box.refreshMenu (false);
    EXPECT_EQ (describeMenu (box.getMenu()), listedInBackground);
}

TEST_F (DropDownTest, AListingOverTakenByAnotherOrByTheBoxGoingIsDroppedSafely)
{
    // Forty folders make the background listing take long enough for later steps to overtake it.
    for (int i = 0; i < 40; ++i)
        preset ("F" + juce::String (i) + "/P.olp");
    box.rootFolder = root.getFullPathName();

    // A synchronous listing replaces one still running in the background; its result never lands.
    box.refreshMenuInBackground();
    preset ("Last.olp");
    box.refreshMenu (false);
    EXPECT_FALSE (box.isListing());
    EXPECT_EQ (box.itemPaths.size(), 41);
    // Any hand-over the abandoned listing posted is delivered here, and it must not change the 41
    // items.
    pumpPendingMessages();
    EXPECT_EQ (box.itemPaths.size(), 41);

    // A box destroyed mid-listing stops it and is never reached by its hand-over.
    for (int round = 0; round < 5; ++round)
    {
        auto other = std::make_unique<TestBox>();
        other->rootFolder = root.getFullPathName();
        other->refreshMenuInBackground();
        // Odd rounds wait 2 ms, so the box is destroyed at different points of its listing.
        if (round % 2 == 1)
            juce::Thread::sleep (2);
        other.reset();
        pumpPendingMessages();
    }
}

TEST_F (DropDownTest, AnArrowPressedWhileTheListingWaitsToStartStartsItAtOnce)
{
    preset ("One.olp");
    preset ("Two.olp");
    box.rootFolder = root.getFullPathName();
    // Delays the listing's start by a day in milliseconds, so it starts only if the arrow starts
    // it.
    box.refreshMenuInBackground (24 * 60 * 60 * 1000);
    box.setCurrentPreset (root.getChildFile ("One.olp").getFullPathName(), false, false);

    box.nextPreset();
    // The arrow is applied to the new listing: One goes to Two.
    ASSERT_TRUE (pumpMessagesUntil ([this] { return ! box.isListing(); }));
    EXPECT_EQ (box.getCurrentPresetPath(), root.getChildFile ("Two.olp").getFullPathName());
}
