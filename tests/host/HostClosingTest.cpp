// How hosts close an instance whose editor is open, and what an instance without an editor touches,
// through the deliverables under the tests' own plainest host (tests/host/barehost). Each run is a
// process of its own, so a crash anywhere in the closing fails the run. tools/close-soak.sh runs
// the same orders many times with every core busy.

#include "BareHostRun.h"
#include "HostTestSupport.h"

using namespace tumbalo::host;

namespace
{
struct ClosingOrder
{
    const char* order;
    int runs;
    bool hostDrivesClapLoop;
};

/** A run that ended as a host expects: exit status 0, "closed" printed, and none of the plug-in's
    X errors reached the host's handler (the plug-in keeps them, whatever the order). */
void expectCleanEnd (const BareHostRun& result)
{
    EXPECT_EQ (result.exitCode, 0) << result.describe();
    EXPECT_TRUE (result.out.contains ("closed")) << result.describe();
    EXPECT_EQ (result.xErrorsThatReachedTheHost(), 0) << result.describe();
}

/** Runs the bare host on the deliverable in one order; the plug-in runs its own loop when asked. */
BareHostRun runOrder (const juce::File& deliverable, const char* order, bool hostDrivesClapLoop, juce::StringArray more = {})
{
    juce::StringArray arguments { "--plugin", deliverable.getFullPathName(), "--order", order };
    if (! hostDrivesClapLoop)
        arguments.add ("--plugin-loop");
    arguments.addArray (more);
    return runBareHost (arguments);
}

// The order that tears a track down (MusE's: the editor's window destroyed, then deactivate and
// close, never an editor close) gets most of the runs: its fault was a race.
constexpr ClosingOrder closingOrders[] {
    { "parent-gone-no-editor-close", 3, true },
    { "parent-gone-no-editor-close", 1, false },
    { "no-editor-close", 2, true },
    { "parent-gone-then-editor-close", 1, true },
};
} // namespace

TEST_P (HostDeliverable, ClosingWithTheEditorOpenEndsCleanlyInEveryHostOrder)
{
    for (const auto& closing : closingOrders)
    {
        // A host without an event loop of its own to offer is a CLAP matter only.
        if (! closing.hostDrivesClapLoop && format() != "CLAP")
            continue;

        for (int run = 0; run < closing.runs; ++run)
        {
            SCOPED_TRACE (juce::String (closing.order) + (closing.hostDrivesClapLoop ? "" : " (plug-in's own loop)") + ", run "
                          + juce::String (run + 1));

            expectCleanEnd (runOrder (deliverable(), closing.order, closing.hostDrivesClapLoop, { "--rounds", "2" }));
        }
    }
}

TEST_P (HostDeliverable, AnEditorWhoseWindowTheHostDestroyedStopsDrawingBeforeTheHostClosesIt)
{
    // The host's loop goes on after the window's end until the plug-in lets go of the surface it
    // drew the editor with (the bare host fails the run when that never happens), as it must
    // without waiting for a close: a VST2 host may keep the instance, editor and all, long after
    // its window went. Then the host closes the editor, or closes the instance without it.
    const ClosingOrder orders[] {
        { "parent-gone-idle-then-editor-close", 1, true },
        { "parent-gone-idle-no-editor-close", 1, true },
        { "parent-gone-idle-then-editor-close", 1, false },
    };

    for (const auto& closing : orders)
    {
        if (! closing.hostDrivesClapLoop && format() != "CLAP")
            continue;

        SCOPED_TRACE (juce::String (closing.order) + (closing.hostDrivesClapLoop ? "" : " (plug-in's own loop)"));

        const auto result = runOrder (deliverable(), closing.order, closing.hostDrivesClapLoop);
        if (result.out.contains ("surface cannot be watched"))
            GTEST_SKIP() << "the editor's drawing surface cannot be watched here: the test display offers no X shared memory, or /proc/sysvipc/shm is missing";

        expectCleanEnd (result);
    }
}

TEST_P (HostDeliverable, AnEditorOpenedAgainRightAfterItsWindowWentStaysOpen)
{
    // The host destroys the editor's window, and closes the editor and opens a new one in a new
    // window before it serves the callback the plug-in asked for when it saw its window go: that
    // notice was the old editor's, and must not close the new one (CLAP: gui.closed).
    for (const bool hostDrivesClapLoop : { true, false })
    {
        if (! hostDrivesClapLoop && format() != "CLAP")
            continue;

        SCOPED_TRACE (hostDrivesClapLoop ? "host's loop" : "plug-in's own loop");
        expectCleanEnd (runOrder (deliverable(), "parent-gone-then-reopen", hostDrivesClapLoop, { "--rounds", "2" }));
    }
}

TEST_P (HostDeliverable, AHostThatExitsWithTheEditorOpenGetsNoXTrafficFromThePluginOnItsWayOut)
{
    // Hosts end with exit() from their X error handler: a static destructor of the plug-in that
    // then talks to the X server (a watch closing its connection) waits for ever on the lock that
    // the handler's caller holds. The bare host counts what the plug-in's connections send.
    for (const char* order : { "exit-with-editor-open", "parent-gone-then-exit" })
    {
        SCOPED_TRACE (order);
        expectCleanEnd (runOrder (deliverable(), order, true));
    }
}

TEST_P (HostDeliverable, XErrorsAboutTheDestroyedWindowStayThePluginsEvenUnderAHandlerTheHostPutOnTop)
{
    // A host that installed its X error handler again while the editor was open (some swap
    // handlers around their own X work) destroys the editor's window and closes the editor at
    // once, before the plug-in has read of the window's end, or closes the instance without it.
    for (const char* order : { "parent-gone-then-editor-close", "parent-gone-no-editor-close" })
    {
        SCOPED_TRACE (order);
        expectCleanEnd (runOrder (deliverable(), order, true, { "--host-handler-on-top" }));
    }
}

TEST_P (HostDeliverable, AnInstanceThatNeverOpensItsEditorNeverReachesAnXServer)
{
    // With DISPLAY set the server is there to be reached; without it JUCE alone would try :0. A
    // CLAP host that drives no event loop leaves the plug-in a message thread of its own.
    for (const bool withDisplay : { true, false })
    {
        for (const bool hostDrivesClapLoop : { true, false })
        {
            if (! hostDrivesClapLoop && format() != "CLAP")
                continue;

            SCOPED_TRACE (juce::String (withDisplay ? "DISPLAY set" : "DISPLAY unset") + (hostDrivesClapLoop ? "" : ", plug-in's own loop"));

            juce::StringArray arguments { "--plugin", deliverable().getFullPathName(), "--order", "headless" };
            if (! hostDrivesClapLoop)
                arguments.add ("--plugin-loop");

            const auto result = runBareHost (arguments, withDisplay);
            ASSERT_EQ (result.exitCode, 0) << result.describe();
            EXPECT_EQ (result.xConnectionAttempts(), 0) << result.describe();
        }
    }

    // The count is real: the same host sees an instance that opens its editor connect (the host's
    // own connection, for the window it gives the editor, is not counted).
    const auto withEditor = runOrder (deliverable(), "no-editor-close", true);
    ASSERT_EQ (withEditor.exitCode, 0) << withEditor.describe();
    EXPECT_GE (withEditor.xConnectionAttempts(), 1) << withEditor.describe();
}

TEST_P (HostDeliverable, WithoutADisplayTheEditorIsRefusedAndNoServerIsTried)
{
    for (const bool hostDrivesClapLoop : { true, false })
    {
        if (! hostDrivesClapLoop && format() != "CLAP")
            continue;

        SCOPED_TRACE (hostDrivesClapLoop ? "" : "plug-in's own loop");

        juce::StringArray arguments { "--plugin", deliverable().getFullPathName(), "--order", "editor-refused" };
        if (! hostDrivesClapLoop)
            arguments.add ("--plugin-loop");

        const auto result = runBareHost (arguments, false);
        ASSERT_EQ (result.exitCode, 0) << result.describe();
        EXPECT_EQ (result.xConnectionAttempts(), 0) << result.describe();
    }
}
