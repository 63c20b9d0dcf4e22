#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

/**
    The host's audio thread: calls the block function again and again, one block's length of real
    time apart, as a sound card would, until stopped.

    Threads: start and stop on the host's main thread; the block function on the loop's own thread.
*/
class AudioLoop
{
public:
    /** Receives the position of the block in samples since the start. */
    using Block = std::function<void (int64_t samplePosition)>;

    ~AudioLoop() { stop(); }

    void start (double sampleRate, int blockSize, Block block);
    void stop();

    bool isRunning() const noexcept { return thread.joinable(); }

private:
    std::thread thread;
    std::atomic<bool> shouldStop { false };
};
