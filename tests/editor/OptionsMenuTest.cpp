// The options menu: its items and ticks, what each item does to the processor, the settings files
// and the window, and copy and paste of the whole state.

#include "FocusedWindow.h"
#include "OverlaySupport.h"

using namespace tumbalo::editortest;

namespace
{
// Editor fixture for the options menu. item, choose and ticked rebuild the menu before reading it,
// so ticks and actions come from the processor and settings as they are at that moment.
class OptionsMenu : public EditorFixture
{
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        // The window's page opener is replaced by one that only records the full URL string, which
        // the web-page test compares.
        window().openWebPage = [this] (const juce::URL& url) { openedPages.add (url.toString (true)); };
    }

    const juce::PopupMenu::Item& item (const juce::String& text)
    {
        // Rebuilding before each lookup lets a tick read right after a choice show the new value.
        window().initMorePopupMenu();
        const auto* found = findItem (window().optionsMenu, text);
        EXPECT_NE (found, nullptr) << text;
        // A failed lookup is already recorded as a test failure. The static default item, with no
        // action and no tick, gives callers something to read instead of a null dereference.
        static const juce::PopupMenu::Item none;
        return found != nullptr ? *found : none;
    }

    void choose (const juce::String& text)
    {
        const auto& chosen = item (text);
        // ASSERT returns only from this helper, so the calling test goes on after a missing
        // action, but the failure is recorded.
        ASSERT_TRUE (chosen.action != nullptr) << text;
        chosen.action();
    }

    bool ticked (const juce::String& text) { return item (text).isTicked; }

    void waitForGraphics()
    {
        // Some choices leave graphicsPending set until queued messages run, so messages are pumped
        // until it clears; a timeout fails the assertion.
        ASSERT_TRUE (pumpMessagesUntil ([this] { return ! window().graphicsPending; }));
    }

    // Full URLs passed to the window's page opener, in the order they were requested.
    juce::StringArray openedPages;
};

// Lists only the direct entries of menu, with "-" for each separator, so a sub-menu shows up only
// as its parent's text.
juce::StringArray topLevelTexts (const juce::PopupMenu& menu)
{
    juce::StringArray texts;
    juce::PopupMenu::MenuItemIterator it (menu);
    while (it.next())
        texts.add (it.getItem().isSeparator ? "-" : it.getItem().text);
    return texts;
}
} // namespace

TEST_F (OptionsMenu, ListsEveryItemInOrder)
{
    window().initMorePopupMenu();
    // Thirteen entries, four of them separators.
    EXPECT_EQ (topLevelTexts (window().optionsMenu).joinIntoString ("|"),
               "Settings|-|Copy / Paste|-|Show Notifications|Left-Handed Mouse|-|GUI Acceleration (OpenGL)|Graphics|Window Size|-|Visit orlinde.invalid|About Tumbalo");

    const auto* graphics = findItem (window().optionsMenu, "Graphics");
    ASSERT_NE (graphics, nullptr);
    EXPECT_EQ (topLevelTexts (*graphics->subMenu).joinIntoString ("|"), "Brightness|Contrast|-|Reset");
    const auto* brightness = findItem (*graphics->subMenu, "Brightness");
    // Thirteen steps from -30% to +30% in 5% increments, with 0% in the middle.
    EXPECT_EQ (topLevelTexts (*brightness->subMenu).joinIntoString ("|"),
               "-30%|-25%|-20%|-15%|-10%|-5%|0%|+5%|+10%|+15%|+20%|+25%|+30%");

    // Rebuilding starts from an empty menu every time.
    window().initMorePopupMenu();
    // A rebuild that appended to the old menu would give 26 here.
    EXPECT_EQ (topLevelTexts (window().optionsMenu).size(), 13);
}

TEST_F (OptionsMenu, EverySwitchStoresItsNewValueUnderTheMakerWideKey)
{
    // processorValue is null for a switch that has no processor field to check.
    struct Case { const char* item; const char* key; std::function<bool (TumbaloAudioProcessor&)> processorValue; };
    const Case cases[] {
        { "Show Notifications", "OL-pn1", nullptr },
        { "Left-Handed Mouse", "OL-LHMouse", [] (TumbaloAudioProcessor& p) { return p.leftHandedMouse; } },
        { "GUI Acceleration (OpenGL)", "OL-AccelerateGUI", [] (TumbaloAudioProcessor& p) { return p.accelerateGui; } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.item);
        // Two rounds per switch cover both turning it on and turning it off, whatever the starting
        // tick.
        for (int round = 0; round < 2; ++round)
        {
            const auto before = ticked (c.item);
            choose (c.item);

            const auto xml = vendorSettingsXml();
            ASSERT_NE (xml, nullptr);
            // The stored value is the opposite of the tick read before the choice: a ticked item
            // writes 0 and an unticked one writes 1. A result of -1 would mean the key is missing.
            EXPECT_EQ (xml->getIntAttribute (c.key, -1), before ? 0 : 1);
            EXPECT_EQ (ticked (c.item), ! before);
            if (c.processorValue != nullptr)
            {
                EXPECT_EQ (c.processorValue (processor), ! before);
            }
        }
    }
}

TEST_F (OptionsMenu, TheNotificationsItemActsOnTheTickItShowed)
{
    window().initMorePopupMenu();
    // The action comes from a menu built now, before another instance changes the file.
    const auto action = findItem (window().optionsMenu, "Show Notifications")->action;

    // Another instance turns them off after this menu opened.
    GlobalSettings other;
    other.loadVendorSettings();
    other.setVendorInt ("OL-pn1", 0, true);

    action();
    // The expected 0 holds only if the action flips the tick captured when the menu was built.
    // Re-reading the file, which other has just set to 0, and flipping that would store 1.
    EXPECT_EQ (vendorSettingsXml()->getIntAttribute ("OL-pn1", -1), 0);
}

TEST_F (OptionsMenu, LeftHandedMouseReachesEveryKnobAndButtonAtOnce)
{
    choose ("Left-Handed Mouse");
    ASSERT_TRUE (processor.leftHandedMouse);
    // The one choice reaches every knob and parameter button already in the window, with no
    // rebuild of the window in between.
    for (auto* knob : window().knobs)
        EXPECT_TRUE (knob->leftHandedMouse);
    for (auto* button : window().parameterButtons)
        EXPECT_TRUE (button->leftHandedMouse);

    // Other switches stored in the file survive the write.
    EXPECT_TRUE (vendorSettingsXml()->hasAttribute ("OL-LHMouse"));
}

TEST_F (OptionsMenu, GuiAccelerationAttachesAndDetachesAtOnce)
{
    choose ("GUI Acceleration (OpenGL)");
    // Attaching targets the top-level component, and the next check confirms that this is the
    // editor itself.
    EXPECT_EQ (window().openGLContext.getTargetComponent(), window().getTopLevelComponent());
    EXPECT_EQ (window().getTopLevelComponent(), editor.get());
    choose ("GUI Acceleration (OpenGL)");
    EXPECT_EQ (window().openGLContext.getTargetComponent(), nullptr);
}

TEST_F (OptionsMenu, BrightnessContrastAndResetReachTheProcessorAndTheSettingsFile)
{
    struct Case { const char* path; float brightness; float contrast; };
    const Case cases[] {
        { "Brightness/+15%", 0.15f, 0.0f },
        { "Contrast/-30%", 0.15f, -0.30f },
        { "Brightness/0%", 0.0f, -0.30f },
        { "Reset", 0.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path);
        window().initMorePopupMenu();
        const auto* graphics = findItem (window().optionsMenu, "Graphics");
        // A one-part path is an item directly in the Graphics sub-menu. A two-part path names a
        // step inside Brightness or Contrast.
        const auto parts = juce::StringArray::fromTokens (c.path, "/", {});
        const auto* chosen = parts.size() == 1 ? findItem (*graphics->subMenu, parts[0])
                                               : findItem (*findItem (*graphics->subMenu, parts[0])->subMenu, parts[1]);
        ASSERT_NE (chosen, nullptr);
        chosen->action();
        waitForGraphics();

        // Cases run in order and build on each other. Contrast/-30% keeps the +15% brightness set
        // before it, and Reset returns both to 0.
        EXPECT_EQ (processor.brightness, c.brightness);
        EXPECT_EQ (processor.contrast, c.contrast);
        // A save writes only what its user changed, so a value never chosen may still be missing
        // from the file, which every reader takes as the neutral 0.
        const auto xml = productSettingsXml();
        EXPECT_FLOAT_EQ ((float) xml->getDoubleAttribute ("Brightness", 0.0), c.brightness);
        EXPECT_FLOAT_EQ ((float) xml->getDoubleAttribute ("Contrast", 0.0), c.contrast);

        // Exactly one step is ticked in each sub-menu: the processor's value.
        window().initMorePopupMenu();
        const auto* rebuilt = findItem (window().optionsMenu, "Graphics");
        for (auto [menuName, value] : { std::pair { "Brightness", c.brightness }, std::pair { "Contrast", c.contrast } })
        {
            juce::PopupMenu::MenuItemIterator it (*findItem (*rebuilt->subMenu, menuName)->subMenu);
            int ticks = 0;
            while (it.next())
                if (it.getItem().isTicked)
                {
                    ++ticks;
                    // Expected text: -0.30 gives roundToInt (-30), so "-30%". 0.15 gives "+15%",
                    // and 0 gives "0%" with no sign.
                    EXPECT_EQ (it.getItem().text, juce::String (value == 0.0f ? "0%" : (value > 0 ? "+" : "") + juce::String (juce::roundToInt (value * 100)) + "%"));
                }
            EXPECT_EQ (ticks, 1) << menuName;
        }
    }
}

TEST_F (OptionsMenu, WindowSizeItemsTickTheSizeShownAndSetTheEditorSize)
{
    // Only the item whose size the window shows is ticked: none at 97 % or at a pixel off.
    struct Tick { int width, height, tickedItem; };
    // 915 x 585 is the Normal size. 1830 x 1170 is exactly twice that, a size no item offers, so
    // nothing is ticked.
    const Tick ticks[] { { 687, 439, 0 }, { 915, 585, 1 }, { 1143, 731, 2 }, { 887, 567, -1 }, { 685, 438, -1 }, { 1830, 1170, -1 } };
    const char* const items[] { "Small (75%)", "Normal (100%)", "Large (125%)" };

    for (const auto& t : ticks)
    {
        SCOPED_TRACE (juce::String (t.width) + "x" + juce::String (t.height));
        editor->setSize (t.width, t.height);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ (ticked (items[i]), i == t.tickedItem) << items[i];
    }

    // Each item stores its own value, whatever size it comes from.
    struct Choice { const char* item; int width, height; double saved; };
    // Small is chosen twice to show that choosing it while already at Small still stores 0.75 and
    // keeps the size.
    const Choice choices[] {
        { "Small (75%)", 687, 439, 0.75 },
        { "Small (75%)", 687, 439, 0.75 },
        { "Large (125%)", 1143, 731, 1.25 },
        { "Normal (100%)", 915, 585, 1.0 },
    };

    for (const auto& c : choices)
    {
        SCOPED_TRACE (c.item);
        choose (c.item);
        EXPECT_EQ (editor->getWidth(), c.width);
        EXPECT_EQ (editor->getHeight(), c.height);
        EXPECT_DOUBLE_EQ (processor.windowSize, c.saved);
        EXPECT_DOUBLE_EQ (productSettingsXml()->getDoubleAttribute ("WindowSize"), c.saved);
    }
}

TEST_F (OptionsMenu, SettingsAboutAndTheWebPageOpenWhatTheyName)
{
    // These values are set directly on the processor before the window opens, so the window must
    // read them from there.
    processor.setInstrumentNote (3, 40);
    processor.stopNote = 90;
    processor.detectNoteOff = true;

    choose ("Settings");
    auto& settings = window().settingsWindow.get();
    EXPECT_TRUE (settings.isVisible());
    EXPECT_EQ (settings.notes[3], 40);
    EXPECT_EQ (settings.notes[SettingsWindow::stopSlot], 90);
    // Note 40 is expected to be shown by name, as E1.
    EXPECT_EQ (settings.noteEditor (3)->getText(), "E1");
    EXPECT_TRUE (settings.noteOffToggle->getToggleState());
    // With note-off detection on, the stop-note editor is expected to be disabled.
    EXPECT_FALSE (settings.stopEditor->isEnabled());

    choose ("About Tumbalo");
    EXPECT_TRUE (window().aboutWindow.get().isVisible());

    choose ("Visit orlinde.invalid");
    EXPECT_EQ (openedPages, juce::StringArray ({ "https://www.orlinde.invalid/" }));
}

TEST_F (OptionsMenu, CopyThenPasteRestoresTheWholeState)
{
    parameter (5).setValueNotifyingHost (0.25f);
    choose ("Copy Settings");
    // The whole state XML is kept as text, so the paste is compared against all of it and not only
    // parameter 5.
    const auto copied = processor.createStateXml().toString();

    parameter (5).setValueNotifyingHost (0.75f);
    choose ("Paste Settings");
    EXPECT_FLOAT_EQ (parameter (5).getValue(), 0.25f);
    EXPECT_EQ (processor.createStateXml().toString(), copied);
}

TEST_F (OptionsMenu, PastingTextThatIsNotOurStateChangesNothing)
{
    parameter (5).setValueNotifyingHost (0.25f);
    const auto before = processor.createStateXml().toString();

    // None of these texts is a complete state of this processor. They are an empty string, plain
    // words, an unterminated tag, another root element, and two documents that declare entities:
    // one names an external file, and one expands an entity into ten copies of another.
    const char* const clipboards[] {
        "",
        "just some words",
        "<Tumbalo_SETTINGS",
        "<OtherSynth_SETTINGS Volume=\"1\"/>",
        "<!DOCTYPE x [<!ENTITY e SYSTEM \"/etc/passwd\">]><Tumbalo_SETTINGS a=\"&e;\"/>",
        "<!DOCTYPE x [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]><Tumbalo_SETTINGS v=\"&b;\"/>",
    };

    for (const auto* text : clipboards)
    {
        SCOPED_TRACE (text);
        juce::SystemClipboard::copyTextToClipboard (text);
        choose ("Paste Settings");
        // The whole state text, not just parameter 5, must match what it was before the paste.
        EXPECT_EQ (processor.createStateXml().toString(), before);
    }
}

TEST_F (OptionsMenu, TheOptionsButtonOpensTheMenuWithFreshTicks)
{
    // The editor must be on the desktop for the button to open a real menu. No modal component
    // exists before the click.
    ASSERT_TRUE (tumbalo::test::showFocused (*editor));
    ASSERT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);

    // Another instance switched GUI acceleration on; the opening shows it.
    GlobalSettings other;
    other.loadVendorSettings();
    other.setVendorInt ("OL-AccelerateGUI", 1, true);

    // Opening the menu rereads the settings, so the value the other instance stored becomes the
    // processor's value.
    window().optionsButton.triggerClick();
    pumpPendingMessages();

    // The open menu is the one modal component.
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 1);
    EXPECT_TRUE (processor.accelerateGui);
    EXPECT_TRUE (findItem (window().optionsMenu, "GUI Acceleration (OpenGL)")->isTicked);
    // Only choosing the item changes the context.
    EXPECT_EQ (window().openGLContext.getTargetComponent(), nullptr);

    // Dismissing the menu and taking the editor off the desktop keep this test's window and modal
    // state from reaching the next test.
    juce::PopupMenu::dismissAllActiveMenus();
    pumpPendingMessages();
    editor->removeFromDesktop();
}
