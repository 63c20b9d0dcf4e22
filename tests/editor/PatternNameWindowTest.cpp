// The pattern-name window: its "Save" button, Return and Escape, its closing clicks, and which
// typed names become pattern files.

#include "FocusedWindow.h"
#include "OverlaySupport.h"
#include "XWindowHints.h"

#include "framework/look/AlertBox.h"
#include "framework/look/PanelPalette.h"

using namespace tumbalo::editortest;

namespace
{
class PatternNameWindowTest : public EditorFixture
{
protected:
    SetPatternNameWindow& names() { return window().patternNameWindow.get(); }

    void typeAndSave (const juce::String& text)
    {
        window().showPatternNameWindow();
        names().nameEditor.setText (text, true);
        pumpPendingMessages();
        names().saveButton.triggerClick();
        pumpPendingMessages();
    }

    juce::File patternsFolder() { return window().settings.getPatternsFolder(); }

    /** Every file below the test's data folder (the maker folder's parent) and in its home folder,
        so a write anywhere a name could lead to shows: but not what the desktop's own tools keep in
        the home's hidden folders (a settings child of the GUI toolkit writes its cache there
        whenever it likes). */
    juce::StringArray allFiles()
    {
        const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
        juce::StringArray paths;
        for (const auto& entry : juce::RangedDirectoryIterator (window().settings.getVendorFolder().getParentDirectory(), true, "*", juce::File::findFiles))
        {
            const auto file = entry.getFile();
            if (file.isAChildOf (home) && file.getRelativePathFrom (home).startsWithChar ('.'))
                continue;
            paths.add (file.getFullPathName());
        }
        paths.sort (false);
        return paths;
    }
};

struct MessageCounter : juce::ActionListener
{
    void actionListenerCallback (const juce::String& message) override { messages.add (message); }
    juce::StringArray messages;
};
} // namespace

TEST_F (PatternNameWindowTest, SaveIsEnabledOnlyWhileTheFieldHoldsText)
{
    window().showPatternNameWindow();
    EXPECT_TRUE (names().isVisible());
    EXPECT_TRUE (names().nameEditor.isEmpty());
    EXPECT_FALSE (names().saveButton.isEnabled());

    names().nameEditor.insertTextAtCaret ("x");
    pumpPendingMessages();
    EXPECT_TRUE (names().saveButton.isEnabled());

    names().nameEditor.keyPressed (juce::KeyPress (juce::KeyPress::backspaceKey));
    pumpPendingMessages();
    EXPECT_FALSE (names().saveButton.isEnabled());
}

TEST_F (PatternNameWindowTest, ReturnSavesLikeSaveAndAnEmptyFieldSendsNothing)
{
    MessageCounter counter;
    names().addActionListener (&counter);

    names().setPatternName ("");
    names().textEditorReturnKeyPressed (names().nameEditor);
    pumpPendingMessages();
    EXPECT_TRUE (counter.messages.isEmpty());

    names().setPatternName ("Groove");
    names().nameEditor.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    pumpPendingMessages();
    EXPECT_EQ (counter.messages, juce::StringArray ({ "SavePatternButtonClicked" }));
    EXPECT_EQ (names().getPatternName(), "Groove");

    // The name stays the one saved, whatever the field holds after Cancel.
    names().setPatternName ("Other");
    names().cancelButton.triggerClick();
    EXPECT_EQ (names().getPatternName(), "Groove");
    names().removeActionListener (&counter);
}

TEST_F (PatternNameWindowTest, ClicksInsideTheBoxKeepItOpenAndOutsideCloseIt)
{
    window().showPatternNameWindow();
    // Inside the box, away from the controls: the box component takes the click.
    auto* hit = names().getComponentAt (names().boxX + 5, names().boxY + 100);
    EXPECT_EQ (hit, &names().boxComponent);
    EXPECT_TRUE (names().isVisible());

    EXPECT_EQ (names().getComponentAt (5, 5), &names());
    names().mouseDown (pressAt (names(), { 5, 5 }));
    EXPECT_FALSE (names().isVisible());

    window().showPatternNameWindow();
    names().nameEditor.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    pumpPendingMessages();
    EXPECT_FALSE (names().isVisible());
}

TEST_F (PatternNameWindowTest, GoodNamesBecomeFilesInThePatternsFolder)
{
    const juce::String goodNames[] { "Groove", "Four on the floor 2", "Tumba.v2", "Conga (dry)", juce::CharPointer_UTF8 ("\xc3\x91" "and\xc3\xba ritmo"),
                                     "Trail. .", juce::String::repeatedString ("a", 200),
                                     juce::String::repeatedString (juce::CharPointer_UTF8 ("\xc3\xa9"), 100) };
    for (const auto& name : goodNames)
    {
        SCOPED_TRACE (name);
        typeAndSave (name);
        EXPECT_TRUE (juce::File (patternsFolder().getFullPathName() + "/" + name + ".ptr").existsAsFile());
        EXPECT_FALSE (names().isVisible());
    }
    EXPECT_EQ (patternsFolder().findChildFiles (juce::File::findFiles, false).size(), (int) std::size (goodNames));
}

TEST_F (PatternNameWindowTest, HostileNamesAreRefusedWithAMessageAndNothingIsWritten)
{
    const auto before = allFiles();
    const juce::String hostileNames[] {
        "../Escaped", "..", ".", "../../../../tmp/x", "a/b", "a\\b", "/etc/passwd", "~", "~/home", "   ",
        "bell\x07", "line\nbreak", "tab\there", ".hidden", "...", "Kick: Hard", juce::String::repeatedString ("a", 201),
        juce::String::repeatedString (juce::CharPointer_UTF8 ("\xc3\xa9"), 101),
    };

    for (const auto& name : hostileNames)
    {
        SCOPED_TRACE (name.replace ("\n", "\\n"));
        typeAndSave (name);
        EXPECT_TRUE (names().isVisible());
        EXPECT_NE (names().getPromptText(), "Set a name for this preset:");
        EXPECT_EQ (allFiles(), before);

        // The whole reason is told in a message box.
        auto* box = dynamic_cast<juce::AlertWindow*> (juce::ModalComponentManager::getInstance()->getModalComponent (0));
        if (name.trim().isNotEmpty())
        {
            ASSERT_NE (box, nullptr);
            EXPECT_TRUE (box->getDescription().contains ("Pattern names cannot")) << box->getDescription();
        }
        if (box != nullptr)
        {
            box->exitModalState (0);
            pumpPendingMessages();
        }
    }

    // A pasted line break stays in the field (and is refused as above), never turned into a blank.
    names().nameEditor.setText ({}, false);
    names().nameEditor.insertTextAtCaret ("line\nbreak");
    EXPECT_EQ (names().nameEditor.getText(), "line\nbreak");

    // Typing again puts the prompt back.
    names().nameEditor.setText ("fine", true);
    pumpPendingMessages();
    EXPECT_EQ (names().getPromptText(), "Set a name for this preset:");
}

TEST_F (PatternNameWindowTest, AnExistingFileIsReplacedOnlyAfterConfirmation)
{
    typeAndSave ("Keep");
    const auto file = patternsFolder().getChildFile ("Keep.ptr");
    ASSERT_TRUE (file.existsAsFile());
    file.replaceWithText ("<mine/>");

    typeAndSave ("Keep");
    EXPECT_FALSE (names().isVisible());
    EXPECT_EQ (file.loadFileAsString(), "<mine/>");

    // OK in the question box writes.
    auto* box = dynamic_cast<juce::AlertWindow*> (juce::ModalComponentManager::getInstance()->getModalComponent (0));
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getName(), "Overwrite Pattern");
    EXPECT_TRUE (box->getDescription().contains ("\"Keep.ptr\" already exists")) << box->getDescription();
    box->exitModalState (1);
    pumpPendingMessages();
    EXPECT_NE (file.loadFileAsString(), "<mine/>");
}

TEST_F (PatternNameWindowTest, ThePatternMenusSaveItemOpensTheWindowAndTheSavedPatternIsListed)
{
    names().setPatternName ("left over");
    ASSERT_TRUE (window().patternMenus.onSavePatternRequested != nullptr);
    window().patternMenus.onSavePatternRequested();
    EXPECT_TRUE (names().isVisible());
    EXPECT_TRUE (names().nameEditor.isEmpty());
    EXPECT_FALSE (names().saveButton.isEnabled());

    typeAndSave ("Listed");
    EXPECT_TRUE (patternsFolder().getChildFile ("Listed.ptr").existsAsFile());
    EXPECT_NE (findItem (window().patternMenus.patternMenu, "Listed"), nullptr);
}

TEST_F (PatternNameWindowTest, ItsMessageBoxStaysWithTheEditorAndTypingAfterOkGoesOnInTheField)
{
    editor->addToDesktop (0);
    editor->setVisible (true);
    ASSERT_TRUE (pumpMessagesUntil ([this] { return editor->isShowing(); }));

    window().showPatternNameWindow();
    auto& field = names().nameEditor;
    ASSERT_TRUE (pumpMessagesUntil ([&] { return field.hasKeyboardFocus (false); }));

    // A refused name, typed and sent with Return through the editor's window, as keys arrive.
    auto* peer = editor->getPeer();
    for (auto c : juce::String ("a/b"))
        peer->handleKeyPress (juce::KeyPress ((int) c, {}, c));
    peer->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));

    const auto modalBox = [] { return dynamic_cast<corvel::AlertBox*> (juce::ModalComponentManager::getInstance()->getModalComponent (0)); };
    ASSERT_TRUE (pumpMessagesUntil ([&] { return modalBox() != nullptr && modalBox()->isShowing(); }));
    auto* box = modalBox();

    // A window of its own that the window manager keeps with the editor's top-level window.
    ASSERT_NE (box->getPeer(), nullptr);
    ASSERT_NE (box->getPeer(), peer);
    const auto editorWindow = (std::uint64_t) (juce::pointer_sized_uint) peer->getNativeHandle();
    EXPECT_EQ (transientForOf ((std::uint64_t) (juce::pointer_sized_uint) box->getPeer()->getNativeHandle()), editorWindow);
    EXPECT_EQ (box->getTransientForWindow(), editorWindow);

    juce::Button* ok = nullptr;
    for (auto* child : box->getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getButtonText() == "OK")
            ok = button;
    ASSERT_NE (ok, nullptr);
    ok->triggerClick();
    ASSERT_TRUE (pumpMessagesUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }));
    EXPECT_TRUE (field.hasKeyboardFocus (false)) << "the field that had the keyboard has it again";

    // Typing goes on in the field: a real key press through the X server where xdotool is there.
    if (juce::File ("/usr/bin/xdotool").existsAsFile())
    {
        juce::ChildProcess xdotool;
        ASSERT_TRUE (xdotool.start ("xdotool type x"));
        EXPECT_TRUE (pumpMessagesUntil ([&] { return field.getText() == "a/bx"; })) << field.getText();
        xdotool.waitForProcessToFinish (10000);
    }
    else
    {
        peer->handleKeyPress (juce::KeyPress ('x', {}, 'x'));
        EXPECT_EQ (field.getText(), "a/bx");
    }
}

namespace
{
/** How many pixels along the edge of a key (in the editor's picture) have the amber hue of a
    focused control (at small scales its ring is blended into the pixels around it). */
int amberPixelsAround (const juce::Image& image, juce::Rectangle<int> key)
{
    const auto amber = juce::Colour (corvel::PanelPalette::amber);
    const auto isAmber = [&amber] (juce::Colour c)
    {
        return std::abs (c.getHue() - amber.getHue()) < 0.05f && c.getSaturation() > 0.35f && c.getBrightness() > 0.3f;
    };

    int count = 0;
    for (int x = key.getX(); x < key.getRight(); ++x)
        for (auto y : { key.getY(), key.getY() + 1, key.getBottom() - 2, key.getBottom() - 1 })
            count += isAmber (image.getPixelAt (x, y)) ? 1 : 0;
    return count;
}
} // namespace

TEST_F (PatternNameWindowTest, TabAndShiftTabGoRoundTheFieldAndItsKeysAndTheFocusedKeyShowsAnAmberRing)
{
    ASSERT_TRUE (tumbalo::test::showFocused (*editor));
    window().showPatternNameWindow();
    auto& field = names().nameEditor;
    ASSERT_TRUE (pumpMessagesUntil ([&] { return field.hasKeyboardFocus (false); }));
    auto* peer = editor->getPeer();
    const auto press = [peer] (const juce::KeyPress& key) { peer->handleKeyPress (key); pumpPendingMessages(); };
    const juce::KeyPress tab (juce::KeyPress::tabKey), shiftTab (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, 0);

    juce::Component* const fieldC = &field;
    juce::Component* const cancel = &names().cancelButton;
    juce::Component* const save = &names().saveButton;

    struct Walk
    {
        const char* name;           // the field's text
        juce::KeyPress key;
        std::vector<juce::Component*> stops;
    };
    const Walk walks[] {
        // With no name to save, Save is disabled and passed over.
        { "", tab, { cancel, fieldC, cancel } },
        { "", shiftTab, { cancel, fieldC, cancel } },
        { "Groove", tab, { cancel, save, fieldC, cancel, save } },
        { "Groove", shiftTab, { save, cancel, fieldC, save } },
    };

    for (const auto& walk : walks)
    {
        SCOPED_TRACE (juce::String ("\"") + walk.name + "\" " + walk.key.getTextDescription());
        names().setPatternName (walk.name);
        field.grabKeyboardFocus();
        for (auto* expected : walk.stops)
        {
            press (walk.key);
            EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), expected);
        }
    }

    // A letter typed while a key has the focus never reaches the field, nor anything behind it.
    names().setPatternName ("Groove");
    field.grabKeyboardFocus();
    press (tab);
    ASSERT_TRUE (cancel->hasKeyboardFocus (false));
    EXPECT_TRUE (peer->handleKeyPress (juce::KeyPress ('x', {}, 'x')));
    EXPECT_EQ (field.getText(), "Groove");

    // The focused key shows the amber ring, the other none, at every editor scale.
    for (auto scale : { 0.5, 1.0, 2.0 })
    {
        editor->setSize (juce::roundToInt (915 * scale), juce::roundToInt (585 * scale));
        ASSERT_TRUE (pumpMessagesUntil ([this] { return ! window().graphicsPending; }));
        for (auto* focused : { cancel, save })
        {
            focused->grabKeyboardFocus();
            pumpPendingMessages();
            const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
            const auto keyArea = [&] (juce::Component* key)
            {
                return (editor->getLocalArea (key, key->getLocalBounds()).toFloat()).getSmallestIntegerContainer().expanded (1);
            };
            const auto name = juce::String (focused == cancel ? "cancel" : "save");
            writePng (image, "pattern-name-focus-" + name + "-" + juce::String (scale, 1));
            auto* other = focused == cancel ? save : cancel;
            EXPECT_GT (amberPixelsAround (image, keyArea (focused)), keyArea (focused).getWidth()) << name << " at " << scale;
            EXPECT_EQ (amberPixelsAround (image, keyArea (other)), 0) << name << " at " << scale;
        }
    }

    // Return presses the focused key: Cancel closes the window, Save saves the name.
    cancel->grabKeyboardFocus();
    press (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_FALSE (names().isVisible());

    MessageCounter counter;
    names().addActionListener (&counter);
    window().showPatternNameWindow();
    names().setPatternName ("Tabbed");
    save->grabKeyboardFocus();
    press (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_EQ (counter.messages, juce::StringArray ({ "SavePatternButtonClicked" }));
    names().removeActionListener (&counter);
}
