#include "WorkFiles.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
std::mutex& lock()
{
    static std::mutex mutex;
    return mutex;
}

// Guarded by lock(); left alone once a stop has come.
std::vector<std::string>& paths()
{
    static std::vector<std::string> list;
    return list;
}

sigset_t stopSignals()
{
    sigset_t set;
    sigemptyset (&set);
    for (const auto signal : { SIGINT, SIGTERM, SIGHUP })
        sigaddset (&set, signal);
    return set;
}

// A program the tool or its plug-in starts answers Ctrl-C as it would anywhere.
void unblockInChild()
{
    auto set = stopSignals();
    pthread_sigmask (SIG_UNBLOCK, &set, nullptr);
}

[[noreturn]] void waitForStop()
{
    auto set = stopSignals();
    int signal = 0;
    while (sigwait (&set, &signal) != 0) {}

    // Held until the end: no work file is made or renamed after these removals.
    lock().lock();
    for (const auto& path : paths())
        ::unlink (path.c_str());

    // The tool ends as the signal ends a program, and its parent sees which one.
    std::signal (signal, SIG_DFL);
    sigset_t only;
    sigemptyset (&only);
    sigaddset (&only, signal);
    pthread_sigmask (SIG_UNBLOCK, &only, nullptr);
    ::raise (signal);
    std::_Exit (128 + signal);
}
} // namespace

void WorkFiles::takeOverStopSignals()
{
    auto set = stopSignals();
    pthread_sigmask (SIG_BLOCK, &set, nullptr);
    pthread_atfork (nullptr, nullptr, unblockInChild);
    std::thread (waitForStop).detach();
}

int WorkFiles::create (const juce::File& folder, const juce::String& baseName, mode_t mode, juce::File& made)
{
    const std::lock_guard<std::mutex> guard (lock());
    // Its own generator: JUCE's shared one is for one thread at a time. O_EXCL makes the name unique.
    juce::Random random;
    random.setSeedRandomly();
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        const auto name = "." + baseName + ".work-" + juce::String::toHexString (random.nextInt()).paddedLeft ('0', 8);
        const auto file = folder.getChildFile (name);
        const auto fd = ::open (file.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode);
        if (fd >= 0)
        {
            paths().push_back (file.getFullPathName().toStdString());
            made = file;
            return fd;
        }
        if (errno != EEXIST && errno != EINTR)
            return -1;
    }
    errno = EEXIST;
    return -1;
}

bool WorkFiles::renameOver (const juce::File& workFile, const juce::File& target)
{
    const std::lock_guard<std::mutex> guard (lock());
    if (::rename (workFile.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
        return false;

    auto& list = paths();
    list.erase (std::remove (list.begin(), list.end(), workFile.getFullPathName().toStdString()), list.end());
    return true;
}

void WorkFiles::remove (const juce::File& workFile)
{
    const std::lock_guard<std::mutex> guard (lock());
    ::unlink (workFile.getFullPathName().toRawUTF8());
    auto& list = paths();
    list.erase (std::remove (list.begin(), list.end(), workFile.getFullPathName().toStdString()), list.end());
}
