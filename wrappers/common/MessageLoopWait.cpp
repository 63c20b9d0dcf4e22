#include "wrappers/common/MessageLoopWait.h"

#include <juce_events/juce_events.h>
#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include <vector>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

MessageLoopWait::MessageLoopWait() : wakeFd (::eventfd (0, EFD_CLOEXEC | EFD_NONBLOCK))
{
}

MessageLoopWait::~MessageLoopWait()
{
    if (wakeFd >= 0)
        ::close (wakeFd);
}

bool MessageLoopWait::waitForWork (int timeoutMs)
{
    // Fetched afresh each time: JUCE opens and closes descriptors as windows come and go.
    std::vector<pollfd> watched;
    for (auto fd : juce::LinuxEventLoopInternal::getRegisteredFds())
        watched.push_back ({ fd, POLLIN, 0 });

    if (wakeFd >= 0)
        watched.push_back ({ wakeFd, POLLIN, 0 });

    const auto ready = ::poll (watched.data(), (nfds_t) watched.size(), timeoutMs);

    if (ready > 0 && wakeFd >= 0 && (watched.back().revents & POLLIN) != 0)
    {
        uint64_t count = 0;
        [[maybe_unused]] const auto got = ::read (wakeFd, &count, sizeof (count));
    }

    return ready > 0;
}

void MessageLoopWait::wake() noexcept
{
    const uint64_t one = 1;
    if (wakeFd >= 0)
        [[maybe_unused]] const auto written = ::write (wakeFd, &one, sizeof (one));
}
