#pragma once

#include <string>

/**
    Sees every attempt of this process to connect to an X server, whoever makes it and whether or
    not a server answers.

    The bare host defines connect() itself and exports it, so that every library the process loads
    (Xlib's libxcb inside a plug-in among them) calls this one, which notes the address and passes
    the call on to the C library's. An attempt counts when it goes to an X server's socket: a local
    one (/tmp/.X11-unix/X<n>, in the file system or the abstract namespace) or TCP ports 6000 to
    6063. Nothing is changed about the call itself.

    Threads: any (the counter is atomic; the first address is written once).
*/
namespace ConnectWatch
{
/** How many attempts to reach an X server the process made so far. */
int countXAttempts() noexcept;

/** The address of the first such attempt ("" when there was none). */
std::string firstXAddress();
} // namespace ConnectWatch
