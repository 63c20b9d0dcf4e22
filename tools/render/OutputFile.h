#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

/**
    One output of tumbalo-render (--out, --save-state, --screenshot), written so that the tool
    replaces nothing it does not own.

    The whole output goes to a work file first, so that a failed or stopped write leaves the target
    as it was and a WAV file can still complete its header at the end. Then:
      - a plain file, or a name where nothing is yet, is replaced atomically: the work file is its
        hidden sibling and is renamed over it;
      - a symbolic link is followed to the file it names (a dangling one to the file it would name),
        and that file is replaced atomically in its own folder; the link stays;
      - a device, a FIFO or a socket is written into directly, opened as it is (a FIFO's reader gets
        the whole output, /dev/null stays the device it is), from a work file in the temporary
        folder;
      - a folder, a chain of links that never ends, or a link into a folder that does not exist
        fails with the reason, and nothing is written.

    Threads: whichever thread makes it; it touches only the file system.
*/
class OutputFile
{
public:
    explicit OutputFile (const juce::File& target);
    ~OutputFile();

    /** Decides where and how the output goes and makes the work file; fails with the reason. */
    juce::Result prepare();

    /** After prepare(): the file to write the whole output into (seekable). */
    juce::File getWorkFile() const;

    /** Moves or copies the finished work file into the target; fails with the reason. */
    juce::Result commit();

    /** prepare(), write the whole output through the stream writeAll is given, commit(). writeAll
        returns false when the output could not be made. */
    static juce::Result write (const juce::File& target, const std::function<bool (juce::OutputStream&)>& writeAll);

    /** The file a target names once every link is followed, and whether it is a plain file (or
        missing); an empty File with the reason in error when it cannot be written at all. */
    static juce::File resolve (const juce::File& target, bool& isPlainFile, juce::String& error);

private:
    juce::Result copyIntoTarget() const;

    juce::File target;
    juce::File resolved;
    bool plain = true;
    std::unique_ptr<juce::TemporaryFile> work;

    JUCE_DECLARE_NON_COPYABLE (OutputFile)
};
