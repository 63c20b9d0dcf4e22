#pragma once

#include <memory>
#include <string>
#include <vector>

/**
    A window of another X11 client that accepts file drops over the XDND protocol, as a file
    manager or a host's track would: it answers every position with "copy accepted", fetches the
    dropped URI list and, when told to, confirms the drop with XdndFinished. A target that does not
    confirm stands for the applications that leave a drag source waiting.

    Threads: its own connection, served by poll() on the test's thread between its message-loop
    steps (Xlib connections are not shared with JUCE's).
*/
class XdndDropTarget
{
public:
    /** Before JUCE opens its first window: on a bare X server without a window manager JUCE asks
        for properties whose atoms do not exist, and Xlib's default handler would end the process. */
    static void prepareProcess();

    XdndDropTarget (int x, int y, int width, int height);
    ~XdndDropTarget();

    bool isOpen() const noexcept { return ready; }

    /** Answers every event that has arrived. */
    void poll();
    void setConfirmDrops (bool shouldConfirm) noexcept { confirmDrops = shouldConfirm; }

    std::vector<std::string> getDrops() const;
    int getNumEnters() const noexcept { return enters; }

    /** How many positions it has accepted: once the source has read one, a release drops. */
    int getNumPositionsAnswered() const noexcept { return positionsAnswered; }

private:
    struct Connection;

    std::unique_ptr<Connection> connection;
    bool ready = false, confirmDrops = true;
    int enters = 0, positionsAnswered = 0;
    std::vector<std::string> drops;
};
