#pragma once

#include "CheckedFileStream.h"

#include "framework/files/AtomicReplacement.h"
#include "framework/files/LinkFollower.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <string>


/**
    One output of tumbalo-render (--out, --save-state, --screenshot), written so that the tool
    replaces nothing it does not own, writes no file but the one named, and reports every write
    that did not reach the disk.

    The name is kept as the bytes it was given and reaches the system as they are: no juce::File
    ever reads it, so a name that is not UTF-8 names the file it names, and a ".." after a linked
    folder leads where the kernel takes it (LinkFollower), to the folder above the link's target.

    open() comes before the plug-in loads: it finds where the output goes and makes sure it can
    go there (the folder takes new files and lets the tool replace the old one, an existing file
    may be written, a FIFO has a reader, the work file of a FIFO or a device has its room), so
    that a render and an editor's session are never spent on an output that cannot be kept.

    The whole output goes to a work file first, through a stream that checks every write, so that
    a failed, short or stopped write leaves the target as it was and a WAV file can still complete
    its header at the end. Then:
      - a plain file, or a name where nothing is yet, is replaced atomically by the framework's
        AtomicReplacement (begun by open(): its work file, in the target's folder, has no name
        until it is whole where the file system allows, so that a kill leaves nothing behind; it
        is synced, size-checked and renamed over the target, with the old file's permission bits
        and owner);
      - an existing file that the tool may not write (a read-only one, for anyone but root), or
        may not replace (another user's in a sticky folder, any in an append-only one, where not
        even a work file could be removed), is refused by open(), and stays as it is;
      - a symbolic link is followed to the file it names (a dangling one to the file it would name),
        and that file is replaced in its own folder; the link stays;
      - a device, a FIFO or a socket is written into directly, opened as it is by open() (a FIFO
        waits there for its reader, for a bounded time); its work file is made by open() in the
        temporary folder ($TMPDIR, else /tmp) without a name, so it is never left behind, and is
        synced and size-checked before it is copied in;
      - a folder, a chain of links that never ends, or a link into a folder that does not exist
        fails with the reason, and nothing is written.

    Threads: whichever thread makes it; it touches only the file system. Its named work files are
    known to WorkFiles, which removes them when the tool is stopped by a signal.
*/
class OutputFile
{
public:
    /** How long open() waits for a FIFO's reader unless told otherwise, in seconds. */
    static constexpr double defaultReaderWaitSeconds = 10.0;

    /** target: the name as the system takes it, relative to the working folder or absolute. */
    explicit OutputFile (std::string target);
    ~OutputFile();

    const std::string& getTarget() const noexcept { return target; }

    /** The room the output will take at least, reserved by open() for a FIFO's or a device's
        work file, so that a full temporary folder is found before anything is rendered. */
    void setExpectedSize (juce::int64 bytes) noexcept { expectedSize = bytes; }

    /** Decides where and how the output goes and checks that it can go there; a FIFO is opened,
        waiting up to readerWaitSeconds for a reader. Fails with the reason. */
    juce::Result open (double readerWaitSeconds = defaultReaderWaitSeconds);

    /** After open(): makes the work file and returns a stream into it (seekable) that must not
        outlive this; null when the work file cannot be made (see getStatus()). */
    std::unique_ptr<juce::OutputStream> createStream();

    /** The first failure so far, with the system's cause; ok while none. */
    juce::Result getStatus() const;

    /** After the stream is done with: checks that every byte reached the disk and moves or copies
        the work file into the target (deliver()), unless held back; fails with the reason, the
        target left as it was. */
    juce::Result commit();

    /** From now on, commit() checks the whole output but keeps it from its target until deliver():
        several outputs then reach their targets together, once all of them are whole. */
    void holdBack() noexcept { heldBack = true; }

    /** Whether a held-back output is whole and waits for deliver(). */
    bool isPending() const noexcept { return pending; }

    /** Moves or copies a whole output into its target; ok when none waits. Fails with the reason,
        the target left as it was (a device or a FIFO may have had part of it). */
    juce::Result deliver();

    /** Whether the output reached its target. */
    bool wasDelivered() const noexcept { return delivered; }

    /** A device, a FIFO or a socket, written into directly: what may still fail at deliver(). */
    bool isWrittenDirectly() const noexcept { return ! plain; }

    /** After open(): createStream(), the whole output through writeAll, commit(). writeAll returns
        false when the output could not be made. */
    juce::Result write (const std::function<bool (juce::OutputStream&)>& writeAll);

    /** open() and write() in one. */
    static juce::Result write (const std::string& target, const std::function<bool (juce::OutputStream&)>& writeAll);

    /** What two outputs must not share: the device and inode of what is at the target once every
        link is followed, or of the folder a new file would be made in and its name there; empty
        for a character device (/dev/null takes any number of outputs) and for a name that cannot
        be followed. */
    static std::string identity (const std::string& target);

    /** True when target, as the kernel follows it, is the file open at fd (a pipe, a terminal or a
        file that standard output writes to, say). */
    static bool isOpenAt (const std::string& target, int fd);

private:
    /** Where target leads, and whether that is a plain file (or nothing yet). */
    static juce::Result locate (const std::string& target, LinkFollower::Place& place, bool& plain);
    juce::Result checkReplaceable();
    juce::Result openStaging();
    juce::Result fail (const juce::String& reason);
    juce::Result failWithErrno (int error);
    juce::String stagingReason (int error) const;
    juce::Result failInStaging (int error);
    juce::Result copyIntoTarget();
    void discardWork();

    std::string target;
    LinkFollower::Place place;
    bool plain = true;
    bool opened = false;
    bool heldBack = false, pending = false, delivered = false;
    juce::int64 expectedSize = 0;
    AtomicReplacement replacement;   // a plain file's
    int targetFd = -1;               // a device's or a FIFO's, from open()
    int stagingFd = -1;              // a device's or a FIFO's unnamed work file, from open()
    std::string stagingFolder;
    int workFd = -1;                 // what the stream writes into: the replacement's or the staging file
    CheckedFileStream::Record record;
    juce::String failure;

    JUCE_DECLARE_NON_COPYABLE (OutputFile)
};
