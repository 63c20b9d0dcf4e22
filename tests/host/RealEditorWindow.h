#pragma once

#include <juce_graphics/juce_graphics.h>

#include <sys/types.h>

#include <functional>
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

    Give the tool "--editor", "stdin", never a number of seconds, for a window
    the test drives or looks at: the editor then stays open, with the render playing, for as long
    as the test needs it, however slow the machine, and finish() ends it (it closes the tool's
    standard input; the tool then takes its screenshot, closes the editor, saves its state and
    exits). A test that dies ends it the same way. So before finish(), wait for what the input
    must have done: a picture (waitForPicture, waitForChange), a report line (waitForLine), or the
    host having heard the edits (waitForHostEdits); never for a time. A timed editor
    (--editor S) is only for runs that nothing watches while they last, such as many short
    openings in a row.

    Each one runs the tool on an X server of its own (Xvfb), so that the real pointer it moves
    meets no other test's windows when tests run in parallel. Its screen (3840 x 2400) holds the
    largest editor window, 2 x 915 x 585 at a host scale of 2, so that it can be captured whole.

    Threads: the test's thread only.
*/
class RealEditorWindow
{
public:
    explicit RealEditorWindow (const juce::StringArray& toolArguments);
    ~RealEditorWindow();

    /** Waits for the next report line that starts with prefix; empty when the tool ended or the
        time ran out first. Earlier lines stay in getOutput(). */
    juce::String waitForLine (const juce::String& prefix, int timeoutMs = 20000);

    /** Waits until the tool reports that the plug-in has told the host of at least this many
        edits made by hand (parameter values) and ended at least this many gestures (a knob's drag
        ends with its mouse button up), so that input is known to have reached the host before
        finish() ends the editor. */
    bool waitForHostEdits (int values, int gestureEnds = 0, int timeoutMs = 60000);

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

    /** Ends an editor kept open until finish() (closes the tool's standard input), then waits for
        the tool to end; its exit code (128 + signal after a crash). timeoutMs only bounds the wait
        for a tool that hangs. */
    int finish (int timeoutMs = 120000);

    const juce::String& getOutput() const noexcept { return output; }
    juce::String getErrors() const;

    /** Every "Editor closed: resident N KiB" figure so far, in order. */
    juce::Array<juce::int64> getResidentKiBAfterEachClosing() const;

    /** The window's picture as the X server has it now (through xwd); invalid when it cannot be read. */
    juce::Image capture() const;

    /** Waits until the editor shows its whole panel rather than the busy overlay it shows while
        its pictures are re-rendered (the overlay veils everything in light grey); false when the
        time ran out first. */
    bool waitForWholePanel (int timeoutMs = 60000) const;

    /** Polls the window's picture until the condition holds for it, or time runs out. */
    bool waitForPicture (const std::function<bool (const juce::Image&)>& condition, int timeoutMs = 30000) const;

    /** The points whose pixels differ between two pictures, leaving out the rows in skippedRows
        (a part of the window that changes by itself, such as the playing step's strip). */
    static juce::Array<juce::Point<int>> differingPixels (const juce::Image& a, const juce::Image& b, juce::Range<int> skippedRows = {});

    /** True when a menu that changed these pixels has gone: all but one in twenty of them show what
        they showed before it opened (a hover look may linger on a few). */
    static bool menuHasGone (const juce::Image& before, const juce::Image& now, const juce::Array<juce::Point<int>>& menuPixels);

    /** Waits until the window's pixels in area (window pixels) differ from before, or time runs out. */
    bool waitForChange (const juce::Image& before, juce::Rectangle<int> area, int timeoutMs = 30000) const;

    /** Waits until the window's pixels in area stay the same for half a second. */
    bool waitForStill (juce::Rectangle<int> area, int timeoutMs = 30000) const;

    /** Runs xdotool with these arguments on this window's X server; its exit code. */
    int xdotool (const juce::StringArray& arguments) const;

    /** True when xdotool is installed. */
    static bool haveXdotool();

    /** What is missing for real-window tests (Xvfb, xdotool), as a message; empty when nothing is. */
    static juce::String missingTools (bool needsXdotool = true);

private:
    bool readMore (int timeoutMs);
    bool startXServer();
    std::vector<std::string> environment() const;
    void endEditor();

    pid_t xServer = 0;
    juce::String display;

    pid_t pid = 0;
    int outPipe = -1;
    int inPipe = -1;    // the tool's standard input, closed to end an editor kept until finish()
    juce::File errFile;
    juce::String output;
    juce::String pending;
    int consumed = 0;   // characters of output already handed out by waitForLine
    int exitCode = -1;
    juce::uint64 windowId = 0;
    juce::Rectangle<int> windowSize;
};
} // namespace tumbalo::host
