#pragma once

#include "HostTestSupport.h"
#include "RealEditorWindow.h"

#include <functional>
#include <memory>
#include <string>
#include <tuple>

namespace tumbalo::host
{
/** Asks done until it holds. False only when the give-up bound (scaled by TUMBALO_TEST_TIME_SCALE)
    has passed; a retried click passes its own short window instead, after which it clicks again. */
bool waitUntil (const std::function<bool()>& done, int timeoutMs = RealEditorWindow::giveUpBoundMs, int pollMs = 50);

/** A deliverable and the window manager (none, openbox or i3) its editor's window runs under. */
using KeyboardSetup = std::tuple<juce::File, RealEditorWindow::WindowManager>;

/** The fixture of the tests that type into the real editor window through real X key presses,
    once without a window manager and once under openbox, since a window manager moves the X focus
    between windows as they come and go, and that is where the keyboard gets lost. */
class RealKeyboardFixture : public ::testing::TestWithParam<KeyboardSetup>
{
protected:
    using WindowManager = RealEditorWindow::WindowManager;

    void SetUp() override;

    juce::File deliverable() const { return std::get<0> (GetParam()); }
    WindowManager manager() const { return std::get<1> (GetParam()); }

    /** The editor in its window (until the test ends its input) once its whole panel shows, with
        more of the tool's arguments; null, with the test failed, when it does not show. */
    std::unique_ptr<RealEditorWindow> openEditor (const juce::StringArray& more = {});

    /** The same editor under the tests' bare host (tests/host/barehost), which holds it open until
        finish() ends its input and then closes it in the order given. */
    std::unique_ptr<RealEditorWindow> openEditorInBareHost (const juce::String& order);

    /** A point of the editor's design space (915 x 585) in window pixels. */
    juce::Point<int> at (int x, int y) const;
    juce::Rectangle<int> area (int x, int y, int w, int h) const { return { at (x, y), at (x + w, y + h) }; }

    /** Whether the save window is open: its light panel shows over the dark editor. */
    bool saveWindowShows (RealEditorWindow& tool) const;

    /** Clicks the top bar's Save once and waits until the save window shows; false when it did
        not within the give-up bound. */
    bool openSaveWindow (RealEditorWindow& tool) const;

    /** The preset browser's panel and its table, in window pixels. */
    juce::Rectangle<int> browserPanel() const { return area (32, 42, 850, 500); }
    juce::Rectangle<int> browserTable() const { return area (40, 140, 830, 390); }

    /** Opens the preset browser from the preset box, clicks its Search field and types text there,
        waiting after each step until the table is still; false, with the test failed, when the
        browser does not open. */
    bool openBrowserAndSearch (RealEditorWindow& tool, const juce::String& text) const;

    static bool keys (RealEditorWindow& tool, const juce::StringArray& names);
    static bool type (RealEditorWindow& tool, const juce::String& text);

    double scale = 1.0;

private:
    /** Starts the tool (start makes it) and waits until its editor shows its whole panel. */
    std::unique_ptr<RealEditorWindow> shown (const std::function<std::unique_ptr<RealEditorWindow>()>& start);
};

/** "VST2_openbox", "CLAP_noWindowManager", "VST2_i3", ... */
std::string keyboardSetupName (const ::testing::TestParamInfo<KeyboardSetup>& info);

/** Every deliverable, without a window manager and under openbox. */
inline auto everyKeyboardSetup()
{
    return ::testing::Combine (::testing::ValuesIn (getDeliverables()),
                               ::testing::Values (RealEditorWindow::WindowManager::none, RealEditorWindow::WindowManager::openbox));
}
} // namespace tumbalo::host
