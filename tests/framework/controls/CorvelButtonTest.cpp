/*
 * Tests a CorvelButton subclass that counts menu showings instead of opening them. The tests send
 * synthesised mouse and wheel events straight to its handlers while it sits inside a bare parent
 * component. The fixture wires a click counter and an action log to the button as listeners and
 * offers two set-ups: flash mode with two solid images, or parameter mode bound to a free-standing
 * two-state parameter. The tests cover toggling and click reports in both modes, which presses
 * open the lock/learn menu, what that menu lists, what each choice does and reports, wheel steps,
 * sizes from missing images and the lock badge's visibility.
 */
#include <gtest/gtest.h>

#include "ControlsTestSupport.h"
#include "framework/controls/CorvelButton.h"

#include <memory>

using namespace tumbalo::test;
using Mods = juce::ModifierKeys;

namespace
{
// Gives images of known size, so a button made from two 40x24 images takes bounds of exactly
// 40x24.
juce::Image solidImage (int w, int h, juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Graphics (image).fillAll (colour);
    return image;
}

/** A two-state parameter that is not attached to any processor. */
struct SwitchParameter : juce::AudioProcessorParameter
{
    float getValue() const override                        { return value; }
    void setValue (float v) override                       { value = v; }
    float getDefaultValue() const override                 { return 0.0f; }
    juce::String getName (int) const override              { return "Bypass"; }
    juce::String getLabel() const override                 { return {}; }
    float getValueForText (const juce::String& t) const override { return t.getFloatValue(); }
    // Public so a test can set the parameter's value directly, and can read it back to show that
    // clicks never write it.
    float value = 0.0f;
};

struct ClickCounter : juce::Button::Listener
{
    void buttonClicked (juce::Button*) override { ++clicks; }
    int clicks = 0;
};

// Counts menu showings instead of opening a window.
struct MenuCountingButton : corvel::CorvelButton
{
    // Builds the menu exactly as a real showing would, then only counts, so a test can read
    // popupMenu afterwards without a window opening.
    void showPopupMenu() override { updatePopupMenu(); ++menusShown; }
    int menusShown = 0;
};

class ButtonTest : public ::testing::Test
{
protected:
    ButtonTest()
    {
        // The parent component gives the lock badge somewhere to live; the badge test expects the
        // badge to be a child of this component, not of the button.
        window.setBounds (0, 0, 300, 200);
        window.addAndMakeVisible (button);
        button.addListeners (&clicks, &actions);
    }

    // Both set-ups place the button at (20, 30); with the 40x24 images its bounds become (20, 30,
    // 40, 24).
    void setupFlash()     { button.setup (normal, down, 20, 30, nullptr); }
    void setupParameter() { button.setupWithParameter (&parameter, normal, down, 20, 30); }

    juce::Point<float> centre() const { return button.getLocalBounds().getCentre().toFloat(); }

    void press (Mods mods = Mods::leftButtonModifier)
    {
        // Press and release both hit the centre, with the down position equal to the current one,
        // so the pair reads as a click and not a drag.
        button.mouseDown (mouseEvent (button, centre(), mods, centre()));
    }

    void release (Mods mods = Mods())
    {
        button.mouseUp (mouseEvent (button, centre(), mods, centre()));
    }

    void wheel (float dx, float dy)
    {
        // The detail fields are deltaX, deltaY, isReversed, isSmooth and isInertial, so only the
        // two deltas vary between steps.
        button.mouseWheelMove (mouseEvent (button, centre(), Mods(), centre()), { dx, dy, false, false, false });
    }

    juce::Image normal = solidImage (40, 24, juce::Colours::darkgrey);
    juce::Image down = solidImage (40, 24, juce::Colours::orange);
    SwitchParameter parameter;
    juce::Component window;
    MenuCountingButton button;
    ClickCounter clicks;
    ActionLog actions;
};
} // namespace

// A press reports its click and turns the button on at once, and the release keeps it on. A timer
// turns it off later without a second click report, so the test waits on the message loop up to
// the hang bound and never for a fixed time.
TEST_F (ButtonTest, FlashModeReportsThePressAtOnceAndLetsGo80MsAfterTheRelease)
{
    setupFlash();
    EXPECT_EQ (button.getBounds(), juce::Rectangle<int> (20, 30, 40, 24));

    press();
    EXPECT_EQ (clicks.clicks, 1);
    EXPECT_TRUE (button.getToggleState());

    release();
    EXPECT_TRUE (button.getToggleState());
    // Its timer lets go; a busy machine only makes that later.
    EXPECT_TRUE (runMessageLoopUntil ([this] { return ! button.getToggleState(); }));
    EXPECT_EQ (clicks.clicks, 1);
}

TEST_F (ButtonTest, LeftHandedFlashEndsAfterARightButtonClick)
{
    setupFlash();
    // With leftHandedMouse the right button becomes the clicking button, so a right press and
    // release count as one click and the flash ends the same way.
    button.leftHandedMouse = true;
    press (Mods::rightButtonModifier);
    release (Mods::rightButtonModifier);
    EXPECT_EQ (clicks.clicks, 1);
    EXPECT_TRUE (runMessageLoopUntil ([this] { return ! button.getToggleState(); }));
}

TEST_F (ButtonTest, ParameterModeFollowsTheParameterAboveHalf)
{
    // The threshold is strictly above half: 0.5 reads as off and 0.51 as on. Each case then moves
    // the parameter to the opposite end and checks that updateFromParameter follows it.
    struct Case { float value; bool on; };
    for (auto c : { Case { 0.0f, false }, Case { 0.5f, false }, Case { 0.51f, true }, Case { 1.0f, true } })
    {
        parameter.value = c.value;
        setupParameter();
        EXPECT_EQ (button.getToggleState(), c.on) << c.value;

        parameter.value = c.on ? 0.0f : 1.0f;
        button.updateFromParameter();
        EXPECT_EQ (button.getToggleState(), ! c.on) << c.value;
    }

    // setupWithParameter takes the title from the parameter's name and makes the button lockable,
    // and none of this counts as a click.
    EXPECT_EQ (button.getTitle(), "Bypass");
    EXPECT_TRUE (button.lockable);
    EXPECT_EQ (clicks.clicks, 0);
}

// A click flips the toggle and is reported to listeners, but parameter.value stays at 0: the
// button itself does not write the parameter.
TEST_F (ButtonTest, ClicksToggleAndNeverWriteTheParameter)
{
    setupParameter();
    press();
    release();
    EXPECT_TRUE (button.getToggleState());
    EXPECT_EQ (clicks.clicks, 1);
    EXPECT_EQ (parameter.value, 0.0f);

    press();
    release();
    EXPECT_FALSE (button.getToggleState());
    EXPECT_EQ (clicks.clicks, 2);
}

TEST_F (ButtonTest, MenuPressesFollowTheButtonCtrlAndHandedness)
{
    struct Case
    {
        const char* behaviour;
        bool lockable;
        bool leftHanded;
        Mods mods;
        int menus;
        int clicks;
    };

    const Case cases[] = {
        { "right click opens the menu", true, false, Mods::rightButtonModifier, 1, 0 },
        { "ctrl + left click opens the menu", true, false, Mods (Mods::leftButtonModifier | Mods::ctrlModifier), 1, 0 },
        { "left click clicks", true, false, Mods::leftButtonModifier, 0, 1 },
        { "left-handed: left click opens the menu", true, true, Mods::leftButtonModifier, 1, 0 },
        { "left-handed: right click clicks", true, true, Mods::rightButtonModifier, 0, 1 },
        { "right click on a button without lock or learn does nothing", false, false, Mods::rightButtonModifier, 0, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.behaviour);
        button.menusShown = 0;
        clicks.clicks = 0;
        button.leftHandedMouse = c.leftHanded;
        // A button that is not lockable gets a null parameter. With neither lock nor learn, the
        // last case expects a right click to open no menu and also to report no click.
        button.setupWithParameter (c.lockable ? &parameter : nullptr, normal, down, 20, 30);
        button.lockable = c.lockable;

        press (c.mods);
        release (c.mods);
        EXPECT_EQ (button.menusShown, c.menus);
        EXPECT_EQ (clicks.clicks, c.clicks);
    }
}

TEST_F (ButtonTest, MenuListsLockAndLearnItemsByState)
{
    setupParameter();

    // Unlocked and not learnable, the lock items sit flat at the top level with ids 1, 3 and 4.
    button.updatePopupMenu();
    EXPECT_EQ (describeMenu (button.popupMenu), "1 Lock [icon]\n-\n3 Lock All\n4 Unlock All\n");

    button.setLocked (true);
    button.learnable = true;
    button.midiLearnState = 2;
    button.midiLearnCC = 74;
    // Once the button is locked and learnable, the lock items move into a "Parameter Lock"
    // sub-menu and a "MIDI Learn" sub-menu follows it. With midiLearnState 2 that sub-menu offers
    // Remove CC with midiLearnCC, here 74.
    button.updatePopupMenu();
    EXPECT_EQ (describeMenu (button.popupMenu),
               "Parameter Lock\n"
               "  2 Unlock [icon]\n"
               "  -\n"
               "  3 Lock All\n"
               "  4 Unlock All\n"
               "-\n"
               "MIDI Learn\n"
               "  7 Remove CC(74)\n"
               "-\n");

    // State 1 shows a disabled "Learning..." and a "Stop Learning" entry; state 0 shows only
    // "Learn...".
    button.midiLearnState = 1;
    button.updatePopupMenu();
    EXPECT_TRUE (describeMenu (button.popupMenu).contains ("MIDI Learn\n  5 Learning... (off)\n  6 Stop Learning\n"));

    button.midiLearnState = 0;
    button.updatePopupMenu();
    EXPECT_TRUE (describeMenu (button.popupMenu).contains ("MIDI Learn\n  5 Learn...\n"));
}

// Each case sets the lock and learn state, calls the static menu callback as the menu would, and
// runs the message loop for 20 ms so that any action message the choice posted arrives before the
// check. Items 3 and 4 report lock-all and unlock-all without changing this button's own lock.
// Item 0 and an unknown id change nothing and report nothing.
TEST_F (ButtonTest, MenuChoicesChangeTheButtonAndReportActionStrings)
{
    struct Case
    {
        int item;
        bool lockedBefore;
        int learnBefore;
        bool lockedAfter;
        int learnAfter;
        const char* action;
    };

    const Case cases[] = {
        { 1, false, 0, true, 0, "LockParameterUpdate" },
        { 2, true, 0, false, 0, "LockParameterUpdate" },
        { 3, false, 0, false, 0, "LockParameterAll" },
        { 4, true, 0, true, 0, "unLockParameterAll" },
        { 5, false, 0, false, 1, "midiLearning" },
        { 6, false, 1, false, 0, "midiLearnCancel" },
        { 7, false, 2, false, 0, "removeMidiLearned" },
        { 0, true, 2, true, 2, nullptr },
        { 99, false, 0, false, 0, nullptr },
    };

    setupParameter();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.item);
        button.setLocked (c.lockedBefore);
        button.midiLearnState = c.learnBefore;
        actions.messages.clear();

        corvel::CorvelButton::menuItemChosen (c.item, &button);
        runMessageLoop (20);

        EXPECT_EQ (button.locked, c.lockedAfter);
        EXPECT_EQ (button.lockIcon.isVisible(), c.lockedAfter);
        EXPECT_EQ (button.midiLearnState, c.learnAfter);
        EXPECT_EQ (actions.messages, c.action != nullptr ? juce::StringArray (c.action) : juce::StringArray());
    }

    // The callback must drop a result whose button is null; the test passes as long as this
    // returns.
    corvel::CorvelButton::menuItemChosen (1, nullptr);
}

// A step of magnitude 0.005 is ignored and a step of 0.02 acts. Up or left turns the button on,
// down or right turns it off, and a step that leaves the state as it was reports no click. The
// same sequence runs in both modes after the toggle is forced off silently.
TEST_F (ButtonTest, WheelTurnsTheToggleOnAndOffReportingOnlyChanges)
{
    struct Step { float dx, dy; bool on; int clicks; };
    const Step steps[] = {
        { 0.0f, 0.005f, false, 0 },   // too small
        { 0.0f, 0.02f, true, 1 },     // up turns on
        { 0.0f, 0.02f, true, 1 },     // already on: nothing reported
        { -0.02f, 0.0f, true, 1 },    // left also means on
        { 0.0f, -0.02f, false, 2 },   // down turns off
        { 0.02f, 0.0f, false, 2 },    // right also means off
    };

    for (bool flash : { false, true })
    {
        SCOPED_TRACE (flash ? "flash mode" : "parameter mode");
        clicks.clicks = 0;
        if (flash)
            setupFlash();
        else
            setupParameter();
        button.setToggleState (false, juce::dontSendNotification);

        for (const auto& s : steps)
        {
            wheel (s.dx, s.dy);
            EXPECT_EQ (button.getToggleState(), s.on) << s.dx << ", " << s.dy;
            EXPECT_EQ (clicks.clicks, s.clicks) << s.dx << ", " << s.dy;
        }
    }
}

TEST_F (ButtonTest, NullImagesGiveTheDocumentedSizes)
{
    // With no images, setup falls back to 50x50 and setupWithParameter to 0x0, both at the
    // requested position.
    button.setup ({}, {}, 5, 6, nullptr);
    EXPECT_EQ (button.getBounds(), juce::Rectangle<int> (5, 6, 50, 50));

    button.setupWithParameter (nullptr, {}, {}, 5, 6);
    EXPECT_EQ (button.getBounds(), juce::Rectangle<int> (5, 6, 0, 0));
}

TEST_F (ButtonTest, LockBadgeShowsOnlyWhileVisibleLockableAndLocked)
{
    setupParameter();
    EXPECT_EQ (button.lockIcon.getParentComponent(), &window);
    // The badge is 13x13 and inset 2 px from the button's top-left corner: the button at (20, 30)
    // gives (22, 32). It lives in the window, so the button must hide and show it whenever its own
    // visibility changes.
    EXPECT_EQ (button.lockIcon.getBounds(), juce::Rectangle<int> (22, 32, 13, 13));
    EXPECT_FALSE (button.lockIcon.isVisible());

    button.setLocked (true);
    EXPECT_TRUE (button.lockIcon.isVisible());
    button.setVisible (false);
    EXPECT_FALSE (button.lockIcon.isVisible());
    button.setVisible (true);
    EXPECT_TRUE (button.lockIcon.isVisible());

    // A button that is not lockable counts as locked and shows no badge.
    button.setLockable (false);
    EXPECT_TRUE (button.locked);
    EXPECT_FALSE (button.lockIcon.isVisible());
}
