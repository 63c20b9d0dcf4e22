// Giving the keyboard to a component of a window: it is told once that it gained the keyboard and
// never that it lost it (a field may commit or drop its edit on that), the window remembers it for
// the X focus's return, and the modifier keys are read afresh from X (a release the window never
// got leaves no key held).
#include "FocusedWindow.h"
#include "../GuiTestSupport.h"
#include "TestSupport.h"

#include "framework/desktop/KeyboardFocus.h"

#include <gtest/gtest.h>

namespace
{
struct CountingField : juce::Component
{
    CountingField() { setWantsKeyboardFocus (true); }
    void focusGained (FocusChangeType) override { ++gained; }
    void focusLost (FocusChangeType) override { ++lost; }
    int gained = 0, lost = 0;
};

struct TwoFields
{
    TwoFields()
    {
        window.setSize (300, 200);
        for (auto* f : { &first, &second })
            window.addAndMakeVisible (*f);
        first.setBounds (10, 10, 100, 30);
        second.setBounds (10, 60, 100, 30);
    }

    ~TwoFields() { window.removeFromDesktop(); }

    juce::Component window;
    CountingField first, second;
};
} // namespace

TEST (KeyboardFocus, TheFieldGivenTheKeyboardIsNeverToldItLostItAndGetsItBackWithTheXFocus)
{
    TwoFields w;
    ASSERT_TRUE (tumbalo::test::showFocused (w.window));
    auto* peer = w.window.getPeer();
    ASSERT_NE (peer, nullptr);

    // The first field had the keyboard when the window last lost the X focus, so the window would
    // give it back to that one.
    corvel::KeyboardFocus::give (w.first);
    ASSERT_TRUE (w.first.hasKeyboardFocus (false));
    peer->handleFocusLoss();
    peer->handleFocusGain();
    ASSERT_TRUE (w.first.hasKeyboardFocus (false));

    corvel::KeyboardFocus::give (w.second);
    tumbalo::test::runMessagesFor (50);
    EXPECT_TRUE (w.second.hasKeyboardFocus (false));
    EXPECT_EQ (w.second.gained, 1);
    EXPECT_EQ (w.second.lost, 0) << "the field just given the keyboard was told it lost it";
    EXPECT_EQ (peer->getLastFocusedSubcomponent(), &w.second);

    // The X focus goes and comes back (a window manager's bounce): the second field has it again.
    peer->handleFocusLoss();
    peer->handleFocusGain();
    EXPECT_TRUE (w.second.hasKeyboardFocus (false));

    // The X focus goes with the second field focused, so the window remembers that one; the first
    // is given the keyboard before the X focus's return reaches the window (its event comes later):
    // the return must not hand the keyboard back to the second.
    peer->handleFocusLoss();
    ASSERT_EQ (peer->getLastFocusedSubcomponent(), &w.second);
    corvel::KeyboardFocus::give (w.first);
    ASSERT_TRUE (w.first.hasKeyboardFocus (false));
    peer->handleFocusGain();
    EXPECT_TRUE (w.first.hasKeyboardFocus (false)) << "the X focus's return gave the keyboard to the field the window remembered";
}

TEST (KeyboardFocus, GivingTheKeyboardReadsTheModifierKeysAfresh)
{
    TwoFields w;
    ASSERT_TRUE (tumbalo::test::showFocused (w.window));

    // Alt pressed in a window of ours and let go in another: JUCE still counts it as held.
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys::currentModifiers.withFlags (juce::ModifierKeys::altModifier);
    corvel::KeyboardFocus::give (w.first);
    EXPECT_FALSE (juce::ModifierKeys::currentModifiers.isAltDown()) << "Alt, held by no one, still counts as held";
}
