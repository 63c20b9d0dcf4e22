#pragma once

#include "CheckedFileStream.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

/**
    One output of tumbalo-render (--out, --save-state, --screenshot), written so that the tool
    replaces nothing it does not own and reports every write that did not reach the disk.

    open() comes before the plug-in loads: it finds where the output goes and makes sure it can
    go there (the folder takes new files, an existing file may be written, a FIFO has a reader),
    so that a render and an editor's session are never spent on an output that cannot be kept.

    The whole output goes to a work file first, through a stream that checks every write, so that
    a failed, short or stopped write leaves the target as it was and a WAV file can still complete
    its header at the end. Before the work file takes the target's place it is flushed to the disk
    (fsync) and its size checked against the bytes written; any failure is reported with the
    system's cause and the work file removed. Then:
      - a plain file, or a name where nothing is yet, is replaced atomically: the work file is its
        hidden sibling and is renamed over it, with the old file's permission bits (a new file
        gets the umask's);
      - an existing file that the tool may not write (a read-only one, for anyone but root) is
        refused by open(), and stays as it is;
      - a symbolic link is followed to the file it names (a dangling one to the file it would name),
        and that file is replaced atomically in its own folder; the link stays;
      - a device, a FIFO or a socket is written into directly, opened as it is by open() (a FIFO
        waits there for its reader, for a bounded time); the work file lives in the temporary
        folder;
      - a folder, a chain of links that never ends, or a link into a folder that does not exist
        fails with the reason, and nothing is written.

    Threads: whichever thread makes it; it touches only the file system. Its work files are known
    to WorkFiles, which removes them when the tool is stopped by a signal.
*/
class OutputFile
{
public:
    /** How long open() waits for a FIFO's reader unless told otherwise, in seconds. */
    static constexpr double defaultReaderWaitSeconds = 10.0;

    explicit OutputFile (const juce::File& target);
    ~OutputFile();

    juce::File getTarget() const { return target; }

    /** Decides where and how the output goes and checks that it can go there; a FIFO is opened,
        waiting up to readerWaitSeconds for a reader. Fails with the reason. */
    juce::Result open (double readerWaitSeconds = defaultReaderWaitSeconds);

    /** After open(): makes the work file and returns a stream into it (seekable) that must not
        outlive this; null when the work file cannot be made (see getStatus()). */
    std::unique_ptr<juce::OutputStream> createStream();

    /** The first failure so far, with the system's cause; ok while none. */
    juce::Result getStatus() const;

    /** After the stream is done with: checks that every byte reached the disk and moves or copies
        the work file into the target; fails with the reason, the target left as it was. */
    juce::Result commit();

    /** After open(): createStream(), the whole output through writeAll, commit(). writeAll returns
        false when the output could not be made. */
    juce::Result write (const std::function<bool (juce::OutputStream&)>& writeAll);

    /** open() and write() in one. */
    static juce::Result write (const juce::File& target, const std::function<bool (juce::OutputStream&)>& writeAll);

    /** The file a target names once every link is followed, and whether it is a plain file (or
        missing); an empty File with the reason in error when it cannot be written at all. */
    static juce::File resolve (const juce::File& target, bool& isPlainFile, juce::String& error);

    /** What two outputs must not share: the file a plain target resolves to, or a FIFO's or a
        socket's identity on its file system; empty for a character device (/dev/null takes any
        number of outputs) and for a name that cannot be resolved. */
    static juce::String identity (const juce::File& target);

private:
    juce::Result fail (const juce::String& reason);
    juce::Result failWithErrno (int error);
    juce::Result copyIntoTarget();
    void discardWork();

    juce::File target;
    juce::File resolved;
    bool plain = true;
    bool opened = false;
    bool keepMode = false;   // the target existed: its permission bits go to the new file
    mode_t mode = 0;
    int targetFd = -1;       // a device's or a FIFO's, from open()
    int workFd = -1;
    juce::File workFile;
    CheckedFileStream::Record record;
    juce::String failure;

    JUCE_DECLARE_NON_COPYABLE (OutputFile)
};
