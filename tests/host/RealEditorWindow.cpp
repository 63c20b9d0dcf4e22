/*
 * Runs a tool under its own Xvfb server, with openbox, i3 or no window manager over the screen,
 * and drives and watches the tool's editor window from the test. The constructor starts the
 * server, then the window manager, then the tool, and each child gets this process's environment
 * with DISPLAY set to the new server. The tool's stdout arrives through a pipe into output, its
 * stdin is a socket that sendLine writes to, and its stderr goes to a temporary file. waitForLine
 * must first return an "Editor window: " or "Editor opened: " line, because that sets windowId,
 * which click, drag and capture act on. Input is made with xdotool and pictures are taken with
 * xwd, each run as a child bounded by test::giveUpMs; finish ends the input and reaps the tool,
 * and the destructor ends whatever is still running.
 */
#include "RealEditorWindow.h"

#include "TestPaths.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xlib.h>

#include <cstring>
#include <vector>

// Declared here because the spawns and environment() read this process's environment directly.
extern char** environ;

namespace tumbalo::host
{
namespace
{
// Returns the wait status from test::waitForChild, or -1 when the pipe or the spawn failed; when
// printed is given, the child's stdout is gathered into it, and both the reading and the waiting
// share one deadline.
int spawnAndWait (const std::vector<std::string>& command, std::vector<std::string> env, juce::String* printed = nullptr)
{
    // argv points into this copy, which outlives the spawn; command stays as given for the failure
    // message.
    std::vector<std::string> storage (command);
    auto argv = test::pointersTo (storage);
    auto envp = test::pointersTo (env);

    // xdotool's own chatter stays out of the test log; what is asked for is read from a pipe.
    int fds[2] = { -1, -1 };
    // Close-on-exec keeps the read end out of the child; the copy that dup2 puts on fd 1 does not
    // carry the flag, so the child can still write to it.
    if (printed != nullptr && pipe2 (fds, O_CLOEXEC) != 0)
        return -1;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    if (printed != nullptr)
        posix_spawn_file_actions_adddup2 (&actions, fds[1], 1);
    else
        posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);

    pid_t child = 0;
    const auto spawned = posix_spawnp (&child, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy (&actions);

    // xdotool's own waits (--sync) give up after seconds; past this bound it hangs, and says so.
    const auto bound = test::giveUpMs();
    const auto end = juce::Time::getMillisecondCounterHiRes() + bound;
    if (printed != nullptr)
    {
        ::close (fds[1]);
        char buffer[1024];
        // got starts at 1 so that the first pass runs; the loop ends at end of file, on a timeout,
        // or on a read error other than EINTR, and it is skipped altogether when the spawn failed.
        for (ssize_t got = 1; spawned == 0 && got != 0;)
        {
            pollfd fd { fds[0], POLLIN, 0 };
            const auto left = (int) (end - juce::Time::getMillisecondCounterHiRes());
            if (left <= 0 || ::poll (&fd, 1, left) == 0)
                break;
            got = ::read (fds[0], buffer, sizeof (buffer));
            if (got > 0)
                *printed += juce::String::fromUTF8 (buffer, (int) got);
            else if (got < 0 && errno != EINTR)
                break;
        }
        ::close (fds[0]);
    }
    if (spawned != 0)
        return -1;

    // Whatever time the reading left over, clamped at zero, is all the child gets to end.
    const auto left = juce::jmax (0, (int) (end - juce::Time::getMillisecondCounterHiRes()));
    const auto status = test::waitForChild (child, left);
    // A negative status means the wait gave up; the message quotes the command, and bound / 1000
    // is integer division, so a bound of 2500 ms reads as "2 s".
    if (status < 0)
    {
        std::string line;
        for (const auto& word : command)
            line += word + " ";
        ADD_FAILURE() << line << "did not end within " << bound / 1000 << " s";
    }
    return status;
}
} // namespace

// Xvfb's -displayfd 3 makes it write its chosen display number to fd 3, which is the pipe's write
// end; its stdout and stderr are discarded, and -noreset stops the server from resetting when its
// last client leaves.
bool RealEditorWindow::startXServer()
{
    // The server picks a free display number and writes it to the pipe once it is ready.
    int fds[2] = { -1, -1 };
    if (pipe2 (fds, O_CLOEXEC) != 0)
        return false;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_adddup2 (&actions, fds[1], 3);
    posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen (&actions, 2, "/dev/null", O_WRONLY, 0);

    std::vector<std::string> command { "Xvfb", "-displayfd", "3", "-screen", "0", "3840x2400x24", "-nolisten", "tcp", "-noreset" };
    auto argv = test::pointersTo (command);
    const auto spawned = posix_spawnp (&xServer, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy (&actions);
    ::close (fds[1]);

    if (spawned != 0)
    {
        // Zero marks the server as never started, for describeWindowState and the destructor.
        xServer = 0;
        ::close (fds[0]);
        return false;
    }

    std::string number;
    pollfd fd { fds[0], POLLIN, 0 };
    // Reads one byte at a time up to the newline, so "1\n" gives number "1" and display ":1"; end
    // of file, a read error or the poll bound also stop it.
    while (::poll (&fd, 1, test::giveUpMs (test::hangBoundMs)) > 0)
    {
        char c = 0;
        if (::read (fds[0], &c, 1) != 1 || c == '\n')
            break;
        number += c;
    }
    ::close (fds[0]);

    // No number arrived; xServer keeps its pid, so the destructor still ends the server.
    if (number.empty())
        return false;

    display = ":" + juce::String (number);
    return true;
}

// Returns true only once the manager has set _NET_SUPPORTING_WM_CHECK on the root window; the
// constructor keeps the result in windowManagerReady and starts the tool either way.
bool RealEditorWindow::startWindowManager (WindowManager manager)
{
    // Its settings and caches go to a folder of this test's, never to the user's home.
    windowManagerHome = juce::File::createTempFile ("window-manager-home");
    if (! windowManagerHome.createDirectory())
        return false;

    std::vector<std::string> command { "openbox", "--sm-disable" };
    if (manager == WindowManager::i3)
    {
        // Its own settings: no bar, no programs of its own, keys left to the windows; its socket
        // in the same folder. The hosts' plug-in windows float, as a user floats a host's plug-in
        // window on a tiling desktop; the rule names only the hosts' window classes, so that the
        // plug-in's own windows float, or not, by their own hints alone.
        const auto config = windowManagerHome.getChildFile ("i3.config");
        if (! config.replaceWithText ("# i3 config file (v4)\nfont pango:DejaVu Sans 9\nfocus_follows_mouse no\n"
                                      "for_window [class=\"^Tumbalo-(render|barehost)$\"] floating enable\n"))
            return false;
        command = { "i3", "-c", config.getFullPathName().toStdString() };
    }

    auto env = environment();
    for (const auto* name : { "HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME" })
        env.push_back (std::string (name) + "=" + windowManagerHome.getFullPathName().toStdString());
    auto envp = test::pointersTo (env);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    windowManagerLog = windowManagerHome.getChildFile ("window-manager.log");
    // File actions run in order: fd 1 is opened on the log first, and then fd 2 is made a copy of
    // it, so both streams land in the one file that describeWindowState quotes.
    posix_spawn_file_actions_addopen (&actions, 1, windowManagerLog.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2 (&actions, 1, 2);
    auto argv = test::pointersTo (command);
    const auto spawned = posix_spawnp (&windowManager, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy (&actions);
    if (spawned != 0)
    {
        // Zero keeps describeWindowState and the destructor from treating a process that never
        // started as running.
        windowManager = 0;
        return false;
    }

    // It manages the screen once it has named itself on the root window.
    auto* connection = XOpenDisplay (display.toRawUTF8());
    if (connection == nullptr)
        return false;

    bool running = false;
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + test::giveUpMs (test::hangBoundMs);
    // waitpid with WNOHANG returns 0 only while the manager is alive, so a manager that exits
    // stops the polling at once instead of at the deadline.
    while (! running && juce::Time::getMillisecondCounterHiRes() < deadline && waitpid (windowManager, nullptr, WNOHANG) == 0)
    {
        const auto check = XInternAtom (connection, "_NET_SUPPORTING_WM_CHECK", False);
        Atom type = None;
        int format = 0;
        unsigned long count = 0, remaining = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty (connection, DefaultRootWindow (connection), check, 0, 1, False, AnyPropertyType, &type, &format,
                                &count, &remaining, &data) == Success)
            running = type != None && count > 0;
        if (data != nullptr)
            XFree (data);
        if (! running)
            juce::Thread::sleep (20);
    }

    // Kept for describeWindowState, which adds it to the window manager's line.
    if (! running)
        windowManagerTrouble = "the window manager never named itself on the root window";

    XCloseDisplay (connection);
    return running;
}

// True when either the server or the window manager has ended. A status of zero or more means the
// child was already reaped, so it is reaped only once, and later calls answer from the stored
// status; a child that never started counts as not ended.
bool RealEditorWindow::machineryEnded()
{
    const auto ended = [] (pid_t child, int& status)
    {
        if (child <= 0)
            return false;
        if (status >= 0)
            return true;
        int got = 0;
        if (waitpid (child, &got, WNOHANG) != child)
            return false;
        status = got;
        return true;
    };

    // Both checks run before they are combined, so one call reaps both children; a plain || would
    // skip the manager whenever the server had ended.
    const bool serverEnded = ended (xServer, xServerStatus);
    const bool managerEnded = ended (windowManager, windowManagerStatus);
    return serverEnded || managerEnded;
}

namespace
{
// Turns a waitpid status into words: a normal exit gives its exit code, and a signal gives
// strsignal's description of it.
juce::String describeWaitStatus (int status)
{
    if (WIFEXITED (status))
        return "ended with exit status " + juce::String (WEXITSTATUS (status));
    if (WIFSIGNALED (status))
        return "ended by signal " + juce::String (strsignal (WTERMSIG (status)));
    return "ended (wait status " + juce::String (status) + ")";
}

/** A running process's state letter and the kernel function it waits in, from /proc. */
juce::String describeRunningProcess (pid_t pid)
{
    const auto stat = juce::File ("/proc/" + juce::String (pid) + "/stat").loadFileAsString();
    // The command name sits in parentheses and may hold spaces, so the state letter is the first
    // word after the last ')'; "123 (Xvfb) S 1 …" gives "S".
    const auto state = stat.fromLastOccurrenceOf (")", false, false).trim().upToFirstOccurrenceOf (" ", false, false);
    const auto wchan = juce::File ("/proc/" + juce::String (pid) + "/wchan").loadFileAsString().trim();
    // An empty wchan, or "0", means no kernel function is named, and that part is left out.
    return "running (state " + state + (wchan.isNotEmpty() && wchan != "0" ? ", waiting in " + wchan : juce::String()) + ")";
}

// Names the map_state of XWindowAttributes.
juce::String mapStateName (int state)
{
    switch (state)
    {
        case IsUnmapped: return "unmapped";
        case IsUnviewable: return "mapped, inside an unmapped window";
        case IsViewable: return "viewable";
        default: return "?";
    }
}
} // namespace

// Builds the text that failure messages print: the state of the server and the window manager, the
// chain of windows from the tool's window up to the root, and the tail of the window manager's
// log. machineryEnded runs first so that the statuses are current, and a connection to the server
// is opened only while the server has not been reaped as ended.
juce::String RealEditorWindow::describeWindowState()
{
    machineryEnded();
    juce::String text;
    text << "X server: " << (xServer <= 0 ? juce::String ("not started") : xServerStatus >= 0 ? describeWaitStatus (xServerStatus) : describeRunningProcess (xServer)) << "\n";

    // With no window manager asked for and no trouble recorded, the line is left out.
    if (windowManager > 0 || windowManagerTrouble.isNotEmpty())
    {
        text << "window manager: " << (windowManager <= 0 ? juce::String ("not started")
                                       : windowManagerStatus >= 0 ? describeWaitStatus (windowManagerStatus) : describeRunningProcess (windowManager));
        if (windowManagerTrouble.isNotEmpty())
            text << "; " << windowManagerTrouble;
        text << "\n";
    }

    if (windowId == 0)
        text << "the tool named no window\n";
    else if (auto* connection = xServerStatus < 0 ? XOpenDisplay (display.toRawUTF8()) : nullptr)
    {
        // The window, then each window it lies in up to the root (a window manager's frame among them).
        const auto wmState = XInternAtom (connection, "WM_STATE", False);
        // Climbs through XQueryTree's parent until it reaches the root or a query fails; the
        // presence of WM_STATE marks a window that a window manager has taken on.
        for (auto window = (::Window) windowId; window != 0;)
        {
            XWindowAttributes attributes {};
            if (XGetWindowAttributes (connection, window, &attributes) == 0)
            {
                text << "window 0x" << juce::String::toHexString ((juce::int64) window) << ": gone\n";
                break;
            }

            Atom type = None;
            int format = 0;
            unsigned long count = 0, remaining = 0;
            unsigned char* data = nullptr;
            // Only the type matters here: any type other than None means the property is there.
            XGetWindowProperty (connection, window, wmState, 0, 2, False, AnyPropertyType, &type, &format, &count, &remaining, &data);
            if (data != nullptr)
                XFree (data);

            ::Window root = 0, parent = 0, *children = nullptr;
            unsigned int childCount = 0;
            const auto queried = XQueryTree (connection, window, &root, &parent, &children, &childCount) != 0;
            if (children != nullptr)
                XFree (children);

            text << "window 0x" << juce::String::toHexString ((juce::int64) window) << ": " << mapStateName (attributes.map_state)
                 << ", " << attributes.width << "x" << attributes.height << (attributes.override_redirect ? ", override-redirect" : "")
                 << (type != None ? ", managed (WM_STATE)" : "") << (window == root ? " (the root)" : "") << "\n";

            if (! queried || window == root)
                break;
            window = parent;
        }
        XCloseDisplay (connection);
    }

    // Only the log's last 2000 characters are quoted, so a chatty manager does not swamp the
    // failure message.
    if (windowManagerLog.existsAsFile())
        if (const auto said = windowManagerLog.loadFileAsString().trim(); said.isNotEmpty())
            text << "window manager said: " << said.getLastCharacters (2000) << "\n";

    return text;
}

// Every variable except DISPLAY is kept, and one DISPLAY naming this server is appended, so each
// child connects to the test's server and not to the user's.
std::vector<std::string> RealEditorWindow::environment() const
{
    std::vector<std::string> env;
    for (auto** entry = environ; *entry != nullptr; ++entry)
        if (std::strncmp (*entry, "DISPLAY=", 8) != 0)
            env.emplace_back (*entry);
    env.push_back ("DISPLAY=" + display.toStdString());
    return env;
}

// A server that fails to start, or a failed pipe or socket, leaves the tool unstarted; a window
// manager that fails is only recorded in windowManagerReady, and the tool starts anyway.
RealEditorWindow::RealEditorWindow (const juce::StringArray& toolArguments, WindowManager manager, const std::string& program)
{
    errFile = juce::File::createTempFile (".stderr.txt");
    if (! startXServer())
        return;

    if (manager != WindowManager::none)
        windowManagerReady = startWindowManager (manager);

    // An empty program means the render tool; posix_spawn does not search PATH, so a program given
    // here must be a path.
    std::vector<std::string> storage { program.empty() ? std::string (TUMBALO_RENDER_PATH) : program };
    for (const auto& argument : toolArguments)
        storage.push_back (argument.toStdString());
    auto argv = test::pointersTo (storage);

    int fds[2] = { -1, -1 };
    if (pipe2 (fds, O_CLOEXEC) != 0)
        return;

    // A socket rather than a pipe, so that a line sent after the tool has gone fails instead of
    // raising SIGPIPE in the test. Both ends are closed on exec, so that no other program this
    // process starts (xdotool, xwd, another tool) holds the input open: endInput() alone ends it.
    int inputs[2] = { -1, -1 };
    if (::socketpair (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, inputs) != 0)
    {
        ::close (fds[0]);
        ::close (fds[1]);
        return;
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    // The tool's stdin is its end of the socket, its stdout the pipe, and its stderr the temporary
    // file, truncated on each run.
    posix_spawn_file_actions_adddup2 (&actions, inputs[1], 0);
    posix_spawn_file_actions_adddup2 (&actions, fds[1], 1);
    posix_spawn_file_actions_addopen (&actions, 2, errFile.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

    auto env = environment();
    auto envp = test::pointersTo (env);
    // On failure pid becomes 0, and finish then returns -1.
    if (posix_spawn (&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
        pid = 0;

    posix_spawn_file_actions_destroy (&actions);
    ::close (fds[1]);
    ::close (inputs[1]);
    outPipe = fds[0];
    input = inputs[0];
}

// Can be called more than once: input is -1 afterwards, and sendLine then fails.
void RealEditorWindow::endInput()
{
    if (input >= 0)
        ::close (input);
    input = -1;
}

// A tool that finish never reaped is killed and waited for, with waitpid retried on EINTR; then
// the window manager and its folder are dealt with, then the server, and the stderr file is
// deleted last.
RealEditorWindow::~RealEditorWindow()
{
    if (pid > 0 && exitCode < 0)
    {
        ::kill (pid, SIGKILL);
        int status = 0;
        while (waitpid (pid, &status, 0) < 0 && errno == EINTR) {}
    }

    endInput();
    if (outPipe >= 0)
        ::close (outPipe);

    // A server or window manager that does not end when asked is killed: the test is over.
    if (windowManager > 0 && windowManagerStatus < 0)
        test::endChild (windowManager, test::giveUpMs (30 * 1000));
    if (windowManagerHome != juce::File())
        windowManagerHome.deleteRecursively();

    if (xServer > 0 && xServerStatus < 0)
        test::endChild (xServer, test::giveUpMs (30 * 1000));

    errFile.deleteFile();
}

// Appends what one read returns, at most 4096 bytes, to output; it returns false on a timeout, and
// at end of file or a read error it closes the pipe, so later calls return false at once.
bool RealEditorWindow::readMore (int timeoutMs)
{
    if (outPipe < 0)
        return false;

    pollfd fd { outPipe, POLLIN, 0 };
    if (::poll (&fd, 1, timeoutMs) <= 0)
        return false;

    char buffer[4096];
    const auto got = ::read (outPipe, buffer, sizeof (buffer));
    if (got <= 0)
    {
        ::close (outPipe);
        outPipe = -1;
        return false;
    }

    output += juce::String::fromUTF8 (buffer, (int) got);
    return true;
}

// consumed marks how far output has been handed out, so each line is returned at most once, and
// the lines skipped before a match are gone for good; a trailing line without '\n' waits until it
// is complete. It returns an empty string on timeout or end of file.
juce::String RealEditorWindow::waitForLine (const juce::String& prefix, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + test::giveUpMs (timeoutMs);

    for (;;)
    {
        // Look through the complete lines not handed out yet.
        while (consumed < output.length())
        {
            const auto end = output.indexOf (consumed, "\n");
            if (end < 0)
                break;

            const auto line = output.substring (consumed, end);
            consumed = end + 1;

            if (line.startsWith (prefix))
            {
                // The window is known from the moment it opened, before its first picture.
                if (line.startsWith ("Editor window: ") || line.startsWith ("Editor opened: "))
                {
                    // "Editor window: 0x1a00004 640x480" gives windowId 0x1a00004 and windowSize
                    // 640 by 480.
                    const auto fields = juce::StringArray::fromTokens (line.fromFirstOccurrenceOf (": ", false, false), " ", {});
                    windowId = (juce::uint64) fields[0].fromFirstOccurrenceOf ("0x", false, false).getHexValue64();
                    windowSize = { fields[1].upToFirstOccurrenceOf ("x", false, false).getIntValue(),
                                   fields[1].fromFirstOccurrenceOf ("x", false, false).getIntValue() };
                }
                return line;
            }
        }

        const auto left = deadline - juce::Time::getMillisecondCounterHiRes();
        if (left <= 0 || ! readMore ((int) left))
            return {};
    }
}

// Returns spawnAndWait's result, -1 when xdotool could not start; callers treat 0 as success.
int RealEditorWindow::xdotool (const juce::StringArray& arguments) const
{
    std::vector<std::string> command { "xdotool" };
    for (const auto& argument : arguments)
        command.push_back (argument.toStdString());
    return spawnAndWait (command, environment());
}

juce::String RealEditorWindow::xdotoolOutput (const juce::StringArray& arguments) const
{
    std::vector<std::string> command { "xdotool" };
    for (const auto& argument : arguments)
        command.push_back (argument.toStdString());
    juce::String printed;
    return spawnAndWait (command, environment(), &printed) == 0 ? printed : juce::String();
}

// Lists the visible windows whose whole title is name and goes from the last id back to the first,
// reading each one's X, Y, WIDTH and HEIGHT from xdotool's KEY=value lines; the first with a
// positive width wins, and {0, {}} means none showed.
std::pair<juce::uint64, juce::Rectangle<int>> RealEditorWindow::findShownWindow (const juce::String& name) const
{
    // The newest shown window of that title (a window manager's frame bears none).
    const auto ids = juce::StringArray::fromLines (xdotoolOutput ({ "search", "--onlyvisible", "--name", "^" + name + "$" }).trim());
    for (int i = ids.size(); --i >= 0;)
    {
        juce::StringPairArray values;
        for (const auto& line : juce::StringArray::fromLines (xdotoolOutput ({ "getwindowgeometry", "--shell", ids[i] })))
            values.set (line.upToFirstOccurrenceOf ("=", false, false), line.fromFirstOccurrenceOf ("=", false, false));
        const auto id = (juce::uint64) ids[i].getLargeIntValue();
        if (id != 0 && values["WIDTH"].getIntValue() > 0)
            return { id, { values["X"].getIntValue(), values["Y"].getIntValue(), values["WIDTH"].getIntValue(), values["HEIGHT"].getIntValue() } };
    }
    return { 0, {} };
}

// Returns a message for the first missing program, checked at fixed /usr/bin paths, or an empty
// string when all are present; xdotool counts only when needsXdotool is set.
juce::String RealEditorWindow::missingTools (bool needsXdotool, WindowManager manager)
{
    if (! juce::File ("/usr/bin/Xvfb").existsAsFile())
        return "Xvfb is missing: tools/setup/install-deps.sh installs it";
    if (needsXdotool && ! haveXdotool())
        return "xdotool is missing: tools/setup/install-deps.sh installs it";
    if (manager == WindowManager::openbox && ! juce::File ("/usr/bin/openbox").existsAsFile())
        return "openbox is missing: tools/setup/install-deps.sh installs it";
    if (manager == WindowManager::i3 && ! juce::File ("/usr/bin/i3").existsAsFile())
        return "i3 is missing: tools/setup/install-deps.sh installs it (i3-wm)";
    return {};
}

juce::Image RealEditorWindow::capture() const
{
    return capture (windowId);
}

// xwd writes the dump next to the stderr file, under a name that holds this process's pid and the
// window id, and it is deleted once read; a window id of 0 gives an invalid image.
juce::Image RealEditorWindow::capture (juce::uint64 window) const
{
    if (window == 0)
        return {};

    const auto file = errFile.getSiblingFile ("capture-" + juce::String (::getpid()) + "-" + juce::String::toHexString ((juce::int64) window) + ".xwd");
    const auto ran = spawnAndWait ({ "xwd", "-silent", "-id", juce::String (window).toStdString(), "-out", file.getFullPathName().toStdString() },
                                   environment());
    juce::MemoryBlock data;
    const auto read = ran == 0 && file.loadFileAsData (data);
    file.deleteFile();
    // An XWD header alone is 25 fields of four bytes, 100 bytes, so anything shorter cannot be
    // read.
    if (! read || data.getSize() < 100)
        return {};

    // XWD: a header of big-endian 32-bit fields, the window name, a colour table, then the pixels.
    const auto* bytes = static_cast<const juce::uint8*> (data.getData());
    const auto field = [bytes] (int index) { return juce::ByteOrder::bigEndianInt (bytes + 4 * index); };
    const auto headerSize = field (0), format = field (2);
    const auto width = (int) field (4), height = (int) field (5);
    const auto byteOrder = field (7), bitsPerPixel = field (11), bytesPerLine = field (12);
    const auto redMask = field (14), greenMask = field (15), blueMask = field (16), colours = field (19);
    // The pixels start after the header, whose size covers the window name, and after the colour
    // table, at 12 bytes an entry.
    const auto offset = (size_t) headerSize + (size_t) colours * 12;
    // Only 32-bit ZPixmap dumps (format 2) are read, and only when every row lies inside the data.
    if (format != 2 || bitsPerPixel != 32 || width <= 0 || height <= 0 || offset + (size_t) bytesPerLine * (size_t) height > data.getSize())
        return {};

    // Shifts the masked bits down to the mask's lowest set bit: mask 0xff0000 on pixel 0x336699
    // gives 0x33.
    const auto channel = [] (juce::uint32 pixel, juce::uint32 mask)
    {
        if (mask == 0)
            return (juce::uint8) 0;
        int shift = 0;
        while (((mask >> shift) & 1u) == 0)
            ++shift;
        return (juce::uint8) ((pixel & mask) >> shift);
    };

    juce::Image image (juce::Image::RGB, width, height, false);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const auto* p = bytes + offset + (size_t) y * bytesPerLine + (size_t) x * 4;
            // A byte order of 0 is X's LSBFirst.
            const auto pixel = byteOrder == 0 ? juce::ByteOrder::littleEndianInt (p) : juce::ByteOrder::bigEndianInt (p);
            image.setPixelAt (x, y, juce::Colour (channel (pixel, redMask), channel (pixel, greenMask), channel (pixel, blueMask)));
        }
    return image;
}

// Samples every second pixel in each direction; in an 800 by 600 capture the area runs x 40 to 680
// and y 90 to 240, and a mean perceived brightness below 0.33 counts as the whole panel. It
// captures at least once and then retries every 100 ms.
bool RealEditorWindow::waitForWholePanel (int timeoutMs) const
{
    // Under the overlay no pixel is darker than its veil alone makes it; the whole panel is mostly
    // dark. The upper panel (the knobs) decides, away from the overlay's caption.
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + test::giveUpMs (timeoutMs);
    for (;;)
    {
        const auto image = capture();
        if (image.isValid())
        {
            const auto area = juce::Rectangle<int> (0, 0, image.getWidth(), image.getHeight())
                                  .getProportion (juce::Rectangle<float> (0.05f, 0.15f, 0.8f, 0.25f));
            double sum = 0.0;
            int count = 0;
            for (int y = area.getY(); y < area.getBottom(); y += 2)
                for (int x = area.getX(); x < area.getRight(); x += 2, ++count)
                    sum += image.getPixelAt (x, y).getPerceivedBrightness();
            if (count > 0 && sum / count < 0.33)
                return true;
        }
        if (juce::Time::getMillisecondCounterHiRes() > deadline)
            return false;
        juce::Thread::sleep (100);
    }
}

namespace
{
// An invalid image, or images of different sizes, count as different; the area is clipped to the
// images' bounds.
bool differsIn (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    if (! a.isValid() || ! b.isValid() || a.getBounds() != b.getBounds())
        return true;
    area = area.getIntersection (a.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return true;
    return false;
}
} // namespace

// Captures every 50 ms until the condition holds; with no time left at the start, it captures
// nothing and returns false.
bool RealEditorWindow::waitForPicture (const std::function<bool (const juce::Image&)>& condition, int timeoutMs) const
{
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + test::giveUpMs (timeoutMs);
    while (juce::Time::getMillisecondCounterHiRes() < deadline)
    {
        const auto picture = capture();
        if (picture.isValid() && condition (picture))
            return true;
        juce::Thread::sleep (50);
    }
    return false;
}

// Compares only the size the two images share, and skips the rows in skippedRows (start included,
// end excluded).
juce::Array<juce::Point<int>> RealEditorWindow::differingPixels (const juce::Image& a, const juce::Image& b, juce::Range<int> skippedRows)
{
    juce::Array<juce::Point<int>> points;
    for (int y = 0; y < juce::jmin (a.getHeight(), b.getHeight()); ++y)
    {
        if (skippedRows.contains (y))
            continue;
        for (int x = 0; x < juce::jmin (a.getWidth(), b.getWidth()); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                points.add ({ x, y });
    }
    return points;
}

// Gone once fewer than one menu pixel in 20 still differs from before: with 400 menu pixels, 19
// still differing passes (380 < 400) and 20 do not; an empty list never counts as gone.
bool RealEditorWindow::menuHasGone (const juce::Image& before, const juce::Image& now, const juce::Array<juce::Point<int>>& menuPixels)
{
    int stillShown = 0;
    for (const auto& p : menuPixels)
        stillShown += now.getPixelAt (p.x, p.y) != before.getPixelAt (p.x, p.y) ? 1 : 0;
    return stillShown * 20 < menuPixels.size();
}

bool RealEditorWindow::waitForChange (const juce::Image& before, juce::Rectangle<int> area, int timeoutMs) const
{
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + test::giveUpMs (timeoutMs);
    for (;;)
    {
        const auto now = capture();
        // Invalid captures are ruled out here, since differsIn would report them as a change.
        if (now.isValid() && before.isValid() && differsIn (before, now, area))
            return true;
        if (juce::Time::getMillisecondCounterHiRes() > deadline)
            return false;
        juce::Thread::sleep (100);
    }
}

// Still once two captures half a second apart match inside the area; an invalid first capture
// differs from anything, so it costs one more round.
bool RealEditorWindow::waitForStill (juce::Rectangle<int> area, int timeoutMs) const
{
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + test::giveUpMs (timeoutMs);
    auto last = capture();
    for (;;)
    {
        juce::Thread::sleep (500);
        const auto now = capture();
        if (now.isValid() && ! differsIn (last, now, area))
            return true;
        if (juce::Time::getMillisecondCounterHiRes() > deadline)
            return false;
        last = now;
    }
}

bool RealEditorWindow::haveXdotool()
{
    return juce::File ("/usr/bin/xdotool").existsAsFile();
}

// --sync waits until the pointer has arrived; the coordinates are relative to windowId, so a
// window line must have been read first.
bool RealEditorWindow::click (juce::Point<int> at)
{
    const auto window = juce::String (windowId);
    return xdotool ({ "mousemove", "--sync", "--window", window, juce::String (at.x), juce::String (at.y), "click", "1" }) == 0;
}

bool RealEditorWindow::drag (juce::Point<int> from, juce::Point<int> to)
{
    // Small steps with short pauses, as a hand moves: the view sees a drag, not a jump.
    return drag (from, to, 10, 0.02);
}

// Presses at from, then steps by equal fractions in integer arithmetic: from (0, 0) to (100, 50)
// in 10 moves, move 3 lands on (30, 15) and the last on (100, 50). moves below 1 count as 1.
bool RealEditorWindow::drag (juce::Point<int> from, juce::Point<int> to, int moves, double pauseSeconds)
{
    const auto window = juce::String (windowId);
    if (xdotool ({ "mousemove", "--sync", "--window", window, juce::String (from.x), juce::String (from.y), "mousedown", "1" }) != 0)
        return false;

    // All moves in one xdotool run, so their pace is the pause and not the cost of starting it.
    juce::StringArray arguments;
    for (int i = 1; i <= juce::jmax (1, moves); ++i)
    {
        const auto point = from + (to - from) * i / juce::jmax (1, moves);
        arguments.addArray ({ "mousemove", "--window", window, juce::String (point.x), juce::String (point.y) });
        if (pauseSeconds > 0.0)
            arguments.addArray ({ "sleep", juce::String (pauseSeconds) });
    }

    const bool moved = xdotool (arguments) == 0;
    // The button is released even when the moves failed, so it is never left held, and a failure
    // in either run still makes the drag fail.
    return xdotool ({ "mouseup", "1" }) == 0 && moved;
}

// MSG_NOSIGNAL turns a send to a tool that has gone into a failed call, where it would otherwise
// raise SIGPIPE; a partial send counts as failure.
bool RealEditorWindow::sendLine (const juce::String& line)
{
    const auto text = (line + "\n").toStdString();
    return input >= 0 && ::send (input, text.data(), text.size(), MSG_NOSIGNAL) == (ssize_t) text.size();
}

// Ending the input first gives the tool end of file on stdin; output is then drained until end of
// file or the deadline, so all of the tool's output is kept before it is reaped. Later calls
// return the stored exitCode.
int RealEditorWindow::finish (int timeoutMs)
{
    endInput();

    if (pid <= 0)
        return -1;

    if (exitCode >= 0)
        return exitCode;

    const auto deadline = juce::Time::getMillisecondCounterHiRes() + test::giveUpMs (timeoutMs);
    while (outPipe >= 0 && juce::Time::getMillisecondCounterHiRes() < deadline)
        readMore (200);

    // Killed at the bound, it reads as killed: the checks on the exit code then fail.
    const auto status = test::waitForChild (pid, juce::jmax (0, (int) (deadline - juce::Time::getMillisecondCounterHiRes())));
    // A wait that gave up becomes 128 + 9 = 137.
    exitCode = status >= 0 ? status : 128 + SIGKILL;
    return exitCode;
}

// Rescans all of output on every pass, so lines that waitForLine already handed out still count; a
// matching line needs its edit count to be at least values and the number after "gesture begins, "
// to be at least gestureEnds.
bool RealEditorWindow::waitForHostEdits (int values, int gestureEnds, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + test::giveUpMs (timeoutMs);
    for (;;)
    {
        for (const auto& line : juce::StringArray::fromLines (output))
            if (line.startsWith ("Editor host edits: ")
                && line.fromFirstOccurrenceOf ("edits: ", false, false).getIntValue() >= values
                && line.fromFirstOccurrenceOf ("gesture begins, ", false, false).getIntValue() >= gestureEnds)
                return true;

        const auto left = deadline - juce::Time::getMillisecondCounterHiRes();
        if (left <= 0 || ! readMore ((int) left))
            return false;
    }
}

// Reads the whole stderr file again on every call, so it shows everything the tool has written so
// far.
juce::String RealEditorWindow::getErrors() const
{
    return errFile.loadFileAsString();
}

// One figure per "Editor closed: resident N" line, in order, taken only from output already read
// in through readMore.
juce::Array<juce::int64> RealEditorWindow::getResidentKiBAfterEachClosing() const
{
    juce::Array<juce::int64> figures;
    for (const auto& line : juce::StringArray::fromLines (output))
        if (line.startsWith ("Editor closed: resident "))
            figures.add (line.fromFirstOccurrenceOf ("resident ", false, false).getLargeIntValue());
    return figures;
}
} // namespace tumbalo::host
