// Every pop-up menu of the editor closes on a click outside it, and that click reaches nothing
// beneath: no step, no mute button, no power switch changes, and the state the host saves stays
// the same. The clicks go through the window's peer, as X delivers them, so that JUCE's own modal
// handling closes the menu.

#include "EditorTestSupport.h"
#include "FocusedWindow.h"

#include <functional>

using namespace tumbalo::editortest;

namespace
{
class MenuClosingClick : public EditorFixture
{
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        ASSERT_TRUE (tumbalo::test::showFocused (*editor));
    }

    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        pumpPendingMessages();
        EditorFixture::TearDown();
    }

    /** A press and release at a point of the plug-in window (its own design pixels), given to the
        peer as X gives it. */
    void click (juce::Point<int> inWindow, juce::ModifierKeys button = juce::ModifierKeys::leftButtonModifier)
    {
        auto* peer = editor->getPeer();
        const auto at = editor->getLocalPoint (&window(), inWindow).toFloat();
        // The pointer itself goes there too (this process has an X display of its own): menus
        // shown at the mouse position ask X where it is.
        juce::Desktop::setMousePosition (editor->localPointToGlobal (at).roundToInt());
        const auto send = [&] (juce::ModifierKeys mods)
        {
            juce::ModifierKeys::currentModifiers = mods;
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, mods,
                                    juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                    juce::Time::currentTimeMillis());
        };
        send ({});
        send (button);
        send ({});
    }

    static juce::Point<int> centreOf (const juce::Component& c) { return c.getBounds().getCentre(); }

    /** The centre of a step's cell in the plug-in window (the grid at 148, 410; 20-pixel cells). */
    static juce::Point<int> cell (int track, int step) { return { 148 + 2 + 20 * step + 9, 410 + 22 + 20 * (5 - track) + 9 }; }

    static int openMenus() { return juce::ModalComponentManager::getInstance()->getNumModalComponents(); }

    std::string savedState() { return processor.createStateXml().toString().toStdString(); }
};
} // namespace

TEST_F (MenuClosingClick, AClickOutsideAnyMenuOnlyClosesIt)
{
    struct Opener { const char* menu; std::function<void()> open; };
    const Opener openers[] {
        { "options", [this] { window().optionsButton.triggerClick(); } },
        { "logo links", [this] { window().logoButton.triggerClick(); } },
        { "patterns", [this] { window().patternMenuButton.triggerClick(); } },
        { "tempo", [this] { window().tempoMenuButton.triggerClick(); } },
        { "preset list", [this] { click (centreOf (window().presetMenu)); } },
        { "knob lock and learn", [this] { click (centreOf (*knobFor (26)), juce::ModifierKeys::rightButtonModifier); } },
        { "button lock and learn", [this] { click (centreOf (window().bypassButton), juce::ModifierKeys::rightButtonModifier); } },
    };

    struct Target { const char* what; juce::Point<int> at; };
    const Target targets[] {
        { "a step", cell (1, 30) },
        { "a mute button", centreOf (window().muteButtons[0]) },
        { "the power switch", centreOf (window().powerButton) },
    };

    // The preset box's own drop-down list (the editor opens the browser instead; the box's
    // list still lies over the panel), which shows only with a preset to list.
    window().presetMenu.onClick = nullptr;
    const auto preset = processor.settings.getPresetsFolder().getChildFile ("User/Menu Test.olp");
    ASSERT_TRUE (preset.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (processor.savePresetToFile (preset).wasOk());
    window().presetMenu.refreshMenu (false);

    // Each target is live: the same click without a menu does change the state.
    for (const auto& target : targets)
    {
        SCOPED_TRACE (target.what);
        const auto before = savedState();
        click (target.at);
        pumpPendingMessages();
        EXPECT_NE (savedState(), before) << "the click without a menu changed nothing";
    }

    for (const auto& opener : openers)
    {
        for (const auto& target : targets)
        {
            SCOPED_TRACE (std::string (opener.menu) + " menu, click on " + target.what);
            const auto before = savedState();

            opener.open();
            ASSERT_TRUE (pumpMessagesUntil ([] { return openMenus() == 1; })) << "the menu did not open";
            auto* menu = juce::Component::getCurrentlyModalComponent();
            ASSERT_NE (menu, nullptr);
            ASSERT_EQ (menu->getParentComponent(), &window()) << "the menu opened outside the plug-in window";
            ASSERT_FALSE (menu->getBounds().contains (target.at)) << "the menu covers the target";
            ASSERT_TRUE (window().menuClickShield.isCovering());

            click (target.at);
            ASSERT_TRUE (pumpMessagesUntil ([this] { return openMenus() == 0 && ! window().menuClickShield.isCovering(); }))
                << "the click did not close the menu, or the shield stayed";
            pumpPendingMessages();

            EXPECT_EQ (savedState(), before);
        }
    }
}

TEST_F (MenuClosingClick, TheShieldGoesWithAMenuClosedWithoutAClick)
{
    // A menu answered or dismissed from the keyboard or by the host leaves the window live.
    window().optionsButton.triggerClick();
    ASSERT_TRUE (pumpMessagesUntil ([] { return openMenus() == 1; }));
    ASSERT_TRUE (window().menuClickShield.isCovering());

    juce::PopupMenu::dismissAllActiveMenus();
    ASSERT_TRUE (pumpMessagesUntil ([this] { return ! window().menuClickShield.isCovering(); }));

    const auto before = savedState();
    click (centreOf (window().powerButton));
    pumpPendingMessages();
    EXPECT_NE (savedState(), before);
}

TEST_F (MenuClosingClick, TheSaveWindowsMenusCloseWithoutPressingTheButtonBeneath)
{
    window().saveButton.triggerClick();
    ASSERT_TRUE (pumpMessagesUntil ([this] { return window().presetSaveWindow.getIfBuilt() != nullptr
                                                    && window().presetSaveWindow.getIfBuilt()->isVisible(); }));
    auto& save = *window().presetSaveWindow.getIfBuilt();
    const auto inWindow = [this] (const juce::Component& c) { return window().getLocalArea (c.getParentComponent(), c.getBounds()).getCentre(); };
    const auto cancel = inWindow (save.cancelButton);

    struct Opener { const char* menu; std::function<void()> open; };
    const Opener openers[] {
        { "bank list", [&] { click (inWindow (save.bankBox)); } },
        { "category list", [&] { click (inWindow (save.categoryBox)); } },
    };

    for (const auto& opener : openers)
    {
        SCOPED_TRACE (opener.menu);
        opener.open();
        ASSERT_TRUE (pumpMessagesUntil ([] { return openMenus() == 1; })) << "the menu did not open";
        auto* menu = juce::Component::getCurrentlyModalComponent();
        ASSERT_NE (menu, nullptr);
        ASSERT_EQ (menu->getParentComponent(), &window()) << "the menu opened outside the plug-in window";
        ASSERT_FALSE (menu->getBounds().contains (cancel)) << "the menu covers Cancel";

        click (cancel);
        ASSERT_TRUE (pumpMessagesUntil ([this] { return openMenus() == 0 && ! window().menuClickShield.isCovering(); }));
        pumpPendingMessages();
        EXPECT_TRUE (save.isVisible() && ! save.isFading()) << "the closing click pressed Cancel";
    }

    // Without a menu, Cancel closes the window.
    click (cancel);
    EXPECT_TRUE (pumpMessagesUntil ([this] { return window().presetSaveWindow.getIfBuilt() == nullptr
                                                    || ! window().presetSaveWindow.getIfBuilt()->isVisible(); }));
}
