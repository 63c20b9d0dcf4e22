/*
 * Shared test helpers: unique temporary folders, XDG_DATA_HOME and HOME pointed at them, give-up
 * bounds scaled for slow machines, file inspection and child-process control. useFreshUserFolders
 * builds on useFreshDataFolder, which builds on createUniqueTemporaryFolder. endChild and
 * ForkedWriters::finish both wait through waitForChild, which polls with WNOHANG until the child
 * ends or the bound passes. ForkedWriters shares one pipe with every child it forks: each child
 * blocks reading one byte, and release writes one byte per child started so far, so the start
 * calls must come before release.
 */
#include "TestSupport.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tumbalo::test
{
juce::File createUniqueTemporaryFolder (const juce::String& prefix)
{
    // The process id keeps parallel test processes apart; the counter keeps one process's folders apart.
    static std::atomic<int> counter { 0 };
    const auto temp = juce::File::getSpecialLocation (juce::File::tempDirectory);
    for (;;)
    {
        // With prefix "tumbalo-test-data", process 4321 and a first call, the name is
        // tumbalo-test-data-4321-1; a name already present just moves on to the next counter
        // value.
        auto folder = temp.getChildFile (prefix + "-" + juce::String ((int) ::getpid()) + "-" + juce::String (++counter));
        if (! folder.exists() && folder.createDirectory().wasOk())
            return folder;
    }
}

double timeScale()
{
    static const double scale = []
    {
        const auto* text = std::getenv ("TUMBALO_TEST_TIME_SCALE");
        // The static lambda runs once, so later changes to the variable are ignored; text that
        // strtod cannot read gives 0, which, like a negative or huge value, falls back to 1.
        const auto value = text != nullptr ? std::strtod (text, nullptr) : 1.0;
        return value > 0.0 && value < 1.0e6 ? value : 1.0;
    }();
    return scale;
}

int giveUpMs (int milliseconds)
{
    // Clamped to 2e9 so the product fits in an int: 17 minutes (1,020,000 ms) at scale 3 gives
    // 3,060,000.
    return (int) std::min (2.0e9, (double) milliseconds * timeScale());
}

juce::File screenshotFolder (const juce::String& area)
{
    auto folder = juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                      .getParentDirectory().getParentDirectory().getChildFile ("screenshots").getChildFile (area);
    folder.createDirectory();
    return folder;
}

juce::File childNamed (const juce::File& folder, const juce::String& name)
{
    return juce::File (folder.getFullPathName() + juce::File::getSeparatorString() + name);
}

juce::File useFreshDataFolder()
{
    auto folder = createUniqueTemporaryFolder ("tumbalo-test-data");
    ::setenv ("XDG_DATA_HOME", folder.getFullPathName().toRawUTF8(), 1);
    return folder;
}

juce::StringArray namesIn (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& entry : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
        names.add (entry.getFileName());
    names.sort (false);
    return names;
}

juce::String kindOfFile (const juce::File& file)
{
    struct stat info {};
    // lstat reports a link itself rather than its target; any failure, a missing name included,
    // reads as nothing.
    if (::lstat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return "nothing";
    if (S_ISLNK (info.st_mode))
        return "link";
    if (S_ISFIFO (info.st_mode))
        return "fifo";
    if (S_ISCHR (info.st_mode))
        return "device";
    if (S_ISDIR (info.st_mode))
        return "folder";
    return S_ISREG (info.st_mode) ? "file" : "other";
}

juce::File useFreshUserFolders()
{
    auto folder = useFreshDataFolder();
    const auto home = folder.getChildFile ("home");
    home.createDirectory();
    ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    return folder;
}
std::vector<char*> pointersTo (std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    for (auto& s : strings)
        pointers.push_back (s.data());
    pointers.push_back (nullptr);
    return pointers;
}

int waitForChild (int pid, int boundMs)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + boundMs;
    int status = 0;
    for (;;)
    {
        const auto done = ::waitpid (pid, &status, WNOHANG);
        if (done == pid)
            return WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
        if (done < 0 && errno != EINTR)
            return -1;
        if (juce::Time::getMillisecondCounterHiRes() > end)
        {
            ::kill (pid, SIGKILL);
            while (::waitpid (pid, &status, 0) < 0 && errno == EINTR) {}
            return -1;
        }
        ::usleep (10 * 1000);
    }
}

void endChild (int pid, int boundMs)
{
    ::kill (pid, SIGTERM);
    waitForChild (pid, boundMs);
}

ForkedWriters::ForkedWriters()
{
    if (::pipe (go) != 0)
        go[0] = go[1] = -1;
}

ForkedWriters::~ForkedWriters()
{
    finish (0);

    for (const auto fd : go)
        if (fd >= 0)
            ::close (fd);
}

void ForkedWriters::start (std::function<int()> body)
{
    const auto pid = ::fork();

    if (pid == 0)
    {
        char byte = 0;
        // Anything but one byte read ends the child with 125 without running body; _exit skips the
        // test process's atexit handlers and static destructors.
        const auto released = ::read (go[0], &byte, 1) == 1;
        ::_exit (released ? body() : 125);
    }

    if (pid > 0)
        children.push_back (pid);
}

void ForkedWriters::release()
{
    // Each child consumes exactly one byte, so one write per recorded child releases them all.
    for (size_t i = 0; i < children.size(); ++i)
        (void) ::write (go[1], "g", 1);
}

std::vector<int> ForkedWriters::finish (int boundMs)
{
    std::vector<int> codes;

    for (const auto pid : children)
        codes.push_back (waitForChild (pid, boundMs));

    children.clear();
    return codes;
}
} // namespace tumbalo::test
