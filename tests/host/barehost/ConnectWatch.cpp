#include "ConnectWatch.h"

#include <arpa/inet.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

namespace
{
std::atomic<int> xAttempts { 0 };
std::once_flag firstNoted;
char firstAddress[256] = {};

using ConnectFunction = int (*) (int, const sockaddr*, socklen_t);

ConnectFunction realConnect()
{
    static const auto function = reinterpret_cast<ConnectFunction> (::dlsym (RTLD_NEXT, "connect"));
    return function;
}

/** The address as text when it is an X server's, else an empty string. */
std::string describeXAddress (const sockaddr* address, socklen_t length)
{
    if (address == nullptr)
        return {};

    if (address->sa_family == AF_UNIX && length > offsetof (sockaddr_un, sun_path))
    {
        const auto* local = reinterpret_cast<const sockaddr_un*> (address);
        const auto pathLength = std::min<size_t> (length - offsetof (sockaddr_un, sun_path), sizeof (local->sun_path));

        // An abstract name starts with a zero byte and is not terminated.
        const bool isAbstract = pathLength > 0 && local->sun_path[0] == '\0';
        std::string path (local->sun_path + (isAbstract ? 1 : 0), isAbstract ? pathLength - 1 : ::strnlen (local->sun_path, pathLength));

        if (path.find (".X11-unix/X") != std::string::npos)
            return (isAbstract ? "@" : "") + path;

        return {};
    }

    if (address->sa_family == AF_INET && length >= sizeof (sockaddr_in))
    {
        const auto port = ntohs (reinterpret_cast<const sockaddr_in*> (address)->sin_port);
        if (port >= 6000 && port < 6064)
            return "tcp port " + std::to_string (port);
    }

    if (address->sa_family == AF_INET6 && length >= sizeof (sockaddr_in6))
    {
        const auto port = ntohs (reinterpret_cast<const sockaddr_in6*> (address)->sin6_port);
        if (port >= 6000 && port < 6064)
            return "tcp6 port " + std::to_string (port);
    }

    return {};
}
} // namespace

extern "C" int connect (int socket, const sockaddr* address, socklen_t length)
{
    const auto xAddress = describeXAddress (address, length);

    if (! xAddress.empty())
    {
        std::call_once (firstNoted, [&xAddress] { std::strncpy (firstAddress, xAddress.c_str(), sizeof (firstAddress) - 1); });
        ++xAttempts;
    }

    if (auto function = realConnect())
        return function (socket, address, length);

    errno = ENOSYS;
    return -1;
}

namespace ConnectWatch
{
int countXAttempts() noexcept
{
    return xAttempts.load();
}

std::string firstXAddress()
{
    return xAttempts.load() > 0 ? std::string (firstAddress) : std::string();
}
} // namespace ConnectWatch
