#include "processor/ShownStateSignal.h"

#include <juce_events/juce_events.h>

#include <sys/eventfd.h>
#include <unistd.h>

ShownStateSignal::ShownStateSignal() : fd (::eventfd (0, EFD_CLOEXEC | EFD_NONBLOCK))
{
}

ShownStateSignal::~ShownStateSignal()
{
    setListener (nullptr);

    if (fd >= 0)
        ::close (fd);
}

void ShownStateSignal::notify() noexcept
{
    // Counted first: a listener going to sleep looks at the count after it has said so (both
    // sequentially consistent), so either it sees this change or this sees it asleep.
    count.fetch_add (1);

    if (sleeping.exchange (false) && fd >= 0)
    {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write (fd, &one, sizeof (one));
        wakes.fetch_add (1, std::memory_order_relaxed);
    }
}

void ShownStateSignal::setListener (std::function<void()> onWake)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const bool wasListening = listener != nullptr;
    listener = std::move (onWake);
    sleeping.store (false);

    if (fd < 0 || wasListening == (listener != nullptr))
        return;

    if (listener != nullptr)
        juce::LinuxEventLoop::registerFdCallback (fd, [this] (int) { readWakes(); });
    else
        juce::LinuxEventLoop::unregisterFdCallback (fd);

    std::uint64_t drained = 0;
    [[maybe_unused]] const auto got = ::read (fd, &drained, sizeof (drained));
}

bool ShownStateSignal::sleepUnlessChangedSince (std::uint32_t seen) noexcept
{
    sleeping.store (true);

    if (count.load() == seen)
        return true;

    // A change came since: awake after all. A notify() that saw the sleep meanwhile has written a
    // wake-up too, which then finds the listener awake and costs one look.
    sleeping.store (false);
    return false;
}

void ShownStateSignal::readWakes()
{
    std::uint64_t woken = 0;
    if (::read (fd, &woken, sizeof (woken)) != (ssize_t) sizeof (woken))
        return;

    if (listener != nullptr)
        listener();
}
