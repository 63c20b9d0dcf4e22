#include "WorkFiles.h"

#include <juce_core/juce_core.h>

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

// A work file: a descriptor of its folder of its own (the folder's name may change or lead
// elsewhere meanwhile) and its name there.
struct WorkFile
{
    int folderFd;
    std::string name;
};

// Guarded by lock(); left alone once a stop has come.
std::vector<WorkFile>& workFiles()
{
    static std::vector<WorkFile> list;
    return list;
}

// Under lock(): forgets the work file, closing its folder's descriptor.
void forget (int folderFd, const std::string& name)
{
    struct stat folder {};
    if (::fstat (folderFd, &folder) != 0)
        return;

    auto& list = workFiles();
    for (auto it = list.begin(); it != list.end(); ++it)
    {
        struct stat info {};
        if (it->name == name && ::fstat (it->folderFd, &info) == 0 && info.st_dev == folder.st_dev && info.st_ino == folder.st_ino)
        {
            ::close (it->folderFd);
            list.erase (it);
            return;
        }
    }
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
    for (const auto& file : workFiles())
        ::unlinkat (file.folderFd, file.name.c_str(), 0);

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

int WorkFiles::create (int folderFd, mode_t mode, std::string& name)
{
    const std::lock_guard<std::mutex> guard (lock());
    // Its own generator: JUCE's shared one is for one thread at a time. O_EXCL makes the name unique.
    juce::Random random;
    random.setSeedRandomly();
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        const auto candidate = ".tumbalo-render-" + juce::String::toHexString (random.nextInt()).paddedLeft ('0', 8).toStdString() + ".tmp";
        const auto fd = ::openat (folderFd, candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW, mode);
        if (fd >= 0)
        {
            const auto kept = ::fcntl (folderFd, F_DUPFD_CLOEXEC, 0);
            if (kept < 0)
            {
                const auto error = errno;
                ::unlinkat (folderFd, candidate.c_str(), 0);
                ::close (fd);
                errno = error;
                return -1;
            }
            workFiles().push_back ({ kept, candidate });
            name = candidate;
            return fd;
        }
        if (errno != EEXIST && errno != EINTR)
            return -1;
    }
    errno = EEXIST;
    return -1;
}

bool WorkFiles::renameOver (int folderFd, const std::string& workName, const std::string& target)
{
    const std::lock_guard<std::mutex> guard (lock());
    if (::renameat (folderFd, workName.c_str(), folderFd, target.c_str()) != 0)
        return false;

    forget (folderFd, workName);
    return true;
}

bool WorkFiles::remove (int folderFd, const std::string& workName)
{
    const std::lock_guard<std::mutex> guard (lock());
    const auto removed = ::unlinkat (folderFd, workName.c_str(), 0) == 0 || errno == ENOENT;
    const auto error = errno;
    forget (folderFd, workName);
    errno = error;
    return removed;
}
