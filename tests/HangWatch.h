#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace tumbalo::test
{
/** Turns a test that never ends into a failure that says where it waits. CTest's time-out kills a
    hung test process in silence, after the test's last line; before that time, this prints the
    test's name, every process the test process started (command, state, the kernel function it
    sleeps in) and, where gdb is installed, the stack of every thread of each, then ends those
    processes and its own with a failure.

    Threads: the test events come on the thread that runs the tests; the watch runs on a thread of
    its own. */
class HangWatch final : public ::testing::EmptyTestEventListener
{
public:
    /** boundMs: how long one test may run; it must be shorter than CTest's time-out. */
    explicit HangWatch (int boundMs);
    ~HangWatch() override;

    void OnTestStart (const ::testing::TestInfo& info) override;
    void OnTestEnd (const ::testing::TestInfo& info) override;

private:
    void watch();

    const int boundMs;
    std::mutex lock;
    std::condition_variable changed;
    std::string running;   // empty between tests
    std::chrono::steady_clock::time_point started;
    // Counts the starts and ends of tests, so that the watch can tell that a test changed without
    // copying its name: an allocation on the watch's thread as a test starts could hold the
    // allocator's lock at the moment the test forks a child (juce::ChildProcess allocates between
    // fork and exec), and the child would wait for that lock for ever under AddressSanitizer.
    std::uint64_t changes = 0;
    bool stopping = false;
    std::thread watcher;
};
} // namespace tumbalo::test
