// The preset browser in the real editor window of each deliverable: real X clicks and typing open
// it, find a preset and load it, and the processor's parameters follow; an exported bank imported
// over itself through the browser's chooser and the overwrite question keeps every preset.

#include "HostTestSupport.h"
#include "RealEditorWindow.h"
#include "RealKeyboardFixture.h"
#include "TestSupport.h"

#include "framework/settings/GlobalSettings.h"
#include "presets/PresetStore.h"

#include <juce_audio_processors/juce_audio_processors.h>

using namespace tumbalo::host;

namespace
{
/** An X server of this test's own for its lifetime: the keyboard input below goes to whichever
    window has the focus, so it must never share a display with other tests' windows. */
class PrivateDisplay
{
public:
    PrivateDisplay()
    {
        previous = juce::SystemStats::getEnvironmentVariable ("DISPLAY", {});

        if (! server.start (juce::StringArray { "Xvfb", "-displayfd", "1", "-screen", "0", "1920x1200x24", "-nolisten", "tcp", "-noreset" },
                            juce::ChildProcess::wantStdOut))
            return;

        juce::String number;
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) tumbalo::test::giveUpMs (tumbalo::test::hangBoundMs);

        while (juce::Time::getMillisecondCounter() < end && ! number.containsChar ('\n'))
        {
            char buffer[16] = {};
            const auto read = server.readProcessOutput (buffer, sizeof (buffer) - 1);
            if (read > 0)
                number += juce::String (buffer, (size_t) read);
            else
                juce::Thread::sleep (10);
        }

        if (number.trim().containsOnly ("0123456789") && number.trim().isNotEmpty())
        {
            display = ":" + number.trim();
            ::setenv ("DISPLAY", display.toRawUTF8(), 1);
        }
    }

    ~PrivateDisplay()
    {
        if (display.isNotEmpty())
            ::setenv ("DISPLAY", previous.toRawUTF8(), 1);
        server.kill();
    }

    bool isReady() const { return display.isNotEmpty(); }

private:
    juce::ChildProcess server;
    juce::String previous, display;
};

class RealBrowser : public HostDeliverable
{
protected:
    void SetUp() override
    {
        if (! RealEditorWindow::haveXdotool())
            GTEST_FAIL() << "xdotool is missing: tools/setup/install-deps.sh installs it";
    }
};
} // namespace

TEST_P (RealBrowser, PickingAPresetWithTheMouseLoadsItIntoTheProcessor)
{
    const auto preset = GlobalSettings().getPresetsFolder().getChildFile ("User/Loud Drive.olp");
    ASSERT_TRUE (preset.getParentDirectory().createDirectory());
    juce::XmlElement xml ("Tumbalo_SETTINGS");
    xml.setAttribute ("Drive", 0.9);
    xml.setAttribute ("MasterGain", 0.2);
    ASSERT_TRUE (xml.writeTo (preset));

    PrivateDisplay display;
    ASSERT_TRUE (display.isReady()) << "Xvfb could not start";

    TemporaryFolder temp;
    const auto stateFile = temp.getFile ("state.bin");
    RealEditorWindow tool ({ "--plugin", deliverable().getFullPathName(), "--editor", "input", "--save-state", stateFile.getFullPathName() });
    ASSERT_TRUE (tool.waitForLine ("Editor window:").isNotEmpty()) << tool.getOutput() << tool.getErrors();

    const auto scale = tool.getWindowSize().getWidth() / 915.0;
    const auto at = [scale] (int x, int y) { return juce::Point<int> (juce::roundToInt (x * scale), juce::roundToInt (y * scale)); };

    // A fresh process first shows the busy overlay while its pictures are decoded.
    ASSERT_TRUE (tool.waitForWholePanel()) << "the panel never showed whole";

    // The preset box opens the browser (its panel fills 32, 42, 850 x 500 of the design space);
    // the search field narrows the table to the one preset; a click on its name loads it. Each
    // step waits for the window to show the previous one's result.
    const auto panelArea = juce::Rectangle<int> (at (32, 42), at (882, 542));
    const auto tableArea = juce::Rectangle<int> (at (40, 140), at (870, 530));
    auto before = tool.capture();
    EXPECT_TRUE (tool.click (at (445, 34)));
    ASSERT_TRUE (tool.waitForChange (before, panelArea)) << "the browser did not open";
    ASSERT_TRUE (tool.waitForStill (tableArea));
    EXPECT_TRUE (tool.click (at (750, 63)));
    before = tool.capture();
    EXPECT_EQ (tool.xdotool ({ "type", "--delay", "30", "Loud" }), 0);
    ASSERT_TRUE (tool.waitForChange (before, tableArea)) << "the search did not narrow the table";
    ASSERT_TRUE (tool.waitForStill (tableArea));
    before = tool.capture();
    EXPECT_TRUE (tool.click (at (460, 163)));
    // The click has reached the browser once its row shows it.
    ASSERT_TRUE (tool.waitForChange (before, panelArea)) << "the click on the preset showed nothing";

    ASSERT_EQ (tool.finish(), 0) << tool.getOutput() << tool.getErrors();

    juce::MemoryBlock chunk;
    ASSERT_TRUE (stateFile.loadFileAsData (chunk));
    const auto state = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());
    ASSERT_NE (state, nullptr);
    EXPECT_EQ (state->getStringAttribute ("Preset"), preset.getFullPathName());
    EXPECT_NEAR (state->getDoubleAttribute ("Drive"), 0.9, 1.0e-4);
    EXPECT_NEAR (state->getDoubleAttribute ("MasterGain"), 0.2, 1.0e-4);
}

TEST_P (RealBrowser, AnArchiveOfABankWithA200CharacterNameImportedOverThatBankKeepsEveryPreset)
{
    // A bank holding a preset whose name is 200 characters of one byte each (as long as the save
    // window takes), exported by the product's own store.
    const auto bank = GlobalSettings().getPresetsFolder().getChildFile ("Long Names");
    ASSERT_TRUE (bank.createDirectory());
    const auto longPreset = bank.getChildFile (juce::String::repeatedString ("L", 200) + ".olp");
    const auto shortPreset = bank.getChildFile ("Short.olp");
    const auto writePreset = [] (const juce::File& file, double drive)
    {
        juce::XmlElement xml ("Tumbalo_SETTINGS");
        xml.setAttribute ("Drive", drive);
        return xml.writeTo (file);
    };
    ASSERT_TRUE (writePreset (longPreset, 0.8));
    ASSERT_TRUE (writePreset (shortPreset, 0.7));

    TemporaryFolder temp;
    const auto archive = temp.getFile ("Long Names.zip");
    {
        GlobalSettings settings;
        corvel::PresetStore store (settings);
        store.addDefaultRootIfEmpty();
        store.rescanPresets();
        store.finishScanNow();
        store.selectedBank = "Long Names";
        store.updateLists();
        juce::Array<juce::File> files;
        ASSERT_TRUE (store.collectExportFiles (files).wasOk());
        ASSERT_EQ (files.size(), 2);
        ASSERT_TRUE (store.writePresetArchive (files, archive).wasOk());
    }

    // Both change after the export: what the import brings back is told by the files' contents.
    const auto longExported = longPreset.loadFileAsString();
    const auto shortExported = shortPreset.loadFileAsString();
    ASSERT_TRUE (writePreset (longPreset, 0.1));
    ASSERT_TRUE (writePreset (shortPreset, 0.1));

    RealEditorWindow tool ({ "--plugin", deliverable().getFullPathName(), "--editor", "input" });
    ASSERT_TRUE (tool.waitForLine ("Editor window:").isNotEmpty()) << tool.getOutput() << tool.getErrors();
    ASSERT_TRUE (tool.waitForWholePanel (15000)) << "the panel never showed whole";

    const auto scale = tool.getWindowSize().getWidth() / 915.0;
    const auto at = [scale] (int x, int y) { return juce::Point<int> (juce::roundToInt (x * scale), juce::roundToInt (y * scale)); };
    const auto area = [&at] (int x, int y, int w, int h) { return juce::Rectangle<int> (at (x, y), at (x + w, y + h)); };

    // The browser, then its import key at the foot of the banks; the chooser's plate covers the
    // middle of the browser.
    const auto panelArea = area (32, 42, 850, 500);
    auto before = tool.capture();
    EXPECT_TRUE (tool.click (at (445, 34)));
    ASSERT_TRUE (tool.waitForChange (before, panelArea)) << "the browser did not open";
    ASSERT_TRUE (tool.waitForStill (panelArea));
    before = tool.capture();
    EXPECT_TRUE (tool.click (at (145, 516)));
    ASSERT_TRUE (tool.waitForChange (before, area (300, 200, 300, 180))) << "the import chooser did not open";
    ASSERT_TRUE (tool.waitForStill (panelArea));

    // The archive's full path typed into the chooser's name field (at the foot of its list) until
    // the field shows it, then its Open key, once: the question before the bank is replaced shows.
    const auto nameField = area (231, 447, 530, 26);
    bool typed = false;
    for (int attempt = 0; attempt < 10 && ! typed; ++attempt)
    {
        const auto unchanged = tool.capture();
        EXPECT_TRUE (tool.click (at (496, 460)));
        EXPECT_EQ (tool.xdotool ({ "key", "--delay", "30", "ctrl+a", "BackSpace" }), 0);
        EXPECT_EQ (tool.xdotool ({ "type", "--delay", "20", archive.getFullPathName() }), 0);
        typed = tool.waitForChange (unchanged, nameField, 5000);
    }
    ASSERT_TRUE (typed) << "the chooser's name field never showed what was typed";
    ASSERT_TRUE (tool.waitForStill (nameField));

    EXPECT_TRUE (tool.click (at (718, 500)));
    std::pair<juce::uint64, juce::Rectangle<int>> box;
    ASSERT_TRUE (waitUntil ([&] { box = tool.findShownWindow ("Overwrite Bank"); return box.first != 0; }))
        << "no box \"Overwrite Bank\" showed";

    // OK answers it. The keys lie along the box's foot, OK left of Cancel; a window manager may
    // still be placing a box that has just shown, so a click that finds no key is given again.
    bool gone = false;
    for (int attempt = 0; attempt < 10 && ! gone; ++attempt)
    {
        if (attempt > 0)
            box = tool.findShownWindow ("Overwrite Bank");
        if (box.first != 0)
        {
            EXPECT_EQ (tool.xdotool ({ "mousemove", "--sync", "--window", juce::String (box.first), juce::String (box.second.getWidth() / 2 - 48),
                                       juce::String (box.second.getHeight() - 30), "click", "1" }), 0);
        }
        gone = waitUntil ([&] { return tool.findShownWindow ("Overwrite Bank").first == 0; }, 3000);
    }
    ASSERT_TRUE (gone) << "the box did not close";

    // The import has replaced the bank once the short preset is back as exported; the long one
    // is back too, not left out and deleted with the old bank.
    EXPECT_TRUE (waitUntil ([&] { return shortPreset.loadFileAsString() == shortExported; })) << "the bank was not imported";
    EXPECT_TRUE (longPreset.existsAsFile()) << "the preset with the 200-character name was lost";
    EXPECT_EQ (longPreset.loadFileAsString(), longExported);
    EXPECT_TRUE (bank.getParentDirectory().findChildFiles (juce::File::findFilesAndDirectories, false, ".corvel-*").isEmpty());

    ASSERT_EQ (tool.finish(), 0) << tool.getOutput() << tool.getErrors();
    bank.deleteRecursively();
}

INSTANTIATE_TEST_SUITE_P (Deliverables, RealBrowser, ::testing::ValuesIn (getDeliverables()), DeliverableName());
