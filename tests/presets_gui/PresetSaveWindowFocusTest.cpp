// Keyboard order in the save window, through the window's own peer as the system's key events
// reach it: Tab and Shift+Tab go round the form in reading order, and what is typed lands in the
// field that has the focus.
#include "PresetWindowTestSupport.h"

#include "FocusedWindow.h"

namespace
{
struct FocusWorld
{
    FocusWorld()
    {
        tumbalo::test::useFreshDataFolder();
        root = GlobalSettings().getPresetsFolder();
        root.createDirectory();
        parent.setLookAndFeel (&lookAndFeel);
        parent.setSize (915, 585);
        parent.addChildComponent (window);
        window.setBounds (parent.getLocalBounds());
        parent.addToDesktop (juce::ComponentPeer::windowIsTemporary);
        parent.setVisible (true);

        // Something focusable behind the window, earlier in reading order than the form.
        parent.addAndMakeVisible (behind);
        behind.setBounds (5, 5, 100, 20);
        behind.toBack();

        window.presetsRoot = root;
        window.excludedFolders = { "Patterns" };
        window.resized();
        window.open ("(Init)", [this] (const corvel::PresetSaveWindow::SaveDetails& d)
        {
            saved.push_back (d);
            d.file.replaceWithText ("<Tumbalo_SETTINGS/>");
            return juce::Result::ok();
        });
    }

    ~FocusWorld()
    {
        parent.removeChildComponent (&window);
        parent.removeFromDesktop();
        parent.setLookAndFeel (nullptr);
    }

    bool press (const juce::KeyPress& key)
    {
        auto* peer = parent.getPeer();
        return peer != nullptr && peer->handleKeyPress (key);
    }

    /** A left click in the middle of a component, through the window's peer as X delivers it. */
    void click (juce::Component& c) { click (c, c.getLocalBounds().getCentre()); }

    /** A left click at a point of a component, through the window's peer as X delivers it. */
    void click (juce::Component& c, juce::Point<int> point)
    {
        auto* peer = parent.getPeer();
        ASSERT_NE (peer, nullptr);
        const auto at = parent.getLocalPoint (&c, point).toFloat();
        for (auto mods : { juce::ModifierKeys(), juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), juce::ModifierKeys() })
        {
            juce::ModifierKeys::currentModifiers = mods;
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, mods, juce::MouseInputSource::defaultPressure,
                                    juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
        }
    }

    void type (const juce::String& text)
    {
        for (auto c : text)
            press (juce::KeyPress ((int) c, {}, c));
    }

    corvel::CorvelLookAndFeel lookAndFeel;
    juce::Component parent;
    juce::TextEditor behind;
    corvel::PresetSaveWindow window;
    juce::File root;
    std::vector<corvel::PresetSaveWindow::SaveDetails> saved;
};
} // namespace

TEST (PresetSaveWindowFocus, TabAndShiftTabGoRoundTheFormInReadingOrderAndTypedTextStaysInItsField)
{
    FocusWorld w;
    auto& win = w.window;
    ASSERT_NE (w.parent.getPeer(), nullptr);
    ASSERT_TRUE (win.isShowing());
    ASSERT_TRUE (win.presetNameEditor.hasKeyboardFocus (false));

    const juce::KeyPress tab (juce::KeyPress::tabKey);
    const juce::KeyPress shiftTab (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, 0);

    // Forwards, in reading order, round to the first field again; never the control behind.
    const std::vector<std::pair<juce::Component*, const char*>> order {
        { &win.presetNameEditor, "name" }, { &win.bankBox, "bank" }, { &win.categoryBox, "category" },
        { &win.tagsEditor, "tags" }, { &win.authorEditor, "author" }, { &win.cancelButton, "cancel" },
        { &win.saveButton, "save" },
    };
    for (size_t i = 1; i < order.size(); ++i)
    {
        w.press (tab);
        EXPECT_TRUE (order[i].first->hasKeyboardFocus (true)) << "after Tab number " << i << " expected " << order[i].second;
    }
    for (int guard = 0; guard < 4 && ! win.presetNameEditor.hasKeyboardFocus (false); ++guard)
    {
        w.press (tab);
        EXPECT_FALSE (w.behind.hasKeyboardFocus (false));
    }
    EXPECT_TRUE (win.presetNameEditor.hasKeyboardFocus (false)) << "Tab does not come round to the name";

    // Backwards from the name: the window's last controls, never the control behind.
    w.press (shiftTab);
    EXPECT_TRUE (win.isParentOf (juce::Component::getCurrentlyFocusedComponent()));
    for (int guard = 0; guard < 8 && ! win.authorEditor.hasKeyboardFocus (false); ++guard)
        w.press (shiftTab);
    ASSERT_TRUE (win.authorEditor.hasKeyboardFocus (false));
    w.press (shiftTab);
    EXPECT_TRUE (win.tagsEditor.hasKeyboardFocus (false));

    // Typing through the keyboard: each field keeps its own text.
    w.press (shiftTab);
    w.press (shiftTab);
    w.press (shiftTab);
    ASSERT_TRUE (win.presetNameEditor.hasKeyboardFocus (false));
    w.type ("Rumba");
    w.press (tab);
    w.press (tab);
    w.press (tab);
    ASSERT_TRUE (win.tagsEditor.hasKeyboardFocus (false));
    w.type ("dry, live");
    w.press (tab);
    w.type ("Ann");

    EXPECT_EQ (win.presetNameEditor.getText(), "Rumba");
    EXPECT_EQ (win.tagsEditor.getText(), "dry, live");
    EXPECT_EQ (win.authorEditor.getText(), "Ann");
    EXPECT_TRUE (w.behind.getText().isEmpty());

    win.save();
    tumbalo::test::runMessagesFor (20);
    ASSERT_EQ (w.saved.size(), 1u);
    EXPECT_EQ (w.saved[0].name, "Rumba");
    EXPECT_EQ (w.saved[0].tags, "dry, live");
    EXPECT_EQ (w.saved[0].author, "Ann");
}

TEST (PresetSaveWindowFocus, ANewBankFieldTakesItsPlaceInTheOrderOnlyWhileItShows)
{
    FocusWorld w;
    auto& win = w.window;

    for (int i = 0; i < win.bankBox.getNumItems(); ++i)
        if (win.bankBox.getItemText (i) == "New Bank...")
            win.bankBox.setSelectedId (win.bankBox.getItemId (i), juce::sendNotificationSync);
    ASSERT_TRUE (win.newBankEditor.isVisible());

    win.bankBox.grabKeyboardFocus();
    w.press (juce::KeyPress (juce::KeyPress::tabKey));
    EXPECT_TRUE (win.newBankEditor.hasKeyboardFocus (false));
    w.press (juce::KeyPress (juce::KeyPress::tabKey));
    EXPECT_TRUE (win.categoryBox.hasKeyboardFocus (true));
}

TEST (PresetSaveWindowFocus, AfterEachBoxClosedEachWayTheNameFieldHasTheKeyboardAndTypingGoesOnThere)
{
    FocusWorld w;
    auto& win = w.window;
    ASSERT_TRUE (tumbalo::test::showFocused (w.parent));
    ASSERT_TRUE (w.root.getChildFile ("User").createDirectory());
    ASSERT_TRUE (w.root.getChildFile ("User/Alpha.olp").replaceWithText ("<Tumbalo_SETTINGS/>"));

    // The overwrite question for an existing name, a refusal for an empty one; each closed by a
    // key or a click on one of its buttons.
    const struct { const char* name; const char* closing; const char* button; } cases[] = {
        { "Alpha", "Escape", nullptr },
        { "Alpha", "click", "Cancel" },
        { "", "Return", nullptr },
        { "", "Escape", nullptr },
        { "", "click", "OK" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("name \"") + c.name + "\", " + c.closing + (c.button != nullptr ? juce::String (" ") + c.button : juce::String()));
        win.presetNameEditor.grabKeyboardFocus();
        win.presetNameEditor.setText (c.name, true);

        // The user clicks the window's Save key, as a mouse does.
        w.click (win.saveButton);
        ASSERT_TRUE (tumbalo::test::runMessagesUntil ([] { return ! tumbalo::test::openAlertWindows().isEmpty(); }));
        auto* box = tumbalo::test::openAlertWindows().getFirst();

        if (c.button != nullptr)
        {
            auto* button = tumbalo::test::findButton (*box, c.button);
            ASSERT_NE (button, nullptr);
            button->triggerClick();
        }
        else
        {
            ASSERT_NE (box->getPeer(), nullptr);
            box->getPeer()->handleKeyPress (juce::KeyPress (juce::String (c.closing) == "Escape" ? juce::KeyPress::escapeKey
                                                                                                   : juce::KeyPress::returnKey));
        }
        ASSERT_TRUE (tumbalo::test::runMessagesUntil ([] { return tumbalo::test::openAlertWindows().isEmpty(); }));

        EXPECT_TRUE (win.presetNameEditor.hasKeyboardFocus (false)) << "the name field has the keyboard again";
        EXPECT_TRUE (w.parent.getPeer()->isFocused()) << "and its window the X focus";
        w.press (juce::KeyPress ('a', juce::ModifierKeys::commandModifier, 0));
        w.type ("Typed");
        EXPECT_EQ (win.presetNameEditor.getText(), "Typed");
    }
    EXPECT_TRUE (w.saved.empty());
}

TEST (PresetSaveWindowFocus, TheKeyboardComingBackLeavesTextAndCaretAsTheUserLeftThem)
{
    FocusWorld w;
    auto& win = w.window;
    ASSERT_TRUE (tumbalo::test::showFocused (w.parent));
    ASSERT_TRUE (w.root.getChildFile ("User").createDirectory());
    ASSERT_TRUE (w.root.getChildFile ("User/Alpha.olp").replaceWithText ("<Tumbalo_SETTINGS/>"));
    auto* peer = w.parent.getPeer();
    ASSERT_NE (peer, nullptr);
    const auto nothingSelected = [] (juce::TextEditor& field) { return field.getHighlightedRegion().isEmpty(); };

    // A click between "a" and "b" of a field without the keyboard puts the caret there.
    w.click (win.tagsEditor);
    w.type ("abc");
    w.click (win.presetNameEditor);
    w.click (win.tagsEditor, win.tagsEditor.getCaretRectangleForCharIndex (1).getCentre());
    ASSERT_TRUE (win.tagsEditor.hasKeyboardFocus (false));
    w.type ("X");
    EXPECT_EQ (win.tagsEditor.getText(), "aXbc");

    // The X focus goes to another window and comes back: the caret is where it was, nothing selected.
    peer->handleFocusLoss();
    peer->handleFocusGain();
    ASSERT_TRUE (win.tagsEditor.hasKeyboardFocus (false));
    EXPECT_TRUE (nothingSelected (win.tagsEditor));
    w.type ("Y");
    EXPECT_EQ (win.tagsEditor.getText(), "aXYbc");

    // After the overwrite question, closed with Escape, typing goes on where it was.
    win.presetNameEditor.setText ("Alpha", false);
    w.click (win.saveButton);
    ASSERT_TRUE (tumbalo::test::runMessagesUntil ([] { return ! tumbalo::test::openAlertWindows().isEmpty(); }));
    tumbalo::test::openAlertWindows().getFirst()->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey));
    ASSERT_TRUE (tumbalo::test::runMessagesUntil ([] { return tumbalo::test::openAlertWindows().isEmpty(); }));
    ASSERT_TRUE (win.tagsEditor.hasKeyboardFocus (false));
    EXPECT_TRUE (nothingSelected (win.tagsEditor));
    w.type ("Z");
    EXPECT_EQ (win.tagsEditor.getText(), "aXYZbc");

    // Tab is the one way in that selects the text it comes to, so typing replaces it.
    w.press (juce::KeyPress (juce::KeyPress::tabKey));
    w.press (juce::KeyPress (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, 0));
    ASSERT_TRUE (win.tagsEditor.hasKeyboardFocus (false));
    EXPECT_EQ (win.tagsEditor.getHighlightedRegion(), juce::Range<int> (0, 6));
    EXPECT_TRUE (w.saved.empty());
}

TEST (PresetSaveWindowFocus, ReturnInAnyTextFieldSaves)
{
    for (auto field : { &corvel::PresetSaveWindow::presetNameEditor, &corvel::PresetSaveWindow::tagsEditor,
                        &corvel::PresetSaveWindow::authorEditor })
    {
        FocusWorld w;
        auto& win = w.window;
        win.presetNameEditor.setText ("Returned", false);
        (win.*field).grabKeyboardFocus();
        SCOPED_TRACE ((win.*field).placeholderText);
        ASSERT_TRUE ((win.*field).hasKeyboardFocus (false));
        w.press (juce::KeyPress (juce::KeyPress::returnKey));
        tumbalo::test::runMessagesFor (20);
        ASSERT_EQ (w.saved.size(), 1u);
        EXPECT_EQ (w.saved[0].name, "Returned");
    }
}
