#pragma once

#include <cstdint>

/** The window that an X window is transient for (its WM_TRANSIENT_FOR), read through a connection
    of its own as a window manager reads it; 0 when it has none. */
std::uint64_t transientForOf (std::uint64_t window);
