#pragma once

#include <sys/types.h>

namespace tumbalo::test
{
/** An Xvfb server of this process's own, started when the environment asks for one
    (TUMBALO_OWN_DISPLAY=1) and pointed to by DISPLAY. The server picks a free display number
    itself, so processes starting at once cannot collide; it ends with the object, or with the
    process however that ends. */
class OwnDisplay
{
public:
    OwnDisplay() = default;
    ~OwnDisplay();

    /** False (with a message) only when a display was asked for and could not be started. */
    bool startIfAsked();

    OwnDisplay (const OwnDisplay&) = delete;
    OwnDisplay& operator= (const OwnDisplay&) = delete;

private:
    pid_t server = -1;
};
} // namespace tumbalo::test
