#pragma once

#include "HostedPlugin.h"
#include "RenderOptions.h"
#include "RenderSession.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <iosfwd>
#include <string>
#include <vector>

/**
    Shows the plug-in's editor in a real top-level X window while a render plays, the way a user
    opens a plug-in window in a host: opens it, waits for its first picture, keeps it open for the
    given time (at the host's display scale, answering the editor's resize requests as told), saves
    a screenshot if asked (once the picture has stopped changing), closes it, and does that as many
    times as asked. A baseline never opens it: with --baseline the loop only sleeps, with no timer
    and no X connection of the host's, until the render's end stops it; with --host-window-only the
    host opens its window and turns its timers as for an open editor, asking the plug-in for
    nothing. Driven from outside
    (--editor input), each opening lasts until a line arrives on standard input (a line
    "cc NUMBER VALUE" plays that controller instead), and the render ends its given length after
    the last closing. It reports on out, one line each, flushed at
    once, so that a test can drive the window with X input meanwhile:

        Editor opened: 0x<id> <width>x<height> at <monotonic clock> s, open call <ms> ms
        Editor first frame: <ms> ms
        Editor first-frame screenshot: <file>   (with a screenshot: the first picture of the first opening)
        Editor window: 0x<id> <width>x<height>     (again each time the window's size changes)
        Editor resize request: <width>x<height> accepted|declined     (CLAP: each request_resize)
        Editor host edits: <V> values, <B> gesture begins, <E> gesture ends   (the plug-in's own
                                  edits so far, whenever they change while the editor is open,
                                  so that a test knows when its input has reached the host)
        Editor controller played: <number>=<value>   (a "cc NUMBER VALUE" line of the input, once
                                  the plug-in has processed the block that carried it)
        Editor closed: resident <KiB> KiB, render at sample <samples rendered so far>

    Threads: the host's message thread (the tool's main thread); run() turns the message loop
    until the last opening is over and renderFinished is set. A failure sets stopRender, so that
    the render ends early.
*/
class OutputFile;

class EditorSession final : private juce::Timer
{
public:
    EditorSession (HostedPlugin& plugin, const RenderOptions& options, std::ostream& out,
                   const std::atomic<bool>& renderFinished, std::atomic<bool>& stopRender, RenderProgress& progress);
    ~EditorSession() override;

    juce::Result run();

    /** Parameter values (index, normalised value) the host sets in each opening, half a second
        after the window is announced; reported as "Editor host change: INDEX=VALUE". */
    void setHostChanges (std::vector<std::pair<int, double>> changes) { hostChanges = std::move (changes); }

    /** The outputs of --screenshot and its first picture, opened (checked) before the plug-in
        loaded; without them the pictures are written to their names as they come. */
    void setScreenshotOutputs (OutputFile* screenshot, OutputFile* firstFrame)
    {
        screenshotOutput = screenshot;
        firstFrameOutput = firstFrame;
    }

    /** The process's resident memory in KiB (0 where /proc cannot tell). */
    static juce::int64 getResidentKiB();

    /** True once a row of the window's picture is mostly something other than black: the view has
        painted into the host's (black) window. */
    static bool showsPicture (const juce::Image& row);

private:
    enum class Phase { closed, waitingForPicture, open, settling, finished };

    void timerCallback() override;
    void openNext();
    void closeCurrent();
    void finish (juce::Result outcome);
    /** With --editor input: true once a line has come (each one counts once) or the input has ended. */
    bool toldToClose();
    /** Prints "Editor host edits: ..." when the plug-in's own edits have changed since the last look. */
    void reportNewEdits();
    /** Splits the input into lines: "cc NUMBER VALUE" queues a controller, any other line asks to close. */
    void takeInput (const char* bytes, size_t numBytes);
    /** Hands the next queued controller to the render and reports those it has played. */
    void playControllers();

    HostedPlugin& plugin;
    const RenderOptions& options;
    std::ostream& out;
    const std::atomic<bool>& renderFinished;
    std::atomic<bool>& stopRender;
    RenderProgress& progress;

    Phase phase = Phase::closed;
    int openingsDone = 0;
    double openedAtMs = 0.0;
    double announcedAtMs = 0.0;
    std::vector<std::pair<int, double>> hostChanges;
    bool hostChangesMade = false;
    bool announced = false;
    double settleStartedAtMs = 0.0;
    HostedPlugin::EditReports reportedEdits;
    juce::Image lastLook;
    int sameLooks = 0;
    int linesToldToClose = 0;
    std::string inputLine;
    std::vector<std::pair<int, int>> controllersToPlay, controllersInFlight;
    int controllersPlayed = 0;
    bool inputEnded = false;
    juce::Result result = juce::Result::ok();
    OutputFile* screenshotOutput = nullptr;
    OutputFile* firstFrameOutput = nullptr;

    JUCE_DECLARE_NON_COPYABLE (EditorSession)
};
