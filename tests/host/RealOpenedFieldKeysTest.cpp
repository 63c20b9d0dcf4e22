// A field that opens for typing takes the keys typed next, whatever opened it, in the real editor
// window of each deliverable, under openbox (which moves the X focus to the host's window on every
// click there, and back, while the field opens) and without a window manager, driven by real X
// clicks and key presses (xdotool):
// - in the browser, after Search was used: the Tags and Name cell editors a double-click opens,
//   and the New Bank and New Category fields its + keys open, as the files they make show;
// - in the save window, the New Bank field that its bank list's menu item opens, as the preset
//   saved into that bank shows.

#include "HostTestSupport.h"
#include "RealKeyboardFixture.h"

#include "framework/settings/GlobalSettings.h"

using namespace tumbalo::host;

namespace
{
class RealOpenedField : public RealKeyboardFixture
{
protected:
    /** A left double click at a point of the window. */
    bool doubleClick (RealEditorWindow& tool, juce::Point<int> point) const
    {
        return tool.xdotool ({ "mousemove", "--sync", "--window", juce::String (tool.getWindowId()), juce::String (point.x),
                               juce::String (point.y), "click", "--repeat", "2", "--delay", "80", "1" }) == 0;
    }

    static juce::String tagsOf (const juce::File& preset)
    {
        if (auto xml = juce::parseXML (preset))
            if (auto* metadata = xml->getChildByName ("PresetMetadata"))
                return metadata->getStringAttribute ("tags");
        return {};
    }
};
} // namespace

TEST_P (RealOpenedField, EachFieldTheBrowserOpensTakesWhatIsTypedNextAfterSearchWasUsed)
{
    const auto root = GlobalSettings().getPresetsFolder();
    const auto user = root.getChildFile ("User");
    ASSERT_TRUE (user.createDirectory());
    const juce::StringArray presets { "Bravo", "Charm", "Chime", "Chord" };
    for (const auto& preset : presets)
        ASSERT_TRUE (user.getChildFile (preset + ".olp").replaceWithText ("<Tumbalo_SETTINGS Version=\"1\"/>"));
    const auto bank = root.getChildFile ("Typed " + formatOf (deliverable()));
    bank.deleteRecursively();

    auto tool = openEditor();
    ASSERT_NE (tool, nullptr);

    // Search narrows the table to Charm, Chime and Chord, and keeps "Ch" while the fields open.
    const auto tableArea = browserTable();
    ASSERT_TRUE (openBrowserAndSearch (*tool, "Ch"));

    // A double-click on the first row's Tags cell opens its editor; Return keeps what was typed.
    EXPECT_TRUE (doubleClick (*tool, at (698, 163)));
    EXPECT_TRUE (type (*tool, "typed"));
    EXPECT_TRUE (keys (*tool, { "Return" }));
    EXPECT_TRUE (waitUntil ([&] { return tagsOf (user.getChildFile ("Charm.olp")) == "typed"; }))
        << "the Tags cell did not take the keys: " << user.getChildFile ("Charm.olp").loadFileAsString();
    ASSERT_TRUE (tool->waitForStill (tableArea));

    // The second row's Name cell renames Chime.
    EXPECT_TRUE (doubleClick (*tool, at (489, 193)));
    EXPECT_TRUE (keys (*tool, { "ctrl+a" }));
    EXPECT_TRUE (type (*tool, "Chimes"));
    EXPECT_TRUE (keys (*tool, { "Return" }));
    EXPECT_TRUE (waitUntil ([&] { return user.getChildFile ("Chimes.olp").existsAsFile(); }))
        << "the Name cell did not take the keys";
    ASSERT_TRUE (tool->waitForStill (tableArea));

    // Banks + opens the New Bank field; the new bank is then the selected one, in which
    // Categories + opens the New Category field.
    EXPECT_TRUE (tool->click (at (145, 111)));
    EXPECT_TRUE (type (*tool, bank.getFileName()));
    EXPECT_TRUE (keys (*tool, { "Return" }));
    EXPECT_TRUE (waitUntil ([&] { return bank.isDirectory(); })) << "the New Bank field did not take the keys";
    ASSERT_TRUE (tool->waitForStill (tableArea));

    EXPECT_TRUE (tool->click (at (317, 111)));
    EXPECT_TRUE (type (*tool, "Grooves"));
    EXPECT_TRUE (keys (*tool, { "Return" }));
    EXPECT_TRUE (waitUntil ([&] { return bank.getChildFile ("Grooves").isDirectory(); }))
        << "the New Category field did not take the keys";

    ASSERT_EQ (tool->finish(), 0) << tool->getOutput() << tool->getErrors();
    for (const auto& preset : { "Bravo", "Charm", "Chime", "Chimes", "Chord" })
        user.getChildFile (juce::String (preset) + ".olp").deleteFile();
    bank.deleteRecursively();
}

TEST_P (RealOpenedField, TheSaveWindowsNewBankFieldTakesWhatIsTypedAfterItsMenuItemIsChosen)
{
    const auto root = GlobalSettings().getPresetsFolder();
    const auto bank = root.getChildFile ("Menu " + formatOf (deliverable()));
    bank.deleteRecursively();

    auto tool = openEditor();
    ASSERT_NE (tool, nullptr);
    ASSERT_TRUE (openSaveWindow (*tool)) << tool->getOutput() << tool->getErrors();

    // The bank list (the second row) opens its menu below it; its first item is "New Bank...".
    const auto menuArea = area (380, 266, 230, 20);
    const auto before = tool->capture();
    EXPECT_TRUE (tool->click (at (500, 251)));
    ASSERT_TRUE (tool->waitForChange (before, menuArea)) << "the bank list's menu did not open";
    ASSERT_TRUE (tool->waitForStill (menuArea));
    EXPECT_TRUE (tool->click (at (500, 277)));

    // Typed at once, with no click on the field: Return there saves into the new bank.
    EXPECT_TRUE (type (*tool, bank.getFileName()));
    EXPECT_TRUE (keys (*tool, { "Return" }));
    EXPECT_TRUE (waitUntil ([&] { return bank.findChildFiles (juce::File::findFiles, true, "*.olp").size() == 1; }))
        << "nothing was saved into " << bank.getFullPathName() << "\n" << tool->getOutput() << tool->getErrors();

    ASSERT_EQ (tool->finish(), 0) << tool->getOutput() << tool->getErrors();
    bank.deleteRecursively();
}

INSTANTIATE_TEST_SUITE_P (Deliverables, RealOpenedField,
                          everyKeyboardSetup(), keyboardSetupName);
