#pragma once

#include <juce_core/juce_core.h>

/**
    An output stream into an open file descriptor that checks every write: the first one the
    system refuses or cuts short (a full disk, a quota, an I/O error) is kept with its errno, and
    every write after it fails too, so that the caller finds out whatever the writer it feeds
    (a WAV or PNG writer that ignores what write returns) makes of it.

    It does not own the descriptor, and it records into a Record its owner keeps, so the owner
    can still read the outcome after a writer that owns the stream has deleted it.

    Threads: whichever thread writes; one at a time.
*/
class CheckedFileStream final : public juce::OutputStream
{
public:
    struct Record
    {
        juce::int64 end = 0;   // the end of the bytes written so far: the file's size when all went well
        int error = 0;         // errno of the first failure; 0 while none
    };

    CheckedFileStream (int fd, Record& record);

    void flush() override {}
    bool setPosition (juce::int64 newPosition) override;
    juce::int64 getPosition() override { return position; }
    bool write (const void* data, size_t numBytes) override;

private:
    int fd;
    Record& record;
    juce::int64 position = 0;

    JUCE_DECLARE_NON_COPYABLE (CheckedFileStream)
};
