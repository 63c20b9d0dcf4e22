// The editor of each deliverable in a real top-level X window of tumbalo-render, driven with real
// X input (xdotool) while the tool plays, as a user in a host would.

#include "HostTestSupport.h"
#include "RealEditorWindow.h"
#include "RealWindowFixture.h"
#include "TestPaths.h"

#include <juce_audio_processors/juce_audio_processors.h>

using namespace tumbalo::host;

namespace
{
juce::File screenshotFolder()
{
    return juce::File (TUMBALO_SCREENSHOT_DIR);
}

/** The tool's closing report: "X errors: N" (every error its X error handler received). */
int reportedXErrors (const juce::String& output)
{
    for (const auto& line : juce::StringArray::fromLines (output))
        if (line.startsWith ("X errors: "))
            return line.fromFirstOccurrenceOf ("X errors: ", false, false).getIntValue();
    return -1;
}

class RealWindow : public RealWindowFixture
{
};
} // namespace

TEST_P (RealWindow, EditorShowsInATopLevelWindowAtEachScaleAndSavesItsPicture)
{
    struct Case { double scale; int width; int height; };
    // The host's scale times the stored size (1 in a fresh data folder) times 915 x 585.
    const Case cases[] { { 0.5, 457, 292 }, { 1.0, 915, 585 }, { 2.0, 1830, 1170 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("scale " + juce::String (c.scale).toStdString());
        const auto picture = screenshotFolder().getChildFile ("editor-" + format().toLowerCase() + "-" + juce::String (c.scale, 1) + ".png");
        picture.deleteFile();

        RealEditorWindow tool (toolArguments ({ "--editor", "input", "--editor-scale", juce::String (c.scale),
                                                "--screenshot", picture.getFullPathName() }));
        ASSERT_TRUE (tool.waitForLine ("Editor window:").isNotEmpty()) << tool.getOutput() << tool.getErrors();
        ASSERT_EQ (tool.finish(), 0) << tool.getOutput() << tool.getErrors();
        EXPECT_EQ (reportedXErrors (tool.getOutput()), 0) << tool.getOutput();

        const auto image = juce::ImageFileFormat::loadFrom (picture);
        ASSERT_TRUE (image.isValid()) << picture.getFullPathName();
        EXPECT_NEAR (image.getWidth(), c.width, 1);
        EXPECT_NEAR (image.getHeight(), c.height, 1);
        EXPECT_NEAR ((double) image.getWidth() / image.getHeight(), 915.0 / 585.0, 0.01);
    }
}

TEST_P (RealWindow, EditorOpensAndClosesFiftyTimesWhileTheSequencerPlaysWithoutErrorsOrGrowth)
{
    RealEditorWindow tool (toolArguments ({ "--seconds", "6", "--editor", "0.05", "--editor-openings", "70" }));
    ASSERT_EQ (tool.finish (180000), 0) << tool.getOutput() << tool.getErrors();
    EXPECT_EQ (reportedXErrors (tool.getOutput()), 0) << tool.getOutput();

    const auto resident = tool.getResidentKiBAfterEachClosing();
    ASSERT_EQ (resident.size(), 70) << tool.getOutput();

    // The first openings fill the process's caches (fonts, images, the GUI libraries; on a busy
    // machine the pictures take longer to decode, so more openings pass meanwhile); after that
    // thirty more openings and closings leave nothing behind.
    EXPECT_LT (resident[69] - resident[39], 4096) << "resident memory grew from " << resident[39] << " KiB to " << resident[69] << " KiB";
}

TEST_P (RealWindow, WithoutAWindowManagerTheEditorSendsTheHostsXErrorHandlerNothing)
{
    // The tool's X server runs no window manager: none of its atoms exist until someone makes them.
    // Each opening shows the whole panel and has the pointer come over it before it closes.
    RealEditorWindow tool (toolArguments ({ "--stopped", "--seconds", "0.1", "--editor", "input", "--editor-openings", "2" }));
    for (int opening = 0; opening < 2; ++opening)
    {
        ASSERT_TRUE (tool.waitForLine ("Editor window:").isNotEmpty()) << tool.getOutput() << tool.getErrors();
        ASSERT_TRUE (tool.waitForWholePanel());
        const auto scale = tool.getWindowSize().getWidth() / 915.0;
        EXPECT_EQ (tool.xdotool ({ "mousemove", "--window", juce::String (tool.getWindowId()), juce::String (juce::roundToInt (108 * scale)),
                                   juce::String (juce::roundToInt (542 * scale)) }), 0);
        ASSERT_TRUE (tool.sendLine ("close"));
        ASSERT_TRUE (tool.waitForLine ("Editor closed:").isNotEmpty()) << tool.getOutput() << tool.getErrors();
    }

    ASSERT_EQ (tool.finish(), 0) << tool.getOutput() << tool.getErrors();
    EXPECT_EQ (reportedXErrors (tool.getOutput()), 0) << tool.getOutput();
}

TEST_P (RealWindow, RealMouseInputReachesTheWindowWhileItPlays)
{
    RealEditorWindow tool (toolArguments ({ "--editor", "input" }));
    ASSERT_TRUE (tool.waitForLine ("Editor window:").isNotEmpty()) << tool.getOutput() << tool.getErrors();
    ASSERT_NE (tool.getWindowId(), 0u);

    const auto size = tool.getWindowSize();
    EXPECT_TRUE (tool.click ({ size.getWidth() / 2, size.getHeight() - 10 }));
    EXPECT_TRUE (tool.drag ({ 10, size.getHeight() / 2 }, { 10, size.getHeight() / 2 - 40 }));

    ASSERT_EQ (tool.finish(), 0) << tool.getOutput() << tool.getErrors();
    EXPECT_EQ (reportedXErrors (tool.getOutput()), 0) << tool.getOutput();
}

TEST_P (RealWindow, ABypassClickAndAKnobDragInTheRealWindowReachTheSavedStateAndTheHostAsEdits)
{
    TemporaryFolder temp;

    // A project's state to open with: the six volumes changed.
    const auto projectFile = temp.getFile ("project.bin");
    juce::StringArray projectArguments { "--plugin", deliverable().getFullPathName(), "--seconds", "0.01",
                                         "--save-state", projectFile.getFullPathName() };
    for (int instrument = 0; instrument < 6; ++instrument)
        projectArguments.addArray ({ "--param", juce::String (4 * instrument) + "=0.3" });
    const auto project = runTool (projectArguments);
    ASSERT_EQ (project.exitCode, 0) << project.err;
    EXPECT_EQ (reportedEdits (project.out).gestureBegins, 0) << project.out;

    const auto stateFile = temp.getFile ("state.bin");
    RealEditorWindow tool (toolArguments ({ "--editor", "input", "--load-state", projectFile.getFullPathName(),
                                            "--save-state", stateFile.getFullPathName() }));
    ASSERT_TRUE (tool.waitForLine ("Editor window:").isNotEmpty()) << tool.getOutput() << tool.getErrors();

    // Design pixels to window pixels: an earlier editor of this test run may have left another scale.
    const auto scale = tool.getWindowSize().getWidth() / 915.0;
    const auto at = [scale] (int x, int y) { return juce::Point<int> (juce::roundToInt (x * scale), juce::roundToInt (y * scale)); };

    EXPECT_TRUE (tool.click (at (879, 35)));                       // the bypass button
    EXPECT_TRUE (tool.drag (at (819, 336), at (819, 276)));        // Master Gain, dragged upwards
    EXPECT_TRUE (tool.waitForHostEdits (2, 2)) << tool.getOutput();

    ASSERT_EQ (tool.finish(), 0) << tool.getOutput() << tool.getErrors();
    EXPECT_EQ (reportedXErrors (tool.getOutput()), 0) << tool.getOutput();

    juce::MemoryBlock chunk;
    ASSERT_TRUE (stateFile.loadFileAsData (chunk));
    const auto state = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());
    ASSERT_NE (state, nullptr);
    EXPECT_EQ (state->getDoubleAttribute ("Bypass"), 1.0);
    EXPECT_GT (state->getDoubleAttribute ("MasterGain"), 0.75);
    EXPECT_NEAR (state->getDoubleAttribute ("BassDrumVolume"), 0.3, 1.0e-6);

    // The host heard of the click and the drag as edits, each inside one gesture; of the opened
    // state it heard nothing (28 gestures more).
    const auto edits = reportedEdits (tool.getOutput());
    EXPECT_EQ (edits.gestureBegins, 2) << tool.getOutput();
    EXPECT_EQ (edits.gestureEnds, 2) << tool.getOutput();
    EXPECT_GE (edits.values, 2) << tool.getOutput();
}

TEST_P (RealWindow, AClickMadeOnTheVeryFirstFrameReachesItsControl)
{
    TemporaryFolder temp;
    const auto stateFile = temp.getFile ("state.bin");
    RealEditorWindow tool (toolArguments ({ "--editor", "input", "--stopped", "--save-state", stateFile.getFullPathName() }));
    ASSERT_TRUE (tool.waitForLine ("Editor opened:").isNotEmpty()) << tool.getOutput() << tool.getErrors();
    ASSERT_TRUE (tool.waitForLine ("Editor first frame:").isNotEmpty()) << tool.getOutput() << tool.getErrors();

    // At once, as a user who clicks as soon as the window shows: the bass drum's mute button.
    const auto scale = tool.getWindowSize().getWidth() / 915.0;
    EXPECT_TRUE (tool.click ({ juce::roundToInt (109 * scale), juce::roundToInt (542 * scale) }));
    EXPECT_TRUE (tool.waitForHostEdits (1)) << tool.getOutput();

    ASSERT_EQ (tool.finish(), 0) << tool.getOutput() << tool.getErrors();
    juce::MemoryBlock chunk;
    ASSERT_TRUE (stateFile.loadFileAsData (chunk));
    const auto state = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());
    ASSERT_NE (state, nullptr);
    EXPECT_EQ (state->getDoubleAttribute ("BassDrumMute"), 1.0) << state->toString();
}

TEST_P (RealWindow, TheFirstFrameOfAFreshProcessIsTheWholePanel)
{
    TemporaryFolder temp;
    const auto last = temp.getFile ("editor.png");
    RealEditorWindow tool (toolArguments ({ "--editor", "input", "--stopped", "--screenshot", last.getFullPathName() }));
    ASSERT_TRUE (tool.waitForLine ("Editor window:").isNotEmpty()) << tool.getOutput() << tool.getErrors();
    ASSERT_EQ (tool.finish(), 0) << tool.getOutput() << tool.getErrors();

    // The picture the host saw first, and the one after the editor had been open for a while.
    const auto first = juce::ImageFileFormat::loadFrom (temp.getFile ("editor-first-frame.png"));
    const auto settled = juce::ImageFileFormat::loadFrom (last);
    ASSERT_TRUE (first.isValid() && settled.isValid()) << tool.getOutput();
    ASSERT_EQ (first.getBounds(), settled.getBounds());

    int differing = 0;
    for (int y = 0; y < first.getHeight(); ++y)
        for (int x = 0; x < first.getWidth(); ++x)
            if (first.getPixelAt (x, y) != settled.getPixelAt (x, y))
                ++differing;
    EXPECT_EQ (differing, 0) << "of " << first.getWidth() * first.getHeight() << " pixels";
}

INSTANTIATE_TEST_SUITE_P (Deliverables, RealWindow, ::testing::ValuesIn (getDeliverables()), DeliverableName());
