#include "CheckedFileStream.h"

#include <cerrno>

#include <unistd.h>

CheckedFileStream::CheckedFileStream (int descriptor, Record& outcome) : fd (descriptor), record (outcome)
{
}

bool CheckedFileStream::setPosition (juce::int64 newPosition)
{
    if (newPosition < 0)
        return false;
    position = newPosition;
    return true;
}

bool CheckedFileStream::write (const void* data, size_t numBytes)
{
    if (record.error != 0)
        return false;

    auto* bytes = static_cast<const char*> (data);
    while (numBytes > 0)
    {
        const auto written = ::pwrite (fd, bytes, numBytes, (off_t) position);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
        {
            // A write of nothing at all is a full disk that did not say so.
            record.error = written < 0 ? errno : ENOSPC;
            return false;
        }
        bytes += written;
        numBytes -= (size_t) written;
        position += written;
        record.end = juce::jmax (record.end, position);
    }
    return true;
}
