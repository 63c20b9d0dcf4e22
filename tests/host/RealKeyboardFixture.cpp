/*
 * Starts the real editor window for the keyboard tests, maps points of the 915-wide design into
 * window pixels, and sends clicks, key presses and typed text through xdotool. openEditor and
 * openEditorInBareHost both hand a maker to shown, which waits for the whole panel, retries once
 * when the test machinery failed, and sets scale. at, area and the save-window and browser helpers
 * therefore give the right pixels only after shown has succeeded. waitUntil polls a condition
 * until the give-up bound passes.
 */
#include "RealKeyboardFixture.h"
#include "TestPaths.h"

#include "TestSupport.h"

#include <iostream>

namespace tumbalo::host
{
// done is asked before any sleep or deadline check, so it is asked at least once even with a zero
// timeout, and a condition that already holds returns true at once.
bool waitUntil (const std::function<bool()>& done, int timeoutMs, int pollMs)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + tumbalo::test::giveUpMs (timeoutMs);
    while (! done())
    {
        if (juce::Time::getMillisecondCounterHiRes() > end)
            return false;
        juce::Thread::sleep (pollMs);
    }
    return true;
}

void RealKeyboardFixture::SetUp()
{
    if (const auto missing = RealEditorWindow::missingTools (true, manager()); missing.isNotEmpty())
        GTEST_FAIL() << missing;
}

std::unique_ptr<RealEditorWindow> RealKeyboardFixture::openEditor (const juce::StringArray& more)
{
    juce::StringArray arguments { "--plugin", deliverable().getFullPathName(), "--seconds", "0.1", "--editor", "input" };
    arguments.addArray (more);
    // The arguments are copied into the maker, so a retry in shown starts a second tool with the
    // same arguments.
    return shown ([this, arguments] { return std::make_unique<RealEditorWindow> (arguments, manager()); });
}

std::unique_ptr<RealEditorWindow> RealKeyboardFixture::openEditorInBareHost (const juce::String& order)
{
    const juce::StringArray arguments { "--plugin", deliverable().getFullPathName(), "--order", order, "--hold" };
    return shown ([this, arguments] { return std::make_unique<RealEditorWindow> (arguments, manager(), TUMBALO_BARE_HOST_PATH); });
}

std::unique_ptr<RealEditorWindow> RealKeyboardFixture::shown (const std::function<std::unique_ptr<RealEditorWindow>()>& start)
{
    // A window manager or X server of the fixture's that ended on its own, or a window manager that
    // never started, is the machinery's failure, not the program's: the editor gets one more try
    // on a fresh server, and the reason is printed either way.
    for (int attempt = 1;; ++attempt)
    {
        auto tool = start();
        const bool managerServes = tool->hasWindowManagerAsked();
        if (managerServes && tool->waitForLine ("Editor window:").isNotEmpty() && tool->waitForWholePanel())
        {
            // 915 is the design width: a window 1830 pixels wide gives scale 2, so at (819, 336)
            // becomes (1638, 672).
            scale = tool->getWindowSize().getWidth() / 915.0;
            return tool;
        }

        const auto state = tool->describeWindowState();
        // Only the first attempt is retried; a second machinery failure fails the test like any
        // other.
        const bool machinery = ! managerServes || tool->machineryEnded();
        if (machinery && attempt == 1)
        {
            std::cout << "[ NOTE     ] the test machinery failed, starting afresh once:\n" << state << std::flush;
            continue;
        }

        ADD_FAILURE() << (managerServes ? "the editor did not show" : "the window manager did not start") << "\n"
                      << state << "tool output:\n" << tool->getOutput() << tool->getErrors();
        // The null result comes after ADD_FAILURE, so callers only need to stop on null.
        return {};
    }
}

juce::Point<int> RealKeyboardFixture::at (int x, int y) const
{
    return { juce::roundToInt (x * scale), juce::roundToInt (y * scale) };
}

bool RealKeyboardFixture::saveWindowShows (RealEditorWindow& tool) const
{
    const auto picture = tool.capture();
    const auto probe = at (302, 292);   // inside the panel's left margin
    // The bounds check keeps getPixelAt off a point outside a capture that is smaller than
    // expected or empty.
    return picture.isValid() && picture.getBounds().contains (probe) && picture.getPixelAt (probe.x, probe.y).getBrightness() > 0.8f;
}

bool RealKeyboardFixture::openSaveWindow (RealEditorWindow& tool) const
{
    // One click, then as long as the picture takes: a second click sent while a busy machine still
    // paints the window the first one opened lands outside its panel, which closes it again.
    return tool.click (at (562, 34)) && waitUntil ([&] { return saveWindowShows (tool); });
}

bool RealKeyboardFixture::openBrowserAndSearch (RealEditorWindow& tool, const juce::String& text) const
{
    const auto before = tool.capture();
    EXPECT_TRUE (tool.click (at (445, 34)));
    // Only a browser that never opens returns false; later failed steps are recorded by
    // EXPECT_TRUE, but the method still returns true.
    if (! tool.waitForChange (before, browserPanel()))
    {
        ADD_FAILURE() << "the browser did not open";
        return false;
    }

    // Each step starts on a still table, so the click on the Search field and the typing land on a
    // finished picture and not on one still being painted.
    const auto still = [&] { return tool.waitForStill (browserTable()); };
    EXPECT_TRUE (still());
    EXPECT_TRUE (tool.click (at (750, 63)));
    EXPECT_TRUE (still());
    EXPECT_TRUE (type (tool, text));
    EXPECT_TRUE (still());
    return true;
}

bool RealKeyboardFixture::keys (RealEditorWindow& tool, const juce::StringArray& names)
{
    juce::StringArray arguments { "key", "--delay", "60" };
    arguments.addArray (names);
    // True only when xdotool exits with 0; the 60 ms delay spaces out the keys when several are
    // named.
    return tool.xdotool (arguments) == 0;
}

bool RealKeyboardFixture::type (RealEditorWindow& tool, const juce::String& text)
{
    return tool.xdotool ({ "type", "--delay", "40", text }) == 0;
}

std::string keyboardSetupName (const ::testing::TestParamInfo<KeyboardSetup>& info)
{
    const auto manager = std::get<1> (info.param);
    // Any manager other than openbox or i3 gets the _noWindowManager suffix.
    const auto suffix = manager == RealEditorWindow::WindowManager::openbox ? "_openbox"
                        : manager == RealEditorWindow::WindowManager::i3    ? "_i3"
                                                                            : "_noWindowManager";
    return (formatOf (std::get<0> (info.param)) + suffix).toStdString();
}
} // namespace tumbalo::host
