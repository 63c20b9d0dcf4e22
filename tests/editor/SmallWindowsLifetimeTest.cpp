// The main window's small windows exist only while they are needed: an idle editor holds no text
// field (each one keeps juce::Desktop polling the pointer through the X server), yet every window
// opens, shows its content, closes and opens again as before.

#include "OverlaySupport.h"

#include "presets/PresetBrowser.h"
#include "presets/PresetSaveWindow.h"

#include <functional>

using namespace tumbalo::editortest;

namespace
{
int countTextFields (const juce::Component& root)
{
    int count = dynamic_cast<const juce::TextEditor*> (&root) != nullptr ? 1 : 0;
    for (auto* child : root.getChildren())
        count += countTextFields (*child);
    return count;
}

/** Every text field of the process that is in a component tree we can reach: the editor's and
    everything on the desktop. */
int countTextFieldsEverywhere (const juce::Component& editorRoot)
{
    auto count = countTextFields (editorRoot);
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* top = desktop.getComponent (i); top != nullptr && top != &editorRoot && ! top->isParentOf (&editorRoot))
            count += countTextFields (*top);
    return count;
}

struct SmallWindow
{
    const char* name;
    std::function<void (TumbaloPluginWindow&)> open;
    std::function<void (TumbaloPluginWindow&)> close;
    std::function<juce::Component* (TumbaloPluginWindow&)> built;
    bool hasTextFields;
    bool keptAfterClosing;
};

const SmallWindow smallWindows[] {
    { "about",
      [] (TumbaloPluginWindow& w) { w.openAboutWindow(); },
      [] (TumbaloPluginWindow& w) { auto& about = w.aboutWindow.get(); about.mouseDown (pressAt (about, { 2, 2 })); },
      [] (TumbaloPluginWindow& w) -> juce::Component* { return w.aboutWindow.getIfBuilt(); },
      false, false },
    { "pattern name",
      [] (TumbaloPluginWindow& w) { w.showPatternNameWindow(); },
      [] (TumbaloPluginWindow& w) { w.patternNameWindow.get().cancelButton.triggerClick(); },
      [] (TumbaloPluginWindow& w) -> juce::Component* { return w.patternNameWindow.getIfBuilt(); },
      true, false },
    { "settings",
      [] (TumbaloPluginWindow& w) { w.openSettingsWindow(); },
      [] (TumbaloPluginWindow& w) { w.settingsWindow.get().cancelButton->triggerClick(); },
      [] (TumbaloPluginWindow& w) -> juce::Component* { return w.settingsWindow.getIfBuilt(); },
      true, false },
    { "preset save",
      [] (TumbaloPluginWindow& w) { w.savePresetAs(); },
      [] (TumbaloPluginWindow& w) { w.presetSaveWindow.get().cancelButton.triggerClick(); },
      [] (TumbaloPluginWindow& w) -> juce::Component* { return w.presetSaveWindow.getIfBuilt(); },
      true, false },
    { "preset browser",
      [] (TumbaloPluginWindow& w) { w.openPresetBrowser(); },
      [] (TumbaloPluginWindow& w) { w.presetBrowser.get().close(); },
      [] (TumbaloPluginWindow& w) -> juce::Component* { return w.presetBrowser.getIfBuilt(); },
      true, true },
};

class SmallWindowsLifetime : public EditorFixture
{
protected:
    int textFields() { return countTextFieldsEverywhere (*editor); }

    /** Closes and lets the fade and the deferred clean-up run. */
    void closeAndSettle (const SmallWindow& small)
    {
        small.close (window());
        pumpMessagesUntil ([&] { auto* built = small.built (window()); return built == nullptr || (built->isVisible() == false && small.keptAfterClosing); },
                           3000);
        pumpPendingMessages();
    }

    /** The window lies in front of every control of the panel, over all of it. */
    void expectInFrontOfThePanel (juce::Component& small)
    {
        const auto index = window().getIndexOfChildComponent (&small);
        EXPECT_GT (index, window().getIndexOfChildComponent (&window().powerButton));
        EXPECT_GT (index, window().getIndexOfChildComponent (&window().sequencerWindow));
        EXPECT_EQ (small.getBounds(), window().getLocalBounds());
    }
};
} // namespace

TEST_F (SmallWindowsLifetime, AnIdleEditorHoldsNoTextFieldAndNoHiddenWindow)
{
    EXPECT_EQ (textFields(), 0);
    for (const auto& small : smallWindows)
    {
        SCOPED_TRACE (small.name);
        EXPECT_EQ (small.built (window()), nullptr);
    }
}

TEST_F (SmallWindowsLifetime, EachWindowOpensInFrontClosesAndOpensAgain)
{
    for (const auto& small : smallWindows)
    {
        SCOPED_TRACE (small.name);
        for (int opening = 0; opening < 2; ++opening)
        {
            SCOPED_TRACE (opening);
            small.open (window());
            auto* shown = small.built (window());
            ASSERT_NE (shown, nullptr);
            // A click during the opening fade does not close a window yet.
            pumpMessagesUntil ([&] { return shown->getAlpha() == 1.0f; });
            EXPECT_TRUE (shown->isVisible());
            expectInFrontOfThePanel (*shown);
            if (small.hasTextFields)
            {
                EXPECT_GT (textFields(), 0);
            }

            closeAndSettle (small);
            if (small.keptAfterClosing)
            {
                ASSERT_EQ (small.built (window()), shown);
                EXPECT_FALSE (shown->isVisible());
            }
            else
            {
                EXPECT_EQ (small.built (window()), nullptr);
                EXPECT_EQ (textFields(), 0);
            }
        }
    }
}

TEST_F (SmallWindowsLifetime, AWindowBuiltLaterStillTakesItsPlaceInTheOrder)
{
    // The About window comes before the preset browser: opened while the browser shows, it lies
    // behind it, as it did when every window was built with the main window.
    window().openPresetBrowser();
    window().openAboutWindow();
    pumpPendingMessages();

    const auto at = [this] (juce::Component* c) { return window().getIndexOfChildComponent (c); };
    EXPECT_LT (at (window().aboutWindow.getIfBuilt()), at (window().presetBrowser.getIfBuilt()));
    EXPECT_LT (at (window().aboutWindow.getIfBuilt()), at (&window().notificationWindow));
    EXPECT_GT (at (window().aboutWindow.getIfBuilt()), at (&window().powerButton));
}

TEST_F (SmallWindowsLifetime, ReopenedWindowsShowWhatTheyShowedBefore)
{
    // Settings: every opening shows the processor's mapping of that moment, a saved one included.
    window().openSettingsWindow();
    window().settingsWindow.get().noteEditor (2)->setText (SettingsWindow::noteName (63), true);
    window().settingsWindow.get().saveButton->triggerClick();
    pumpMessagesUntil ([this] { return window().settingsWindow.getIfBuilt() == nullptr; });
    EXPECT_EQ (processor.instrumentNote[2].load(), 63);
    window().openSettingsWindow();
    EXPECT_EQ (window().settingsWindow.get().noteEditor (2)->getText(), SettingsWindow::noteName (63));
    window().settingsWindow.get().cancelButton->triggerClick();

    // Pattern name: each opening starts with an empty field.
    window().showPatternNameWindow();
    window().patternNameWindow.get().setPatternName ("Half typed");
    window().patternNameWindow.get().cancelButton.triggerClick();
    pumpMessagesUntil ([this] { return window().patternNameWindow.getIfBuilt() == nullptr; });
    window().showPatternNameWindow();
    EXPECT_TRUE (window().patternNameWindow.get().nameEditor.isEmpty());

    // Preset browser: the search typed before closing is still there.
    window().openPresetBrowser();
    auto& browser = window().presetBrowser.get();
    browser.searchBox.setText ("conga", true);
    pumpPendingMessages();
    browser.close();
    pumpMessagesUntil ([&] { return ! browser.isVisible(); });
    window().openPresetBrowser();
    EXPECT_EQ (&window().presetBrowser.get(), &browser);
    EXPECT_EQ (browser.searchBox.getText(), "conga");
}

TEST_F (SmallWindowsLifetime, ClosingTheEditorWithWindowsOpenIsSafe)
{
    auto& desktop = juce::Desktop::getInstance();
    const auto topLevelBefore = desktop.getNumComponents();

    std::vector<juce::Component::SafePointer<juce::Component>> opened;
    for (const auto& small : smallWindows)
    {
        small.open (window());
        auto* shown = small.built (window());
        ASSERT_NE (shown, nullptr) << small.name;
        EXPECT_TRUE (shown->isVisible()) << small.name;
        opened.emplace_back (shown);
    }

    // A close still fading when the editor goes must not reach the destroyed windows.
    window().aboutWindow.get().mouseDown (pressAt (window().aboutWindow.get(), { 2, 2 }));
    editor.reset();

    // Every window went with the editor, none was left on the desktop, and the fade's last steps
    // find nothing to touch (a stale one would crash here).
    for (size_t i = 0; i < opened.size(); ++i)
        EXPECT_EQ (opened[i].getComponent(), nullptr) << smallWindows[i].name;
    pumpMessagesUntil ([] { return false; }, 400);
    EXPECT_EQ (desktop.getNumComponents(), topLevelBefore);

    // The next editor starts with every window closed and no text field.
    openEditor();
    for (const auto& small : smallWindows)
        EXPECT_EQ (small.built (window()), nullptr) << small.name;
    EXPECT_EQ (textFields(), 0);
}

TEST_F (SmallWindowsLifetime, ScreenshotsOfEachWindowOverThePanel)
{
    const auto panel = window().createComponentSnapshot (window().getLocalBounds(), true, 1.0f);
    writePng (panel, "main-window-1.0");
    for (const auto& small : smallWindows)
    {
        SCOPED_TRACE (small.name);
        small.open (window());
        auto* shown = small.built (window());
        ASSERT_NE (shown, nullptr);
        ASSERT_TRUE (pumpMessagesUntil ([&] { return shown->getAlpha() == 1.0f; }));
        const auto picture = window().createComponentSnapshot (window().getLocalBounds(), true, 1.0f);
        writePng (picture, "small-window-" + juce::String (small.name).replace (" ", "-") + "-1.0");

        // What shows is the window in front of the panel: wherever the window paints opaquely the
        // picture holds its pixels, and a good part of the panel is covered or changed by it.
        const auto own = shown->createComponentSnapshot (shown->getLocalBounds(), true, 1.0f);
        int opaque = 0, asOwn = 0, changed = 0;
        for (int y = 0; y < picture.getHeight(); y += 3)
            for (int x = 0; x < picture.getWidth(); x += 3)
            {
                const auto p = picture.getPixelAt (x, y);
                if (own.getPixelAt (x, y).getAlpha() == 255)
                {
                    ++opaque;
                    asOwn += p == own.getPixelAt (x, y) ? 1 : 0;
                }
                changed += p != panel.getPixelAt (x, y) ? 1 : 0;
            }
        const auto samples = ((picture.getWidth() + 2) / 3) * ((picture.getHeight() + 2) / 3);
        EXPECT_GT (opaque, 200);
        EXPECT_GE (asOwn, opaque * 99 / 100);
        EXPECT_GT (changed, samples / 10);

        closeAndSettle (small);
    }
}
