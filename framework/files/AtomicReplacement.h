#pragma once

#include <juce_core/juce_core.h>

#include <string>

/**
    One atomic replacement of a file, for a writer that streams its data: begin() checks that the
    target may be replaced and makes a work file in its folder, the caller writes into getFd()
    (seeking as it likes), and commit() syncs the work file to disk, checks its size and renames it
    over the target, so that a reader sees either the old file or the new one, never a mixture.
    AtomicFile::replace is the whole of it for data already in memory.

    The work file has no name (O_TMPFILE) until commit() links it in, whole, under a hidden name
    and renames it at once: a kill, a crash or an abort while it is written leaves nothing behind.
    Only where the file system cannot make such a file is it a named hidden sibling from the start
    (getWorkPath()), which its owner removes on failure.

    The target is a real place (LinkFollower's end): a plain file, or a name where nothing is yet in
    an existing folder; anything else there is refused and left as it is. Names are bytes.

    Before anything is made, begin() refuses, leaving the old file exactly as it was:
      - an existing file that may not be written (read-only, an access list, a read-only file system):
        its owner made it so, and the rename would need only the folder's permission;
      - an existing file of another user whose owner this process cannot give the replacement: the
        new file would silently become this user's own. A file is then never written in place
        instead: a failure half-way would lose the other user's file. Root keeps the owner. The
        user's own file keeps its group where the user may give it, and otherwise takes the user's;
      - a folder that takes no new file: the message names the folder, and says when it is immutable
        or append-only (where a work file made there could never be removed again);
      - an existing file that is itself append-only or immutable: the message says so.
    commit() names the folder too when it is what refuses the rename (a sticky folder keeps another
    user's file). Every other failure is the system's cause alone ("No space left on device").

    The replacement keeps the old file's permission bits (a new file gets 0666 less the umask).

    A failure's message is ready to follow "<name> could not be written: "; fault says whose it is.

    Threads: any one at a time per object; it touches only the file system. The destructor removes
    an unfinished work file. Two writers of the same target do not coordinate: the last rename wins.
*/
class AtomicReplacement
{
public:
    /** What a failure is about: the file itself (or its data), the folder that holds it, or the
        file's owner. */
    enum class Fault
    {
        none,
        file,
        folder,
        owner
    };

    AtomicReplacement() = default;
    ~AtomicReplacement();

    /** Checks the target and makes the work file. */
    juce::Result begin (const std::string& target);

    /** The work file's descriptor after begin(); -1 before or after commit(). */
    int getFd() const { return fd; }
    /** The work file's name where it has one (see above); empty for an unnamed one. */
    const std::string& getWorkPath() const { return workPath; }

    /** Syncs the work file and checks that it holds expectedSize bytes: what may still fail of a
        write (a full disk, an I/O error) fails here, and the target is not touched yet. On failure
        the work file is removed. */
    juce::Result prepare (juce::uint64 expectedSize);

    /** prepare() where it was not done, then renames the work file over the target. On failure the
        work file is removed and the target is as it was. */
    juce::Result commit (juce::uint64 expectedSize);

    /** Removes the work file, if any; the target is untouched. */
    void discard();

    Fault getFault() const { return fault; }

    /** The last failure's cause alone, without the place ("Permission denied"), for a writer whose
        message names its file already. */
    const juce::String& getCause() const { return cause; }

    /** The system's own words for an error number ("Permission denied"). */
    static juce::String describeError (int errorNumber);

    /** "it is a folder", "it is a FIFO", "it is a device", "it is a socket", "it is a symbolic link",
        "it is not a plain file"; empty for a plain file. */
    static juce::String kindCause (mode_t mode);

    /** The inode flags (chattr) of a file or folder, links followed; 0 where it keeps none. */
    static int inodeFlags (const std::string& path);

    /** "<what> is immutable" or "<what> is append-only" for such flags; empty for others. */
    static juce::String flagsRemark (int flags, const juce::String& what);

    /** 0 when this process may write the existing file at path itself, as a direct write would ask
        it (its own bits, an access list, a read-only file system, its attributes), else the error
        number. Nothing is changed, and a FIFO's reader is not waited for. */
    static int probeWrite (const std::string& path);

    /** A new work file in folder, open for reading and writing, with these permission bits less the
        umask: unnamed (namedPath empty) where the file system allows it, else a hidden file named
        in namedPath, which the caller removes (never in an append-only or immutable folder, where it
        could not be). -1 with error set on failure. */
    static int createWorkFile (const std::string& folder, mode_t mode, std::string& namedPath, int& error);

private:
    juce::Result fail (Fault, const juce::String& message, const juce::String& causeAlone = {});
    juce::Result folderFailure (int error);

    std::string target, folder, workPath;
    int fd = -1;
    Fault fault = Fault::none;
    juce::String cause;

    JUCE_DECLARE_NON_COPYABLE (AtomicReplacement)
};
