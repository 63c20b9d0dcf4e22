// The field the user clicks is the field that types, in the real editor window of each deliverable,
// in a plain host window on an X server with a window manager (openbox, which moves the X focus to
// the host's window on every click there) and without one, driven by real X clicks and key presses
// (xdotool):
// - each field of the save window, clicked in turn (after Tab too), the New Bank field included,
//   keeps what is typed after the click, as the saved preset shows;
// - the browser's Search takes what is typed after a click on it, and gets the keyboard back after
//   a box that a click on the browser's Delete key opened, as the narrowed table shows.

#include "HostTestSupport.h"
#include "RealKeyboardFixture.h"

#include "framework/settings/GlobalSettings.h"

#include <juce_audio_processors/juce_audio_processors.h>

using namespace tumbalo::host;

namespace
{
class RealClickedField : public RealKeyboardFixture
{
};
} // namespace

TEST_P (RealClickedField, EachFieldOfTheSaveWindowTypesWhatIsTypedAfterAClickOnIt)
{
    const auto user = GlobalSettings().getPresetsFolder().getChildFile ("User");
    ASSERT_TRUE (user.createDirectory());
    const auto name = "Clicked " + formatOf (deliverable());
    const auto saved = user.getChildFile (name + ".olp");
    saved.deleteFile();

    auto tool = openEditor();
    ASSERT_NE (tool, nullptr);

    ASSERT_TRUE (openSaveWindow (*tool)) << tool->getOutput() << tool->getErrors();

    // The fields' rows: name, (bank, category, rating,) tags, author.
    const auto nameField = at (500, 223), tagsField = at (500, 335), authorField = at (500, 363);

    // Tab first takes the keyboard to the tags field; each click then moves it to the field clicked,
    // the name field included, where the name (selected when the window opened) is replaced.
    EXPECT_TRUE (keys (*tool, { "Tab", "Tab", "Tab" }));
    EXPECT_TRUE (tool->click (authorField));
    EXPECT_TRUE (type (*tool, "Ann"));
    EXPECT_TRUE (tool->click (tagsField));
    EXPECT_TRUE (keys (*tool, { "End" }));
    EXPECT_TRUE (type (*tool, "tg"));
    EXPECT_TRUE (tool->click (nameField));
    EXPECT_TRUE (keys (*tool, { "ctrl+a" }));
    EXPECT_TRUE (type (*tool, name));
    EXPECT_TRUE (tool->click (tagsField));
    EXPECT_TRUE (keys (*tool, { "End" }));
    EXPECT_TRUE (type (*tool, ", live"));
    EXPECT_TRUE (tool->click (nameField));
    EXPECT_TRUE (keys (*tool, { "End", "Return" }));   // Return in the name field saves

    ASSERT_TRUE (waitUntil ([&] { return saved.existsAsFile(); }))
        << "no preset was saved at " << saved.getFullPathName() << "; the user folder holds: "
        << user.findChildFiles (juce::File::findFiles, false).size() << " files\n" << tool->getOutput() << tool->getErrors();

    // The writer finishes the file with its metadata right after creating it.
    std::unique_ptr<juce::XmlElement> metadata;
    waitUntil ([&]
    {
        if (auto xml = juce::parseXML (saved))
            if (auto* m = xml->getChildByName ("PresetMetadata"))
                metadata = std::make_unique<juce::XmlElement> (*m);
        return metadata != nullptr;
    }, 10000);
    ASSERT_NE (metadata, nullptr) << saved.loadFileAsString();
    EXPECT_EQ (metadata->getStringAttribute ("tags"), "tg, live");
    EXPECT_EQ (metadata->getStringAttribute ("author"), "Ann");

    ASSERT_EQ (tool->finish(), 0) << tool->getOutput() << tool->getErrors();
    saved.deleteFile();
}

TEST_P (RealClickedField, TheNewBankFieldTypesWhatIsTypedAfterAClickOnIt)
{
    const auto root = GlobalSettings().getPresetsFolder();
    const auto bank = root.getChildFile ("Fresh " + formatOf (deliverable()));
    bank.deleteRecursively();
    const auto saved = bank.getChildFile ("Banked.olp");

    auto tool = openEditor();
    ASSERT_NE (tool, nullptr);

    ASSERT_TRUE (openSaveWindow (*tool)) << tool->getOutput() << tool->getErrors();

    // Tab to the bank list, Up to its first item "New Bank...": the window grows by the New Bank
    // field's row (name, bank, new bank, category, rating, tags, author).
    // The panel's top edge then lies 14 pixels higher, over what was the dark editor.
    const auto panel = area (297, 140, 320, 300);
    EXPECT_TRUE (keys (*tool, { "Tab", "Up" }));
    ASSERT_TRUE (tool->waitForPicture ([&] (const juce::Image& picture)
    {
        const auto probe = at (560, 151);
        return picture.getBounds().contains (probe) && picture.getPixelAt (probe.x, probe.y).getBrightness() > 0.8f;
    })) << "the New Bank field did not show";
    ASSERT_TRUE (tool->waitForStill (panel));

    const auto nameField = at (500, 209), newBankField = at (500, 265);
    EXPECT_TRUE (tool->click (newBankField));
    EXPECT_TRUE (type (*tool, bank.getFileName()));
    EXPECT_TRUE (tool->click (nameField));
    EXPECT_TRUE (keys (*tool, { "ctrl+a" }));
    EXPECT_TRUE (type (*tool, "Banked"));
    EXPECT_TRUE (keys (*tool, { "Return" }));

    EXPECT_TRUE (waitUntil ([&] { return saved.existsAsFile(); }))
        << "no preset was saved at " << saved.getFullPathName() << "\n" << tool->getOutput() << tool->getErrors();

    ASSERT_EQ (tool->finish(), 0) << tool->getOutput() << tool->getErrors();
    bank.deleteRecursively();
}

TEST_P (RealClickedField, TheBrowsersSearchTypesAfterAClickOnItAndAfterABoxItsDeleteKeyOpened)
{
    const auto user = GlobalSettings().getPresetsFolder().getChildFile ("User");
    ASSERT_TRUE (user.createDirectory());
    const juce::StringArray presets { "Alpha Kit", "Bravo", "Charm", "Chime", "Chord" };
    for (const auto& preset : presets)
        ASSERT_TRUE (user.getChildFile (preset + ".olp").replaceWithText ("<Tumbalo_SETTINGS Version=\"1\"/>"));

    TemporaryFolder temp;
    const auto stateFile = temp.getFile ("state.bin");
    auto tool = openEditor ({ "--save-state", stateFile.getFullPathName() });
    ASSERT_NE (tool, nullptr);

    // A click on Search, then "Ch": the table narrows to Charm, Chime and Chord.
    const auto panelArea = browserPanel();
    const auto tableArea = browserTable();
    ASSERT_TRUE (openBrowserAndSearch (*tool, "Ch"));
    juce::Image before;

    // The Delete key opens a box (the question, or why there is none); closed with Escape, the
    // keys typed next go on in Search: "Cho" leaves Chord alone.
    EXPECT_TRUE (tool->click (at (858, 111)));
    std::pair<juce::uint64, juce::Rectangle<int>> box;
    const auto findBox = [&]
    {
        for (auto title : { "Delete Preset", "Preset Browser" })
            if (box = tool->findShownWindow (title); box.first != 0)
                return true;
        return false;
    };
    ASSERT_TRUE (waitUntil (findBox)) << "the Delete key opened no box";
    EXPECT_TRUE (keys (*tool, { "Escape" }));
    ASSERT_TRUE (waitUntil ([&] { return ! findBox(); })) << "Escape did not close the box";
    ASSERT_TRUE (tool->waitForStill (tableArea));
    before = tool->capture();
    EXPECT_TRUE (type (*tool, "o"));
    ASSERT_TRUE (tool->waitForChange (before, tableArea)) << "what was typed after the box did not reach Search";
    ASSERT_TRUE (tool->waitForStill (tableArea));

    // The table's first row is then Chord (with "Ch" lost it would be Bravo, with "o" lost Charm):
    // a click on it loads it.
    before = tool->capture();
    EXPECT_TRUE (tool->click (at (460, 163)));
    ASSERT_TRUE (tool->waitForChange (before, panelArea)) << "the click on the first row showed nothing";

    ASSERT_EQ (tool->finish(), 0) << tool->getOutput() << tool->getErrors();
    juce::MemoryBlock chunk;
    ASSERT_TRUE (stateFile.loadFileAsData (chunk));
    const auto state = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());
    ASSERT_NE (state, nullptr);
    EXPECT_EQ (state->getStringAttribute ("Preset"), user.getChildFile ("Chord.olp").getFullPathName());
    for (const auto& preset : presets)
        user.getChildFile (preset + ".olp").deleteFile();
}

INSTANTIATE_TEST_SUITE_P (Deliverables, RealClickedField,
                          everyKeyboardSetup(), keyboardSetupName);
