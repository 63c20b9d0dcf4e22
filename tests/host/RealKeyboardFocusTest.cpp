// Where the keyboard goes in the real editor window of each deliverable, in a plain host window on
// an X server with a window manager (openbox, as in a desktop session) and without one, driven by
// real X clicks and key presses (xdotool):
// - after each box of the save window (the overwrite question, a refusal), closed each way, the
//   name field has the keyboard again, and a click on it always gives it the keyboard;
// - while the import chooser is open it owns the keys: the arrows move its own selection, Return
//   imports the archive picked that way, Escape closes it alone and the browser behind it never
//   sees a key;
// - Tab walks the pattern-name window's field and keys, and a letter typed on a key goes nowhere.
// Each verdict is a file the plug-in wrote (or did not): a preset, an imported bank, a pattern.

#include "HostTestSupport.h"
#include "RealKeyboardFixture.h"
#include "TestSupport.h"

#include "framework/settings/GlobalSettings.h"

using namespace tumbalo::host;

namespace
{
class RealKeyboardFocus : public RealKeyboardFixture
{
};

/** An archive holding one preset in a bank of its own. */
void writeBankArchive (const juce::File& archive, const juce::String& bank, const juce::String& preset)
{
    juce::ZipFile::Builder builder;
    builder.addEntry (new juce::MemoryInputStream (juce::MemoryBlock ("<Tumbalo_SETTINGS Version=\"1\"/>", 31), true), 9,
                      bank + "/" + preset + ".olp", juce::Time::getCurrentTime());
    archive.deleteFile();
    juce::FileOutputStream out (archive);
    ASSERT_TRUE (out.openedOk());
    ASSERT_TRUE (builder.writeToStream (out, nullptr));
}
} // namespace

TEST_P (RealKeyboardFocus, TypingGoesOnInTheNameFieldAfterEveryBoxClosedEveryWay)
{
    const auto user = GlobalSettings().getPresetsFolder().getChildFile ("User");
    ASSERT_TRUE (user.createDirectory());
    ASSERT_TRUE (user.getChildFile ("Alpha.olp").replaceWithText ("<Tumbalo_SETTINGS Version=\"1\"/>"));

    auto tool = openEditor();
    ASSERT_NE (tool, nullptr);

    enum class Close { escape, returnKey, clickOk, clickCancel };
    struct Case
    {
        const char* box;             // the box's title
        Close close;
        bool clickFieldFirst;        // a click on the field before typing
    };
    // The overwrite question comes for an existing name ("Alpha"), the refusal for an empty one.
    const Case cases[] {
        { "Overwrite Preset", Close::escape, false },
        { "Overwrite Preset", Close::clickCancel, false },
        { "Overwrite Preset", Close::escape, true },
        { "Problem saving preset", Close::returnKey, false },
        { "Problem saving preset", Close::escape, false },
        { "Problem saving preset", Close::clickOk, false },
        { "Problem saving preset", Close::clickOk, true },
    };

    int number = 0;
    for (const auto& c : cases)
    {
        const auto saved = user.getChildFile ("Typed " + juce::String (++number) + ".olp");
        SCOPED_TRACE (juce::String (c.box) + ", case " + juce::String (number));

        ASSERT_TRUE (openSaveWindow (*tool)) << tool->getOutput() << tool->getErrors();

        // The name typed into the focused field, then the window's Save key clicked.
        EXPECT_TRUE (keys (*tool, { "ctrl+a", "BackSpace" }));
        if (juce::String (c.box) == "Overwrite Preset")
        {
            EXPECT_TRUE (type (*tool, "Alpha"));
        }
        EXPECT_TRUE (tool->click (at (560, 396)));

        std::pair<juce::uint64, juce::Rectangle<int>> box;
        ASSERT_TRUE (waitUntil ([&] { box = tool->findShownWindow (c.box); return box.first != 0; }))
            << "no box \"" << c.box << "\" showed";

        // The box's keys lie along its foot, OK left of Cancel (OK alone in the middle when it is
        // the only one).
        const auto boxWidth = box.second.getWidth();
        const auto twoKeys = juce::String (c.box) == "Overwrite Preset";
        const auto keyY = box.second.getHeight() - 30;
        const auto okX = twoKeys ? boxWidth / 2 - 48 : boxWidth / 2;
        const auto cancelX = boxWidth / 2 + 48;
        const auto clickInBox = [&] (int x, int y)
        {
            return tool->xdotool ({ "mousemove", "--sync", "--window", juce::String (box.first), juce::String (x), juce::String (y),
                                    "click", "1" }) == 0;
        };

        const auto boxHasGone = [&] (int timeoutMs) { return waitUntil ([&] { return tool->findShownWindow (c.box).first == 0; }, timeoutMs); };
        if (c.close == Close::escape || c.close == Close::returnKey)
        {
            EXPECT_TRUE (keys (*tool, { c.close == Close::escape ? "Escape" : "Return" }));
            ASSERT_TRUE (boxHasGone (RealEditorWindow::giveUpBoundMs)) << "the box did not close";
        }
        else
        {
            // A window manager may still be placing a box that has just shown, so that a click at
            // where it was finds no key: such a click is given again where the box now lies.
            bool gone = false;
            for (int attempt = 0; attempt < 10 && ! gone; ++attempt)
            {
                if (attempt > 0)
                    box = tool->findShownWindow (c.box);
                if (box.first != 0)
                {
                    EXPECT_TRUE (clickInBox (c.close == Close::clickOk ? okX : cancelX, keyY));
                }
                gone = boxHasGone (3000 * (attempt + 1));   // longer each time, for a busy machine
            }
            ASSERT_TRUE (gone) << "the box did not close";
        }

        if (c.clickFieldFirst)
        {
            EXPECT_TRUE (tool->click (at (495, 223)));
        }

        // What is typed now lands in the name field: Return there saves under that name.
        EXPECT_TRUE (keys (*tool, { "ctrl+a" }));
        EXPECT_TRUE (type (*tool, saved.getFileNameWithoutExtension()));
        EXPECT_TRUE (keys (*tool, { "Return" }));
        EXPECT_TRUE (waitUntil ([&] { return saved.existsAsFile(); }))
            << "the keys typed after the box went elsewhere: no " << saved.getFullPathName();

        // The window closes after saving; one left open (keys lost) is closed for the next case.
        if (! waitUntil ([&] { return ! saveWindowShows (*tool); }, 5000))
        {
            EXPECT_TRUE (tool->click (at (20, 570)));
        }
        ASSERT_TRUE (waitUntil ([&] { return ! saveWindowShows (*tool); }));
    }

    ASSERT_EQ (tool->finish(), 0) << tool->getOutput() << tool->getErrors();
}

TEST_P (RealKeyboardFocus, TheImportChooserOwnsTheKeysWhileItIsOpenAndEscapeClosesItAlone)
{
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    ASSERT_TRUE (documents.createDirectory());
    for (int n = 1; n <= 3; ++n)
        writeBankArchive (documents.getChildFile ("bank_" + juce::String (n) + ".zip"), "Keys Bank " + juce::String (n), "Kit " + juce::String (n));
    const auto presets = GlobalSettings().getPresetsFolder();
    for (int n = 1; n <= 3; ++n)
        presets.getChildFile ("Keys Bank " + juce::String (n)).deleteRecursively();
    const auto user = presets.getChildFile ("User");
    ASSERT_TRUE (user.createDirectory());
    for (auto name : { "First", "Second", "Third" })
        ASSERT_TRUE (user.getChildFile (juce::String (name) + ".olp").replaceWithText ("<Tumbalo_SETTINGS Version=\"1\"/>"));

    auto tool = openEditor ({ "--editor-scale", "2" });
    ASSERT_NE (tool, nullptr);

    // The browser, then its import key at the foot of the banks.
    const auto panelArea = area (32, 42, 850, 500);
    auto before = tool->capture();
    EXPECT_TRUE (tool->click (at (445, 34)));
    ASSERT_TRUE (tool->waitForChange (before, panelArea)) << "the browser did not open";
    ASSERT_TRUE (tool->waitForStill (panelArea));

    const auto middle = area (300, 200, 300, 180);
    const auto openChooser = [&]
    {
        const auto shown = tool->capture();
        EXPECT_TRUE (tool->click (at (145, 516)));
        return tool->waitForChange (shown, middle) && tool->waitForStill (panelArea);
    };
    ASSERT_TRUE (openChooser()) << "the import chooser did not open";

    // A click on the first row ("bank_1.zip"), two Downs: the chooser's selection moves to
    // "bank_3.zip", and Return imports that one.
    // The folder is read on a thread of its own: the row is clicked until it shows it is selected.
    const auto firstRow = area (200, 147, 200, 10);
    bool picked = false;
    for (int attempt = 0; attempt < 20 && ! picked; ++attempt)
    {
        const auto unpicked = tool->capture();
        EXPECT_TRUE (tool->click (at (300, 152)));
        picked = tool->waitForChange (unpicked, firstRow, 1500 * (attempt + 1));
    }
    ASSERT_TRUE (picked) << "the first row never showed as selected";
    EXPECT_TRUE (keys (*tool, { "Down", "Down" }));
    EXPECT_TRUE (keys (*tool, { "Return" }));
    EXPECT_TRUE (waitUntil ([&] { return presets.getChildFile ("Keys Bank 3").isDirectory(); }))
        << "the arrows and Return did not work in the chooser";
    EXPECT_FALSE (presets.getChildFile ("Keys Bank 1").exists());
    EXPECT_FALSE (presets.getChildFile ("Keys Bank 2").exists());

    // Escape closes the chooser and leaves the browser open, as it was.
    ASSERT_TRUE (tool->waitForStill (panelArea));
    const auto withBrowser = tool->capture();
    ASSERT_TRUE (openChooser()) << "the import chooser did not open again";
    const auto withChooser = tool->capture();
    EXPECT_TRUE (keys (*tool, { "Escape" }));
    ASSERT_TRUE (tool->waitForChange (withChooser, middle)) << "Escape did not close the chooser";
    ASSERT_TRUE (tool->waitForStill (panelArea));
    const auto after = tool->capture();
    int differing = 0;
    for (int y = middle.getY(); y < middle.getBottom(); ++y)
        for (int x = middle.getX(); x < middle.getRight(); ++x)
            differing += after.getPixelAt (x, y).getARGB() != withBrowser.getPixelAt (x, y).getARGB() ? 1 : 0;
    EXPECT_LT (differing, middle.getWidth() * middle.getHeight() / 50) << "the browser is not shown as before the chooser";

    ASSERT_EQ (tool->finish(), 0) << tool->getOutput() << tool->getErrors();
    for (int n = 1; n <= 3; ++n)
    {
        presets.getChildFile ("Keys Bank " + juce::String (n)).deleteRecursively();
        documents.getChildFile ("bank_" + juce::String (n) + ".zip").deleteFile();
    }
}

TEST_P (RealKeyboardFocus, TabWalksThePatternNameWindowAndALetterTypedOnAKeyGoesNowhere)
{
    const auto patterns = GlobalSettings().getPatternsFolder();
    for (auto name : { "Tabbed", "Tabbedx" })
        patterns.getChildFile (juce::String (name) + ".ptr").deleteFile();

    auto tool = openEditor();
    ASSERT_NE (tool, nullptr);

    // The Patterns menu, its first item "Save Pattern".
    const auto before = tool->capture();
    EXPECT_TRUE (tool->click (at (202, 385)));
    ASSERT_TRUE (tool->waitForChange (before, area (150, 380, 200, 60))) << "the Patterns menu did not open";
    ASSERT_TRUE (tool->waitForStill (area (150, 380, 300, 120)));
    EXPECT_TRUE (tool->click (at (230, 404)));

    // The window's field has the keyboard: the name, then nine Tabs (round field, Cancel and Save
    // three times, back on the field), two more onto Save, a letter that Save takes for itself,
    // and Return on Save.
    const auto box = area (342, 238, 230, 108);
    ASSERT_TRUE (tool->waitForChange (before, box)) << "the pattern-name window did not open";
    ASSERT_TRUE (tool->waitForStill (box));
    EXPECT_TRUE (type (*tool, "Tabbed"));
    juce::StringArray tabs;
    for (int i = 0; i < 11; ++i)
        tabs.add ("Tab");
    EXPECT_TRUE (keys (*tool, tabs));
    EXPECT_TRUE (type (*tool, "x"));
    EXPECT_TRUE (keys (*tool, { "Return" }));

    EXPECT_TRUE (waitUntil ([&] { return patterns.getChildFile ("Tabbed.ptr").existsAsFile(); }))
        << "Return on Save did not save the name typed";
    EXPECT_FALSE (patterns.getChildFile ("Tabbedx.ptr").existsAsFile()) << "the letter typed on Save landed in the field";

    ASSERT_EQ (tool->finish(), 0) << tool->getOutput() << tool->getErrors();
    for (auto name : { "Tabbed", "Tabbedx" })
        patterns.getChildFile (juce::String (name) + ".ptr").deleteFile();
}

TEST_P (RealKeyboardFocus, SpaceOnAFocusedKeyOfThePatternNameWindowPressesIt)
{
    const auto patterns = GlobalSettings().getPatternsFolder();
    for (auto name : { "Spaced", "Dropped" })
        patterns.getChildFile (juce::String (name) + ".ptr").deleteFile();

    auto tool = openEditor();
    ASSERT_NE (tool, nullptr);

    const auto box = area (342, 238, 230, 108);
    const auto openWindow = [&]
    {
        // The Patterns menu, its first item "Save Pattern".
        const auto before = tool->capture();
        EXPECT_TRUE (tool->click (at (202, 385)));
        EXPECT_TRUE (tool->waitForChange (before, area (150, 380, 200, 60))) << "the Patterns menu did not open";
        EXPECT_TRUE (tool->waitForStill (area (150, 380, 300, 120)));
        EXPECT_TRUE (tool->click (at (230, 404)));
        return tool->waitForChange (before, box) && tool->waitForStill (box);
    };

    // Tab from the field reaches Cancel: Space there closes the window and saves nothing.
    ASSERT_TRUE (openWindow()) << "the pattern-name window did not open";
    EXPECT_TRUE (type (*tool, "Dropped"));
    EXPECT_TRUE (keys (*tool, { "Tab" }));
    ASSERT_TRUE (tool->waitForStill (box));
    const auto onCancel = tool->capture();
    EXPECT_TRUE (keys (*tool, { "space" }));
    EXPECT_TRUE (tool->waitForChange (onCancel, box)) << "Space on Cancel did not close the window";
    ASSERT_TRUE (tool->waitForStill (box));

    // Two Tabs reach Save: Space there saves the name typed.
    ASSERT_TRUE (openWindow()) << "the pattern-name window did not open again";
    EXPECT_TRUE (type (*tool, "Spaced"));
    EXPECT_TRUE (keys (*tool, { "Tab", "Tab", "space" }));
    EXPECT_TRUE (waitUntil ([&] { return patterns.getChildFile ("Spaced.ptr").existsAsFile(); })) << "Space on Save did not save";
    EXPECT_FALSE (patterns.getChildFile ("Dropped.ptr").existsAsFile()) << "Space on Cancel saved";

    ASSERT_EQ (tool->finish(), 0) << tool->getOutput() << tool->getErrors();
    for (auto name : { "Spaced", "Dropped" })
        patterns.getChildFile (juce::String (name) + ".ptr").deleteFile();
}

INSTANTIATE_TEST_SUITE_P (Deliverables, RealKeyboardFocus,
                          everyKeyboardSetup(), keyboardSetupName);
