/*
 * Interposes connect, writev and sendmsg, sends each call on to the next definition found with
 * dlsym(RTLD_NEXT), and records what it sees in atomics shared across threads. connect names an X
 * server address when there is one, records the first such address once, counts the attempt and
 * keeps the socket in a fixed table of 16. Once noteExitStarted is called, writev and sendmsg
 * count each send on a socket in that table. A thread_local flag, set by HostConnection, keeps the
 * host's own connects out of all of this.
 */
#include "ConnectWatch.h"

#include <arpa/inet.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/uio.h>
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
thread_local bool hostConnecting = false;

// The sockets of the plug-in's X connections (a plug-in has one or two; room for a few more).
constexpr int maxSockets = 16;
std::atomic<int> pluginSockets[maxSockets] {};
std::atomic<int> socketCount { 0 };
std::atomic<bool> exiting { false };
std::atomic<int> sendsAtExit { 0 };

template <typename Function>
Function real (const char* name)
{
    // RTLD_NEXT looks for the next definition after this one, so the call reaches the C library's
    // function and not these same wrappers again.
    return reinterpret_cast<Function> (::dlsym (RTLD_NEXT, name));
}

/** The address as text when it is an X server's, else an empty string. */
std::string describeXAddress (const sockaddr* address, socklen_t length)
{
    if (address == nullptr)
        return {};

    if (address->sa_family == AF_UNIX && length > offsetof (sockaddr_un, sun_path))
    {
        const auto* local = reinterpret_cast<const sockaddr_un*> (address);
        // Bounded by both the given length and the size of sun_path, so an unterminated path is
        // never read past its end.
        const auto pathLength = std::min<size_t> (length - offsetof (sockaddr_un, sun_path), sizeof (local->sun_path));

        // An abstract name starts with a zero byte and is not terminated.
        const bool isAbstract = pathLength > 0 && local->sun_path[0] == '\0';
        // An abstract name has its leading zero skipped and is used at its full length; a file
        // system path stops at its first zero byte.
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

void noteSendOn (int socket) noexcept
{
    if (! exiting.load())
        return;

    // socketCount keeps growing past the table's size, one per X attempt, so it is capped before
    // the table is scanned.
    const auto count = std::min (socketCount.load(), maxSockets);
    for (int i = 0; i < count; ++i)
        if (pluginSockets[i].load() == socket)
            ++sendsAtExit;
}
} // namespace

// Exported from the executable (see BareHost.cmake); the default visibility is hidden for the
// project's code, which would leave the libraries the C library's functions instead of these.
extern "C" __attribute__ ((visibility ("default"))) int connect (int socket, const sockaddr* address, socklen_t length)
{
    using Function = int (*) (int, const sockaddr*, socklen_t);
    // Looked up once, on first use, and kept in a function-local static.
    static const auto function = real<Function> ("connect");

    const auto xAddress = hostConnecting ? std::string() : describeXAddress (address, length);

    if (! xAddress.empty())
    {
        // Only the first address is kept, truncated to fit with its terminating zero; the string
        // is written before the count is raised.
        std::call_once (firstNoted, [&xAddress] { std::strncpy (firstAddress, xAddress.c_str(), sizeof (firstAddress) - 1); });
        ++xAttempts;

        // Sockets past the sixteenth are not kept, but the attempt is still counted.
        if (const auto slot = socketCount++; slot < maxSockets)
            pluginSockets[slot] = socket;
    }

    if (function != nullptr)
        return function (socket, address, length);

    // When no next definition was found, the call fails as if it were unsupported.
    errno = ENOSYS;
    return -1;
}

extern "C" __attribute__ ((visibility ("default"))) ssize_t writev (int fd, const iovec* vectors, int count)
{
    using Function = ssize_t (*) (int, const iovec*, int);
    static const auto function = real<Function> ("writev");

    noteSendOn (fd);

    if (function != nullptr)
        return function (fd, vectors, count);

    errno = ENOSYS;
    return -1;
}

extern "C" __attribute__ ((visibility ("default"))) ssize_t sendmsg (int fd, const msghdr* message, int flags)
{
    using Function = ssize_t (*) (int, const msghdr*, int);
    static const auto function = real<Function> ("sendmsg");

    noteSendOn (fd);

    if (function != nullptr)
        return function (fd, message, flags);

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

HostConnection::HostConnection() noexcept
{
    hostConnecting = true;
}

HostConnection::~HostConnection()
{
    hostConnecting = false;
}

void noteExitStarted() noexcept
{
    exiting = true;
}

int sendsSinceExitStarted() noexcept
{
    return sendsAtExit.load();
}
} // namespace ConnectWatch
