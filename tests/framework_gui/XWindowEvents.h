#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tumbalo::test
{
/**
    What the X server does to one window, as a window manager or any other client would see it:
    on a connection of its own (to DISPLAY), it listens to the window's changes of state and
    properties from the moment it is made, in the server's own order.

    Threads: the test's thread only.
*/
class XWindowEvents
{
public:
    struct Event
    {
        enum class Kind { property, mapped, configured };
        Kind kind;
        std::string property;   // the property's name, for Kind::property
        int width = 0, height = 0;   // the window's size, for Kind::configured
    };

    explicit XWindowEvents (std::uint64_t window);
    ~XWindowEvents();

    /** Every event since the last call, once the server has handled all that was asked of it so far. */
    std::vector<Event> take();

    /** The name of the window's type (_NET_WM_WINDOW_TYPE); empty when it has none. */
    std::string windowType() const;

    /** The window it is transient for (WM_TRANSIENT_FOR); 0 when none. */
    std::uint64_t transientFor() const;

    /** The window's size as the server has it; 0 x 0 when it cannot be read. */
    std::pair<int, int> size() const;

    /** Gives the window another size from this connection, as a window manager does (answering a
        request of its owner's late, say). */
    void resize (int width, int height);

    XWindowEvents (const XWindowEvents&) = delete;
    XWindowEvents& operator= (const XWindowEvents&) = delete;

private:
    void* display = nullptr;
    std::uint64_t window = 0;
};
} // namespace tumbalo::test
