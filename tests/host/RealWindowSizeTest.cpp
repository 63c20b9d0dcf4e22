// The editor's window size in real host windows of tumbalo-render: the user's stored size times the
// host's display scale, resizes the editor wants going through the host first, and the stored size
// shared by both formats.

#include "HostTestSupport.h"
#include "RealEditorWindow.h"
#include "RealWindowFixture.h"
#include "TestPaths.h"
#include "TestSupport.h"

#include <cstdlib>

using namespace tumbalo::host;

namespace
{
juce::File settingsFile()
{
    return juce::File (juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {})).getChildFile ("Orlinde/Settings/Tumbalo.ols");
}

/** A fresh data folder whose settings hold this window size, for the tools started after it. */
void startWithStoredSize (double windowSize)
{
    tumbalo::test::useFreshDataFolder();
    ASSERT_TRUE (settingsFile().getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (settingsFile().replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Tumbalo_GLOBAL_SETTINGS WindowSize=\""
                                                 + juce::String (windowSize) + "\"/>\n"));
}

double storedSize()
{
    const auto xml = juce::parseXML (settingsFile());
    return xml != nullptr ? xml->getDoubleAttribute ("WindowSize", -1.0) : -1.0;
}

/** Every "Editor window:" size the tool reported, in order. */
juce::Array<juce::Point<int>> reportedSizes (const juce::String& output)
{
    juce::Array<juce::Point<int>> sizes;
    for (const auto& line : juce::StringArray::fromLines (output))
    {
        if (! line.startsWith ("Editor window: "))
            continue;

        const auto size = line.fromLastOccurrenceOf (" ", false, false);
        sizes.add ({ size.upToFirstOccurrenceOf ("x", false, false).getIntValue(), size.fromFirstOccurrenceOf ("x", false, false).getIntValue() });
    }
    return sizes;
}

/** The picture fills the window to its edges: no strip of the host's black window shows at the
    right or the bottom, and it has the window's size. */
void expectWholePicture (const juce::File& picture, juce::Point<int> windowSize)
{
    const auto image = juce::ImageFileFormat::loadFrom (picture);
    ASSERT_TRUE (image.isValid()) << picture.getFullPathName();
    EXPECT_EQ (image.getWidth(), windowSize.x);
    EXPECT_EQ (image.getHeight(), windowSize.y);

    const auto blackShare = [&image] (bool column)
    {
        const auto length = column ? image.getHeight() : image.getWidth();
        int black = 0;
        for (int i = 0; i < length; ++i)
        {
            const auto pixel = column ? image.getPixelAt (image.getWidth() - 1, i) : image.getPixelAt (i, image.getHeight() - 1);
            if ((pixel.getARGB() & 0xffffffu) == 0)
                ++black;
        }
        return (double) black / length;
    };

    EXPECT_LT (blackShare (true), 0.1) << "right edge of " << picture.getFullPathName();
    EXPECT_LT (blackShare (false), 0.1) << "bottom edge of " << picture.getFullPathName();
}

/** Waits until the editor has stored a size within expected and the tool has reported its window
    at that size times the host's scale: a drag or a menu choice has been taken whole, so the tool
    may be ended. */
bool waitForStoredSize (RealEditorWindow& tool, double hostScale, juce::Range<double> expected,
                        int timeoutMs = RealEditorWindow::giveUpBoundMs)
{
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + tumbalo::test::giveUpMs (timeoutMs);
    for (;;)
    {
        const auto stored = storedSize();
        const auto sizes = reportedSizes (tool.getOutput());
        if (expected.contains (stored) && ! sizes.isEmpty() && sizes.getLast().y == juce::roundToInt (stored * 585.0 * hostScale))
            return true;

        const auto left = deadline - juce::Time::getMillisecondCounterHiRes();
        if (left <= 0)
            return false;
        // Reads the tool's further reports meanwhile.
        tool.waitForLine ("Editor window:", (int) juce::jmin (200.0, left));
    }
}

juce::File screenshot (const juce::String& name)
{
    return juce::File (TUMBALO_SCREENSHOT_DIR).getChildFile (name + ".png");
}

class RealWindowSize : public RealWindowFixture
{
    KeepDataFolder dataFolder;
};

/** The other deliverable than this one; a non-existent file while the CLAP target is not built. */
juce::File otherDeliverable (const juce::String& format)
{
    return format == "CLAP" ? getVst2Deliverable() : getClapDeliverable();
}

/** Opens the deliverable's editor at host scale 1 and expects exactly this window. */
void expectOpensAt (const juce::File& plugin, juce::Point<int> size)
{
    if (! plugin.existsAsFile())
        return;

    SCOPED_TRACE ("reopened in " + plugin.getFileName().toStdString());
    RealEditorWindow tool ({ "--plugin", plugin.getFullPathName(), "--editor", "input", "--editor-scale", "1" });
    ASSERT_TRUE (tool.waitForLine ("Editor window:").isNotEmpty()) << tool.getOutput() << tool.getErrors();
    EXPECT_EQ (juce::Point<int> (tool.getWindowSize().getWidth(), tool.getWindowSize().getHeight()), size);
    ASSERT_EQ (tool.finish(), 0) << tool.getOutput() << tool.getErrors();
}

/** Presses on the editor's corner resizer and drags it by (dx, dy) window pixels. */
bool dragCorner (RealEditorWindow& tool, int dx, int dy)
{
    const auto size = tool.getWindowSize();
    const juce::Point<int> corner (size.getWidth() - 4, size.getHeight() - 4);
    return tool.drag (corner, corner.translated (dx, dy));
}
} // namespace

TEST_P (RealWindowSize, TheWindowIsTheStoredSizeTimesTheHostScaleAndTheScaleIsNeverStored)
{
    struct Case { double hostScale, stored; int width, height; };
    // The editor's own size has the stored size times 585 as its height, rounded, and the width
    // that goes with it; the host's scale multiplies it, rounded (1372.5 x 877.5 at 1.5).
    const Case cases[] {
        { 1.0, 0.75, 687, 439 },  { 1.0, 1.0, 915, 585 },  { 1.0, 2.0, 1830, 1170 },
        { 2.0, 0.75, 1374, 878 }, { 2.0, 1.0, 1830, 1170 }, { 2.0, 2.0, 3660, 2340 },
        { 1.5, 1.0, 1373, 878 },
    };

    for (const auto& c : cases)
    {
        const auto name = "window-" + format().toLowerCase() + "-host" + juce::String (c.hostScale, 0) + "-size" + juce::String (c.stored, 2);
        SCOPED_TRACE (name.toStdString());
        startWithStoredSize (c.stored);
        const auto picture = screenshot (name);
        picture.deleteFile();

        RealEditorWindow tool (toolArguments ({ "--editor", "input", "--editor-scale", juce::String (c.hostScale),
                                                "--screenshot", picture.getFullPathName() }));
        ASSERT_TRUE (tool.waitForLine ("Editor window:").isNotEmpty()) << tool.getOutput() << tool.getErrors();
        EXPECT_EQ (tool.getWindowSize().getWidth(), c.width);
        EXPECT_EQ (tool.getWindowSize().getHeight(), c.height);
        ASSERT_EQ (tool.finish(), 0) << tool.getOutput() << tool.getErrors();
        EXPECT_TRUE (tool.getOutput().contains ("X errors: 0\n")) << tool.getOutput();

        expectWholePicture (picture, { c.width, c.height });
        EXPECT_DOUBLE_EQ (storedSize(), c.stored) << "neither the host's scale nor opening changes the stored size";
    }
}

TEST_P (RealWindowSize, ACornerDragIsAskedOfTheHostAndTakenOnlyWhenItAgrees)
{
    for (const bool accepts : { true, false })
    {
        SCOPED_TRACE (accepts ? "host accepts" : "host declines");
        if (! accepts && format() == "VST2")
            continue;   // JUCE's VST2 hosting in the tool agrees to every size; the editor test covers a decline

        startWithStoredSize (1.0);
        const auto picture = screenshot ("corner-drag-" + format().toLowerCase() + (accepts ? "-accepted" : "-declined"));
        picture.deleteFile();

        RealEditorWindow tool (toolArguments ({ "--editor", "input", "--host-resize", accepts ? "accept" : "decline",
                                                "--screenshot", picture.getFullPathName() }));
        ASSERT_TRUE (tool.waitForLine ("Editor window:").isNotEmpty()) << tool.getOutput() << tool.getErrors();
        ASSERT_EQ (tool.getWindowSize().getWidth(), 915);

        ASSERT_TRUE (dragCorner (tool, -229, -146));
        if (accepts)
            // Narrower than 800 and at least half the size: the checks below.
            EXPECT_TRUE (waitForStoredSize (tool, 1.0, { 457.0 / 915.0, 800.0 / 915.0 })) << tool.getOutput() << tool.getErrors();
        else
            EXPECT_TRUE (tool.waitForLine ("Editor resize request:").endsWith (" declined")) << tool.getOutput() << tool.getErrors();

        ASSERT_EQ (tool.finish(), 0) << tool.getOutput() << tool.getErrors();
        EXPECT_TRUE (tool.getOutput().contains ("X errors: 0\n")) << tool.getOutput();

        const auto sizes = reportedSizes (tool.getOutput());
        ASSERT_FALSE (sizes.isEmpty());
        const auto last = sizes.getLast();

        if (accepts)
        {
            EXPECT_LT (last.x, 800);
            EXPECT_GE (last.x, 457);
            EXPECT_NEAR ((double) last.x / last.y, 915.0 / 585.0, 0.01);
        }
        else
        {
            EXPECT_EQ (sizes.size(), 1) << tool.getOutput();
            EXPECT_EQ (last, juce::Point<int> (915, 585));
        }

        // The editor is whole in the window it ended in, and that is the size stored: it opens
        // again pixel for pixel, in the other format too.
        expectWholePicture (picture, last);
        EXPECT_NEAR (storedSize(), last.y / 585.0, 1.0e-9);
        if (accepts)
        {
            expectOpensAt (deliverable(), last);
            expectOpensAt (otherDeliverable (format()), last);
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Deliverables, RealWindowSize, ::testing::ValuesIn (getDeliverables()), DeliverableName());

TEST (RealWindowSizeAcrossFormats, ASizeDraggedInAClapHostAtScaleTwoOpensAVst2HostAtScaleOneWithoutTheScale)
{
    if (! getClapDeliverable().existsAsFile())
        GTEST_SKIP() << "the CLAP deliverable is not built";

    const KeepDataFolder dataFolder;

    startWithStoredSize (1.0);
    juce::Point<int> clapWindow;

    {
        RealEditorWindow clap ({ "--plugin", getClapDeliverable().getFullPathName(), "--editor", "input", "--editor-scale", "2" });
        ASSERT_TRUE (clap.waitForLine ("Editor window:").isNotEmpty()) << clap.getOutput() << clap.getErrors();
        ASSERT_EQ (clap.getWindowSize().getWidth(), 1830);

        // Half the window's width off: the editor's own size goes from 915 to about 686.
        ASSERT_TRUE (dragCorner (clap, -458, -292));
        ASSERT_TRUE (waitForStoredSize (clap, 2.0, { 0.6, 0.9 })) << clap.getOutput() << clap.getErrors();
        ASSERT_EQ (clap.finish(), 0) << clap.getOutput() << clap.getErrors();
        clapWindow = reportedSizes (clap.getOutput()).getLast();
    }

    // The CLAP window's size without the host's scale of 2 is what was stored.
    const auto stored = storedSize();
    EXPECT_NEAR (stored, clapWindow.y / 2.0 / 585.0, 1.0e-9);
    EXPECT_GT (stored, 0.6);
    EXPECT_LT (stored, 0.9);

    expectOpensAt (getVst2Deliverable(), clapWindow / 2);
}

TEST_P (RealWindowSize, WindowSizeMenuItemsAreAskedOfTheHostAndTakenOnlyWhenItAgrees)
{
    struct Case { const char* item; int downPresses; bool accepts; int width, height; double stored; };
    const Case cases[] {
        { "Large", 2, true, 1143, 731, 1.25 },
        { "Small", 0, true, 687, 439, 0.75 },
        { "Large", 2, false, 915, 585, 1.0 },
        { "Small", 0, false, 915, 585, 1.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.item) + (c.accepts ? ", host accepts" : ", host declines"));
        if (! c.accepts && format() == "VST2")
            continue;   // JUCE's VST2 hosting in the tool agrees to every size; the editor test covers a decline

        startWithStoredSize (1.0);
        const auto picture = screenshot (juce::String ("menu-") + c.item + "-" + format().toLowerCase() + (c.accepts ? "-accepted" : "-declined"));
        picture.deleteFile();

        RealEditorWindow tool (toolArguments ({ "--editor", "input", "--host-resize", c.accepts ? "accept" : "decline",
                                                "--screenshot", picture.getFullPathName() }));
        ASSERT_TRUE (tool.waitForLine ("Editor window:").isNotEmpty()) << tool.getOutput() << tool.getErrors();

        // The options button, then the menu by its keys: the seventh item is Window Size, whose
        // items are Small, Normal and Large. A fresh process takes input once its pictures are in
        // place, so the choice is made again until the host hears of it (CLAP reports each request;
        // for VST2 the window's new size is the sign).
        juce::StringArray keys { "sleep", "1.5", "key", "--delay", "60" };   // the menu opens on the next turn of the loop
        for (int i = 0; i < 7; ++i)
            keys.add ("Down");
        keys.add ("Right");
        for (int i = 0; i < c.downPresses; ++i)
            keys.add ("Down");
        keys.add ("Return");

        const auto heardOf = format() == "CLAP" ? juce::String ("Editor resize request:") : juce::String ("Editor window:");
        juce::String heard;
        // Each attempt waits longer, so that a busy machine's late answer is not taken for none.
        for (int attempt = 0; attempt < 6 && heard.isEmpty(); ++attempt)
        {
            ASSERT_TRUE (tool.click ({ 848, 34 })) << tool.getOutput() << tool.getErrors();
            ASSERT_EQ (tool.xdotool (keys), 0);
            heard = tool.waitForLine (heardOf, 2000 * (attempt + 1));
            if (heard.isEmpty())
            {
                // Close whatever opened, and move the pointer off the button so the next click moves it.
                tool.xdotool ({ "key", "Escape", "Escape" });
                tool.xdotool ({ "mousemove", "--window", juce::String (tool.getWindowId()), "400", "300" });
            }
        }
        ASSERT_TRUE (heard.isNotEmpty()) << tool.getOutput() << tool.getErrors();
        if (format() == "CLAP")
        {
            EXPECT_TRUE (heard.endsWith (c.accepts ? " accepted" : " declined")) << heard;
        }

        if (c.accepts)
        {
            EXPECT_TRUE (waitForStoredSize (tool, 1.0, { c.stored - 1.0e-9, c.stored + 1.0e-9 })) << tool.getOutput() << tool.getErrors();
        }

        ASSERT_EQ (tool.finish(), 0) << tool.getOutput() << tool.getErrors();
        const auto sizes = reportedSizes (tool.getOutput());
        ASSERT_FALSE (sizes.isEmpty());
        EXPECT_EQ (sizes.getLast(), juce::Point<int> (c.width, c.height)) << tool.getOutput();
        expectWholePicture (picture, sizes.getLast());
        EXPECT_DOUBLE_EQ (storedSize(), c.stored);

        // The size comes back pixel for pixel in a new process, of either format.
        if (c.accepts)
        {
            expectOpensAt (deliverable(), { c.width, c.height });
            expectOpensAt (otherDeliverable (format()), { c.width, c.height });
        }
    }
}
