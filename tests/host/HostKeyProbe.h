#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace tumbalo::host
{
/**
    What a host hears of the keyboard: the key presses that reach the host's own window around
    the editor (the window tumbalo-render's editor mode shows), read through an X connection of
    the test's own that asks X for that window's key presses, as the host's toolkit does. A key
    that the plug-in's window holds back never shows here.

    Threads: the test's thread only.
*/
class HostKeyProbe
{
public:
    /** Listens to the key presses of window on display (":N"); isListening() says whether it could. */
    HostKeyProbe (const juce::String& display, juce::uint64 window);
    ~HostKeyProbe();

    bool isListening() const noexcept { return connection != nullptr; }

    /** Waits until this many presses of the key with this X keysym (0x20: Space) have reached the
        host's window in all; false when the give-up bound (scaled by TUMBALO_TEST_TIME_SCALE)
        passed first. */
    bool waitForPresses (unsigned long keysym, int count, int timeoutMs);

    /** The presses of that key read so far. */
    int pressesOf (unsigned long keysym);

    /** Makes a plain top-level window on the display and waits until X has mapped it; its id. For
        a test that takes the keyboard away to another window and back. */
    juce::uint64 makeOtherWindow();

private:
    void readAll();

    void* connection = nullptr;   // the X Display
    juce::uint64 listened = 0;
    juce::uint64 other = 0;
    std::vector<unsigned long> presses;

    JUCE_DECLARE_NON_COPYABLE (HostKeyProbe)
};
} // namespace tumbalo::host
