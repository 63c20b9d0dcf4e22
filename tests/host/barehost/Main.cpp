// tumbalo-bare-host: a host of the tests' own that loads a deliverable with nothing but dlopen and
// the format's entry point, and closes it in the orders that real hosts use, careless ones
// included. Each run is one process, so a crash anywhere in the closing is the run's verdict.
//
//   tumbalo-bare-host --plugin FILE --order ORDER [--plugin-loop] [--rounds N] [--hold]
//                     [--host-product NAME] [--editor-thread]
//
// Orders (the editor, when there is one, is open in a window of the host's while audio plays):
//   parent-gone-no-editor-close   the host destroys the editor's window, stops the audio,
//                                 deactivates and closes, never closing the editor (a host
//                                 tearing a track down: MusE's order)
//   no-editor-close               the window stays; stop, deactivate and close without closing
//                                 the editor, and the window goes afterwards
//   parent-gone-then-editor-close the window is destroyed first, then the editor is closed as
//                                 usual, then stop, deactivate and close
//   parent-gone-idle-then-editor-close
//                                 as parent-gone-then-editor-close, with the host's loop turning
//                                 between the window's end and the editor close until the plug-in
//                                 has let go of the X shared memory it drew the editor with (it
//                                 has seen its window go, and draws no more); it fails when that
//                                 never happens. Where that cannot be watched (no shared memory on
//                                 the display, or no /proc/sysvipc/shm), the loop turns for half
//                                 a second instead, and the host says so
//   parent-gone-idle-no-editor-close
//                                 the same wait between the window's end and the rest of
//                                 parent-gone-no-editor-close
//   parent-gone-then-reopen       the window is destroyed; once the plug-in has asked for a
//                                 main-thread callback (CLAP: it noticed), and before the host
//                                 serves it, the editor is closed and a new one opened in a new
//                                 window; it fails when the plug-in then reports the new editor
//                                 closed (gui.closed) or it never shows
//   exit-with-editor-open         audio stops, and the host ends with exit() while the editor is
//   parent-gone-then-exit         open (after destroying its window), as hosts do from their X
//                                 error handler; it fails when the plug-in's X connections send
//                                 anything while the process exits (static destructors)
//   headless                      no editor: state, programs, parameters and audio, then close;
//                                 reports every attempt to reach an X server
//   editor-refused                as headless, and asks for an editor with no window to put it in;
//                                 run with DISPLAY unset, the plug-in must say it has none
//
// --host-handler-on-top: once the editor has drawn, the host installs its X error handler again,
// over the plug-in's, as hosts that swap handlers around X work of their own leave it.
// --plugin-loop: a CLAP host that does not drive the plug-in's event loop (no timer-support or
// posix-fd-support), so that the plug-in runs it on a thread of its own.
// --host-product NAME: the VST2 host's answer to audioMasterGetProductString (none by default), so
// that the host can pose as one the plug-in treats in its own way ("Ardour").
// --editor-thread: the host opens, drives and closes the editor, and its window, from a thread of its
// own instead of its main thread, as Ardour does with VST2 editors.
// --hold: once the editor has drawn, print "Editor window: 0xID WIDTHxHEIGHT" and turn the host's
// loop until a line (or the end) arrives on standard input before going on with the order, so
// that a test can first bring the editor into a state of its choice with real X input (a box
// waiting for an answer, say).
//
// While held it prints "Editor host edits: V values, B gesture begins, E gesture ends" whenever a
// VST2 plug-in has reported more edits made by hand (audioMasterAutomate, audioMasterBeginEdit,
// audioMasterEndEdit); at the end the same as "Host edits: ...", and "Gesture reports off the
// host's main thread: N" (those that would have ended Ardour).
// It prints "X connection attempts: N" (the plug-in's, not the host's own; with the first address),
// "Plug-in X errors that reached the host: N" and, at the end, "closed"; the exit status is 0 when every step went as a host expects, 1 when one failed (the reason on stderr),
// 2 for bad arguments.

#include "BareClapPlugin.h"
#include "BareVst2Plugin.h"
#include "ConnectWatch.h"
#include "HostEditCounts.h"
#include "HostParentWindow.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <thread>

std::unique_ptr<BarePlugin> BarePlugin::load (const std::string& file, bool hostDrivesClapLoop, std::string& error)
{
    const auto endsWith = [&file] (const char* ending)
    {
        const auto length = std::strlen (ending);
        return file.size() >= length && file.compare (file.size() - length, length, ending) == 0;
    };

    if (endsWith (".clap"))
        return BareClapPlugin::load (file, hostDrivesClapLoop, error);

    return BareVst2Plugin::load (file, error);
}

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

/** The give-up bound for anything the host waits for: two minutes times TUMBALO_TEST_TIME_SCALE. */
std::chrono::milliseconds giveUp()
{
    double scale = 1.0;
    if (const char* text = std::getenv ("TUMBALO_TEST_TIME_SCALE"))
        if (const auto value = std::atof (text); value > 0.0)
            scale = value;

    return std::chrono::milliseconds ((long long) (120000.0 * scale));
}

int fail (const std::string& message)
{
    std::cerr << "bare host: " << message << std::endl;
    return 1;
}

/** Turns the host's loop until the condition holds; false when the bound passed first. */
template <typename Condition>
bool idleUntil (BarePlugin& plugin, Condition condition)
{
    const auto bound = std::chrono::steady_clock::now() + giveUp();

    while (! condition())
    {
        if (std::chrono::steady_clock::now() > bound)
            return false;

        plugin.idle (20);
    }

    return true;
}

/** Turns the host's loop for a while, as a host does while the user looks at the editor. */
void idleFor (BarePlugin& plugin, std::chrono::milliseconds length)
{
    const auto end = std::chrono::steady_clock::now() + length;
    while (std::chrono::steady_clock::now() < end)
        plugin.idle (20);
}

/** Turns the host's loop until a line, or the end, arrives on standard input, and says when the
    plug-in has reported more edits. */
void idleUntilInput (BarePlugin& plugin)
{
    auto edits = HostEditCounts::report();

    for (;;)
    {
        if (const auto now = HostEditCounts::report(); now != edits)
        {
            edits = now;
            std::cout << "Editor host edits: " << edits << std::endl;
        }

        pollfd input { 0, POLLIN, 0 };
        if (::poll (&input, 1, 0) != 0)
        {
            char c = 0;
            while (::read (0, &c, 1) == 1 && c != '\n')
            {
            }
            return;
        }

        plugin.idle (20);
    }
}

/** The System V shared-memory segments this process made that are still attached: a plug-in that
    draws through X's shared memory holds one for each window surface it keeps (the server attaches
    it too), and lets it go with the surface. */
std::set<long> attachedSharedMemory()
{
    std::ifstream table ("/proc/sysvipc/shm");
    std::string line;
    std::getline (table, line);    // the column names

    const auto self = (long) ::getpid();
    std::set<long> segments;

    while (std::getline (table, line))
    {
        std::istringstream fields (line);
        long key = 0, id = 0, permissions = 0, size = 0, creator = 0, lastUser = 0, attached = 0;
        if (fields >> key >> id >> permissions >> size >> creator >> lastUser >> attached && creator == self && attached > 0)
            segments.insert (id);
    }

    return segments;
}

/** The attached segments that were not yet there before. */
bool holdsSharedMemoryBeyond (const std::set<long>& before)
{
    const auto now = attachedSharedMemory();
    return std::any_of (now.begin(), now.end(), [&before] (long id) { return before.count (id) == 0; });
}

/** After the host destroyed the editor's window: turns the loop until the plug-in no longer holds
    the surface it drew the editor with (any segment beyond those held before the editor opened),
    or on a display without shared memory for a while. */
int idleUntilTheEditorStopsDrawing (BarePlugin& plugin, bool watchSurface, const std::set<long>& heldBeforeEditor)
{
    if (! watchSurface)
    {
        std::cout << "The editor's drawing surface cannot be watched here (no X shared memory, or no /proc/sysvipc/shm)" << std::endl;
        idleFor (plugin, std::chrono::milliseconds (500));
        return 0;
    }

    if (! idleUntil (plugin, [&heldBeforeEditor] { return ! holdsSharedMemoryBeyond (heldBeforeEditor); }))
        return fail ("the plug-in still holds the surface it drew the editor with, long after the editor's window went");

    return 0;
}

/** What the host says at its end, whichever way it ends. */
void report()
{
    std::cout << "X connection attempts: " << ConnectWatch::countXAttempts();
    if (ConnectWatch::countXAttempts() > 0)
        std::cout << " (first " << ConnectWatch::firstXAddress() << ")";
    std::cout << "\n"
              << "Plug-in X errors that reached the host: " << HostParentWindow::getForeignErrorCount() << std::endl;
}

bool exiting = false;

/** Registered before any plug-in is loaded, so it runs after the plug-in's static destructors. */
void afterExit()
{
    if (! exiting)
        return;

    report();
    if (const auto sends = ConnectWatch::sendsSinceExitStarted(); sends > 0)
    {
        std::cerr << "bare host: the plug-in's X connections sent " << sends << " times while the process exited" << std::endl;
        std::_Exit (1);
    }

    std::cout << "closed" << std::endl;
}

/** The host's end with the editor open: exit() from where it stands. */
[[noreturn]] void exitWithEditorOpen (BarePlugin& plugin, HostParentWindow& parent, bool parentGoesFirst)
{
    if (parentGoesFirst)
        parent.destroy();

    plugin.stopAudio();
    exiting = true;
    ConnectWatch::noteExitStarted();
    std::exit (0);
}

/** The window goes; before the host serves the callback the plug-in asks for then, it closes the
    editor and opens a new one in a new window, which must stay open. */
int reopenAfterParentGone (BarePlugin& plugin, std::unique_ptr<HostParentWindow>& parent)
{
    // Callbacks asked for so far are served: the one that the window's end brings is held.
    plugin.idle (0);
    plugin.holdMainThreadCallbacks (true);
    parent->destroy();

    if (! idleUntil (plugin, [&plugin] { return plugin.hasCallbackWaiting(); }))
        return fail ("the plug-in never asked for a callback after its window went");

    plugin.closeEditor();

    std::string error;
    auto second = HostParentWindow::create (400, 300, error);
    if (second == nullptr || ! plugin.openEditor (*second, error))
        return fail (error);

    plugin.holdMainThreadCallbacks (false);
    plugin.idle (0);    // serves the held callback

    if (! idleUntil (plugin, [&second] { return second->showsChildWindow(); }))
        return fail ("the editor opened again never showed in the host's new window");

    if (plugin.editorClosedReports() > 0)
        return fail ("the plug-in reported the editor opened again as closed (gui.closed), a report that was the earlier editor's");

    plugin.closeEditor();
    plugin.stopAudio();
    plugin.deactivate();
    plugin.close();
    parent = std::move (second);
    return 0;
}

int runWithEditor (BarePlugin& plugin, const std::string& order, bool hold, bool handlerOnTop)
{
    std::string error;
    auto parent = HostParentWindow::create (400, 300, error);
    if (parent == nullptr)
        return fail (error);

    const auto heldBeforeEditor = attachedSharedMemory();
    if (! plugin.openEditor (*parent, error))
        return fail (error);

    if (! idleUntil (plugin, [&parent] { return parent->showsChildWindow(); }))
        return fail ("the editor's window never showed in the host's window");

    // The editor draws for a while with the audio playing, its timers and repaints running.
    idleFor (plugin, std::chrono::milliseconds (300));

    if (handlerOnTop)
        HostParentWindow::putErrorHandlerOnTop();

    if (hold)
    {
        std::cout << "Editor window: 0x" << std::hex << parent->getId() << std::dec << " " << parent->sizeText() << std::endl;
        idleUntilInput (plugin);
    }

    const bool idleAfterParentGone = order == "parent-gone-idle-then-editor-close" || order == "parent-gone-idle-no-editor-close";
    const bool watchSurface = idleAfterParentGone && parent->displayOffersSharedMemory() && std::ifstream ("/proc/sysvipc/shm").good();

    // The editor has drawn at least once before its window goes.
    if (watchSurface && ! idleUntil (plugin, [&heldBeforeEditor] { return holdsSharedMemoryBeyond (heldBeforeEditor); }))
        return fail ("the editor never drew through the display's shared memory");

    if (order == "exit-with-editor-open" || order == "parent-gone-then-exit")
        exitWithEditorOpen (plugin, *parent, order == "parent-gone-then-exit");

    if (order == "parent-gone-then-reopen")
        return reopenAfterParentGone (plugin, parent);

    if (order == "parent-gone-no-editor-close" || order == "parent-gone-idle-no-editor-close")
    {
        parent->destroy();
        if (idleAfterParentGone)
            if (const auto result = idleUntilTheEditorStopsDrawing (plugin, watchSurface, heldBeforeEditor); result != 0)
                return result;

        plugin.stopAudio();
        plugin.deactivate();
        plugin.close();
    }
    else if (order == "no-editor-close")
    {
        plugin.stopAudio();
        plugin.deactivate();
        plugin.close();
        parent->destroy();
    }
    else if (order == "parent-gone-then-editor-close" || order == "parent-gone-idle-then-editor-close")
    {
        parent->destroy();
        if (idleAfterParentGone)
            if (const auto result = idleUntilTheEditorStopsDrawing (plugin, watchSurface, heldBeforeEditor); result != 0)
                return result;

        plugin.closeEditor();
        plugin.stopAudio();
        plugin.deactivate();
        plugin.close();
    }

    return 0;
}

int runWithoutEditor (BarePlugin& plugin, bool askForEditor)
{
    std::string error;
    if (! plugin.exerciseWithoutEditor (error))
        return fail (error);

    if (askForEditor && ! plugin.editorIsRefused())
        return fail ("the plug-in offered an editor with no display to show it on");

    // Some audio with notes and a playing transport, then the state again while stopped.
    const auto bound = std::chrono::steady_clock::now() + std::chrono::milliseconds (500);
    while (std::chrono::steady_clock::now() < bound)
        plugin.idle (20);

    plugin.stopAudio();

    if (! plugin.exerciseWithoutEditor (error))
        return fail (error);

    plugin.deactivate();
    plugin.close();
    return 0;
}

/** The editor's part of a run on a thread of its own, the main thread waiting for it. */
int runWithEditorOnItsOwnThread (BarePlugin& plugin, const std::string& order, bool hold, bool handlerOnTop)
{
    int result = 1;
    std::thread editorThread ([&] { result = runWithEditor (plugin, order, hold, handlerOnTop); });
    editorThread.join();
    return result;
}

int runOnce (const std::string& file, const std::string& order, bool hostDrivesClapLoop, bool hold, bool handlerOnTop, bool editorThread)
{
    std::string error;
    auto plugin = BarePlugin::load (file, hostDrivesClapLoop, error);
    if (plugin == nullptr)
        return fail (error);

    if (! plugin->activate (sampleRate, blockSize, error))
        return fail (error);

    plugin->startAudio();

    const bool headless = order == "headless" || order == "editor-refused";
    const auto result = headless       ? runWithoutEditor (*plugin, order == "editor-refused")
                      : editorThread ? runWithEditorOnItsOwnThread (*plugin, order, hold, handlerOnTop)
                                     : runWithEditor (*plugin, order, hold, handlerOnTop);
    if (result != 0)
        return result;

    plugin->unload();
    return 0;
}

int usage()
{
    std::cerr << "usage: tumbalo-bare-host --plugin FILE --order parent-gone-no-editor-close|no-editor-close|"
                 "parent-gone-then-editor-close|parent-gone-idle-then-editor-close|parent-gone-idle-no-editor-close|"
                 "parent-gone-then-reopen|exit-with-editor-open|parent-gone-then-exit|headless|editor-refused "
                 "[--plugin-loop] [--rounds N] [--hold] [--host-handler-on-top] [--host-product NAME] [--editor-thread]"
              << std::endl;
    return 2;
}
} // namespace

int main (int argc, char** argv)
{
    std::string file, order;
    bool hostDrivesClapLoop = true, hold = false, handlerOnTop = false, editorThread = false;
    std::atexit (afterExit);
    int rounds = 1;

    for (int i = 1; i < argc; ++i)
    {
        const std::string argument (argv[i]);

        if (argument == "--plugin" && i + 1 < argc)
            file = argv[++i];
        else if (argument == "--order" && i + 1 < argc)
            order = argv[++i];
        else if (argument == "--rounds" && i + 1 < argc)
            rounds = std::atoi (argv[++i]);
        else if (argument == "--plugin-loop")
            hostDrivesClapLoop = false;
        else if (argument == "--hold")
            hold = true;
        else if (argument == "--host-handler-on-top")
            handlerOnTop = true;
        else if (argument == "--host-product" && i + 1 < argc)
            BareVst2Plugin::setHostProduct (argv[++i]);
        else if (argument == "--editor-thread")
            editorThread = true;
        else
            return usage();
    }

    const char* orders[] { "parent-gone-no-editor-close",        "no-editor-close",
                           "parent-gone-then-editor-close",      "parent-gone-idle-then-editor-close",
                           "parent-gone-idle-no-editor-close",   "parent-gone-then-reopen",
                           "exit-with-editor-open",              "parent-gone-then-exit",
                           "headless",                           "editor-refused" };
    if (file.empty() || rounds < 1 || std::find_if (std::begin (orders), std::end (orders), [&order] (const char* o) { return order == o; }) == std::end (orders))
        return usage();

    for (int round = 0; round < rounds; ++round)
        if (const auto result = runOnce (file, order, hostDrivesClapLoop, hold, handlerOnTop, editorThread); result != 0)
            return result;

    report();
    std::cout << "Host edits: " << HostEditCounts::report() << "\n"
              << "Gesture reports off the host's main thread: " << HostEditCounts::gesturesOffMainThread() << "\n"
              << "closed" << std::endl;
    return 0;
}
