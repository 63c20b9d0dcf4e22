// A knob dragged in Tumbalo.so's editor, under the tests' bare host posing as hosts that drive the
// editor from their main thread or from a thread of their own. Ardour 7.3 drives VST2 editors
// from a thread of its own and ends with SIGSEGV when a plug-in reports an edit's beginning there
// (a lane in Touch, Latch or Write, the transport rolling); the bare host counts such reports
// instead of crashing. The values must reach every host; the gestures every host but that one.

#include "HostTestSupport.h"
#include "RealEditorWindow.h"
#include "TestPaths.h"

using namespace tumbalo::host;

namespace
{
struct GestureCase
{
    const char* name;
    const char* hostProduct;
    bool editorThread;        // the host drives the editor from a thread other than its main thread
    bool gesturesReachHost;
};

const GestureCase gestureCases[] {
    { "ArdourWithItsEditorThread", "Ardour", true, false },
    { "ArdourOnItsMainThread", "Ardour", false, true },
    { "AnotherHostWithItsEditorThread", "Qtractor", true, true },
};

/** The bare host's closing count of gesture reports that came off its main thread. */
int reportedOffMainThread (const juce::String& output)
{
    static const juce::String prefix ("Gesture reports off the host's main thread: ");
    for (const auto& line : juce::StringArray::fromLines (output))
        if (line.startsWith (prefix))
            return line.fromFirstOccurrenceOf (prefix, false, false).getIntValue();
    return -1;
}

class RealHostGestureReports : public ::testing::TestWithParam<GestureCase>
{
protected:
    void SetUp() override
    {
        if (const auto missing = RealEditorWindow::missingTools(); missing.isNotEmpty())
            GTEST_FAIL() << missing;
    }
};
} // namespace

TEST_P (RealHostGestureReports, AKnobDraggedInTheEditorReachesTheHostAsValuesAndAsAGestureWhereTheHostTakesOne)
{
    const auto& c = GetParam();
    juce::StringArray arguments { "--plugin", getVst2Deliverable().getFullPathName(), "--order", "parent-gone-then-editor-close",
                                  "--hold", "--host-product", c.hostProduct };
    if (c.editorThread)
        arguments.add ("--editor-thread");

    RealEditorWindow host (arguments, RealEditorWindow::WindowManager::none, TUMBALO_BARE_HOST_PATH);
    ASSERT_TRUE (host.waitForLine ("Editor window:").isNotEmpty() && host.waitForWholePanel())
        << "the editor did not show\n" << host.getOutput() << host.getErrors();

    // Master Gain, dragged upwards. A begin report comes with the press, before any value, so once
    // the values are in, a begin that was sent is in too.
    const auto scale = host.getWindowSize().getWidth() / 915.0;
    const auto at = [scale] (int x, int y) { return juce::Point<int> (juce::roundToInt (x * scale), juce::roundToInt (y * scale)); };
    EXPECT_TRUE (host.drag (at (819, 336), at (819, 276)));
    EXPECT_TRUE (host.waitForHostEdits (2, c.gesturesReachHost ? 1 : 0)) << host.getOutput();

    ASSERT_EQ (host.finish(), 0) << host.getOutput() << host.getErrors();
    const auto edits = reportedEdits (host.getOutput());
    EXPECT_GE (edits.values, 2) << host.getOutput();

    if (c.gesturesReachHost)
    {
        EXPECT_GE (edits.gestureBegins, 1) << host.getOutput();
        EXPECT_EQ (edits.gestureEnds, edits.gestureBegins) << host.getOutput();
        EXPECT_EQ (reportedOffMainThread (host.getOutput()), c.editorThread ? edits.gestureBegins + edits.gestureEnds : 0)
            << host.getOutput();
    }
    else
    {
        EXPECT_EQ (edits.gestureBegins, 0) << host.getOutput();
        EXPECT_EQ (edits.gestureEnds, 0) << host.getOutput();
        EXPECT_EQ (reportedOffMainThread (host.getOutput()), 0) << host.getOutput();
    }
}

INSTANTIATE_TEST_SUITE_P (Hosts, RealHostGestureReports, ::testing::ValuesIn (gestureCases),
                          [] (const ::testing::TestParamInfo<GestureCase>& param) { return std::string (param.param.name); });
