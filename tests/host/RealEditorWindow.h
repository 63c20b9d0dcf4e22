#pragma once

#include <juce_graphics/juce_graphics.h>

#include <sys/types.h>

#include <functional>
#include <utility>
#include <string>
#include <vector>

namespace tumbalo::host
{
/**
    tumbalo-render showing a deliverable's editor in a real top-level X window (--editor) while
    it plays, and real X input for that window through xdotool, as a user's mouse gives it.

    Start it with the tool's arguments, wait for the window ("Editor window: ..."), drive it with
    click() and drag() in the editor's own pixels, then finish() and look at the saved state and
    the tool's report.

    Give the tool "--editor", "input", never a number of seconds, for a window the test drives or
    looks at: the editor then stays open, with the render playing, for as long as the test needs
    it, however slow the machine; sendLine() closes one opening (with --editor-openings N, the next
    one follows), and finish() ends the tool's standard input: the tool then takes its screenshot,
    closes the editor, plays --seconds more if given, saves its state and exits. A test that dies
    ends it the same way. So before finish(), wait for what the input
    must have done: a picture (waitForPicture, waitForChange), a report line (waitForLine), or the
    host having heard the edits (waitForHostEdits); never for a time. A timed editor
    (--editor S) is only for runs that nothing watches while they last, such as many short
    openings in a row.

    Each one runs the tool on an X server of its own (Xvfb), so that the real pointer it moves
    meets no other test's windows when tests run in parallel. Its screen (3840 x 2400) holds the
    largest editor window, 2 x 915 x 585 at a host scale of 2, so that it can be captured whole.
    With WindowManager::openbox a window manager runs on that server, as in a desktop session: it
    frames the host's window and moves the keyboard focus between windows as they come and go.
    WindowManager::i3 runs a tiling one instead: it makes every window a tile of the screen but a
    dialog or a window transient for another, which it floats at its own size, and the hosts'
    plug-in windows (tumbalo-render's and the bare host's, by their window class), which a rule of
    its settings floats as a user would.

    Threads: the test's thread only.
*/
class RealEditorWindow
{
public:
    enum class WindowManager { none, openbox, i3 };

    /** Every wait's time-out below only bounds a hang: it is scaled by TUMBALO_TEST_TIME_SCALE
        (tumbalo::test::giveUpMs), and the defaults are minutes. */
    static constexpr int giveUpBoundMs = 2 * 60 * 1000;

    /** program: tumbalo-render when empty; else a host of the tests' own that reports its window
        the same way ("Editor window: 0xID WxH") and reads its standard input as the tool does
        (the bare host with --hold). */
    explicit RealEditorWindow (const juce::StringArray& toolArguments, WindowManager = WindowManager::none,
                               const std::string& program = {});
    ~RealEditorWindow();

    /** False when the window manager asked for is not running on the tool's display. */
    bool hasWindowManagerAsked() const noexcept { return windowManagerReady; }

    /** Why the editor's window may not show, as far as the fixture can see: whether the X server
        and the window manager still run (and where the manager waits), the map state of the
        window and of each window it lies in, and what the window manager printed. */
    juce::String describeWindowState();

    /** True when the X server or the window manager asked for has ended: the test machinery
        failed, not the program under test. */
    bool machineryEnded();

    /** Ends the tool's standard input: with --editor input the open editor closes and no other
        opening follows. */
    void endInput();

    /** Waits for the next report line that starts with prefix; empty when the tool ended or the
        time ran out first. Earlier lines stay in getOutput(). */
    juce::String waitForLine (const juce::String& prefix, int timeoutMs = giveUpBoundMs);

    /** Waits until the tool reports that the plug-in has told the host of at least this many
        edits made by hand (parameter values) and ended at least this many gestures (a knob's drag
        ends with its mouse button up), so that input is known to have reached the host before
        finish() ends the editor. */
    bool waitForHostEdits (int values, int gestureEnds = 0, int timeoutMs = giveUpBoundMs);

    /** After waitForLine ("Editor opened:") or ("Editor window:"): the window's id and size. */
    juce::uint64 getWindowId() const noexcept { return windowId; }
    juce::Rectangle<int> getWindowSize() const noexcept { return windowSize; }

    /** A left click at a point of the window, in window pixels. True when xdotool managed it. */
    bool click (juce::Point<int> at);

    /** Presses the left button at from, moves to to in small steps and releases it there. */
    bool drag (juce::Point<int> from, juce::Point<int> to);

    /** The same with the given number of moves on the way, each pauseSeconds after the last (0:
        as fast as X takes them, a quick swipe). */
    bool drag (juce::Point<int> from, juce::Point<int> to, int moves, double pauseSeconds);

    /** Sends a line to the tool's standard input (--editor input: the editor's current opening
        ends). False when the tool no longer reads it. */
    bool sendLine (const juce::String& line);

    /** Ends the tool's standard input (--editor input: no more openings; the render plays its
        last seconds), then waits for the tool to end; its exit code (128 + signal after a crash).
        timeoutMs only bounds the wait for a tool that hangs. */
    int finish (int timeoutMs = 2 * giveUpBoundMs);

    const juce::String& getOutput() const noexcept { return output; }
    juce::String getErrors() const;

    /** Every "Editor closed: resident N KiB" figure so far, in order. */
    juce::Array<juce::int64> getResidentKiBAfterEachClosing() const;

    /** The window's picture as the X server has it now (through xwd); invalid when it cannot be read. */
    juce::Image capture() const;
    /** The same of another window of this display (a box the editor opened). */
    juce::Image capture (juce::uint64 window) const;

    /** Waits until the editor shows its whole panel rather than the busy overlay it shows while
        its pictures are re-rendered (the overlay veils everything in light grey); false when the
        time ran out first. */
    bool waitForWholePanel (int timeoutMs = giveUpBoundMs) const;

    /** Polls the window's picture until the condition holds for it, or time runs out. */
    bool waitForPicture (const std::function<bool (const juce::Image&)>& condition, int timeoutMs = giveUpBoundMs) const;

    /** The points whose pixels differ between two pictures, leaving out the rows in skippedRows
        (a part of the window that changes by itself, such as the playing step's strip). */
    static juce::Array<juce::Point<int>> differingPixels (const juce::Image& a, const juce::Image& b, juce::Range<int> skippedRows = {});

    /** True when a menu that changed these pixels has gone: all but one in twenty of them show what
        they showed before it opened (a hover look may linger on a few). */
    static bool menuHasGone (const juce::Image& before, const juce::Image& now, const juce::Array<juce::Point<int>>& menuPixels);

    /** Waits until the window's pixels in area (window pixels) differ from before, or time runs out. */
    bool waitForChange (const juce::Image& before, juce::Rectangle<int> area, int timeoutMs = giveUpBoundMs) const;

    /** Waits until the window's pixels in area stay the same for half a second. */
    bool waitForStill (juce::Rectangle<int> area, int timeoutMs = giveUpBoundMs) const;

    /** Runs xdotool with these arguments on this window's X server; its exit code. */
    int xdotool (const juce::StringArray& arguments) const;

    /** The same, returning what it printed (empty when it failed). */
    juce::String xdotoolOutput (const juce::StringArray& arguments) const;

    /** A shown window of this display whose title is name, with its place on the screen; an empty
        optional-like pair (id 0) when there is none. */
    std::pair<juce::uint64, juce::Rectangle<int>> findShownWindow (const juce::String& name) const;

    /** The X display the tool runs on (":N"), for another client a test starts there. */
    const juce::String& getDisplay() const noexcept { return display; }

    /** True when xdotool is installed. */
    static bool haveXdotool();

    /** What is missing for real-window tests (Xvfb, xdotool, and the window manager asked for), as a
        message; empty when nothing is. */
    static juce::String missingTools (bool needsXdotool = true, WindowManager = WindowManager::none);

private:
    bool readMore (int timeoutMs);
    bool startXServer();
    bool startWindowManager (WindowManager);
    std::vector<std::string> environment() const;

    pid_t xServer = 0;
    pid_t windowManager = 0;
    bool windowManagerReady = true;
    juce::String windowManagerTrouble;   // why it is not ready
    int windowManagerStatus = -1;        // its wait status once it has ended
    int xServerStatus = -1;
    juce::File windowManagerHome;
    juce::File windowManagerLog;
    juce::String display;

    pid_t pid = 0;
    int outPipe = -1;
    int input = -1;   // the tool's standard input
    juce::File errFile;
    juce::String output;
    juce::String pending;
    int consumed = 0;   // characters of output already handed out by waitForLine
    int exitCode = -1;
    juce::uint64 windowId = 0;
    juce::Rectangle<int> windowSize;
};
} // namespace tumbalo::host
