#include "EditorSession.h"

#include "WindowCapture.h"

#include "framework/files/LinkFollower.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ostream>

#include <poll.h>
#include <time.h>
#include <unistd.h>

namespace
{
// Fine steps while the first picture is awaited (that time is measured); coarse ones while the
// editor is simply open, so that the host's own polling costs next to nothing.
constexpr int pollIntervalMs = 2;
constexpr int openPollIntervalMs = 50;
// A view that has not painted after this long is reported as such, and the opening goes on.
constexpr double firstPictureTimeoutMs = 5000.0;
// The closing screenshot waits for the picture to stop changing: the same over this many looks,
// this far apart, since a starved editor may still be catching up with the host's last change
// when its time runs out. A picture that never settles is saved as it is after the time-out.
constexpr int settledLooks = 3;
constexpr int settleIntervalMs = 200;
constexpr double settleTimeoutMs = 20000.0;
// The window a baseline opens for no editor: the size of the plug-in's own at scale 1 (a baseline
// asks the plug-in nothing, not even its size).
constexpr juce::Point<int> editorWindowAtScale1 { 915, 585 };

bool samePicture (const juce::Image& a, const juce::Image& b)
{
    if (! a.isValid() || ! b.isValid() || a.getBounds() != b.getBounds() || a.getFormat() != b.getFormat())
        return false;

    const juce::Image::BitmapData first (a, juce::Image::BitmapData::readOnly), second (b, juce::Image::BitmapData::readOnly);
    const auto rowBytes = (size_t) (first.width * first.pixelStride);
    for (int y = 0; y < first.height; ++y)
        if (std::memcmp (first.getLinePointer (y), second.getLinePointer (y), rowBytes) != 0)
            return false;

    return true;
}

juce::String hexId (juce::uint64 id)
{
    return "0x" + juce::String::toHexString ((juce::int64) id);
}

// The system's monotonic clock in seconds, which another process (a benchmark watching the
// window) reads as well.
double monotonicSeconds()
{
    timespec now {};
    ::clock_gettime (CLOCK_MONOTONIC, &now);
    return (double) now.tv_sec + (double) now.tv_nsec * 1.0e-9;
}
} // namespace

EditorSession::EditorSession (HostedPlugin& p, const RenderOptions& o, std::ostream& stream,
                              const std::atomic<bool>& finished, std::atomic<bool>& stop, RenderProgress& renderProgress)
    : plugin (p), options (o), out (stream), renderFinished (finished), stopRender (stop), progress (renderProgress)
{
}

EditorSession::~EditorSession()
{
    stopTimer();
    plugin.closeEditor();
    plugin.closeHostSideOnly();
}

juce::Result EditorSession::run()
{
    if (options.showsEditor() && options.editorNeverOpensFlag() == nullptr)
    {
        juce::String error;
        if (! plugin.setEditorHost (options.editorScale, options.hostAcceptsResize, error))
        {
            stopRender = true;
            return juce::Result::fail ("The editor cannot be hosted as asked: " + error);
        }
    }

    if (options.editorBaseline)
    {
        // Never opening the editor, it neither connects to X nor starts a timer (either would give
        // the host a timer thread of JUCE's): the loop sleeps until the render's end stops it
        // (RenderJob), and every other thread of the process is the plug-in's.
        phase = Phase::finished;
    }
    else if (options.editorHostWindowOnly)
    {
        // What the host does while an editor is open, less the editor: its X connection, the
        // window, its idle ticks and this session's coarse polling, which also ends the loop.
        WindowCapture::connect();
        juce::String error;
        if (! plugin.openHostSideOnly (editorWindowAtScale1.x, editorWindowAtScale1.y, error))
        {
            stopRender = true;
            return juce::Result::fail ("The host's window did not open: " + error);
        }

        phase = Phase::finished;
        startTimer (openPollIntervalMs);
    }
    else
    {
        WindowCapture::connect();
        startTimer (pollIntervalMs);
    }

    juce::MessageManager::getInstance()->runDispatchLoop();
    stopTimer();
    return result;
}

juce::int64 EditorSession::getResidentKiB()
{
    const auto fields = juce::StringArray::fromTokens (juce::File ("/proc/self/statm").loadFileAsString(), " ", {});
    if (fields.size() < 2)
        return 0;

    return fields[1].getLargeIntValue() * (juce::int64) ::sysconf (_SC_PAGESIZE) / 1024;
}

bool EditorSession::showsPicture (const juce::Image& row)
{
    if (! row.isValid() || row.getWidth() == 0)
        return false;

    int painted = 0;
    for (int x = 0; x < row.getWidth(); ++x)
        if ((row.getPixelAt (x, 0).getARGB() & 0xffffffu) != 0)
            ++painted;

    return painted * 2 > row.getWidth();
}

void EditorSession::timerCallback()
{
    const auto now = juce::Time::getMillisecondCounterHiRes();

    switch (phase)
    {
        case Phase::closed:
            if (openingsDone < options.editorOpenings && ! inputEnded)
            {
                openNext();
            }
            else
            {
                // Driven from outside, the render plays its length on from here.
                if (options.editorUntilInput)
                    progress.end = progress.position.load() + options.getTotalSamples();

                // Waiting for the render to end needs no fine steps.
                phase = Phase::finished;
                startTimer (openPollIntervalMs);
            }
            break;

        case Phase::waitingForPicture:
        {
            const auto window = plugin.getEditorWindowId();
            const auto bounds = plugin.getEditorBounds();
            const auto row = WindowCapture::capture (window, { 0, bounds.getHeight() / 2, bounds.getWidth(), 1 });

            if (showsPicture (row) || now - openedAtMs > firstPictureTimeoutMs)
            {
                if (showsPicture (row))
                {
                    out << "Editor first frame: " << juce::String (now - openedAtMs, 1) << " ms" << std::endl;

                    // The first picture of the first opening, next to the screenshot taken at its end, shows
                    // whether the editor was whole from its first frame.
                    if (openingsDone == 0 && ! options.screenshotFile.empty())
                    {
                        const auto firstFrameFile = options.getFirstFrameFile();
                        const auto saved = firstFrameOutput != nullptr ? WindowCapture::saveAsPng (WindowCapture::capture (window), *firstFrameOutput)
                                                                       : WindowCapture::saveAsPng (window, firstFrameFile);
                        if (saved.failed())
                            return finish (saved);
                        out << "Editor first-frame screenshot: " << LinkFollower::printable (firstFrameFile) << std::endl;
                    }
                }
                else
                    out << "Editor first frame: none within " << juce::String (firstPictureTimeoutMs, 0) << " ms" << std::endl;

                phase = Phase::open;
                startTimer (openPollIntervalMs);
            }
            break;
        }

        case Phase::open:
        {
            // Announced once the view has painted, so that whoever drives the window finds it ready,
            // and again whenever the window takes a new size; the editor then stays for its whole
            // time, however long a loaded machine took to get there.
            for (const auto& request : plugin.takeEditorResizeRequests())
                out << "Editor resize request: " << request << std::endl;

            reportNewEdits();

            if (plugin.followEditorSize() || ! announced)
            {
                const auto bounds = plugin.getEditorBounds();
                out << "Editor window: " << hexId (plugin.getEditorWindowId()) << " " << bounds.getWidth() << "x" << bounds.getHeight() << std::endl;

                if (! announced)
                {
                    announced = true;
                    announcedAtMs = now;
                    hostChangesMade = false;
                    break;
                }
            }

            if (! hostChangesMade && now - announcedAtMs > 500.0)
            {
                hostChangesMade = true;
                for (const auto& [index, value] : hostChanges)
                {
                    plugin.setParameter (index, value);
                    out << "Editor host change: " << index << "=" << juce::String (value) << std::endl;
                }
            }

            if (const auto remainingMs = options.editorUntilInput ? (toldToClose() ? 0.0 : (double) openPollIntervalMs)
                                                                  : juce::jmax (1.0, options.editorSeconds * 1000.0) - (now - announcedAtMs);
                remainingMs < 1.0)
            {
                if (openingsDone + 1 >= options.editorOpenings && ! options.screenshotFile.empty())
                {
                    phase = Phase::settling;
                    settleStartedAtMs = now;
                    lastLook = {};
                    sameLooks = 0;
                    startTimer (settleIntervalMs);
                }
                else
                    closeCurrent();
            }
            else
                // The host keeps watching for the editor's resize requests and the time of its host
                // changes: a check of a few flags every 50 ms, next to nothing against the editor.
                startTimer (juce::jmin (openPollIntervalMs, juce::roundToInt (remainingMs) + 1));
            break;
        }

        case Phase::settling:
        {
            auto look = WindowCapture::capture (plugin.getEditorWindowId());
            sameLooks = samePicture (look, lastLook) ? sameLooks + 1 : 1;
            lastLook = std::move (look);

            if (sameLooks >= settledLooks || now - settleStartedAtMs > settleTimeoutMs)
            {
                const auto saved = screenshotOutput != nullptr ? WindowCapture::saveAsPng (lastLook, *screenshotOutput)
                                                               : WindowCapture::saveAsPng (lastLook, options.screenshotFile);
                if (saved.failed())
                    return finish (saved);

                out << "Editor screenshot: " << LinkFollower::printable (options.screenshotFile) << std::endl;
                lastLook = {};
                closeCurrent();
            }
            break;
        }

        case Phase::finished:
            if (renderFinished.load())
            {
                stopTimer();
                juce::MessageManager::getInstance()->stopDispatchLoop();
            }
            break;
    }
}

void EditorSession::reportNewEdits()
{
    const auto edits = plugin.getEditReports();
    if (edits.values == reportedEdits.values && edits.gestureBegins == reportedEdits.gestureBegins
        && edits.gestureEnds == reportedEdits.gestureEnds)
        return;

    reportedEdits = edits;
    out << "Editor host edits: " << edits.values << " values, " << edits.gestureBegins << " gesture begins, "
        << edits.gestureEnds << " gesture ends" << std::endl;
}

void EditorSession::openNext()
{
    const auto openedAt = monotonicSeconds();
    openedAtMs = juce::Time::getMillisecondCounterHiRes();
    announced = false;

    juce::String error;
    if (! plugin.openEditor (error))
        return finish (juce::Result::fail ("The editor did not open: " + error));

    // At once, so that whoever watches the window from outside knows it before its first picture.
    const auto bounds = plugin.getEditorBounds();
    out << "Editor opened: " << hexId (plugin.getEditorWindowId()) << " " << bounds.getWidth() << "x" << bounds.getHeight()
        << " at " << juce::String (openedAt, 6) << " s, open call " << juce::String (juce::Time::getMillisecondCounterHiRes() - openedAtMs, 1)
        << " ms" << std::endl;

    phase = Phase::waitingForPicture;
}

void EditorSession::closeCurrent()
{
    plugin.closeEditor();
    ++openingsDone;
    phase = Phase::closed;
    startTimer (pollIntervalMs);
    out << "Editor closed: resident " << getResidentKiB() << " KiB, render at sample " << progress.position.load() << std::endl;
}

bool EditorSession::toldToClose()
{
    // Looked at without waiting: the message loop must go on turning.
    char buffer[256];
    pollfd input { STDIN_FILENO, POLLIN, 0 };
    while (! inputEnded && ::poll (&input, 1, 0) > 0)
    {
        // A closed or missing input counts as its end, as does a read error other than a retry.
        if ((input.revents & POLLNVAL) != 0)
        {
            inputEnded = true;
            break;
        }

        const auto got = ::read (STDIN_FILENO, buffer, sizeof (buffer));
        if (got > 0)
            takeInput (buffer, (size_t) got);
        else if (got == 0 || (errno != EINTR && errno != EAGAIN))
            inputEnded = true;
    }

    playControllers();

    if (linesToldToClose > 0)
    {
        --linesToldToClose;
        return true;
    }
    return inputEnded;
}

void EditorSession::finish (juce::Result outcome)
{
    result = outcome;
    stopRender = true;
    plugin.closeEditor();
    phase = Phase::finished;
}

void EditorSession::takeInput (const char* bytes, size_t numBytes)
{
    for (size_t i = 0; i < numBytes; ++i)
    {
        if (bytes[i] != '\n')
        {
            // A line is a short command; a longer one can only be a close request.
            if (inputLine.size() < 256)
                inputLine.push_back (bytes[i]);
            continue;
        }

        const auto line = juce::String (inputLine).trim();
        inputLine.clear();
        const auto words = juce::StringArray::fromTokens (line, " ", {});

        if (words.size() == 3 && words[0] == "cc" && words[1].containsOnly ("0123456789") && words[2].containsOnly ("0123456789")
            && words[1].length() <= 3 && words[2].length() <= 3 && words[1].getIntValue() < 128 && words[2].getIntValue() < 128)
            controllersToPlay.push_back ({ words[1].getIntValue(), words[2].getIntValue() });
        else if (words.size() > 0 && words[0] == "cc")
            out << "Editor input not understood: " << line << " (expected cc NUMBER VALUE, 0 to 127 each)" << std::endl;
        else
            ++linesToldToClose;
    }
}

void EditorSession::playControllers()
{
    // One at a time: each goes out with a block of its own, in the order given.
    for (auto played = progress.liveControllersPlayed.load(); controllersPlayed < played; ++controllersPlayed)
    {
        if (controllersInFlight.empty())
            break;
        const auto [number, value] = controllersInFlight.front();
        controllersInFlight.erase (controllersInFlight.begin());
        out << "Editor controller played: " << number << "=" << value << std::endl;
    }

    if (! controllersToPlay.empty() && controllersInFlight.empty() && progress.liveController.load() == 0)
    {
        const auto next = controllersToPlay.front();
        controllersToPlay.erase (controllersToPlay.begin());
        controllersInFlight.push_back (next);
        progress.liveController = RenderProgress::packController (next.first, next.second);
    }
}
