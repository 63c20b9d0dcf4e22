// A key that JUCE counts with a modifier whose release went to another window reaches the field
// without it, and a key typed before a release that still waits in the queue keeps its modifier.
// In a window of its own on the test's X display; no key is really held there.
#include "FocusedWindow.h"
#include "../GuiTestSupport.h"
#include "TestSupport.h"

#include "framework/desktop/ModifierKeysCheck.h"

#include <gtest/gtest.h>

namespace
{
struct FieldWindow
{
    FieldWindow()
    {
        window.setSize (300, 100);
        window.addAndMakeVisible (field);
        field.setBounds (10, 10, 200, 30);
        field.onReturnKey = [this] { ++returns; };
    }

    ~FieldWindow() { window.removeFromDesktop(); }

    /** A key as the X event handler hands it on: with the modifiers JUCE counts as held. */
    void press (int keyCode, juce::juce_wchar character)
    {
        window.getPeer()->handleKeyPress (keyCode, character);
    }

    juce::Component window;
    juce::TextEditor field;
    int returns = 0;
};

/** Sends the window, from a connection of the test's own, the release of Alt: once the server has
    it, it is on its way to the window's queue. */
bool sendAltRelease (juce::uint64 window);

void holdForJuce (int flags)
{
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys::currentModifiers.withOnlyMouseButtons().withFlags (flags);
}
} // namespace

TEST (ModifierKeysCheck, AKeyWithAModifierNoOneHoldsReachesTheFieldWithoutIt)
{
    FieldWindow w;
    ASSERT_TRUE (tumbalo::test::showFocused (w.window));
    w.field.grabKeyboardFocus();
    ASSERT_TRUE (w.field.hasKeyboardFocus (false));

    juce::SharedResourcePointer<corvel::ModifierKeysCheck> check;
    tumbalo::test::runMessagesFor (50);

    // Return with Alt or Shift is no Return to a field; a letter with Ctrl is a command.
    const struct { int flags; int keyCode; juce::juce_wchar character; const char* text; int returns; } cases[] = {
        { juce::ModifierKeys::altModifier, juce::KeyPress::returnKey, '\r', "", 1 },
        { juce::ModifierKeys::shiftModifier, juce::KeyPress::returnKey, '\r', "", 1 },
        { juce::ModifierKeys::ctrlModifier, 'z', 'z', "z", 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::ModifierKeys (c.flags).getRawFlags());
        w.field.clear();
        w.returns = 0;
        holdForJuce (c.flags);
        w.press (c.keyCode, c.character);
        tumbalo::test::runMessagesFor (20);    // a field reports Return through a message
        EXPECT_EQ (w.field.getText(), c.text);
        EXPECT_EQ (w.returns, c.returns);
        EXPECT_FALSE (juce::ModifierKeys::currentModifiers.isAnyModifierKeyDown()) << "the stale modifier is still held";
    }
}

TEST (ModifierKeysCheck, AKeyTypedBeforeAReleaseThatStillWaitsKeepsTheModifier)
{
    FieldWindow w;
    ASSERT_TRUE (tumbalo::test::showFocused (w.window));
    w.field.grabKeyboardFocus();

    juce::SharedResourcePointer<corvel::ModifierKeysCheck> check;
    tumbalo::test::runMessagesFor (50);

    // Alt+Return, then Alt let go: the release is in the window's queue, not yet handled, when
    // the Return is, so X no longer holds Alt but the Return was typed with it.
    ASSERT_TRUE (sendAltRelease ((juce::uint64) (juce::pointer_sized_uint) w.window.getPeer()->getNativeHandle()));

    holdForJuce (juce::ModifierKeys::altModifier);
    w.press (juce::KeyPress::returnKey, '\r');
    EXPECT_TRUE (juce::ModifierKeys::currentModifiers.isAltDown());

    // The release, handled in its turn, lets Alt go; the Return stays one typed with Alt (the
    // field reports a Return through a message, delivered by then).
    EXPECT_TRUE (tumbalo::test::runMessagesUntil ([] { return ! juce::ModifierKeys::currentModifiers.isAltDown(); }));
    tumbalo::test::runMessagesFor (20);
    EXPECT_EQ (w.returns, 0) << "the Return typed with Alt lost it";
}

// Xlib's names (None, Bool, KeyPress) clash with JUCE's and GoogleTest's: they come last.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace
{
bool sendAltRelease (juce::uint64 window)
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return false;

    XEvent release {};
    release.xkey.type = KeyRelease;
    release.xkey.display = display;
    release.xkey.window = (::Window) window;
    release.xkey.root = DefaultRootWindow (display);
    release.xkey.state = Mod1Mask;
    release.xkey.keycode = XKeysymToKeycode (display, XK_Alt_L);
    release.xkey.same_screen = True;
    const auto sent = XSendEvent (display, (::Window) window, False, KeyReleaseMask, &release) != 0;
    XSync (display, False);
    XCloseDisplay (display);
    return sent;
}
} // namespace
