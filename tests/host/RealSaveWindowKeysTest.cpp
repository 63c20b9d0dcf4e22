// The save-preset window in the real editor window of each deliverable, with openbox and without a
// window manager, driven by real X key presses (xdotool), judged by the preset file it saves:
// - Tab and Shift+Tab move through its fields in reading order and each field keeps what is typed;
// - a box closed with Alt+F4, the keys pressed and let go as a hand does (Alt down, F4 down, Alt
//   up, F4 up) or as one chord, leaves no Alt held: the name typed next and Return save;
// - a click inside a field's text puts the caret there, and when the keyboard comes back to the
//   field (from another window, after a box) the text and caret are as the user left them, so the
//   next key adds to the text; Return in the tags field saves.

#include "HostTestSupport.h"
#include "RealKeyboardFixture.h"
#include "TestSupport.h"

#include "framework/look/CorvelLookAndFeel.h"
#include "framework/settings/GlobalSettings.h"

using namespace tumbalo::host;

namespace
{
class RealSaveWindowKeys : public RealKeyboardFixture
{
protected:
    /** The metadata of a preset once its writer has finished it (the element comes right after
        the file); null when it never does. */
    static std::unique_ptr<juce::XmlElement> metadataOf (const juce::File& preset)
    {
        std::unique_ptr<juce::XmlElement> metadata;
        waitUntil ([&]
        {
            if (auto xml = juce::parseXML (preset))
                if (auto* m = xml->getChildByName ("PresetMetadata"))
                    metadata = std::make_unique<juce::XmlElement> (*m);
            return metadata != nullptr;
        });
        return metadata;
    }

    /** Waits for the box with the given title to show (shown true) or to go. */
    static bool waitForBox (RealEditorWindow& tool, const juce::String& title, bool shown)
    {
        return waitUntil ([&] { return (tool.findShownWindow (title).first != 0) == shown; });
    }

    // The fields' rows in the design space: name, (bank, category, rating,) tags, author; the Save key.
    juce::Point<int> nameField() const { return at (500, 223); }
    juce::Point<int> tagsField() const { return at (500, 335); }
    juce::Point<int> saveKey() const { return at (560, 396); }
};
} // namespace

TEST_P (RealSaveWindowKeys, TabAndShiftTabWalkTheFieldsAndEachKeepsWhatIsTyped)
{
    const auto name = "Tab Order " + formatOf (deliverable());
    const auto preset = GlobalSettings().getPresetsFolder().getChildFile ("User/" + name + ".olp");
    preset.deleteFile();

    auto tool = openEditor();
    ASSERT_NE (tool, nullptr);
    ASSERT_TRUE (openSaveWindow (*tool)) << tool->getOutput() << tool->getErrors();

    // The name field has the focus and its text selected, so typing replaces it; the other fields
    // select their text when Tab brings the focus.
    EXPECT_TRUE (type (*tool, name));
    EXPECT_TRUE (keys (*tool, { "Tab", "Tab", "Tab" }));       // bank, category, tags
    EXPECT_TRUE (type (*tool, "dry, live"));
    EXPECT_TRUE (keys (*tool, { "Tab" }));                     // author
    EXPECT_TRUE (type (*tool, "Ann"));
    EXPECT_TRUE (keys (*tool, { "shift+Tab", "shift+Tab", "shift+Tab", "shift+Tab" }));   // back to the name
    EXPECT_TRUE (keys (*tool, { "Return" }));                  // Return in the name field saves
    ASSERT_TRUE (waitUntil ([&preset] { return preset.existsAsFile(); }))
        << "no preset was saved at " << preset.getFullPathName() << "\n" << tool->getOutput() << tool->getErrors();

    const auto metadata = metadataOf (preset);
    ASSERT_NE (metadata, nullptr) << preset.loadFileAsString();
    EXPECT_EQ (metadata->getStringAttribute ("tags"), "dry, live");
    EXPECT_EQ (metadata->getStringAttribute ("author"), "Ann");

    ASSERT_EQ (tool->finish(), 0) << tool->getOutput() << tool->getErrors();
    preset.deleteFile();
}

TEST_P (RealSaveWindowKeys, AfterAltF4ClosedABoxTheNameTypedAndReturnSave)
{
    const auto user = GlobalSettings().getPresetsFolder().getChildFile ("User");
    ASSERT_TRUE (user.createDirectory());

    auto tool = openEditor();
    ASSERT_NE (tool, nullptr);
    ASSERT_TRUE (openSaveWindow (*tool)) << tool->getOutput() << tool->getErrors();

    const struct { const char* how; juce::StringArray keys; } cases[] {
        { "Alt down, F4 down, Alt up, F4 up", { "keydown", "--delay", "80", "Alt_L", "F4", "keyup", "--delay", "80", "Alt_L", "F4" } },
        { "the chord alt+F4", { "key", "alt+F4" } },
    };
    const juce::String box ("Problem saving preset");

    int number = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.how);
        const auto name = "Alt Closed " + juce::String (++number) + " " + formatOf (deliverable());
        const auto preset = user.getChildFile (name + ".olp");
        preset.deleteFile();

        // An empty name brings the refusal.
        EXPECT_TRUE (tool->click (nameField()));
        EXPECT_TRUE (keys (*tool, { "ctrl+a", "BackSpace" }));
        EXPECT_TRUE (tool->click (saveKey()));
        ASSERT_TRUE (waitForBox (*tool, box, true)) << "no box \"" << box << "\" showed";
        // A user closes the box that has the keyboard; one shown without it leaves Alt+F4 to
        // close the host's window instead.
        const auto boxWindow = juce::String (tool->findShownWindow (box).first);
        ASSERT_TRUE (waitUntil ([&] { return tool->xdotoolOutput ({ "getwindowfocus" }).trim() == boxWindow; }))
            << "the box showed without the keyboard; the X focus is on " << tool->xdotoolOutput ({ "getwindowfocus" });

        EXPECT_EQ (tool->xdotool (c.keys), 0);
        ASSERT_TRUE (waitForBox (*tool, box, false)) << "Alt+F4 did not close the box";

        EXPECT_TRUE (type (*tool, name));
        EXPECT_TRUE (keys (*tool, { "Return" }));
        EXPECT_TRUE (waitUntil ([&] { return preset.existsAsFile(); }))
            << "nothing was saved: the name or Return came with Alt held; the user folder holds "
            << user.findChildFiles (juce::File::findFiles, false).size() << " files";
        if (! preset.existsAsFile())
        {
            // Whatever came instead (a box, a changed name), put back to the case's start.
            if (tool->findShownWindow (box).first != 0)
            {
                EXPECT_TRUE (keys (*tool, { "Escape" }));
            }
            waitForBox (*tool, box, false);
        }
        else
        {
            // The window closed with the save: open it again for the next case.
            ASSERT_TRUE (waitUntil ([&] { return ! saveWindowShows (*tool); }));
            if (number < (int) std::size (cases))
            {
                ASSERT_TRUE (openSaveWindow (*tool));
            }
        }
    }

    ASSERT_EQ (tool->finish(), 0) << tool->getOutput() << tool->getErrors();
}

TEST_P (RealSaveWindowKeys, TextAndCaretStayAsTheUserLeftThemWhenTheKeyboardComesBack)
{
    const auto user = GlobalSettings().getPresetsFolder().getChildFile ("User");
    ASSERT_TRUE (user.createDirectory());
    const auto preset = user.getChildFile ("Alpha.olp");
    ASSERT_TRUE (preset.replaceWithText ("<Tumbalo_SETTINGS Version=\"1\"/>"));

    auto tool = openEditor();
    ASSERT_NE (tool, nullptr);
    ASSERT_TRUE (openSaveWindow (*tool)) << tool->getOutput() << tool->getErrors();

    EXPECT_TRUE (tool->click (nameField()));
    EXPECT_TRUE (keys (*tool, { "ctrl+a" }));
    EXPECT_TRUE (type (*tool, "Alpha"));

    // "abc" in the tags, then a click between "a" and "b" (the field's text starts 6 pixels into
    // the field, which starts at 387) and "X".
    EXPECT_TRUE (tool->click (tagsField()));
    EXPECT_TRUE (type (*tool, "abc"));
    const auto a = corvel::CorvelLookAndFeel::regularFont (12.0f).getStringWidthFloat ("a");
    EXPECT_TRUE (tool->click ({ juce::roundToInt ((393.0f + a) * (float) scale), tagsField().y }));
    EXPECT_TRUE (type (*tool, "X"));

    // The X focus goes to the host's window and comes back to the plug-in's, as a host gives it.
    // (A window manager answers a focus set on a window it does not manage by taking it back to
    // the host's window; how the keyboard comes back there is the business of other tests.)
    juce::String expected ("aXYZbc");
    if (manager() == WindowManager::none)
    {
        const auto fieldWindow = tool->xdotoolOutput ({ "getwindowfocus" }).trim();
        ASSERT_TRUE (fieldWindow.containsOnly ("0123456789") && fieldWindow.isNotEmpty()) << fieldWindow;
        EXPECT_EQ (tool->xdotool ({ "windowfocus", "--sync", juce::String (tool->getWindowId()) }), 0);
        EXPECT_EQ (tool->xdotool ({ "windowfocus", "--sync", fieldWindow }), 0);
        EXPECT_TRUE (type (*tool, "Y"));
    }
    else
    {
        expected = "aXZbc";
    }

    // The overwrite question for "Alpha", closed with Escape; typing goes on where it was.
    EXPECT_TRUE (tool->click (saveKey()));
    ASSERT_TRUE (waitForBox (*tool, "Overwrite Preset", true)) << "no overwrite question showed";
    EXPECT_TRUE (keys (*tool, { "Escape" }));
    ASSERT_TRUE (waitForBox (*tool, "Overwrite Preset", false));
    EXPECT_TRUE (type (*tool, "Z"));

    // Return in the tags field saves: the question again, answered with Return.
    const auto before = preset.getLastModificationTime();
    EXPECT_TRUE (keys (*tool, { "Return" }));
    ASSERT_TRUE (waitForBox (*tool, "Overwrite Preset", true)) << "Return in the tags field did not save";
    EXPECT_TRUE (keys (*tool, { "Return" }));
    ASSERT_TRUE (waitUntil ([&] { return preset.loadFileAsString().contains ("PresetMetadata"); }))
        << "the preset was not overwritten; it was last changed " << before.toString (true, true, true, true);

    const auto metadata = metadataOf (preset);
    ASSERT_NE (metadata, nullptr) << preset.loadFileAsString();
    EXPECT_EQ (metadata->getStringAttribute ("tags"), expected);

    ASSERT_EQ (tool->finish(), 0) << tool->getOutput() << tool->getErrors();
}

INSTANTIATE_TEST_SUITE_P (Deliverables, RealSaveWindowKeys, everyKeyboardSetup(), keyboardSetupName);
