#include "OwnDisplay.h"

#include "TestSupport.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tumbalo::test
{
namespace
{
// Xvfb's start is quick, but a machine busy with a build can delay it by seconds.
constexpr int startTimeoutMs = hangBoundMs;
}

bool OwnDisplay::startIfAsked()
{
    const auto* asked = std::getenv ("TUMBALO_OWN_DISPLAY");
    if (asked == nullptr || std::strcmp (asked, "1") != 0)
        return true;

    int fds[2];
    if (::pipe (fds) != 0)
    {
        std::perror ("own display: pipe");
        return false;
    }

    const auto parent = ::getpid();
    server = ::fork();
    if (server < 0)
    {
        std::perror ("own display: fork");
        return false;
    }

    if (server == 0)
    {
        // The server must not outlive a test process that crashes or is killed by a time-out.
        ::prctl (PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent)
            ::_exit (1);

        ::close (fds[0]);
        const auto quiet = ::open ("/dev/null", O_WRONLY);
        if (quiet >= 0)
        {
            ::dup2 (quiet, STDOUT_FILENO);
            ::dup2 (quiet, STDERR_FILENO);
        }
        const auto fd = std::to_string (fds[1]);
        ::execlp ("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1200x24", "-nolisten", "tcp", "-noreset",
                  static_cast<char*> (nullptr));
        ::_exit (127);
    }

    ::close (fds[1]);
    std::string number;
    pollfd reader { fds[0], POLLIN, 0 };
    for (;;)
    {
        const auto ready = ::poll (&reader, 1, giveUpMs (startTimeoutMs));
        if (ready < 0 && errno == EINTR)
            continue;

        char c = 0;
        if (ready <= 0 || ::read (fds[0], &c, 1) != 1 || c == '\n')
            break;
        number += c;
    }
    ::close (fds[0]);

    if (number.empty())
    {
        std::fprintf (stderr, "own display: Xvfb did not start\n");
        return false;
    }

    ::setenv ("DISPLAY", (":" + number).c_str(), 1);
    return true;
}

OwnDisplay::~OwnDisplay()
{
    if (server <= 0)
        return;

    endChild (server, giveUpMs (30 * 1000));
}
} // namespace tumbalo::test
