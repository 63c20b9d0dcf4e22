#pragma once

#include <string>

/**
    Sees every attempt of this process to connect to an X server, whoever makes it and whether or
    not a server answers, and what the plug-in's X connections send once the process is exiting.

    The bare host defines connect(), writev() and sendmsg() itself and exports them, so that every
    library the process loads (Xlib's libxcb, inside a plug-in or not, among them) calls these,
    which note what they see and pass the call on to the C library's. An attempt counts when it
    goes to an X server's socket: a local one (/tmp/.X11-unix/X<n>, in the file system or the
    abstract namespace) or TCP ports 6000 to 6063. The host's own connection, made inside a
    HostConnection, is not the plug-in's and is not counted. Nothing is changed about the calls.

    Threads: any (the counters are atomic; the first address is written once).
*/
namespace ConnectWatch
{
/** How many attempts to reach an X server the plug-in made so far. */
int countXAttempts() noexcept;

/** The address of the first such attempt ("" when there was none). */
std::string firstXAddress();

/** While one lives on a thread, the connections that thread makes are the host's own. */
struct HostConnection
{
    HostConnection() noexcept;
    ~HostConnection();
};

/** From now on, whatever the plug-in's X connections send is counted: the process is exiting, and
    nothing run on its way out (a static destructor) may talk to the X server any more. */
void noteExitStarted() noexcept;

/** The sends on the plug-in's X connections since noteExitStarted. */
int sendsSinceExitStarted() noexcept;
} // namespace ConnectWatch
