// The export file chooser in the real editor window of each deliverable, driven by real X clicks
// and key presses (xdotool): it opens with its name field focused, and Escape there closes the
// chooser alone (the browser under it stays) without writing an archive anywhere.

#include "HostTestSupport.h"
#include "RealEditorWindow.h"

#include "framework/settings/GlobalSettings.h"

using namespace tumbalo::host;

namespace
{
class RealFileChooser : public HostDeliverable
{
protected:
    void SetUp() override
    {
        if (const auto missing = RealEditorWindow::missingTools (true); missing.isNotEmpty())
            GTEST_FAIL() << missing;
    }
};

int zipsIn (const juce::File& folder)
{
    return folder.findChildFiles (juce::File::findFiles, true, "*.zip").size();
}
} // namespace

TEST_P (RealFileChooser, EscapeInTheExportChoosersNameFieldClosesItAndWritesNothing)
{
    const auto preset = GlobalSettings().getPresetsFolder().getChildFile ("User/Chooser Kit.olp");
    ASSERT_TRUE (preset.getParentDirectory().createDirectory());
    ASSERT_TRUE (preset.replaceWithText ("<Tumbalo_SETTINGS Version=\"1\"/>"));
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto temp = GlobalSettings().getTempFolder();
    const auto zipsBefore = zipsIn (home.getChildFile ("Documents")) + zipsIn (temp);
    const auto homeZipsBefore = home.findChildFiles (juce::File::findFiles, false, "*.zip").size();

    RealEditorWindow tool ({ "--plugin", deliverable().getFullPathName(), "--editor", "input" });
    ASSERT_TRUE (tool.waitForLine ("Editor window:").isNotEmpty()) << tool.getOutput() << tool.getErrors();
    ASSERT_TRUE (tool.waitForWholePanel()) << "the panel never showed whole";

    const auto scale = tool.getWindowSize().getWidth() / 915.0;
    const auto at = [scale] (int x, int y) { return juce::Point<int> (juce::roundToInt (x * scale), juce::roundToInt (y * scale)); };
    const auto area = [&at] (int x, int y, int w, int h) { return juce::Rectangle<int> (at (x, y), at (x + w, y + h)); };

    // The browser (its panel fills 32, 42, 850 x 500 of the design space), its "User" bank (the
    // third row, after All Presets and Favorites), then its export key at the foot of the banks.
    const auto panelArea = area (32, 42, 850, 500);
    auto before = tool.capture();
    EXPECT_TRUE (tool.click (at (445, 34)));
    ASSERT_TRUE (tool.waitForChange (before, panelArea)) << "the browser did not open";
    ASSERT_TRUE (tool.waitForStill (panelArea));
    EXPECT_TRUE (tool.click (at (100, 199)));
    ASSERT_TRUE (tool.waitForStill (panelArea));

    // The chooser's plate covers the middle of the browser.
    const auto middle = area (300, 200, 300, 180);
    const auto browserOnly = tool.capture();
    EXPECT_TRUE (tool.click (at (167, 516)));
    ASSERT_TRUE (tool.waitForChange (browserOnly, middle)) << "the export chooser did not open";
    ASSERT_TRUE (tool.waitForStill (panelArea));

    // Escape goes to the focused name field; the chooser closes and the browser shows again.
    const auto withChooser = tool.capture();
    EXPECT_EQ (tool.xdotool ({ "key", "Escape" }), 0);
    ASSERT_TRUE (tool.waitForChange (withChooser, middle)) << "Escape did not close the chooser";
    ASSERT_TRUE (tool.waitForStill (panelArea));
    const auto after = tool.capture();
    int differing = 0;
    for (int y = middle.getY(); y < middle.getBottom(); ++y)
        for (int x = middle.getX(); x < middle.getRight(); ++x)
            differing += after.getPixelAt (x, y).getARGB() != browserOnly.getPixelAt (x, y).getARGB() ? 1 : 0;
    EXPECT_LT (differing, middle.getWidth() * middle.getHeight() / 50) << "the browser under the chooser is not shown as before";

    ASSERT_EQ (tool.finish(), 0) << tool.getOutput() << tool.getErrors();
    EXPECT_EQ (zipsIn (home.getChildFile ("Documents")) + zipsIn (temp), zipsBefore);
    EXPECT_EQ (home.findChildFiles (juce::File::findFiles, false, "*.zip").size(), homeZipsBefore);
    preset.deleteFile();
}

INSTANTIATE_TEST_SUITE_P (Deliverables, RealFileChooser, ::testing::ValuesIn (getDeliverables()), DeliverableName());
