// The save-preset window in the real editor window of each deliverable, driven by real X key
// presses (xdotool): Tab and Shift+Tab move through its fields in reading order and each field
// keeps what is typed into it, as the saved preset file shows.

#include "HostTestSupport.h"
#include "RealEditorWindow.h"
#include "TestSupport.h"

#include "framework/GlobalSettings.h"

using namespace tumbalo::host;

namespace
{
class RealSaveWindow : public HostDeliverable
{
protected:
    void SetUp() override
    {
        if (const auto missing = RealEditorWindow::missingTools (true); missing.isNotEmpty())
            GTEST_FAIL() << missing;
    }
};

bool waitFor (std::function<bool()> done, int timeoutMs = RealEditorWindow::giveUpBoundMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) tumbalo::test::giveUpMs (timeoutMs);
    while (! done())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::Thread::sleep (50);
    }
    return true;
}
} // namespace

TEST_P (RealSaveWindow, TabAndShiftTabWalkTheFieldsAndEachKeepsWhatIsTyped)
{
    const auto name = "Tab Order " + format();
    const auto preset = GlobalSettings().getPresetsFolder().getChildFile ("User/" + name + ".olp");
    preset.deleteFile();

    RealEditorWindow tool ({ "--plugin", deliverable().getFullPathName(), "--editor", "input" });
    ASSERT_TRUE (tool.waitForLine ("Editor window:").isNotEmpty()) << tool.getOutput() << tool.getErrors();

    const auto scale = tool.getWindowSize().getWidth() / 915.0;
    const auto at = [scale] (int x, int y) { return juce::Point<int> (juce::roundToInt (x * scale), juce::roundToInt (y * scale)); };
    const auto keys = [&tool] (const juce::StringArray& names)
    {
        juce::StringArray arguments { "key", "--delay", "40" };
        arguments.addArray (names);
        return tool.xdotool (arguments) == 0;
    };
    const auto type = [&tool] (const juce::String& text) { return tool.xdotool ({ "type", "--delay", "30", text }) == 0; };

    // The save window's light panel over the dark editor shows that it is open.
    const auto saveWindowShows = [&tool, &at]
    {
        const auto picture = tool.capture();
        const auto probe = at (302, 292);   // inside the panel's left margin
        return picture.isValid() && picture.getBounds().contains (probe) && picture.getPixelAt (probe.x, probe.y).getBrightness() > 0.8f;
    };

    // A fresh process may not take input at once: the save button is clicked until the window opens,
    // each time waiting longer, so that a busy machine's slow opening is not clicked into.
    bool opened = false;
    for (int attempt = 0; attempt < 20 && ! opened; ++attempt)
    {
        EXPECT_TRUE (tool.click (at (562, 34)));
        opened = waitFor (saveWindowShows, 1000 * (attempt + 1));
    }
    ASSERT_TRUE (opened) << tool.getOutput() << tool.getErrors();

    // The name field has the focus and its text selected, so typing replaces it; the other fields
    // select their text when Tab brings the focus.
    EXPECT_TRUE (type (name));
    EXPECT_TRUE (keys ({ "Tab", "Tab", "Tab" }));       // bank, category, tags
    EXPECT_TRUE (type ("dry, live"));
    EXPECT_TRUE (keys ({ "Tab" }));                     // author
    EXPECT_TRUE (type ("Ann"));
    EXPECT_TRUE (keys ({ "shift+Tab", "shift+Tab", "shift+Tab", "shift+Tab" }));   // back to the name
    EXPECT_TRUE (keys ({ "Return" }));                  // Return in the name field saves
    ASSERT_TRUE (waitFor ([&preset] { return preset.existsAsFile(); }))
        << "no preset was saved at " << preset.getFullPathName() << "\n" << tool.getOutput() << tool.getErrors();

    // The writer finishes the file with its metadata right after creating it.
    std::unique_ptr<juce::XmlElement> metadata;
    waitFor ([&]
    {
        if (auto xml = juce::parseXML (preset))
            if (auto* m = xml->getChildByName ("PresetMetadata"))
                metadata = std::make_unique<juce::XmlElement> (*m);
        return metadata != nullptr;
    });
    ASSERT_NE (metadata, nullptr) << preset.loadFileAsString();
    EXPECT_EQ (metadata->getStringAttribute ("tags"), "dry, live");
    EXPECT_EQ (metadata->getStringAttribute ("author"), "Ann");

    ASSERT_EQ (tool.finish(), 0) << tool.getOutput() << tool.getErrors();
    preset.deleteFile();
}

INSTANTIATE_TEST_SUITE_P (Deliverables, RealSaveWindow, ::testing::ValuesIn (getDeliverables()), DeliverableName());
