#pragma once

// What a write of a user's file may meet on a real machine, made on purpose inside a test's own
// folder: a permission the account lacks (root passes permission bits, so the test thread drops
// that power while it writes), a read-only file system and a full one (small tmpfs mounts in a
// mount namespace of the test thread's own, which no other process or thread sees and which goes
// away with the test).

#include <juce_core/juce_core.h>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <linux/capability.h>
#include <linux/fs.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace tumbalo::test
{
/** While it lives, the calling thread writes as an ordinary account would: permission bits apply
    to it even as root. Other threads keep their powers. */
class WithoutPermissionOverride
{
public:
    WithoutPermissionOverride()
    {
        header.version = _LINUX_CAPABILITY_VERSION_3;
        header.pid = 0;

        if (::syscall (SYS_capget, &header, saved) != 0)
            return;

        __user_cap_data_struct reduced[2] { saved[0], saved[1] };

        // A user cannot give a file to another user either: without CAP_CHOWN, a file replaced
        // by this thread is its own.
        for (const int capability : { CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER, CAP_CHOWN })
            reduced[capability / 32].effective &= ~(1u << (capability % 32));

        dropped = ::syscall (SYS_capset, &header, reduced) == 0;
    }

    ~WithoutPermissionOverride()
    {
        if (dropped)
            ::syscall (SYS_capset, &header, saved);
    }

private:
    __user_cap_header_struct header {};
    __user_cap_data_struct saved[2] {};
    bool dropped = false;
};

/** Gives the calling thread a mount namespace of its own while it lives, where small tmpfs file
    systems can be mounted; everything mounted there vanishes when it ends. works is false where the
    machine does not allow it (no CAP_SYS_ADMIN), and whyNot says so. */
class PrivateMounts
{
public:
    PrivateMounts()
    {
        original = ::open ("/proc/thread-self/ns/mnt", O_RDONLY | O_CLOEXEC);

        if (original < 0)
        {
            whyNot = "the thread's mount namespace cannot be opened";
            return;
        }

        // CLONE_FS first: a thread that shares its file-system data with the others cannot leave.
        if (::unshare (CLONE_FS | CLONE_NEWNS) != 0)
        {
            whyNot = juce::String ("this account cannot make a mount namespace (") + juce::String (std::strerror (errno)) + ")";
            return;
        }

        inOwn = true;

        // Nothing mounted here may reach the machine's own namespace.
        if (::mount (nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        {
            whyNot = juce::String ("the new mount namespace cannot be made private (") + juce::String (std::strerror (errno)) + ")";
            return;
        }

        works = true;
    }

    ~PrivateMounts()
    {
        if (inOwn)
            ::setns (original, CLONE_NEWNS);

        if (original >= 0)
            ::close (original);
    }

    /** Mounts a tmpfs of that many kilobytes (and, when given, that many files and folders) on
        folder (made if missing). */
    bool mountSmallFileSystem (const juce::File& folder, int kilobytes, int entries = 0) const
    {
        if (! works || ! folder.createDirectory())
            return false;

        auto options = "size=" + juce::String (kilobytes) + "k,mode=0755";
        if (entries > 0)
            options << ",nr_inodes=" << entries;
        return ::mount ("tumbalo-test", folder.getFullPathName().toRawUTF8(), "tmpfs", 0, options.toRawUTF8()) == 0;
    }

    /** Makes a mounted folder read-only. */
    bool makeReadOnly (const juce::File& folder) const
    {
        return ::mount (nullptr, folder.getFullPathName().toRawUTF8(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

    /** Fills the file system that holds folder until it takes no more bytes. */
    static bool fill (const juce::File& folder)
    {
        const auto path = folder.getChildFile ("filler").getFullPathName();
        const auto fd = ::open (path.toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);

        if (fd < 0)
            return false;

        char block[4096] {};
        bool full = false;

        for (int i = 0; i < 1 << 20 && ! full; ++i)
            full = ::write (fd, block, sizeof (block)) < 0 && errno == ENOSPC;

        // The last partial block too.
        while (full && ::write (fd, block, 1) == 1) {}

        ::close (fd);
        return full;
    }

    /** Takes every free entry (file or folder) of a file system mounted with few of them, so that
        not even an empty folder can be made there. */
    static bool fillEntries (const juce::File& folder)
    {
        for (int i = 0; i < 100000; ++i)
        {
            const auto entry = folder.getChildFile ("entry-" + juce::String (i)).getFullPathName();
            const auto made = ::open (entry.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (made < 0)
                return errno == ENOSPC;
            ::close (made);
        }

        return false;
    }

    bool works = false;
    juce::String whyNot;

private:
    int original = -1;
    bool inOwn = false;
};

/** Sets or clears an inode flag (chattr: FS_APPEND_FL, FS_IMMUTABLE_FL) of a file or folder, as
    root may; 0, or the error number where the file system or the account cannot. */
inline int setInodeFlag (const juce::String& path, int flag, bool on)
{
    const auto fd = ::open (path.toRawUTF8(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return errno;
    int flags = 0;
    auto error = ::ioctl (fd, FS_IOC_GETFLAGS, &flags) == 0 ? 0 : errno;
    flags = on ? (flags | flag) : (flags & ~flag);
    if (error == 0 && ::ioctl (fd, FS_IOC_SETFLAGS, &flags) != 0)
        error = errno;
    ::close (fd);
    return error;
}
} // namespace tumbalo::test
