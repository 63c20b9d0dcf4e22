/*
 * Tests the preset save window by driving its public fields and buttons, then checking what
 * reaches the writer callback and what changes on disk. SaveWorld makes a fresh data folder and
 * opens the window with a callback that records every SaveDetails. That callback either fails with
 * failWith or writes a minimal preset file. Each test calls open first, because open refills the
 * form from the current preset. It then types into fields, calls save() or clicks, and runs the
 * message loop so alerts and asynchronous steps happen. Answering the alert boxes and comparing
 * disk snapshots taken before and after shows that refusals leave everything as it was.
 * LinkedSaveWorld adds symbolic links inside and outside the presets folder.
 */
#include "PresetWindowTestSupport.h"
#include "../presets/PresetLinkLayout.h"

#include <functional>

#include <map>

using tumbalo::test::mouseAt;
using Details = corvel::PresetSaveWindow::SaveDetails;

namespace
{
/** The save window in a 915 x 585 parent on the desktop, on a fresh presets folder; every save is
    recorded and written as an empty preset file. */
struct SaveWorld
{
    // The fresh data folder must be set up first, so that getPresetsFolder() returns a new, empty
    // location for each test.
    SaveWorld()
    {
        tumbalo::test::useFreshDataFolder();
        root = GlobalSettings().getPresetsFolder();
        // The presets folder exists before any test writes into it or opens the window.
        root.createDirectory();
        parent.setLookAndFeel (&lookAndFeel);
        parent.setSize (915, 585);
        parent.setVisible (true);
        parent.addChildComponent (window);
        window.setBounds (parent.getLocalBounds());
    }

    // Any alert box still open is deleted here, for example when an ASSERT ended the test before
    // answerAlert ran. The window is then detached, and the parent's look and feel is cleared
    // before the members are destroyed.
    ~SaveWorld()
    {
        for (auto* alert : tumbalo::test::openAlertWindows())
            delete alert;
        parent.removeChildComponent (&window);
        parent.setLookAndFeel (nullptr);
    }

    // The root, factory folder and excluded folders are set on every call, and resized() runs
    // before open. A test can therefore reopen the same window and get the same setup.
    void open (const juce::String& path)
    {
        window.presetsRoot = root;
        window.factoryFolder = juce::File();
        // Because "Patterns" is excluded, a folder named "patterns" on disk is left out of the
        // bank list in ItListsBanksAndCategoriesFromDisk.
        window.excludedFolders = { "Patterns" };
        window.resized();
        // Every call is recorded, failing ones included. With failWith set, the callback writes
        // nothing and returns that message, which EveryFailureShowsInTheWindow expects to see in
        // the label. Otherwise it writes "<Tumbalo_SETTINGS/>", so the saved file exists as a
        // file.
        window.open (path, [this] (const Details& d)
        {
            saved.push_back (d);
            if (failWith.isNotEmpty())
                return juce::Result::fail (failWith);
            d.file.replaceWithText ("<Tumbalo_SETTINGS/>");
            return juce::Result::ok();
        });
    }

    // Selects the first item with this exact text and notifies synchronously, so the window has
    // already reacted when this returns (for example by showing newBankEditor). A missing item is
    // a non-fatal test failure.
    void chooseItem (juce::ComboBox& box, const juce::String& text)
    {
        for (int i = 0; i < box.getNumItems(); ++i)
            if (box.getItemText (i) == text)
                return box.setSelectedId (box.getItemId (i), juce::sendNotificationSync);
        ADD_FAILURE() << "no item " << text;
    }

    /** Every file and folder below the presets folder, with its content. */
    std::map<juce::String, juce::String> snapshot() const
    {
        std::map<juce::String, juce::String> result;
        // Keys are paths relative to root, and folders map to "/" while files map to their
        // content. Comparing two snapshots therefore catches any file or folder that was created,
        // removed or rewritten.
        for (const auto& entry : juce::RangedDirectoryIterator (root, true, "*", juce::File::findFilesAndDirectories))
            result[entry.getFile().getRelativePathFrom (root)] = entry.isDirectory() ? juce::String ("/") : entry.getFile().loadFileAsString();
        return result;
    }

    // Item texts in box order, including entries such as "New Bank..." and "No Category".
    juce::StringArray items (juce::ComboBox& box)
    {
        juce::StringArray result;
        for (int i = 0; i < box.getNumItems(); ++i)
            result.add (box.getItemText (i));
        return result;
    }

    // Declaration order sets destruction order: window goes before parent, and lookAndFeel goes
    // last, after parent no longer uses it.
    corvel::CorvelLookAndFeel lookAndFeel;
    juce::Component parent;
    corvel::PresetSaveWindow window;
    juce::File root;
    // One entry per writer call, in call order; tests check its size to tell a refusal from a
    // save.
    std::vector<Details> saved;
    // Empty means the writer succeeds.
    juce::String failWith;
};
} // namespace

TEST (PresetSaveWindow, TheFormStartsFromTheCurrentPresetAndNeverOffersTheFactoryBank)
{
    // Factory is never the proposed bank: a Factory preset is proposed under User with its
    // category kept, or "No Category" at the bank's top. Only the first folder below a bank counts
    // as the category, so "Mine/Pads/Soft/Warm.olp" gives Pads.
    const struct { const char* path; const char* bank; const char* category; const char* name; } cases[] = {
        { "(Init)", "User", "No Category", "(Init)" },
        { "Warm.olp", "User", "No Category", "Warm" },
        { "Factory/Pads/Warm.olp", "User", "Pads", "Warm" },
        { "Factory/Warm.olp", "User", "No Category", "Warm" },
        { "Mine/Warm.olp", "Mine", "No Category", "Warm" },
        { "Mine/Pads/Soft/Warm.olp", "Mine", "Pads", "Warm" },
    };

    for (const auto& c : cases)
    {
        SaveWorld w;
        // Only ".olp" cases get a real file, written with rating 3 and tag "dark". "(Init)" gets
        // no file, so the form expects rating 0 and empty tags.
        const auto path = juce::String (c.path).endsWith (".olp") ? w.root.getChildFile (c.path) : juce::File();
        if (path != juce::File())
            tumbalo::test::writePreset (path, 3, "dark", "Dee");

        // Files are passed as full paths, and "(Init)" as the literal string.
        w.open (path != juce::File() ? path.getFullPathName() : juce::String (c.path));
        EXPECT_EQ (w.window.bankBox.getText(), c.bank) << c.path;
        EXPECT_EQ (w.window.categoryBox.getText(), c.category) << c.path;
        EXPECT_EQ (w.window.presetNameEditor.getText(), c.name) << c.path;
        EXPECT_EQ (w.window.ratingSelector.rating, path != juce::File() ? 3 : 0) << c.path;
        EXPECT_EQ (w.window.tagsEditor.getText(), path != juce::File() ? "dark" : "") << c.path;
        EXPECT_TRUE (w.window.saveButton.isEnabled());
    }
}

TEST (PresetSaveWindow, ItListsBanksAndCategoriesFromDisk)
{
    SaveWorld w;
    // Folder names are created in mixed letter case to test how the list orders and spells them.
    for (auto name : { "Bank 10", "Bank 2", "factory", "USER", "patterns", "Mine/Pads", "Mine/Keys" })
        w.root.getChildFile (name).createDirectory();

    // "Mine/Gone" does not exist on disk, yet it is the current preset's category.
    w.open (w.root.getChildFile ("Mine/Gone/Warm.olp").getFullPathName());
    // User and Factory come first, in that spelling, whatever case they have on disk. The other
    // banks are in natural order (Bank 2 before Bank 10), and "patterns" is left out through the
    // excluded folder.
    EXPECT_EQ (w.items (w.window.bankBox), juce::StringArray ({ "New Bank...", "User", "Factory", "Bank 2", "Bank 10", "Mine" }));
    // The categories are those of the current bank Mine, sorted, with the missing "Gone" added
    // last because the current preset names it.
    EXPECT_EQ (w.items (w.window.categoryBox), juce::StringArray ({ "No Category", "New Category...", "Keys", "Pads", "Gone" }));
    EXPECT_EQ (w.window.categoryBox.getText(), "Gone");
}

TEST (PresetSaveWindow, SaveHandsEveryFieldToTheWriterAndCreatesTheFolders)
{
    SaveWorld w;
    w.open ("(Init)");
    auto& win = w.window;

    tumbalo::test::typeInto (win.presetNameEditor, "Kick Hard 1.5");
    w.chooseItem (win.bankBox, "New Bank...");
    EXPECT_TRUE (win.newBankEditor.isVisible());
    tumbalo::test::typeInto (win.newBankEditor, "Live");
    w.chooseItem (win.categoryBox, "New Category...");
    tumbalo::test::typeInto (win.newCategoryEditor, "Drums");
    // 317 is the panel height with both new-name editors shown; without them it is 261, as the
    // screenshot test checks.
    EXPECT_EQ (win.panelBounds.getHeight(), 317);

    // Rating: a press on the fourth dot; tags and author trimmed.
    win.ratingSelector.mouseDown (mouseAt (win.ratingSelector, { 36, 10 }));
    win.tagsEditor.setText ("  punchy  ", false);
    win.authorEditor.setText (" Ann ", false);

    // Return saves from the tags field as from the name field (PresetSaveWindowFocus checks each field).
    win.tagsEditor.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    // The save from the Return key completes through the message loop, so messages must run before
    // saved is checked.
    tumbalo::test::runMessagesFor (20);

    ASSERT_EQ (w.saved.size(), 1u);
    const auto& d = w.saved[0];
    EXPECT_EQ (d.name, "Kick Hard 1.5");
    EXPECT_EQ (d.bank, "Live");
    EXPECT_EQ (d.category, "Drums");
    // folder is root/bank/category. The file name keeps the name's inner dot and adds ".olp",
    // giving "Kick Hard 1.5.olp".
    EXPECT_EQ (d.folder, w.root.getChildFile ("Live/Drums"));
    EXPECT_EQ (d.file, w.root.getChildFile ("Live/Drums/Kick Hard 1.5.olp"));
    EXPECT_EQ (d.rating, 4);
    EXPECT_EQ (d.tags, "punchy");
    EXPECT_EQ (d.author, "Ann");
    EXPECT_TRUE (d.folder.isDirectory());
    // A successful save hides the window.
    EXPECT_FALSE (win.isVisible());
}

TEST (PresetSaveWindow, SaveWorksAgainAfterTheWindowWasClosedAndReopened)
{
    SaveWorld w;
    w.open ("(Init)");
    // An empty name is refused with an alert and nothing is recorded. Escape then closes the
    // window, and the keyPressed return value shows that the key was handled.
    tumbalo::test::typeInto (w.window.presetNameEditor, "");
    w.window.saveButton.triggerClick();
    ASSERT_TRUE (tumbalo::test::BrowserWorld::answerAlert ("OK"));
    EXPECT_TRUE (w.saved.empty());
    EXPECT_TRUE (w.window.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (w.window.isVisible());

    // Reopening after a refusal and a close must leave the form ready again: visible, Save
    // enabled, and "(Init)" saved into User.
    w.open ("(Init)");
    EXPECT_TRUE (w.window.isVisible());
    EXPECT_TRUE (w.window.saveButton.isEnabled());
    w.window.saveButton.triggerClick();
    tumbalo::test::runMessagesFor (50);
    ASSERT_EQ (w.saved.size(), 1u);
    EXPECT_EQ (w.saved[0].file, w.root.getChildFile ("User/(Init).olp"));
}

TEST (PresetSaveWindow, AnExistingFileIsOverwrittenOnlyAfterOkWithTheDetailsTakenBefore)
{
    SaveWorld w;
    // "Pad 1.olp" and "Pad 1.2.olp" both exist, so the typed "Pad 1.2" must match the second file
    // exactly and not be read as "Pad 1" with an extension.
    tumbalo::test::writePreset (w.root.getChildFile ("User/Pad 1.olp"));
    tumbalo::test::writePreset (w.root.getChildFile ("User/Pad 1.2.olp"));
    w.open ("(Init)");
    tumbalo::test::typeInto (w.window.presetNameEditor, "Pad 1.2");

    // The question names the file that would be replaced.
    w.window.save();
    ASSERT_TRUE (tumbalo::test::runMessagesUntil ([] { return ! tumbalo::test::openAlertWindows().isEmpty(); }));
    EXPECT_TRUE (tumbalo::test::openAlertWindows().getFirst()->getDescription().contains ("\"User/Pad 1.2.olp\" already exists"))
        << tumbalo::test::openAlertWindows().getFirst()->getDescription();
    // Cancel keeps the window open and calls no writer.
    ASSERT_TRUE (tumbalo::test::BrowserWorld::answerAlert ("Cancel"));
    EXPECT_TRUE (w.saved.empty());
    EXPECT_TRUE (w.window.isVisible());

    w.window.save();
    // The name changes while the question is open, yet OK still writes "Pad 1.2.olp": the details
    // are fixed when save() is called, not when the answer comes.
    tumbalo::test::typeInto (w.window.presetNameEditor, "Other");
    ASSERT_TRUE (tumbalo::test::BrowserWorld::answerAlert ("OK"));
    ASSERT_EQ (w.saved.size(), 1u);
    EXPECT_EQ (w.saved[0].file, w.root.getChildFile ("User/Pad 1.2.olp"));
}

TEST (PresetSaveWindow, ANameWithADotIsSavedWholeAndReplacesNoOtherPreset)
{
    SaveWorld w;
    // An existing "Pad 1.olp" with rating 4 must survive saving "Pad 1.5". No overwrite question
    // is asked, and its metadata still reads 4 afterwards.
    const auto other = tumbalo::test::writePreset (w.root.getChildFile ("User/Pad 1.olp"), 4);
    w.open ("(Init)");
    tumbalo::test::typeInto (w.window.presetNameEditor, "Pad 1.5");
    w.window.save();
    tumbalo::test::runMessagesFor (50);

    EXPECT_TRUE (tumbalo::test::openAlertWindows().isEmpty());
    ASSERT_EQ (w.saved.size(), 1u);
    EXPECT_EQ (w.saved[0].name, "Pad 1.5");
    EXPECT_EQ (w.saved[0].file, w.root.getChildFile ("User/Pad 1.5.olp"));
    EXPECT_EQ (corvel::PresetStore::readPresetMetadata (other).rating, 4);
}

TEST (PresetSaveWindow, EveryNameFieldKeepsTheWholeNameOrRefusesItWithItsReason)
{
    const auto longAscii = juce::String::repeatedString ("a", 200);
    // longAscii is exactly 200 bytes. twoByte is 100 copies of a two-byte UTF-8 sequence, also 200
    // bytes, so both sit at the limit.
    const auto twoByte = juce::String::repeatedString (juce::CharPointer_UTF8 ("\xc3\xa9"), 100);

    struct Case { juce::String typed; const char* refusal; };
    // Refused cases: a separator character, 201 bytes (longAscii + "b"), 260 bytes (200 + 30 × 2),
    // a line break, and a leading dot. "Trail. ." shows that dots elsewhere and a trailing
    // blank-and-dot are accepted.
    const Case cases[] = {
        { "Pad 1.2", nullptr }, { "Trail. .", nullptr }, { longAscii, nullptr }, { twoByte, nullptr },
        { "a/b", "cannot contain any of" }, { "a\\b", "cannot contain any of" }, { "Kick: Hard", "cannot contain any of" },
        { longAscii + "b", "longer than 200 bytes" }, { twoByte + twoByte.substring (0, 30), "longer than 200 bytes" },
        { "line\nbreak", "line breaks" }, { ".hidden", "begin with a dot" }, { "...", "begin with a dot" },
    };

    enum Field { name, bank, category };

    // Each case runs once per field while the other fields keep valid values: name "Pad", with the
    // default bank and category.
    for (auto field : { name, bank, category })
    {
        for (const auto& c : cases)
        {
            SaveWorld w;
            w.open ("(Init)");
            auto& win = w.window;
            // Pasted, as a user would bring a line break in.
            auto paste = [] (juce::TextEditor& editor, const juce::String& text)
            {
                editor.selectAll();
                editor.insertTextAtCaret (text);
                tumbalo::test::runMessagesFor (20);
            };

            // The name gets two trailing blanks and a new bank one leading blank. The expected
            // path uses c.typed without them, so these blanks are trimmed before saving.
            paste (win.presetNameEditor, field == name ? c.typed + "  " : juce::String ("Pad"));
            if (field == bank)
            {
                w.chooseItem (win.bankBox, "New Bank...");
                paste (win.newBankEditor, " " + c.typed);
            }
            if (field == category)
            {
                w.chooseItem (win.categoryBox, "New Category...");
                paste (win.newCategoryEditor, c.typed);
            }

            const auto before = w.snapshot();
            win.save();
            tumbalo::test::runMessagesFor (20);
            // Builds the message prefix, e.g. "Bank names ", which the refusal must begin with as
            // "Bank names cannot".
            const auto what = juce::String (field == name ? "Preset" : field == bank ? "Bank" : "Category") + " names ";

            if (c.refusal != nullptr)
            {
                EXPECT_TRUE (w.saved.empty()) << c.typed;
                EXPECT_TRUE (win.messageLabel.getText().startsWith (what + "cannot")) << win.messageLabel.getText();
                EXPECT_TRUE (win.messageLabel.getText().contains (c.refusal)) << c.typed << ": " << win.messageLabel.getText();
                // A refusal leaves the presets folder exactly as it was.
                EXPECT_EQ (w.snapshot(), before) << c.typed;
                ASSERT_TRUE (tumbalo::test::BrowserWorld::answerAlert ("OK"));
                continue;
            }

            // For typed "Pad 1.2" this is "User/Pad 1.2.olp" for the name, "Pad 1.2/Pad.olp" for a
            // bank, and "User/Pad 1.2/Pad.olp" for a category.
            const auto relative = field == name ? "User/" + c.typed + ".olp"
                                : field == bank ? c.typed + "/Pad.olp"
                                                : "User/" + c.typed + "/Pad.olp";
            ASSERT_EQ (w.saved.size(), 1u) << c.typed << ": " << win.messageLabel.getText();
            EXPECT_EQ (w.saved[0].file.getFullPathName(), w.root.getFullPathName() + "/" + relative);
            EXPECT_TRUE (w.saved[0].file.existsAsFile());
            auto after = w.snapshot();
            // Drops the saved file and each folder on its path. For "User/Drums/Pad.olp", it drops
            // "User", "User/Drums" and the file, because each is the path itself or a prefix
            // followed by "/". Both snapshots are filtered the same way, so any other difference
            // still fails.
            auto withoutTheSave = [&relative] (std::map<juce::String, juce::String> files)
            {
                for (auto it = files.begin(); it != files.end();)
                    it = (it->first == relative || relative.startsWith (it->first + "/")) ? files.erase (it) : std::next (it);
                return files;
            };
            EXPECT_EQ (withoutTheSave (after), withoutTheSave (before)) << c.typed;   // nothing else changed
        }
    }
}

TEST (PresetSaveWindow, EveryFailureShowsInTheWindowAndAMessageBoxAndKeepsItOpen)
{
    // Save is never greyed out: an empty name is refused with the name rule's reason like any other.
    const struct { const char* name; const char* newBank; const char* newCategory; const char* failWith; const char* message; } cases[] = {
        { "  ", nullptr, nullptr, "", "Preset names cannot be empty" },
        { "Pad", "   ", nullptr, "", "Bank names cannot be empty" },
        { "Pad", nullptr, "  ", "", "Category names cannot be empty" },
        { "Pad", "???", nullptr, "", "Bank names cannot contain any of / \\ : * ? \" < > |" },
        { "Pad", nullptr, nullptr, "Could not write preset", "Could not write preset" },
        { "..", nullptr, nullptr, "", nullptr },
    };

    for (const auto& c : cases)
    {
        SaveWorld w;
        w.failWith = c.failWith;
        w.open ("(Init)");
        tumbalo::test::typeInto (w.window.presetNameEditor, c.name);
        if (c.newBank != nullptr)
        {
            w.chooseItem (w.window.bankBox, "New Bank...");
            tumbalo::test::typeInto (w.window.newBankEditor, c.newBank);
        }
        if (c.newCategory != nullptr)
        {
            w.chooseItem (w.window.categoryBox, "New Category...");
            tumbalo::test::typeInto (w.window.newCategoryEditor, c.newCategory);
        }

        const auto before = w.snapshot();
        EXPECT_TRUE (w.window.saveButton.isEnabled());
        w.window.save();
        if (c.message != nullptr)
            EXPECT_EQ (w.window.messageLabel.getText(), c.message) << c.name;
        else
            EXPECT_TRUE (w.window.messageLabel.getText().isNotEmpty()) << c.name;
        EXPECT_TRUE (w.window.isVisible());
        ASSERT_TRUE (tumbalo::test::BrowserWorld::answerAlert ("OK")) << c.name;
        // The name ".." must not turn into a file "...olp".
        EXPECT_FALSE (w.root.getChildFile ("User/...olp").exists());
        // When failWith is set, the window has reached the writer, so the disk is not compared;
        // only refusals before the writer must leave it unchanged.
        if (juce::String (c.failWith).isEmpty())
        {
            EXPECT_EQ (w.snapshot(), before) << c.name;
        }
    }
}

namespace
{
/** The presets folder with links in it, as a user or another program may leave them, and a folder
    outside it that the links lead to. */
struct LinkedSaveWorld  : SaveWorld
{
    LinkedSaveWorld()
    {
        // outside is a sibling of the presets folder, so any link to it leads out of that folder.
        // Victim.olp there lets a test detect a write through a link.
        outside = root.getSiblingFile ("Outside");
        outside.createDirectory();
        outside.getChildFile ("Victim.olp").replaceWithText ("outside preset");
        root.getChildFile ("User").createDirectory();
        root.getChildFile ("Real").createDirectory();

        using tumbalo::test::makeLink;
        // The links cover a bank and a category that lead outside, a file link, a dangling link, a
        // file link and a bank link that point at themselves, and a bank alias of the real folder
        // Real. Each is checked so that a failure to make links shows up.
        EXPECT_TRUE (makeLink (root.getChildFile ("LinkBankOut"), outside));
        EXPECT_TRUE (makeLink (root.getChildFile ("User/LinkCat"), outside));
        EXPECT_TRUE (makeLink (root.getChildFile ("User/ToFile.olp"), outside.getChildFile ("Victim.olp")));
        EXPECT_TRUE (makeLink (root.getChildFile ("User/Dangling.olp"), root.getSiblingFile ("gone.olp")));
        EXPECT_TRUE (makeLink (root.getChildFile ("User/Loop.olp"), root.getChildFile ("User/Loop.olp")));
        EXPECT_TRUE (makeLink (root.getChildFile ("LoopBank"), root.getChildFile ("LoopBank")));
        EXPECT_TRUE (makeLink (root.getChildFile ("Alias"), root.getChildFile ("Real")));
    }

    /** Both folders as they are on disk, links unfollowed. */
    std::pair<std::map<juce::String, juce::String>, std::map<juce::String, juce::String>> disk() const
    {
        // Listing both folders without following links lets a comparison catch a write that went
        // through a link into outside.
        return { tumbalo::test::listWithoutFollowingLinks (root), tumbalo::test::listWithoutFollowingLinks (outside) };
    }

    juce::File outside;
};
} // namespace

TEST (PresetSaveWindow, LinksAreNeitherListedNorSavedThroughAndEachRefusalSaysWhy)
{
    enum Field { name, newBank, newCategory };
    const struct { const char* layout; Field field; const char* typed; const char* reason; } cases[] = {
        { "linked bank", newBank, "LinkBankOut", "Preset \"LinkBankOut/Pad.olp\" goes through the symbolic link \"LinkBankOut\", which leads outside the presets folder" },
        { "linked category", newCategory, "LinkCat", "Preset \"User/LinkCat/Pad.olp\" goes through the symbolic link \"User/LinkCat\", which leads outside the presets folder" },
        { "link to a file", name, "ToFile", "\"User/ToFile.olp\" is a symbolic link; it is never replaced. Choose another name" },
        { "dangling link", name, "Dangling", "\"User/Dangling.olp\" is a symbolic link; it is never replaced" },
        { "link loop", name, "Loop", "\"User/Loop.olp\" is a symbolic link; it is never replaced" },
        { "looping bank", newBank, "LoopBank", "Preset \"LoopBank/Pad.olp\" goes through the symbolic link \"LoopBank\", which leads nowhere" },
        { "link to a folder inside the root", newBank, "Alias", "Preset \"Alias/Pad.olp\" goes through the symbolic link \"Alias\"; presets are kept only in real folders" },
    };

    for (const auto& c : cases)
    {
        LinkedSaveWorld w;
        w.open ("(Init)");
        auto& win = w.window;
        // No link is listed as a bank: LinkBankOut, LoopBank and Alias are missing, while Factory
        // appears though it is not on disk. User's categories likewise leave out LinkCat.
        EXPECT_EQ (w.items (win.bankBox), juce::StringArray ({ "New Bank...", "User", "Factory", "Real" })) << c.layout;
        EXPECT_EQ (w.items (win.categoryBox), juce::StringArray ({ "No Category", "New Category..." })) << c.layout;

        tumbalo::test::typeInto (win.presetNameEditor, c.field == name ? c.typed : "Pad");
        if (c.field == newBank)
        {
            w.chooseItem (win.bankBox, "New Bank...");
            tumbalo::test::typeInto (win.newBankEditor, c.typed);
        }
        if (c.field == newCategory)
        {
            w.chooseItem (win.categoryBox, "New Category...");
            tumbalo::test::typeInto (win.newCategoryEditor, c.typed);
        }

        // Both folders are recorded before saving, to prove afterwards that the refusal wrote
        // nothing on either side.
        const auto before = w.disk();
        win.save();

        // One message box, the refusal: never an overwrite question about what lies behind a link.
        ASSERT_TRUE (tumbalo::test::runMessagesUntil ([] { return ! tumbalo::test::openAlertWindows().isEmpty(); })) << c.layout;
        EXPECT_EQ (tumbalo::test::openAlertWindows().size(), 1) << c.layout;
        // The box breaks a long message into lines (moving the blanks): its words are the label's.
        EXPECT_TRUE (tumbalo::test::openAlertWindows().getFirst()->getDescription().removeCharacters (" \n")
                         .endsWith (win.messageLabel.getText().removeCharacters (" \n"))) << c.layout;
        EXPECT_TRUE (win.messageLabel.getText().startsWith (c.reason)) << c.layout << ": " << win.messageLabel.getText();
        ASSERT_TRUE (tumbalo::test::BrowserWorld::answerAlert ("OK")) << c.layout;
        EXPECT_TRUE (w.saved.empty()) << c.layout;
        EXPECT_TRUE (win.isVisible()) << c.layout;
        // The refusal left both folders unchanged.
        EXPECT_EQ (w.disk(), before) << c.layout;
    }
}

TEST (PresetSaveWindow, AfterARestoreTheFormOpensWhereThePresetReallyLiesAndNeverSavesThroughALink)
{
    // The current preset as a host's saved state names it: through a linked bank or category, a
    // link back inside the presets folder, or a link to the presets folder itself.
    const struct { const char* layout; const char* current; const char* bank; const char* category; const char* result; } cases[] = {
        { "preset in a linked bank's category", "<root>/LinkBankOut/Cat/Deep.olp", "User", "No Category", "saved User/Deep.olp" },
        { "preset in a linked category", "<root>/User/LinkCat/Victim.olp", "User", "No Category", "saved User/Victim.olp" },
        { "preset in a bank linked back inside", "<root>/Alias/Cat/Inner.olp", "Real", "Cat", "saved Real/Cat/Inner.olp" },
        { "preset named through a linked presets folder", "<linked root>/Mine/Pads/Warm.olp", "Mine", "Pads", "saved Mine/Pads/Warm.olp" },
        { "preset in a user bank become a link", "<root>/User/Victim.olp", "User", "No Category",
          "Preset \"User/Victim.olp\" goes through the symbolic link \"User\", which leads outside the presets folder" },
    };

    for (const auto& c : cases)
    {
        LinkedSaveWorld w;
        // Cat outside exists so the first case's path leads to a real folder through LinkBankOut.
        // Real/Cat and Mine/Pads give the inside cases real targets.
        w.outside.getChildFile ("Cat").createDirectory();
        w.root.getChildFile ("Real/Cat").createDirectory();
        w.root.getChildFile ("Mine/Pads").createDirectory();
        const auto linkedRoot = w.root.getSiblingFile ("Linked presets");
        // linkedRoot is a second path to the presets folder, used for the case that names the
        // current preset through it.
        ASSERT_TRUE (tumbalo::test::makeLink (linkedRoot, w.root));

        // Only this case replaces User with a link to outside. The proposed User bank then leads
        // out, and saving must be refused.
        if (juce::String (c.layout).contains ("user bank become a link"))
        {
            w.root.getChildFile ("User").deleteRecursively();
            ASSERT_TRUE (tumbalo::test::makeLink (w.root.getChildFile ("User"), w.outside));
        }

        // The placeholders become absolute paths. A path through a link that leaves the folder is
        // proposed as User and No Category; one that comes back inside is proposed at its real
        // location.
        w.open (juce::String (c.current).replace ("<root>", w.root.getFullPathName()).replace ("<linked root>", linkedRoot.getFullPathName()));
        EXPECT_EQ (w.window.bankBox.getText(), c.bank) << c.layout;
        EXPECT_EQ (w.window.categoryBox.getText(), c.category) << c.layout;

        const auto before = w.disk();
        const auto outsideBefore = before.second;
        w.window.save();
        // Either outcome is valid depending on the case, so this waits for a save or an alert,
        // whichever comes first.
        tumbalo::test::runMessagesUntil ([&w] { return ! w.saved.empty() || ! tumbalo::test::openAlertWindows().isEmpty(); });

        if (juce::String (c.result).startsWith ("saved "))
        {
            ASSERT_EQ (w.saved.size(), 1u) << c.layout << ": " << w.window.messageLabel.getText();
            // The expected file is the path after "saved ", for example "Real/Cat/Inner.olp".
            EXPECT_EQ (w.saved[0].file, w.root.getChildFile (juce::String (c.result).fromFirstOccurrenceOf ("saved ", false, false))) << c.layout;
            EXPECT_TRUE (tumbalo::test::openAlertWindows().isEmpty()) << c.layout;
        }
        else
        {
            EXPECT_EQ (w.window.messageLabel.getText(), c.result) << c.layout;
            // The refusal is the only box: no overwrite question is asked about Victim.olp behind
            // the link.
            EXPECT_FALSE (tumbalo::test::openAlertWindows().getFirst()->getDescription().contains ("Overwrite")) << c.layout;
            ASSERT_TRUE (tumbalo::test::BrowserWorld::answerAlert ("OK")) << c.layout;
            EXPECT_TRUE (w.saved.empty()) << c.layout;
            EXPECT_EQ (w.disk(), before) << c.layout;
        }

        // Nothing outside changed, and no category was made under "User" for a bank it is not.
        EXPECT_EQ (w.disk().second, outsideBefore) << c.layout;
        // This fails only when User is a real folder with "Cat" under it.
        EXPECT_FALSE (w.root.getChildFile ("User").isDirectory() && ! w.root.getChildFile ("User").isSymbolicLink()
                      && w.root.getChildFile ("User/Cat").exists()) << c.layout;
    }
}

TEST (PresetSaveWindow, APresetsFolderThatIsNoFolderIsNamedAsSuch)
{
    SaveWorld w;
    w.open ("(Init)");
    tumbalo::test::typeInto (w.window.presetNameEditor, "Pad");
    // The presets folder becomes a plain file after the form opened, so save() meets it at save
    // time.
    ASSERT_TRUE (w.root.deleteRecursively());
    ASSERT_TRUE (w.root.replaceWithText ("not a folder"));

    w.window.save();
    ASSERT_TRUE (tumbalo::test::runMessagesUntil ([] { return ! tumbalo::test::openAlertWindows().isEmpty(); }));
    EXPECT_EQ (w.window.messageLabel.getText(), "The presets folder \"" + w.root.getFullPathName() + "\" is not a folder");
    ASSERT_TRUE (tumbalo::test::BrowserWorld::answerAlert ("OK"));
    EXPECT_TRUE (w.saved.empty());
    // The file standing in the folder's place is left untouched.
    EXPECT_EQ (w.root.loadFileAsString(), "not a folder");
}

TEST (PresetSaveWindow, NewBankFollowsTheBrowsersRuleForItsOwnNamesAndLetterCase)
{
    // Refusal messages the window and the store's createBank must both return word for word.
    const auto patterns = "Bank names cannot be \"Patterns\" in any letter case, as the browser leaves folders of that name out of its lists";
    const auto allPresets = "Bank names cannot be \"All Presets\" in any letter case, as the browser's own list has that name";
    const auto favorites = "Bank names cannot be \"Favorites\" in any letter case, as the browser's own list has that name";
    const auto utf8 = [] (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); };
    const auto invisible = "Bank names cannot contain invisible characters (zero-width spaces, joiners, direction marks, soft hyphens, fillers or other format characters)";
    const struct { juce::String typed; const char* refusal; juce::String savedAs; } cases[] = {
        { "Patterns", patterns, {} },
        { "paTTerns", patterns, {} },
        { "All Presets", allPresets, {} },
        { "all PRESETS", allPresets, {} },
        { "Favorites", favorites, {} },
        { "FAVORITES", favorites, {} },
        { "factory", "Bank \"Factory\" already exists: choose it, or give the new bank a name of its own", {} },
        { "user", "Bank \"User\" already exists: choose it, or give the new bank a name of its own", {} },
        { "MINE", "Bank \"Mine\" already exists: choose it, or give the new bank a name of its own", {} },
        { "Factory", nullptr, "Factory/Pad.olp" },
        { "Mine", nullptr, "Mine/Pad.olp" },
        { "Mine 2", nullptr, "Mine 2/Pad.olp" },
        // Names that only look like the browser's own or an existing bank: invisible characters are
        // refused, and no-break spaces are the blanks they look like.
        { utf8 ("Favo\u200brites"), invisible, {} },
        { utf8 ("Pat\u2060terns"), invisible, {} },
        { utf8 ("patterns\u00a0"), patterns, {} },
        { utf8 ("\u00a0Favorites"), favorites, {} },
        { utf8 ("All\u00a0Presets"), allPresets, {} },
        { utf8 ("user\u202f"), "Bank \"User\" already exists: choose it, or give the new bank a name of its own", {} },
        { utf8 ("Mine\u2007"), nullptr, "Mine/Pad.olp" },
        { utf8 ("Mi\u00a0ne"), nullptr, utf8 ("Mi\u00a0ne/Pad.olp") },
    };

    for (const auto& c : cases)
    {
        SaveWorld w;
        // Factory, User and Mine exist on disk as banks with a preset each.
        tumbalo::test::writePreset (w.root.getChildFile ("Factory/Init.olp"));
        tumbalo::test::writePreset (w.root.getChildFile ("User/Lead.olp"));
        tumbalo::test::writePreset (w.root.getChildFile ("Mine/Bass.olp"));
        w.open ("(Init)");
        tumbalo::test::typeInto (w.window.presetNameEditor, "Pad");
        w.chooseItem (w.window.bankBox, "New Bank...");
        tumbalo::test::typeInto (w.window.newBankEditor, c.typed);
        const auto before = w.snapshot();
        w.window.save();
        tumbalo::test::runMessagesFor (20);

        if (c.refusal == nullptr)
        {
            ASSERT_EQ (w.saved.size(), 1u) << c.typed << ": " << w.window.messageLabel.getText();
            EXPECT_EQ (w.saved[0].file, w.root.getChildFile (c.savedAs)) << c.typed;
            continue;
        }

        EXPECT_EQ (w.window.messageLabel.getText(), c.refusal) << c.typed;
        EXPECT_TRUE (w.saved.empty()) << c.typed;
        EXPECT_EQ (w.snapshot(), before) << c.typed;
        ASSERT_TRUE (tumbalo::test::BrowserWorld::answerAlert ("OK")) << c.typed;

        // The browser's New Bank gives the same answer: one rule for both windows.
        GlobalSettings settings;
        corvel::PresetStore store (settings);
        store.addDefaultRootIfEmpty();
        store.setExcludedFolders ({ "Patterns" }, false);
        store.rescanPresets();
        store.finishScanNow();
        EXPECT_EQ (store.createBank (c.typed).getErrorMessage(), c.refusal) << c.typed;
        // createBank's refusal must also leave the disk unchanged.
        EXPECT_EQ (w.snapshot(), before) << c.typed;
    }
}

TEST (PresetSaveWindow, RatingDotsSetClearAndDrag)
{
    // A selector 200 wide by 24 high; every press or drag is at y = 12.
    corvel::PresetSaveWindow::RatingSelector selector;
    selector.setSize (200, 24);
    // A press on a dot sets the rating (x 24 gives 3, x 45 gives 5). A press on the dot of the
    // current rating clears it (x 24 from 3 gives 0). A press left of the dots changes nothing
    // from 0. A drag sets the rating without toggling: x 14 gives 2 from 0 and from 2, and x 1
    // gives 0 from 4.
    const struct { bool drag; float x; int before; int after; } cases[] = {
        { false, 24.0f, 0, 3 }, { false, 24.0f, 3, 0 }, { false, 1.0f, 0, 0 }, { false, 45.0f, 2, 5 },
        { true, 1.0f, 4, 0 }, { true, 14.0f, 0, 2 }, { true, 14.0f, 2, 2 },
    };

    for (const auto& c : cases)
    {
        selector.rating = c.before;
        const auto e = mouseAt (selector, { juce::roundToInt (c.x), 12 });
        if (c.drag)
            selector.mouseDrag (e);
        else
            selector.mouseDown (e);
        EXPECT_EQ (selector.rating, c.after) << c.x << " from " << c.before;
    }
}

TEST (PresetSaveWindow, ScreenshotsAtEveryScale)
{
    SaveWorld w;
    w.root.getChildFile ("Mine/Pads").createDirectory();
    w.open (tumbalo::test::writePreset (w.root.getChildFile ("Mine/Pads/Warm.olp"), 4, "soft", "Ann").getFullPathName());
    // The panel is centred in the 915 × 585 parent: (915 − 320) / 2 = 297.5 gives 297, and (585 −
    // 261) / 2 = 162.
    EXPECT_EQ (w.window.panelBounds, juce::Rectangle<int> (297, 162, 320, 261));

    for (auto scale : { 0.5f, 1.0f, 2.0f })
    {
        const auto image = tumbalo::test::renderComponent (w.parent, scale);
        // The rendered width follows the scale, e.g. 458 at 0.5 and 1830 at 2.
        EXPECT_EQ (image.getWidth(), juce::roundToInt (915 * scale));
        tumbalo::test::saveScreenshot (image, "preset-save-window-" + juce::String (scale));
    }

    // A second shot with the new-bank editor showing.
    w.chooseItem (w.window.bankBox, "New Bank...");
    tumbalo::test::saveScreenshot (tumbalo::test::renderComponent (w.parent, 1.0f), "preset-save-window-new-bank");
}

// "Pad.OLP" (an import keeps the archive's letter case) is the preset "Pad" to the browser and the
// top bar: saving "Pad" asks to replace that file, and makes no second "Pad" beside it.
TEST (PresetSaveWindow, SavingANameWhoseFileHasTheExtensionInCapitalsReplacesThatFile)
{
    SaveWorld w;
    // The file has the extension in capitals; the name "Pad" must still find it.
    const auto capitals = tumbalo::test::writePreset (w.root.getChildFile ("User/Pad.OLP"));
    w.open ("(Init)");
    tumbalo::test::typeInto (w.window.presetNameEditor, "Pad");

    w.window.save();
    ASSERT_TRUE (tumbalo::test::runMessagesUntil ([] { return ! tumbalo::test::openAlertWindows().isEmpty(); }));
    EXPECT_TRUE (tumbalo::test::openAlertWindows().getFirst()->getDescription().contains ("\"User/Pad.OLP\" already exists"))
        << tumbalo::test::openAlertWindows().getFirst()->getDescription();
    ASSERT_TRUE (tumbalo::test::BrowserWorld::answerAlert ("OK"));
    ASSERT_EQ (w.saved.size(), 1u);
    EXPECT_EQ (w.saved[0].file, capitals);
    // Only the capitalised file was written; no lowercase duplicate was created.
    EXPECT_FALSE (w.root.getChildFile ("User/Pad.olp").exists()) << "a second \"Pad\"";
}

// The presets folder is a link onto a disk that is not mounted: Save says the folder is missing
// and makes nothing in its place.
TEST (PresetSaveWindow, APresetsFolderLinkedToAMissingFolderIsSaidMissingAndNotMade)
{
    SaveWorld w;
    // "disk" is a sibling of the presets folder, and target inside it does not exist, standing for
    // an unmounted drive.
    const auto mountPoint = w.root.getParentDirectory().getChildFile ("disk");
    ASSERT_TRUE (mountPoint.createDirectory().wasOk());
    const auto target = mountPoint.getChildFile ("Presets");
    ASSERT_TRUE (w.root.deleteRecursively());
    // The presets folder itself becomes a link to the missing target.
    ASSERT_TRUE (tumbalo::test::makeLink (w.root, target));
    w.open ("(Init)");
    tumbalo::test::typeInto (w.window.presetNameEditor, "Pad");

    w.window.save();
    ASSERT_TRUE (tumbalo::test::runMessagesUntil ([] { return ! tumbalo::test::openAlertWindows().isEmpty(); }));
    EXPECT_TRUE (w.window.messageLabel.getText().startsWith ("The presets folder \"" + w.root.getFullPathName()
                                                             + "\" is a symbolic link to the missing folder \"" + target.getFullPathName() + "\""))
        << w.window.messageLabel.getText();
    ASSERT_TRUE (tumbalo::test::BrowserWorld::answerAlert ("OK"));
    EXPECT_TRUE (w.saved.empty());
    // Save makes neither the target nor any folder in its place, and the link is left as it was.
    EXPECT_FALSE (target.exists());
    EXPECT_TRUE (w.root.isSymbolicLink());
}
