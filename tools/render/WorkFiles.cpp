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

// Under lock().
void forget (const std::string& path)
{
    auto& list = paths();
    list.erase (std::remove (list.begin(), list.end(), path), list.end());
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
    // Named, so that measurements do not take it for the host's main thread, whose name it inherits.
    pthread_setname_np (pthread_self(), "render-signals");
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

juce::Result WorkFiles::begin (AtomicReplacement& replacement, const std::string& target)
{
    const std::lock_guard<std::mutex> guard (lock());
    if (! replacement.getWorkPath().empty())
        forget (replacement.getWorkPath());
    auto result = replacement.begin (target);
    if (! replacement.getWorkPath().empty())
        paths().push_back (replacement.getWorkPath());
    return result;
}

juce::Result WorkFiles::prepare (AtomicReplacement& replacement, juce::uint64 size)
{
    const std::lock_guard<std::mutex> guard (lock());
    const auto path = replacement.getWorkPath();
    auto result = replacement.prepare (size);
    if (result.failed())
        forget (path);
    return result;
}

juce::Result WorkFiles::commit (AtomicReplacement& replacement, juce::uint64 size)
{
    const std::lock_guard<std::mutex> guard (lock());
    const auto path = replacement.getWorkPath();
    auto result = replacement.commit (size);
    forget (path);
    return result;
}

void WorkFiles::discard (AtomicReplacement& replacement)
{
    const std::lock_guard<std::mutex> guard (lock());
    forget (replacement.getWorkPath());
    replacement.discard();
}
