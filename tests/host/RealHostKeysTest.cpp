// Keys go where a musician expects between the host and the real editor window of each
// deliverable, under openbox and without a window manager, driven by real X clicks and key presses
// (xdotool), with a probe that hears the key presses reaching the host's own window:
// - after a click on a knob, a step or the bare panel, Space reaches the host (its transport's
//   key), while what is typed after a click on a text field stays in the field;
// - after a menu or a window of ours that a click opened is closed with Escape, Space reaches the
//   host again without another click: the keyboard goes back to where the click found it;
// - when the keyboard comes back to the host's window after another window had it, the field that
//   had it before takes what is typed with the pointer over the editor.

#include "HostKeyProbe.h"
#include "HostTestSupport.h"
#include "RealKeyboardFixture.h"

#include "framework/settings/GlobalSettings.h"

using namespace tumbalo::host;

namespace
{
class RealHostKeys : public RealKeyboardFixture
{
protected:
    static constexpr unsigned long space = 0x20;   // the X keysym of Space
};
} // namespace

TEST_P (RealHostKeys, SpaceAfterAClickThatNeedsNoKeysReachesTheHostAndAFieldKeepsWhatIsTypedIntoIt)
{
    const auto user = GlobalSettings().getPresetsFolder().getChildFile ("User");
    ASSERT_TRUE (user.createDirectory());
    const auto name = "Host " + formatOf (deliverable());   // with a space in it
    const auto saved = user.getChildFile (name + ".olp");
    saved.deleteFile();

    auto tool = openEditor();
    ASSERT_NE (tool, nullptr);
    HostKeyProbe probe (tool->getDisplay(), tool->getWindowId());
    ASSERT_TRUE (probe.isListening());

    struct Click
    {
        const char* what;
        juce::Point<int> where;
    };
    const Click clicks[] { { "the Master Gain knob", at (819, 336) },
                           { "a step", at (159, 541) },
                           { "the bare panel", at (600, 572) } };
    int spaces = 0;
    for (const auto& click : clicks)
    {
        EXPECT_TRUE (tool->click (click.where));
        EXPECT_TRUE (keys (*tool, { "space" }));
        EXPECT_TRUE (probe.waitForPresses (space, ++spaces, RealEditorWindow::giveUpBoundMs))
            << "Space after a click on " << click.what << " did not reach the host";
    }

    // A click on the save window's name field gives it the keys, Space among them.
    ASSERT_TRUE (openSaveWindow (*tool)) << tool->getOutput() << tool->getErrors();
    EXPECT_TRUE (tool->click (at (500, 223)));
    EXPECT_TRUE (keys (*tool, { "ctrl+a" }));
    EXPECT_TRUE (type (*tool, name));
    EXPECT_TRUE (keys (*tool, { "Return" }));
    ASSERT_TRUE (waitUntil ([&] { return saved.existsAsFile(); }))
        << "no preset was saved at " << saved.getFullPathName() << "\n" << tool->getOutput() << tool->getErrors();
    ASSERT_TRUE (waitUntil ([&] { return ! saveWindowShows (*tool); })) << "the save window stayed open";

    // One more Space after a knob: once it has come, every key sent before it has come too, so
    // the count shows that the field's Space never reached the host.
    EXPECT_TRUE (tool->click (at (819, 336)));
    EXPECT_TRUE (keys (*tool, { "space" }));
    EXPECT_TRUE (probe.waitForPresses (space, spaces + 1, RealEditorWindow::giveUpBoundMs));
    EXPECT_EQ (probe.pressesOf (space), spaces + 1) << "the Space typed into the name field reached the host too";

    ASSERT_EQ (tool->finish(), 0) << tool->getOutput() << tool->getErrors();
    saved.deleteFile();
}

TEST_P (RealHostKeys, TheFieldThatHadTheKeyboardTakesWhatIsTypedWhenTheHostsWindowGetsItBack)
{
    const auto user = GlobalSettings().getPresetsFolder().getChildFile ("User");
    ASSERT_TRUE (user.createDirectory());
    const auto name = "Back" + formatOf (deliverable());
    const auto saved = user.getChildFile (name + ".olp");
    saved.deleteFile();

    auto tool = openEditor();
    ASSERT_NE (tool, nullptr);
    HostKeyProbe probe (tool->getDisplay(), tool->getWindowId());
    ASSERT_TRUE (probe.isListening());

    // The save window opens with the keyboard in its name field; the pointer stays over the editor.
    ASSERT_TRUE (openSaveWindow (*tool)) << tool->getOutput() << tool->getErrors();

    // Another window takes the keyboard, then the host's window gets it back: openbox activates
    // each (as Alt+Tab or a click on the title bar does); without a window manager each
    // application focuses its own window.
    const auto other = probe.makeOtherWindow();
    ASSERT_NE (other, 0u);
    const auto focusTo = [&] (juce::uint64 window)
    {
        const auto command = manager() == WindowManager::openbox ? "windowactivate" : "windowfocus";
        EXPECT_EQ (tool->xdotool ({ command, "--sync", juce::String (window) }), 0);
        return waitUntil ([&] { return tool->xdotoolOutput ({ "getwindowfocus", "-f" }).trim() == juce::String (window); });
    };
    ASSERT_TRUE (focusTo (other)) << "the other window did not get the keyboard";
    ASSERT_TRUE (focusTo (tool->getWindowId())) << "the host's window did not get the keyboard back";

    EXPECT_TRUE (keys (*tool, { "ctrl+a" }));
    EXPECT_TRUE (type (*tool, name));
    EXPECT_TRUE (keys (*tool, { "Return" }));
    EXPECT_TRUE (waitUntil ([&] { return saved.existsAsFile(); }))
        << "what was typed after the keyboard came back did not reach the name field\n" << tool->getOutput() << tool->getErrors();

    ASSERT_EQ (tool->finish(), 0) << tool->getOutput() << tool->getErrors();
    saved.deleteFile();
}

TEST_P (RealHostKeys, SpaceReachesTheHostAgainOnceAMenuOrWindowAClickOpenedIsClosedWithEscape)
{
    auto tool = openEditor();
    ASSERT_NE (tool, nullptr);
    HostKeyProbe probe (tool->getDisplay(), tool->getWindowId());
    ASSERT_TRUE (probe.isListening());

    const auto focus = [&] { return tool->xdotoolOutput ({ "getwindowfocus", "-f" }).trim(); };

    struct Opener
    {
        const char* what;
        juce::Point<int> click;
        juce::Rectangle<int> shows;   // where the picture changes as it opens
    };
    const Opener openers[] { { "the options menu", at (848, 34), area (560, 40, 350, 220) },
                             { "the save window", at (562, 34), area (300, 200, 320, 180) },
                             { "the preset browser", at (445, 34), browserPanel() } };
    int spaces = 0;
    for (const auto& opener : openers)
    {
        SCOPED_TRACE (opener.what);

        // A click that needs no keys leaves the keyboard with the host: where it is now is the
        // host's, whichever window that is under this window manager (or none).
        EXPECT_TRUE (tool->click (at (600, 572)));
        EXPECT_TRUE (keys (*tool, { "space" }));
        ASSERT_TRUE (probe.waitForPresses (space, ++spaces, RealEditorWindow::giveUpBoundMs)) << "Space before the opening did not reach the host";
        const auto hosts = focus();

        const auto before = tool->capture();
        EXPECT_TRUE (tool->click (opener.click));
        ASSERT_TRUE (tool->waitForChange (before, opener.shows)) << opener.what << " did not open";
        ASSERT_TRUE (tool->waitForStill (opener.shows));
        // What opened has the keys (its Escape among them), so it has taken the keyboard from the host.
        ASSERT_TRUE (waitUntil ([&] { return focus() != hosts; })) << opener.what << " did not take the keyboard";

        EXPECT_TRUE (keys (*tool, { "Escape" }));
        EXPECT_TRUE (waitUntil ([&] { return focus() == hosts; }))
            << "the keyboard stayed with the editor (" << focus() << ") after " << opener.what << " closed, rather than going back to " << hosts;

        EXPECT_TRUE (keys (*tool, { "space" }));
        EXPECT_TRUE (probe.waitForPresses (space, ++spaces, RealEditorWindow::giveUpBoundMs))
            << "Space after " << opener.what << " closed did not reach the host";
        if (probe.pressesOf (space) < spaces)
            spaces = probe.pressesOf (space);
    }

    ASSERT_EQ (tool->finish(), 0) << tool->getOutput() << tool->getErrors();
}

INSTANTIATE_TEST_SUITE_P (Deliverables, RealHostKeys,
                          everyKeyboardSetup(), keyboardSetupName);
