#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

/**
    Tells an open editor that something it shows may have changed, so that it can sleep the rest
    of the time instead of looking again and again.

    Whoever changes what an editor shows (a parameter, the playing step, the sequencer's switches,
    a learned controller) calls notify(). Each call counts; an editor compares the count with the
    one it last refreshed at. While its editor sleeps, the first notify() after the editor went to
    sleep also wakes the editor's message thread: it writes to an eventfd that JUCE's message loop
    watches (through the host's loop where the host drives it), and the listener runs there.

    Threads: notify() and changes() on any thread, the audio thread included: no lock, no
    allocation, and at most one write to the eventfd, a non-blocking system call, per sleep. The
    rest on the message thread.
*/
class ShownStateSignal
{
public:
    ShownStateSignal();
    ~ShownStateSignal();

    /** Something shown may have changed. Any thread. */
    void notify() noexcept;

    /** How many changes were notified so far (wrapping). Any thread. */
    std::uint32_t changes() const noexcept { return count.load(); }

    /** Message thread: onWake is called (on the message thread) when a notify() ends a sleep.
        Null stops listening. */
    void setListener (std::function<void()> onWake);

    /** Message thread: the listener goes to sleep until the next notify(). When a change came
        after the count seen (the last refresh's), it does not sleep and this returns false. */
    bool sleepUnlessChangedSince (std::uint32_t seen) noexcept;

    /** Message thread: the listener is awake (it refreshes on its own until it sleeps again). */
    void stayAwake() noexcept { sleeping.store (false); }

    bool isListening() const noexcept { return listener != nullptr; }

    /** The writes to the eventfd so far: the sleeps that a notify() ended. For tests. */
    std::uint32_t wakeUps() const noexcept { return wakes.load(); }

private:
    void readWakes();

    const int fd;
    std::atomic<std::uint32_t> count { 0 }, wakes { 0 };
    std::atomic<bool> sleeping { false };
    std::function<void()> listener;

    ShownStateSignal (const ShownStateSignal&) = delete;
    ShownStateSignal& operator= (const ShownStateSignal&) = delete;
};
