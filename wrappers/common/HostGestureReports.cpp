#include "HostGestureReports.h"

#include <strings.h>
#include <unistd.h>

#include <cstring>

namespace HostGestureReports
{
bool onlyOnMainThread (const char* hostProduct) noexcept
{
    if (hostProduct == nullptr)
        return false;

    // "Ardour", in any letter case, alone or in a longer name (a build's or a version's).
    static constexpr char name[] = "ardour";
    const auto length = std::strlen (name);

    for (const char* at = hostProduct; *at != '\0'; ++at)
        if (::strncasecmp (at, name, length) == 0)
            return true;

    return false;
}

bool isMainThread() noexcept
{
    return ::gettid() == ::getpid();
}
} // namespace HostGestureReports
