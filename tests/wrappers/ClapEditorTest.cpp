// The test plays the host's part with a window of its own, so it needs JUCE's X11 declarations.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "ClapBinaryFixture.h"
#include "TestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <limits>

namespace
{
/*
    A host's window, made with plain Xlib calls through the test's own X connection. The test
    installs no X error handler, as a bare host would not: the plug-in must keep its own X errors
    from reaching Xlib's default handler, which ends the process.
*/
struct HostWindow
{
    // Makes a 1200 x 800 top-level window, maps it and syncs, so the server has it before its id
    // is handed to the plug-in.
    HostWindow()
    {
        auto* x11 = juce::X11Symbols::getInstance();
        window = x11->xCreateWindow (display(), x11->xDefaultRootWindow (display()), 0, 0, 1200, 800, 0,
                                     CopyFromParent, InputOutput, nullptr, 0, nullptr);
        x11->xMapWindow (display(), window);
        sync();
    }

    ~HostWindow() { close(); }

    // The window id as a CLAP window of the X11 kind, ready for setParent.
    clapabi::Window asClapWindow() const
    {
        clapabi::Window clapWindow {};
        clapWindow.api = clapabi::ids::windowApiX11;
        clapWindow.x11 = (clapabi::XWindow) window;
        return clapWindow;
    }

    /** The map state (IsUnmapped, IsViewable...) of our only child window, as the server has it now. */
    int childMapState() const
    {
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        auto* x11 = juce::X11Symbols::getInstance();
        x11->xQueryTree (display(), window, &root, &parent, &children, &count);

        int state = -1;
        // -1 unless there is exactly one child and its attributes could be read.
        if (count == 1)
        {
            XWindowAttributes attributes {};
            if (x11->xGetWindowAttributes (display(), children[0], &attributes) != 0)
                state = attributes.map_state;
        }

        // Xlib allocates the children list and it must go back through XFree; it stays null when
        // there are no children.
        if (children != nullptr)
            x11->xFree (children);

        return state;
    }

    /** The size of our only child window (the plug-in's) as the server has it now; 0 x 0 without one. */
    juce::Point<int> childSize() const
    {
        // The sync flushes this connection's requests first, so the answer follows everything the
        // test sent before.
        sync();
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        auto* x11 = juce::X11Symbols::getInstance();
        x11->xQueryTree (display(), window, &root, &parent, &children, &count);

        juce::Point<int> size;
        XWindowAttributes attributes {};
        // The size stays 0 x 0 unless there is exactly one child.
        if (count == 1 && x11->xGetWindowAttributes (display(), children[0], &attributes) != 0)
            size = { attributes.width, attributes.height };

        if (children != nullptr)
            x11->xFree (children);

        return size;
    }

    // Direct children only; the plug-in's window appears here once setParent has run.
    unsigned int numChildren() const
    {
        sync();
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        auto* x11 = juce::X11Symbols::getInstance();
        x11->xQueryTree (display(), window, &root, &parent, &children, &count);
        if (children != nullptr)
            x11->xFree (children);
        return count;
    }

    // The id is zeroed, so the destructor after an explicit close does nothing; the sync waits
    // until the server has destroyed the window.
    void close()
    {
        if (window == 0)
            return;

        juce::X11Symbols::getInstance()->xDestroyWindow (display(), window);
        window = 0;
        sync();
    }

    // The connection shared with JUCE's XWindowSystem in this process.
    static ::Display* display() { return juce::XWindowSystem::getInstance()->getDisplay(); }
    // False keeps the events already queued; the call returns once the server has handled every
    // request sent so far.
    static void sync() { juce::X11Symbols::getInstance()->xSync (display(), False); }

    ::Window window = 0;
};

// The settings file under XDG_DATA_HOME, which is where the stored window size is read from.
juce::File settingsFile()
{
    return juce::File (juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {})).getChildFile ("Orlinde/Settings/Tumbalo.ols");
}

/** A fresh data folder whose settings hold this window size, for the instances made after it. */
void startWithStoredSize (const juce::String& windowSize)
{
    tumbalo::test::useFreshDataFolder();
    ASSERT_TRUE (settingsFile().getParentDirectory().createDirectory().wasOk());
    // The ASSERTs here end only this helper on failure, not the test that called it.
    ASSERT_TRUE (settingsFile().replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Tumbalo_GLOBAL_SETTINGS WindowSize=\""
                                                 + windowSize + "\"/>\n"));
}

juce::String storedSize()
{
    // "(no file)" when the file is missing or fails to parse, so a comparison with a size fails
    // and shows why.
    const auto xml = juce::parseXML (settingsFile());
    return xml != nullptr ? xml->getStringAttribute ("WindowSize") : juce::String ("(no file)");
}

/** Puts the process's data folder back when the test ends. */
struct KeepDataFolder
{
    ~KeepDataFolder() { ::setenv ("XDG_DATA_HOME", saved.toRawUTF8(), 1); }
    // Read at construction, before the test moves the data folder elsewhere.
    const juce::String saved = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});
};
} // namespace

// Parameter: whether the host drives the plug-in's message loop (timer and fd support).
class ClapEditor : public ClapBinaryFixture,
                   public ::testing::WithParamInterface<bool>
{
protected:
    void SetUp() override
    {
        // GTEST_SKIP in SetUp skips the test body; no instance is made without a display.
        if (std::getenv ("DISPLAY") == nullptr || HostWindow::display() == nullptr)
            GTEST_SKIP() << "no X display";

        // A desktop has a window manager, whose window-state property JUCE reads; JUCE looks the
        // property up once, when the plug-in's X connection opens.
        juce::X11Symbols::getInstance()->xInternAtom (HostWindow::display(), "WM_STATE", False);

        ClapBinaryFixture::SetUp();

        ClapHost::Options options;
        // True for the HostDriven suite, false for OwnThread.
        options.offerEventLoop = GetParam();
        plugin = makeInstance (options);
        ASSERT_NE (plugin, nullptr);
        gui = ext<clapabi::PluginGui> (plugin, clapabi::ids::gui);
        ASSERT_NE (gui, nullptr);
    }

    /** Gives the plug-in's message loop a chance to handle what the X server sent it. */
    void letEventsArrive()
    {
        // With the host's loop the plug-in only gets events when the host pumps, three times here;
        // on its own thread it gets 30 ms to handle them.
        if (GetParam())
        {
            for (int i = 0; i < 3; ++i)
                hostOf (plugin).pump();
        }
        else
        {
            juce::Thread::sleep (30);
        }
    }

    const clapabi::Plugin* plugin = nullptr;
    const clapabi::PluginGui* gui = nullptr;
};

// Every TEST_P below runs twice, once with each loop, with the loop's name on the test.
INSTANTIATE_TEST_SUITE_P (OwnOrHostLoop, ClapEditor, ::testing::Values (false, true),
                          [] (const auto& test) { return test.param ? "HostDriven" : "OwnThread"; });

TEST_P (ClapEditor, OffersEmbeddedX11Only)
{
    EXPECT_TRUE (gui->isApiSupported (plugin, "x11", false));
    EXPECT_FALSE (gui->isApiSupported (plugin, "x11", true));
    EXPECT_FALSE (gui->isApiSupported (plugin, "wayland", false));
    // A null API name is refused as well.
    EXPECT_FALSE (gui->isApiSupported (plugin, nullptr, false));

    const char* api = nullptr;
    bool floating = true;
    // floating starts as true, so the later check proves the plug-in wrote false.
    ASSERT_TRUE (gui->getPreferredApi (plugin, &api, &floating));
    EXPECT_STREQ (api, "x11");
    EXPECT_FALSE (floating);

    // Both of these fail, so no editor exists yet for setScale, which is refused too.
    EXPECT_FALSE (gui->create (plugin, "x11", true));
    EXPECT_FALSE (gui->create (plugin, "cocoa", false));
    EXPECT_FALSE (gui->setScale (plugin, 2.0));
}

TEST_P (ClapEditor, SizeAndResizingComeFromTheEditor)
{
    uint32_t width = 0, height = 0;
    // No size before create.
    EXPECT_FALSE (gui->getSize (plugin, &width, &height)) << "no editor yet";

    ASSERT_TRUE (gui->create (plugin, "x11", false));
    // A second create while an editor exists is refused.
    EXPECT_FALSE (gui->create (plugin, "x11", false)) << "second create";

    ASSERT_TRUE (gui->getSize (plugin, &width, &height));
    EXPECT_GT (width, 0u);
    EXPECT_GT (height, 0u);

    // The test ends here for an editor without resizing; a later test requires resizing outright.
    if (! gui->canResize (plugin))
        return;

    clapabi::GuiResizeHints hints {};
    ASSERT_TRUE (gui->getResizeHints (plugin, &hints));
    EXPECT_TRUE (hints.canResizeHorizontally && hints.canResizeVertically);

    // A box far wider than the editor's shape, to show that adjustSize moves both sides.
    uint32_t w = 3000, h = 400;
    ASSERT_TRUE (gui->adjustSize (plugin, &w, &h));
    if (hints.preserveAspectRatio)
    {
        EXPECT_NEAR ((double) w / h, (double) hints.aspectRatioWidth / hints.aspectRatioHeight, 0.02);
    }

    ASSERT_TRUE (gui->setSize (plugin, w, h));
    uint32_t newWidth = 0, newHeight = 0;
    ASSERT_TRUE (gui->getSize (plugin, &newWidth, &newHeight));
    EXPECT_EQ (newWidth, w);
    EXPECT_EQ (newHeight, h);

    gui->destroy (plugin);
}

TEST_P (ClapEditor, EmbedsInTheHostWindowAndSurvivesItsEarlyDestruction)
{
    HostWindow first;
    auto window = first.asClapWindow();
    // setParent without an editor fails.
    EXPECT_FALSE (gui->setParent (plugin, &window)) << "no editor yet";

    ASSERT_TRUE (gui->create (plugin, "x11", false));
    // create alone adds no window; only setParent puts the plug-in's window under the host's.
    EXPECT_EQ (first.numChildren(), 0u) << "create makes no window";

    ASSERT_TRUE (gui->setParent (plugin, &window));
    EXPECT_EQ (first.numChildren(), 1u);
    letEventsArrive();
    EXPECT_TRUE (gui->show (plugin));
    EXPECT_TRUE (gui->hide (plugin));
    EXPECT_TRUE (gui->show (plugin));

    // Same window, but it claims another API.
    clapabi::Window wrongApi = window;
    wrongApi.api = "win32";
    EXPECT_FALSE (gui->setParent (plugin, &wrongApi));

    // The host closes its window before it destroys the editor.
    first.close();
    letEventsArrive();
    gui->destroy (plugin);

    // Everything still works afterwards.
    HostWindow second;
    auto secondWindow = second.asClapWindow();
    // A new editor works in a new window after that.
    ASSERT_TRUE (gui->create (plugin, "x11", false));
    ASSERT_TRUE (gui->setParent (plugin, &secondWindow));
    EXPECT_EQ (second.numChildren(), 1u);
    gui->destroy (plugin);
    EXPECT_EQ (second.numChildren(), 0u);

    // Audio still starts and processes after the editor's troubles.
    ASSERT_TRUE (start (plugin, 48000.0, 128));
    EXPECT_EQ (processBlock (plugin, 128), clapabi::processContinue);
}

TEST_P (ClapEditor, DestroyingThePluginWithItsEditorOpenClosesTheEditor)
{
    HostWindow host;
    auto window = host.asClapWindow();
    ASSERT_TRUE (gui->create (plugin, "x11", false));
    ASSERT_TRUE (gui->setParent (plugin, &window));
    EXPECT_EQ (host.numChildren(), 1u);

    // The plug-in is destroyed without gui->destroy; its window must still leave the host window.
    destroy (plugin);
    EXPECT_EQ (host.numChildren(), 0u);
}

TEST_P (ClapEditor, AdjustSizeGivesTheLargestEditorSizeInsideTheBoxAndSetSizeTakesOnlyThat)
{
    ASSERT_TRUE (gui->create (plugin, "x11", false));
    ASSERT_TRUE (gui->canResize (plugin));

    clapabi::GuiResizeHints hints {};
    ASSERT_TRUE (gui->getResizeHints (plugin, &hints));
    EXPECT_TRUE (hints.preserveAspectRatio);
    // Cross-multiplied in integers: any multiple of 915:585, which is 61:39, passes.
    EXPECT_EQ (hints.aspectRatioWidth * 585u, hints.aspectRatioHeight * 915u) << hints.aspectRatioWidth << ":" << hints.aspectRatioHeight;

    // 915:585 inside the box, between 457 x 292 and 1830 x 1170: each height with its width
    // rounded from the ratio (800 wide would be 511.5 high, and 511 gives 799).
    struct Case { uint32_t boxWidth, boxHeight, width, height; };
    // Other rows traced: 1200 x 700 is limited by its height, 700 × 915 / 585 = 1094.9 gives 1095;
    // 1015 x 685 by its width, 1015 × 585 / 915 = 648.9 gives 649. The last row is near the top of
    // uint32_t and still gives the largest size.
    const Case cases[] = {
        { 800, 800, 799, 511 },
        { 1015, 685, 1015, 649 },
        { 2000, 585, 915, 585 },
        { 915, 585, 915, 585 },
        { 1200, 700, 1095, 700 },
        { 100, 100, 457, 292 },          // too small a box: the smallest size
        { 5000, 5000, 1830, 1170 },
        { 4000000000u, 4000000000u, 1830, 1170 },
    };

    for (const auto& c : cases)
    {
        uint32_t width = c.boxWidth, height = c.boxHeight;
        ASSERT_TRUE (gui->adjustSize (plugin, &width, &height));
        EXPECT_EQ (width, c.width) << c.boxWidth << " x " << c.boxHeight;
        EXPECT_EQ (height, c.height) << c.boxWidth << " x " << c.boxHeight;

        // An adjusted size is taken exactly, and adjusting it again changes nothing.
        ASSERT_TRUE (gui->setSize (plugin, width, height)) << width << " x " << height;
        uint32_t shownWidth = 0, shownHeight = 0;
        ASSERT_TRUE (gui->getSize (plugin, &shownWidth, &shownHeight));
        EXPECT_EQ (shownWidth, width);
        EXPECT_EQ (shownHeight, height);

        // Adjusting an adjusted size must give it back unchanged.
        uint32_t again = width, againHeight = height;
        ASSERT_TRUE (gui->adjustSize (plugin, &again, &againHeight));
        EXPECT_EQ (again, width);
        EXPECT_EQ (againHeight, height);
    }

    // Any other size is refused and leaves the editor as it was.
    for (const auto& size : { std::pair<uint32_t, uint32_t> { 1015, 685 }, { 800, 800 }, { 800, 511 }, { 100, 100 }, { 916, 585 } })
    {
        // Near misses of adjusted sizes: 800 x 511 would need to be 799 wide, and 916 x 585 is one
        // pixel wider than 915 x 585.
        uint32_t before = 0, beforeHeight = 0;
        ASSERT_TRUE (gui->getSize (plugin, &before, &beforeHeight));
        EXPECT_FALSE (gui->setSize (plugin, size.first, size.second)) << size.first << " x " << size.second;

        uint32_t after = 0, afterHeight = 0;
        ASSERT_TRUE (gui->getSize (plugin, &after, &afterHeight));
        EXPECT_EQ (after, before);
        EXPECT_EQ (afterHeight, beforeHeight);
    }

    gui->destroy (plugin);
}

TEST_P (ClapEditor, TheWindowIsMappedByShowOnlyAndUnmappedByHideAtOnce)
{
    HostWindow host;
    auto window = host.asClapWindow();
    ASSERT_TRUE (gui->create (plugin, "x11", false));
    ASSERT_TRUE (gui->setParent (plugin, &window));
    letEventsArrive();
    // Still unmapped after the plug-in has had a turn of its loop: setParent alone must not map
    // it.
    EXPECT_EQ (host.childMapState(), IsUnmapped) << "mapped before show";

    // No turn of the plug-in's event loop between the calls and the checks.
    for (int round = 0; round < 2; ++round)
    {
        ASSERT_TRUE (gui->show (plugin));
        // There is no letEventsArrive before this check, so it passes only if the server has
        // already handled the map request by the time show returns.
        EXPECT_EQ (host.childMapState(), IsViewable) << round;

        ASSERT_TRUE (gui->hide (plugin));
        EXPECT_EQ (host.childMapState(), IsUnmapped) << round;
    }

    gui->destroy (plugin);
}

TEST_P (ClapEditor, SetScaleMultipliesTheUsersSizeAndSetSizeStoresItWithoutTheScale)
{
    ASSERT_TRUE (gui->create (plugin, "x11", false));

    uint32_t width = 0, height = 0;
    ASSERT_TRUE (gui->getSize (plugin, &width, &height));

    // Numbers that are no scale are refused and change nothing.
    for (const auto bad : { 0.0, -1.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() })
        EXPECT_FALSE (gui->setScale (plugin, bad)) << bad;

    // At scale 2 both sides of the reported size double.
    ASSERT_TRUE (gui->setScale (plugin, 2.0));
    uint32_t scaledWidth = 0, scaledHeight = 0;
    ASSERT_TRUE (gui->getSize (plugin, &scaledWidth, &scaledHeight));
    EXPECT_EQ (scaledWidth, 2 * width);
    EXPECT_EQ (scaledHeight, 2 * height);

    // The limits are the editor's own, times the scale.
    uint32_t w = 5000, h = 5000;
    ASSERT_TRUE (gui->adjustSize (plugin, &w, &h));
    // 1830 x 1170, the largest size, times 2.
    EXPECT_EQ (w, 3660u);
    EXPECT_EQ (h, 2340u);
    w = 100, h = 100;
    ASSERT_TRUE (gui->adjustSize (plugin, &w, &h));
    // 457 x 292, the smallest size, times 2.
    EXPECT_EQ (w, 914u);
    EXPECT_EQ (h, 584u);

    // A host's size is the user's size times the scale: the user's size alone is stored.
    w = 1372, h = 877;
    // At scale 2 this box is about 686 x 438 in user pixels.
    ASSERT_TRUE (gui->adjustSize (plugin, &w, &h));
    ASSERT_TRUE (gui->setSize (plugin, w, h));
    gui->destroy (plugin);

    const auto settings = juce::parseXML (juce::File (juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {}))
                                              .getChildFile ("Orlinde/Settings/Tumbalo.ols"));
    ASSERT_NE (settings, nullptr);
    // WindowSize holds the user's height over 585; h / 2 is integer division of the host's height.
    EXPECT_DOUBLE_EQ (settings->getDoubleAttribute ("WindowSize"), (h / 2) / 585.0);
}

TEST_P (ClapEditor, ANewScaleWhileShownIsAskedOfTheHostAndWhenDeclinedTheEditorFitsTheOldWindow)
{
    HostWindow host;
    auto window = host.asClapWindow();
    ASSERT_TRUE (gui->create (plugin, "x11", false));
    ASSERT_TRUE (gui->setParent (plugin, &window));
    ASSERT_TRUE (gui->show (plugin));

    // A window that holds the editor at half the new scale (earlier editors of this process may
    // have left another size stored).
    uint32_t width = 1372, height = 877;
    ASSERT_TRUE (gui->adjustSize (plugin, &width, &height));
    ASSERT_TRUE (gui->setSize (plugin, width, height));
    // Empties the request list, so only the request from the scale change below is counted.
    hostOf (plugin).takeResizeRequests();

    // The window moved to a screen at twice the scale; this host keeps its window as it is.
    hostOf (plugin).setResizeAnswer (false);
    // setScale succeeds even when the host then declines the new size.
    ASSERT_TRUE (gui->setScale (plugin, 2.0));

    const auto requests = hostOf (plugin).takeResizeRequests();
    ASSERT_EQ (requests.size(), 1u);
    // The request asks for the old size times the new scale.
    EXPECT_EQ (requests[0].width, 2 * width);
    EXPECT_EQ (requests[0].height, 2 * height);
    EXPECT_FALSE (requests[0].accepted);

    uint32_t fittedWidth = 0, fittedHeight = 0;
    ASSERT_TRUE (gui->getSize (plugin, &fittedWidth, &fittedHeight));
    // Declined, the editor shrinks to fit inside the old window, keeping its shape and losing at
    // most 2 pixels of width.
    EXPECT_LE (fittedWidth, width);
    EXPECT_LE (fittedHeight, height);
    EXPECT_GE (fittedWidth, width - 2);
    EXPECT_NEAR ((double) fittedWidth / fittedHeight, 915.0 / 585.0, 0.01);

    gui->destroy (plugin);
}

TEST_P (ClapEditor, AtEveryScaleAdjustIsAFixedPointSetTakesItAndTheWindowIsExactlyGetSize)
{
    HostWindow host;
    auto window = host.asClapWindow();
    ASSERT_TRUE (gui->create (plugin, "x11", false));
    ASSERT_TRUE (gui->setParent (plugin, &window));
    ASSERT_TRUE (gui->show (plugin));

    for (const auto scale : { 0.5, 0.75, 1.0, 1.25, 1.5, 1.75, 2.0, 3.0 })
    {
        SCOPED_TRACE ("host scale " + juce::String (scale));
        ASSERT_TRUE (gui->setScale (plugin, scale));

        // Boxes from below the smallest size to above the largest, wide, tall and at the ratio.
        int boxes = 0, moved = 0, refused = 0, otherSize = 0, otherWindow = 0;
        juce::String firstFault;
        // 143 widths from 150 to 5972 with three heights each, so 429 boxes at every scale.
        for (uint32_t boxWidth = 150; boxWidth <= 6000; boxWidth += 41)
        {
            for (const auto heightShift : { -57, 0, 31 })
            {
                // The height follows the ratio in integer arithmetic, then shifts by -57, 0 or
                // +31, never below 1; for 150 wide that gives 38, 95 and 126.
                const auto boxHeight = (uint32_t) juce::jmax (1, (int) (boxWidth * 585 / 915) + heightShift);
                uint32_t width = boxWidth, height = boxHeight;
                ASSERT_TRUE (gui->adjustSize (plugin, &width, &height));
                ++boxes;
                // Counts each kind of fault and keeps the description of only the first fault of
                // any kind, so a failure message stays short.
                const auto fault = [&] (const juce::String& what, int& count)
                {
                    if (count++ == 0 && firstFault.isEmpty())
                        firstFault << what << " for the box " << (int) boxWidth << "x" << (int) boxHeight << ", adjusted to "
                                   << (int) width << "x" << (int) height;
                };

                uint32_t again = width, againHeight = height;
                ASSERT_TRUE (gui->adjustSize (plugin, &again, &againHeight));
                if (again != width || againHeight != height)
                    fault ("adjusted again to " + juce::String (again) + "x" + juce::String (againHeight), moved);

                if (! gui->setSize (plugin, width, height))
                {
                    fault ("refused", refused);
                    // A refused size leaves nothing to compare with getSize or the X window.
                    continue;
                }

                uint32_t shownWidth = 0, shownHeight = 0;
                ASSERT_TRUE (gui->getSize (plugin, &shownWidth, &shownHeight));
                if (shownWidth != width || shownHeight != height)
                    fault ("another get_size", otherSize);

                // The X window's size as the server has it, checked against the size that was set.
                if (host.childSize() != juce::Point<int> ((int) width, (int) height))
                    fault ("another X window size", otherWindow);
            }
        }

        // One expectation per scale with all the counts, instead of hundreds of separate failures.
        EXPECT_EQ (moved + refused + otherSize + otherWindow, 0) << boxes << " boxes: " << moved << " not a fixed point, " << refused
                                                                 << " refused, " << otherSize << " other get_size, " << otherWindow
                                                                 << " other X window; first: " << firstFault;
    }

    gui->destroy (plugin);
}

TEST_P (ClapEditor, ScaleChangesTheHostFollowsOrDeclinesLeaveTheStoredSizeAlone)
{
    // startWithStoredSize moves the data folder; this puts it back when the test ends.
    const KeepDataFolder dataFolder;
    struct Case { double from, to; };
    const Case cases[] { { 1.0, 2.0 }, { 2.0, 1.0 }, { 1.0, 1.5 }, { 1.25, 0.75 } };

    for (const bool follows : { true, false })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.from) + " to " + juce::String (c.to) + (follows ? ", host follows" : ", host declines"));
            // Each case starts from a fresh folder holding the size 1.25.
            startWithStoredSize ("1.25");

            HostWindow host;
            auto window = host.asClapWindow();
            ClapHost::Options options;
            options.offerEventLoop = GetParam();
            const auto* instance = makeInstance (options);
            ASSERT_NE (instance, nullptr);
            ASSERT_TRUE (gui->create (instance, "x11", false));
            // The first scale is set before the editor is embedded.
            ASSERT_TRUE (gui->setScale (instance, c.from));
            ASSERT_TRUE (gui->setParent (instance, &window));
            ASSERT_TRUE (gui->show (instance));

            // Back and forth twice, as a window dragged between two screens.
            hostOf (instance).setResizeAnswer (follows);
            // Three changes, ending at the new scale.
            for (const auto scale : { c.to, c.from, c.to })
                ASSERT_TRUE (gui->setScale (instance, scale));

            uint32_t width = 0, height = 0;
            ASSERT_TRUE (gui->getSize (instance, &width, &height));
            // After all the changes the X window still matches getSize.
            EXPECT_EQ (host.childSize(), juce::Point<int> ((int) width, (int) height));
            gui->destroy (instance);
            destroy (instance);
            // Whether the host follows or declines, scale changes must not touch the stored size.
            EXPECT_EQ (storedSize(), "1.25");

            // The next instance opens at the user's size, at its own scale.
            const auto* next = makeInstance (options);
            ASSERT_NE (next, nullptr);
            ASSERT_TRUE (gui->create (next, "x11", false));
            ASSERT_TRUE (gui->setScale (next, 1.0));
            ASSERT_TRUE (gui->getSize (next, &width, &height));
            // 585 × 1.25 = 731.25 gives 731 high, and 731 × 915 / 585 = 1143.3 gives 1143 wide.
            EXPECT_EQ (width, 1143u);
            EXPECT_EQ (height, 731u);
            gui->destroy (next);
            destroy (next);
        }
    }
}

TEST_P (ClapEditor, AnotherInstancesEditorOpenedAndClosedKeepsTheSizeTheUserChose)
{
    const KeepDataFolder dataFolder;
    startWithStoredSize ("1");
    ClapHost::Options options;
    options.offerEventLoop = GetParam();

    // Both made before the user resizes the first one's window.
    const auto* first = makeInstance (options);
    const auto* second = makeInstance (options);
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);

    ASSERT_TRUE (gui->create (first, "x11", false));
    uint32_t width = 1118, height = 800;
    // The user's resize, adjusted first so that setSize takes it.
    ASSERT_TRUE (gui->adjustSize (first, &width, &height));
    ASSERT_TRUE (gui->setSize (first, width, height));
    gui->destroy (first);

    // Two openings and closings of the second instance, which was made while "1" was stored; they
    // must not store that size over the one the user chose.
    for (int opening = 0; opening < 2; ++opening)
    {
        HostWindow host;
        auto window = host.asClapWindow();
        ASSERT_TRUE (gui->create (second, "x11", false));
        ASSERT_TRUE (gui->setParent (second, &window));
        ASSERT_TRUE (gui->show (second));
        letEventsArrive();
        gui->destroy (second);
    }

    // A new instance opens at the size the user made, pixel for pixel.
    const auto* third = makeInstance (options);
    ASSERT_NE (third, nullptr);
    ASSERT_TRUE (gui->create (third, "x11", false));
    ASSERT_TRUE (gui->setScale (third, 1.0));
    uint32_t reopenedWidth = 0, reopenedHeight = 0;
    ASSERT_TRUE (gui->getSize (third, &reopenedWidth, &reopenedHeight));
    // The third instance reads back the exact adjusted size the user set in the first.
    EXPECT_EQ (reopenedWidth, width);
    EXPECT_EQ (reopenedHeight, height);
    gui->destroy (third);
}
