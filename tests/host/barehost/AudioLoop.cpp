/*
 * Runs the block function on its own thread, spaced by one block's length of real time. The block
 * positions go 0, blockSize, 2 × blockSize and so on until stop.
 */
#include "AudioLoop.h"

#include <chrono>

void AudioLoop::start (double sampleRate, int blockSize, Block block)
{
    stop();
    shouldStop = false;

    thread = std::thread ([this, sampleRate, blockSize, block = std::move (block)]
    {
        const auto blockLength = std::chrono::duration<double> (blockSize / sampleRate);
        auto due = std::chrono::steady_clock::now();
        int64_t position = 0;

        while (! shouldStop.load())
        {
            block (position);
            position += blockSize;
            due += std::chrono::duration_cast<std::chrono::steady_clock::duration> (blockLength);
            // Deadlines advance from a fixed start, so lateness does not add up. At 512 samples
            // and 44100 Hz the blocks fall about 11.6 ms apart, and a late block is followed
            // straight away by the next.
            std::this_thread::sleep_until (due);
        }
    });
}

void AudioLoop::stop()
{
    shouldStop = true;

    if (thread.joinable())
        thread.join();
}
