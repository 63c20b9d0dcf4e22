/*
 * Counts a plug-in's value and gesture reports in process-wide atomics that any thread may bump or
 * read, and notes gesture reports that arrive off the main thread.
 */
#include "HostEditCounts.h"

#include <unistd.h>

#include <atomic>

namespace HostEditCounts
{
namespace
{
std::atomic<int> values { 0 }, gestureBegins { 0 }, gestureEnds { 0 }, offMainThread { 0 };

void countGesture (std::atomic<int>& counter) noexcept
{
    // On Linux the main thread's id equals the process id, so any other id means another thread.
    if (::gettid() != ::getpid())
        ++offMainThread;

    ++counter;
}
} // namespace

void countValue() noexcept
{
    ++values;
}

void countGestureBegin() noexcept
{
    countGesture (gestureBegins);
}

void countGestureEnd() noexcept
{
    countGesture (gestureEnds);
}

std::string report()
{
    return std::to_string (values.load()) + " values, " + std::to_string (gestureBegins.load()) + " gesture begins, "
         + std::to_string (gestureEnds.load()) + " gesture ends";
}

int gesturesOffMainThread() noexcept
{
    return offMainThread.load();
}
} // namespace HostEditCounts
