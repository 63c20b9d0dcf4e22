// The main window's tooltips in a real X window of each deliverable: resting the real pointer on a
// mute button shows its tip beside it, and moving away takes the tip away again.

#include "HostTestSupport.h"
#include "RealEditorWindow.h"

using namespace tumbalo::host;

namespace
{
class RealWindowTooltips : public HostDeliverable
{
protected:
    void SetUp() override
    {
        if (const auto missing = RealEditorWindow::missingTools(); missing.isNotEmpty())
            GTEST_FAIL() << missing;
    }
};
} // namespace

TEST_P (RealWindowTooltips, RestingOnAMuteButtonShowsItsTipUntilThePointerLeaves)
{
    RealEditorWindow tool ({ "--plugin", deliverable().getFullPathName(), "--stopped", "--editor", "input" });
    ASSERT_TRUE (tool.waitForLine ("Editor window:").isNotEmpty()) << tool.getOutput() << tool.getErrors();
    ASSERT_TRUE (tool.waitForWholePanel());

    const auto scale = tool.getWindowSize().getWidth() / 915.0;
    const auto at = [scale] (int x, int y) { return juce::Point<int> (juce::roundToInt (x * scale), juce::roundToInt (y * scale)); };
    const auto moveTo = [&tool] (juce::Point<int> p)
    {
        return tool.xdotool ({ "mousemove", "--window", juce::String (tool.getWindowId()), juce::String (p.x), juce::String (p.y) }) == 0;
    };

    // The Bass Drum's mute button; its own hover look is left out, the tip lies beside it.
    const auto mute = juce::Rectangle<int> (at (101, 535), at (101 + 14, 535 + 14)).expanded (juce::roundToInt (3 * scale));
    const auto tipPixels = [&mute] (const juce::Image& before, const juce::Image& now)
    {
        int count = 0;
        for (const auto& p : RealEditorWindow::differingPixels (before, now))
            count += mute.contains (p) ? 0 : 1;
        return count;
    };
    const auto tipSize = juce::roundToInt (200 * scale * scale);

    ASSERT_TRUE (moveTo (at (600, 572)));
    juce::Image before;
    ASSERT_TRUE (tool.waitForPicture ([&] (const juce::Image& picture)
    {
        const auto still = before.isValid() && RealEditorWindow::differingPixels (before, picture).isEmpty();
        before = picture.createCopy();
        return still;
    }));

    ASSERT_TRUE (moveTo (mute.getCentre()));
    EXPECT_TRUE (tool.waitForPicture ([&] (const juce::Image& picture) { return tipPixels (before, picture) > tipSize; }))
        << "no tip showed beside the mute button";

    ASSERT_TRUE (moveTo (at (600, 572)));
    EXPECT_TRUE (tool.waitForPicture ([&] (const juce::Image& picture) { return tipPixels (before, picture) == 0; }))
        << "the tip stayed after the pointer left";

    EXPECT_EQ (tool.finish(), 0) << tool.getOutput() << tool.getErrors();
}

INSTANTIATE_TEST_SUITE_P (Deliverables, RealWindowTooltips, ::testing::ValuesIn (getDeliverables()), DeliverableName());
