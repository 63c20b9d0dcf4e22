#pragma once

#include <juce_core/juce_core.h>

#include <string>

#include <sys/stat.h>
#include <sys/types.h>

/**
    Where a name really leads, found the way the kernel finds it when it opens the name for writing:
    component by component, each symbolic link read (readlink, raw bytes) and its text walked in turn,
    each ".." applied to the real folder reached so far (so "DOTS/../x", where DOTS links to a folder
    elsewhere, is "x" beside DOTS's target, not beside DOTS), a relative link read from the real folder
    that holds it. Names are bytes: nothing here decodes, normalises or collapses a name as text, so a
    name that is not UTF-8 reaches the file system exactly as given.

    The end is the real place: a path with no link, no "." and no ".." in it. When nothing is there
    yet (a plain missing name, or a dangling link) it is the name a write would make, provided its
    folder exists. Following fails, saying where and why, for more than maximumLinks links in one
    name (the kernel's own limit, ELOOP: a loop ends there too), a missing or non-folder component on
    the way, an empty link, or a folder that may not be searched.

    The kernel's own "magic" links (/proc/self/fd/N, so /dev/stdout) name no path in their text: when
    the walk finds nothing, or fails, where stat() of the whole name finds a FIFO, a device, a socket
    or a file, the name as given is the end, with what stat() found.

    Threads: stateless; any thread. It reads the file system only.
*/
struct LinkFollower
{
    /** As many links in one name as the kernel follows before it gives up (ELOOP). */
    static constexpr int maximumLinks = 40;

    struct Place
    {
        /** The real place ("" when following failed). */
        std::string path;
        /** Something other than a link is at path; its lstat() mode is in mode. */
        bool exists = false;
        mode_t mode = 0;
        /** How many links were followed on the way (0: the name was already the real place, but for
            "." or ".." in it or a relative name). */
        int linksFollowed = 0;

        /** 0 when followed; otherwise the cause as an error number (ELOOP, ENOENT for a missing folder
            on the way, ENOTDIR, EACCES...), the place where following stopped, and a message that
            names that place: ready to follow "<name> could not be written: ". */
        int error = 0;
        std::string failedAt;
        /** For a missing folder on the way (ENOENT), or a file where a folder should be (ENOTDIR):
            the rest of the name appended to it, where the name would lead were the folder there
            (links beyond it unknown). */
        std::string unreached;
        juce::String cause;

        bool ok() const { return error == 0; }
        bool isPlainFile() const { return exists && S_ISREG (mode); }
    };

    /** Follows name (absolute, or relative to the current folder) to its real place. */
    static Place follow (const std::string& name);

    /** A byte path as a message shows it: UTF-8 as it is, "\xNN" for each byte that is not part of
        valid UTF-8, so that two different names never look the same. */
    static juce::String printable (const std::string& path);

    /** printable(), in double quotes. */
    static juce::String quoted (const std::string& path);

    /** The folder a real place lies in ("/" for a name in the root). */
    static std::string folderOf (const std::string& path);
};
