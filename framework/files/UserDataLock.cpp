#include "framework/files/UserDataLock.h"

#include "framework/files/LinkFollower.h"
#include "framework/files/UserDataFile.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

UserDataLock::UserDataLock (const juce::File& name, int boundMs)
{
    juce::File end;

    if (UserDataFile::followLinks (name, end).failed())
        return;

    folder = LinkFollower::folderOf (end.getFullPathName().toStdString());
    const auto folderFd = ::open (folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);

    if (folderFd < 0)
        return;

    const auto giveUpAt = juce::Time::getMillisecondCounterHiRes() + boundMs;

    for (;;)
    {
        if (::flock (folderFd, LOCK_EX | LOCK_NB) == 0)
        {
            fd = folderFd;
            return;
        }

        if (errno != EWOULDBLOCK && errno != EINTR)
            break;

        if (juce::Time::getMillisecondCounterHiRes() >= giveUpAt)
        {
            result = juce::Result::fail ("another writer has held its folder " + LinkFollower::quoted (folder) + " for more than "
                                         + juce::String (boundMs / 1000.0, 1) + " seconds; nothing was changed");
            break;
        }

        // Holders keep the lock for a few milliseconds, and one that saves again at once leaves
        // only a moment between: short pauses, so that a waiter is not starved.
        juce::Thread::sleep (1);
    }

    ::close (folderFd);
}

UserDataLock::~UserDataLock()
{
    // Closing the only descriptor of the open folder releases its lock.
    if (fd >= 0)
        ::close (fd);
}
