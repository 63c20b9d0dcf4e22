#include "FocusedWindow.h"
#include "../GuiTestSupport.h"
#include "TestSupport.h"

#include "framework/windows/FileChoiceDialog.h"

#include <gtest/gtest.h>

TEST (FileChoiceDialog, ANameTypedOrPickedIsAFileInTheFolderShown)
{
    const juce::File folder ("/data/Exports");
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);

    const struct { const char* typed; juce::String expected; } cases[] = {
        { "Kit.zip", "/data/Exports/Kit.zip" },
        { "~.zip", "/data/Exports/~.zip" },          // a leading "~" is part of the name
        { "~root", "/data/Exports/~root" },
        { "Sub/Kit.zip", "/data/Exports/Sub/Kit.zip" },
        { "/elsewhere/Kit.zip", "/elsewhere/Kit.zip" },
        { "~/Kit.zip", home.getChildFile ("Kit.zip").getFullPathName() },
        { "", {} },
    };

    for (const auto& c : cases)
        EXPECT_EQ (corvel::FileChoiceDialog::resolve (folder, c.typed).getFullPathName(), c.expected) << c.typed;
}

TEST (FileChoiceDialog, EachLaunchAnswersOnceAndCancellingAnswersWithNoFile)
{
    const auto folder = tumbalo::test::createUniqueTemporaryFolder ("tumbalo-choice");
    folder.getChildFile ("a.zip").replaceWithText ("a");
    juce::Component parent;
    parent.setSize (600, 500);
    corvel::FileChoiceDialog dialog;
    juce::Array<juce::File> answers;
    auto record = [&answers] (const juce::File& chosen) { answers.add (chosen); };

    // Open: a name that names no file cannot be chosen; one that does is answered once.
    dialog.launch (parent, "Import", corvel::FileChoiceDialog::Mode::open, folder, "missing.zip", "*.zip", record);
    EXPECT_FALSE (dialog.chooseButton.isEnabled());
    dialog.choose();
    EXPECT_TRUE (answers.isEmpty());
    dialog.getBrowser()->setFileName ("a.zip");
    dialog.choose();
    dialog.choose();
    EXPECT_EQ (answers, juce::Array<juce::File> ({ folder.getChildFile ("a.zip") }));
    EXPECT_FALSE (dialog.isOpen());

    // A second launch replaces an open one without answering it; Cancel answers with no file.
    dialog.launch (parent, "Export", corvel::FileChoiceDialog::Mode::save, folder, "new.zip", "*.zip", record);
    dialog.launch (parent, "Export", corvel::FileChoiceDialog::Mode::save, juce::File ("/no/such/folder"), "new.zip", "*.zip", record);
    EXPECT_EQ (dialog.getBrowser()->getRoot(), juce::File::getSpecialLocation (juce::File::userHomeDirectory));
    dialog.cancelButton.triggerClick();
    tumbalo::test::runMessagesFor (30);
    EXPECT_EQ (answers.size(), 2);
    EXPECT_EQ (answers[1], juce::File());
    folder.deleteRecursively();
}

namespace
{
/** The dialog over a parent window on the desktop, driven through the window's own peer as the
    system's mouse and key events reach it. */
struct ChooserWindow
{
    ChooserWindow()
    {
        parent.setSize (700, 520);
        parent.addToDesktop (juce::ComponentPeer::windowIsTemporary);
        parent.setVisible (true);
    }

    ~ChooserWindow()
    {
        dialog.reset();
        parent.removeFromDesktop();
        folder.deleteRecursively();
    }

    void launch (corvel::FileChoiceDialog::Mode mode, const juce::String& name = {})
    {
        dialog->launch (parent, "Import Presets", mode, folder, name, "*.zip",
                        [this] (const juce::File& chosen) { answers.add (chosen); });
    }

    /** Waits until the folder is read whole, then has the list box take its rows at once (it
        counts them on a message of its own, and ignores a press on a row it has not counted). */
    bool waitForList (int rows)
    {
        const auto loaded = tumbalo::test::runMessagesUntil ([this, rows]
        {
            auto* list = dialog->getFileList();
            return list != nullptr && ! dialog->getBrowser()->getDisplayComponent()->directoryContentsList.isStillLoading()
                && list->getModel()->getNumRows() == rows;
        });
        if (! loaded)
            return false;
        dialog->getFileList()->updateContent();
        return dialog->getFileList()->getComponentForRowNumber (rows - 1) != nullptr;
    }

    int rowNamed (const juce::String& name) const
    {
        for (int row = 0; row < dialog->getFileList()->getModel()->getNumRows(); ++row)
            if (dialog->getListedName (row) == name)
                return row;
        return -1;
    }

    /** One or two presses of the left button in the middle of a row, as the row hears them. */
    void clickRow (int row, int clicks = 1)
    {
        auto* item = dialog->getFileList()->getComponentForRowNumber (row);
        ASSERT_NE (item, nullptr) << row;
        const auto press = tumbalo::test::makeMouseEvent (*item, item->getLocalBounds().getCentre().toFloat());

        for (int i = 0; i < clicks; ++i)
        {
            item->mouseDown (press);
            if (i == 1)
                item->mouseDoubleClick (press);
            if (dialog->isOpen())
                item->mouseUp (press);
        }
        tumbalo::test::runMessagesFor (20);
    }

    bool press (const juce::KeyPress& key)
    {
        auto* peer = parent.getPeer();
        return peer != nullptr && peer->handleKeyPress (key);
    }

    juce::String nameBoxText() const { return dialog->getFileNameBox()->getText(); }

    juce::File folder = tumbalo::test::createUniqueTemporaryFolder ("tumbalo-choice");
    juce::Component parent;
    std::unique_ptr<corvel::FileChoiceDialog> dialog = std::make_unique<corvel::FileChoiceDialog>();
    juce::Array<juce::File> answers;
};

/** A file in a folder, by the exact name (getChildFile would read a leading "~" as a home folder). */
juce::File entry (const juce::File& folder, const juce::String& name)
{
    return juce::File (folder.getFullPathName() + "/" + name);
}

/** Pixels clearly brighter than the dark well, and their bounds. */
struct Ink
{
    int pixels = 0;
    juce::Rectangle<int> bounds;
};

Ink inkOf (const juce::Image& image, juce::Rectangle<int> area)
{
    Ink ink;
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y).getBrightness() > 0.45f)
            {
                ++ink.pixels;
                ink.bounds = ink.bounds.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : ink.bounds.getUnion ({ x, y, 1, 1 });
            }
    return ink;
}

/** The first glyph drawn in an area: its ink, and the ink in the middle of its box (a "missing"
    box is an outline with nothing inside). */
std::pair<Ink, int> firstGlyph (const juce::Image& image, juce::Rectangle<int> area, int glyphWidth)
{
    const auto all = inkOf (image, area);
    const auto glyphArea = all.bounds.withWidth (glyphWidth);
    const auto glyph = inkOf (image, glyphArea);
    const auto middle = glyph.bounds.reduced (glyph.bounds.getWidth() / 3, glyph.bounds.getHeight() / 3);
    return { glyph, inkOf (image, middle).pixels };
}
} // namespace

TEST (FileChoiceDialog, AClickOnAnyListedNameFillsTheNameBoxAndADoubleClickOpensThatRow)
{
    ChooserWindow w;
    const juce::StringArray names { "~.zip", "~root.zip", "two  words .zip", juce::String::fromUTF8 ("\xe9\xbc\x93 \xe3\x83\x86\xe3\x82\xb9\xe3\x83\x88 \xf0\x9f\xa5\x81.zip"),
                                    juce::String::fromUTF8 ("\xc3\x84rger.zip"), "plain.zip" };
    for (const auto& name : names)
        ASSERT_TRUE (entry (w.folder, name).replaceWithText (name));
    const juce::StringArray folders { "Sub", "~" };
    for (const auto& folder : folders)
        ASSERT_TRUE (entry (w.folder, folder).createDirectory());
    const auto rows = names.size() + folders.size();

    for (const auto& name : names)
    {
        const auto other = name == "plain.zip" ? juce::String ("~.zip") : juce::String ("plain.zip");
        w.answers.clear();
        w.launch (corvel::FileChoiceDialog::Mode::open);
        ASSERT_TRUE (w.waitForList (rows)) << name;

        // The list shows the name as the folder holds it; a click puts it into the box and lights Open.
        const auto row = w.rowNamed (name);
        ASSERT_GE (row, 0) << name;
        w.clickRow (row);
        EXPECT_EQ (w.nameBoxText(), name);
        EXPECT_TRUE (w.dialog->chooseButton.isEnabled()) << name;
        EXPECT_EQ (w.dialog->getChosenFile(), entry (w.folder, name));

        // Another row clicked, then this one double-clicked: this one is opened, and only it.
        w.clickRow (w.rowNamed (other));
        EXPECT_EQ (w.nameBoxText(), other);
        w.clickRow (row, 2);
        EXPECT_EQ (w.answers, juce::Array<juce::File> ({ entry (w.folder, name) })) << name;
        EXPECT_FALSE (w.dialog->isOpen());
    }

    // A double-click on a folder opens that folder, whatever its name (a leading "~" is no home
    // folder); the name box keeps no name from the folder before.
    for (const auto& folder : folders)
    {
        SCOPED_TRACE (folder);
        w.launch (corvel::FileChoiceDialog::Mode::open);
        ASSERT_TRUE (w.waitForList (rows));
        w.clickRow (w.rowNamed ("plain.zip"));
        w.clickRow (w.rowNamed (folder), 2);
        EXPECT_EQ (w.dialog->getBrowser()->getRoot(), entry (w.folder, folder));
        EXPECT_EQ (w.nameBoxText(), "");
        EXPECT_FALSE (w.dialog->chooseButton.isEnabled());
        EXPECT_TRUE (w.dialog->isOpen());

        w.press (juce::KeyPress (juce::KeyPress::escapeKey));
        ASSERT_FALSE (w.dialog->isOpen());
    }
}

TEST (FileChoiceDialog, AFolderNameTypedOpensTheFolderAndLeavesNoFolderNameInTheBox)
{
    ChooserWindow w;
    ASSERT_TRUE (w.folder.getChildFile ("Sub").createDirectory());
    const juce::KeyPress returnKey (juce::KeyPress::returnKey);

    const struct { corvel::FileChoiceDialog::Mode mode; const char* after; } cases[] = {
        { corvel::FileChoiceDialog::Mode::open, "" },
        { corvel::FileChoiceDialog::Mode::save, "Kit.zip" },   // saving keeps the suggested name
    };

    for (const auto& c : cases)
    {
        w.launch (c.mode, "Kit.zip");
        auto* box = w.dialog->getFileNameBox();
        box->grabKeyboardFocus();
        ASSERT_TRUE (box->hasKeyboardFocus (false));
        box->setText ("Sub", true);
        w.press (returnKey);
        EXPECT_TRUE (tumbalo::test::runMessagesUntil ([&w] { return w.dialog->getBrowser()->getRoot() == w.folder.getChildFile ("Sub"); }));
        EXPECT_EQ (w.nameBoxText(), c.after);
        EXPECT_TRUE (w.dialog->isOpen());
        EXPECT_TRUE (w.answers.isEmpty());
    }
}

TEST (FileChoiceDialog, EscapeCancelsWhateverInsideHasTheKeyboardFocus)
{
    ChooserWindow w;
    entry (w.folder, "a.zip").replaceWithText ("a");
    const juce::KeyPress escape (juce::KeyPress::escapeKey);

    using Focus = std::function<juce::Component* (corvel::FileChoiceDialog&)>;
    const struct { const char* name; corvel::FileChoiceDialog::Mode mode; Focus focus; } cases[] = {
        { "name field (as export opens)", corvel::FileChoiceDialog::Mode::save, [] (auto&) { return nullptr; } },
        { "file list (as import opens)", corvel::FileChoiceDialog::Mode::open, [] (auto&) { return nullptr; } },
        { "name field typed into", corvel::FileChoiceDialog::Mode::open,
          [] (auto& d) { d.getFileNameBox()->grabKeyboardFocus(); return d.getFileNameBox(); } },
        { "folder box being typed into", corvel::FileChoiceDialog::Mode::save, [] (auto& d) -> juce::Component*
          {
              for (auto* child : d.getBrowser()->getChildren())
                  if (auto* box = dynamic_cast<juce::ComboBox*> (child))
                  {
                      box->showEditor();
                      // Focus changes reach their listeners through the message queue.
                      for (int i = 0; i < 1000 && PendingMessages::dispatchNext(); ++i) {}
                      return juce::Component::getCurrentlyFocusedComponent();
                  }
              return nullptr;
          } },
        { "cancel button", corvel::FileChoiceDialog::Mode::save,
          [] (auto& d) { d.cancelButton.grabKeyboardFocus(); return &d.cancelButton; } },
    };

    for (const auto& c : cases)
    {
        w.answers.clear();
        w.launch (c.mode, "new.zip");
        if (auto* focused = c.focus (*w.dialog))
        {
            EXPECT_TRUE (focused->hasKeyboardFocus (false)) << c.name;
        }
        EXPECT_TRUE (w.dialog->isParentOf (juce::Component::getCurrentlyFocusedComponent())) << c.name;

        w.press (escape);
        EXPECT_TRUE (tumbalo::test::runMessagesUntil ([&w] { return ! w.dialog->isOpen(); })) << c.name;
        EXPECT_EQ (w.answers, juce::Array<juce::File> ({ juce::File() })) << c.name;
    }
    EXPECT_EQ (w.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

namespace
{
/** A focusable part of the window behind the chooser that counts the keys it acts on. */
struct KeysBehind : juce::Component
{
    KeysBehind() { setWantsKeyboardFocus (true); }
    bool keyPressed (const juce::KeyPress& key) override
    {
        keys.add (key);
        return true;
    }
    juce::Array<juce::KeyPress> keys;
};
} // namespace

TEST (FileChoiceDialog, KeysThatReachTheWindowBehindAreTheChoosersAndEscapeClosesItAlone)
{
    // The chooser over a window of its own (a browser) inside the desktop window.
    ChooserWindow w;
    KeysBehind behind;
    w.parent.addAndMakeVisible (behind);
    behind.setBounds (w.parent.getLocalBounds());
    ASSERT_TRUE (tumbalo::test::showFocused (w.parent));
    for (auto name : { "bank_1.zip", "bank_2.zip", "bank_3.zip" })
        entry (w.folder, name).replaceWithText ("a");

    w.dialog->launch (behind, "Import Presets", corvel::FileChoiceDialog::Mode::open, w.folder, {}, "*.zip",
                      [&w] (const juce::File& chosen) { w.answers.add (chosen); });
    ASSERT_TRUE (w.waitForList (3));
    w.clickRow (w.rowNamed ("bank_1.zip"));
    ASSERT_EQ (w.nameBoxText(), "bank_1.zip");

    // The window behind gets the focus back behind the chooser's back, as JUCE's window does when
    // the X focus returns to it: the keys still work in the chooser, and the window behind never
    // sees one.
    const juce::KeyPress down (juce::KeyPress::downKey);
    for (int i = 0; i < 2; ++i)
    {
        behind.grabKeyboardFocus();
        ASSERT_TRUE (behind.hasKeyboardFocus (false));
        EXPECT_TRUE (w.press (down));
    }
    EXPECT_EQ (w.nameBoxText(), "bank_3.zip");
    EXPECT_TRUE (behind.keys.isEmpty());

    // The focus itself goes back into the chooser, where it was.
    behind.grabKeyboardFocus();
    EXPECT_TRUE (tumbalo::test::runMessagesUntil ([&w] { return w.dialog->getFileList()->hasKeyboardFocus (true); }));

    // Escape from behind closes the chooser alone.
    behind.grabKeyboardFocus();
    EXPECT_TRUE (w.press (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_TRUE (tumbalo::test::runMessagesUntil ([&w] { return ! w.dialog->isOpen(); }));
    EXPECT_EQ (w.answers, juce::Array<juce::File> ({ juce::File() }));
    EXPECT_TRUE (behind.keys.isEmpty());

    // Once it is closed, the keys are the window's again.
    behind.grabKeyboardFocus();
    EXPECT_TRUE (w.press (down));
    EXPECT_EQ (behind.keys.size(), 1);
    w.dialog.reset();
    w.parent.removeChildComponent (&behind);
}

TEST (FileChoiceDialog, NamesInAnyScriptAreDrawnWithRealGlyphsInTheListAndTheNameField)
{
    ChooserWindow w;
    const auto drum = juce::String::fromUTF8 ("\xe9\xbc\x93");          // 鼓
    const auto drumEmoji = juce::String::fromUTF8 ("\xf0\x9f\xa5\x81");  // 🥁
    // Two spaces after each sign keep the next glyph out of its box.
    for (const auto& name : { drum, drumEmoji })
        ASSERT_TRUE (entry (w.folder, name + "  .zip").replaceWithText ("x"));

    w.launch (corvel::FileChoiceDialog::Mode::save, drum + "  " + drumEmoji + "  .zip");
    ASSERT_TRUE (w.waitForList (2));
    tumbalo::test::runMessagesFor (50);

    constexpr float scale = 3.0f;
    const auto image = tumbalo::test::renderComponent (w.parent, scale);
    const auto inParent = [&w] (juce::Component& c) { return w.parent.getLocalArea (&c, c.getLocalBounds()); };
    const auto glyphWidth = juce::roundToInt (12.0f * scale);

    // In the list: each name's first glyph, right of the row's mark.
    for (const auto& name : { drum, drumEmoji })
    {
        auto* row = w.dialog->getFileList()->getComponentForRowNumber (w.rowNamed (name + "  .zip"));
        ASSERT_NE (row, nullptr);
        const auto nameArea = (inParent (*row).withTrimmedLeft (30).toFloat() * scale).getSmallestIntegerContainer();
        const auto [glyph, middle] = firstGlyph (image, nameArea, glyphWidth);
        EXPECT_GT (glyph.pixels, 60) << name;
        EXPECT_GT (glyph.bounds.getHeight(), juce::roundToInt (7 * scale)) << name;
        EXPECT_GT (middle, 4) << "strokes in the middle of " << name;
    }

    // In the name field: the same glyphs, in the order typed.
    auto* box = w.dialog->getFileNameBox();
    const auto boxArea = (inParent (*box).reduced (4, 2).toFloat() * scale).getSmallestIntegerContainer();
    const auto [first, firstMiddle] = firstGlyph (image, boxArea, glyphWidth);
    EXPECT_GT (first.pixels, 60);
    EXPECT_GT (firstMiddle, 4) << "strokes in the middle of the drum sign";
    const auto rest = boxArea.withLeft (first.bounds.getX() + juce::roundToInt (15 * scale));
    const auto [second, secondMiddle] = firstGlyph (image, rest, glyphWidth);
    EXPECT_GT (second.pixels, 60) << "the drum emoji";
    EXPECT_GT (second.bounds.getHeight(), juce::roundToInt (7 * scale));

    for (auto s : { 0.5f, 1.0f, 2.0f })
        tumbalo::test::saveScreenshot (tumbalo::test::renderComponent (w.parent, s), "file-choice-names-" + juce::String (s));
}
