// A host changing parameters behind the editor's back (its automation, its own bypass switch) in
// the real editor window of each deliverable: once repainted, the window's picture is exactly the
// picture of an editor that opened with those values, at every editor scale, so no part of the old
// picture stays anywhere.

#include "HostTestSupport.h"
#include "RealEditorWindow.h"

using namespace tumbalo::host;

namespace
{
/** The pixels whose colours differ by more than a rounding step, and the box around them. */
std::pair<int, juce::Rectangle<int>> differences (const juce::Image& a, const juce::Image& b)
{
    int count = 0;
    juce::Rectangle<int> box;
    for (int y = 0; y < juce::jmin (a.getHeight(), b.getHeight()); ++y)
        for (int x = 0; x < juce::jmin (a.getWidth(), b.getWidth()); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            if (std::abs (p.getRed() - q.getRed()) > 8 || std::abs (p.getGreen() - q.getGreen()) > 8 || std::abs (p.getBlue() - q.getBlue()) > 8)
            {
                ++count;
                box = box.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : box.getUnion ({ x, y, 1, 1 });
            }
        }
    return { count, box };
}

class RealHostChange : public HostDeliverable
{
protected:
    void SetUp() override
    {
        if (const auto missing = RealEditorWindow::missingTools (false); missing.isNotEmpty())
            GTEST_FAIL() << missing;
    }

    /** The window's picture as the tool saves it when the test ends it, with the given start
        values and host changes. With an expected picture, the test first waits (up to a give-up
        bound) for the window to show it: a busy machine may repaint late, but only a repaint that
        never comes leaves the old picture in the saved one. */
    juce::Image pictureWith (const juce::File& file, double scale, const juce::StringArray& parameters, const juce::Image& expected = {})
    {
        juce::StringArray arguments { "--plugin", deliverable().getFullPathName(), "--stopped", "--editor", "input",
                                      "--editor-scale", juce::String (scale), "--screenshot", file.getFullPathName() };
        arguments.addArray (parameters);

        RealEditorWindow tool (arguments);
        EXPECT_TRUE (tool.waitForLine ("Editor window:").isNotEmpty()) << tool.getOutput() << tool.getErrors();
        EXPECT_TRUE (tool.waitForWholePanel()) << "the panel never showed whole";
        if (parameters.contains ("--editor-param"))
        {
            EXPECT_TRUE (tool.waitForLine ("Editor host change:").isNotEmpty()) << tool.getOutput() << tool.getErrors();
        }
        if (expected.isValid())
            tool.waitForPicture ([&expected] (const juce::Image& picture) { return differences (picture, expected).first == 0; }, 60000);

        EXPECT_EQ (tool.finish(), 0) << tool.getOutput() << tool.getErrors();
        return juce::ImageFileFormat::loadFrom (file);
    }
};

} // namespace

TEST_P (RealHostChange, BypassAndKnobChangesFromTheHostLeaveNoOldPictureBehind)
{
    TemporaryFolder temp;

    for (auto scale : { 1.0, 2.0 })
    {
        SCOPED_TRACE ("scale " + juce::String (scale));
        // Bypass (27) on, Master Gain (26) and a small pan knob (Bass Drum Pan, 1) moved, by the host.
        const auto opened = pictureWith (temp.getFile ("opened.png"), scale, { "--param", "27=1", "--param", "26=0.9", "--param", "1=0.0" });
        const auto changed = pictureWith (temp.getFile ("changed.png"), scale,
                                          { "--param", "27=0", "--param", "26=0.2", "--param", "1=0.5",
                                            "--editor-param", "27=1", "--editor-param", "26=0.9", "--editor-param", "1=0.0" },
                                          opened);
        const auto before = pictureWith (temp.getFile ("before.png"), scale, { "--param", "27=0", "--param", "26=0.2", "--param", "1=0.5" });
        ASSERT_TRUE (changed.isValid() && opened.isValid() && before.isValid());
        ASSERT_EQ (changed.getBounds(), opened.getBounds());

        // The changes show (the pictures of the two start values differ) ...
        EXPECT_GT (differences (before, opened).first, 20);

        // ... and after them the window shows nothing of the old picture.
        const auto [count, box] = differences (changed, opened);
        EXPECT_EQ (count, 0) << "stale pixels within " << box.toString();
    }
}

INSTANTIATE_TEST_SUITE_P (Deliverables, RealHostChange, ::testing::ValuesIn (getDeliverables()), DeliverableName());
