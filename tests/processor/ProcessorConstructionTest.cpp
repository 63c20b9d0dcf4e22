// Hosts construct plug-in instances on threads of their own, several at once (a project that loads,
// a scan). Nothing process-wide that JUCE's GUI classes keep may be written then: the ThreadSanitizer
// build (tools/tsan-check.sh) reports any such write that these constructions race on.

#include <gtest/gtest.h>

#include "processor/TumbaloAudioProcessor.h"

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

TEST (ProcessorConstruction, InstancesConstructedAtOnceOnSeveralThreadsAreEachComplete)
{
    constexpr int threads = 4;
    std::vector<std::unique_ptr<TumbaloAudioProcessor>> made (threads);
    std::atomic<int> ready { 0 };
    std::vector<std::thread> workers;

    for (int i = 0; i < threads; ++i)
        workers.emplace_back ([&, i]
        {
            // Every thread starts constructing at the same moment.
            ++ready;
            while (ready.load() < threads) {}
            made[(size_t) i] = std::make_unique<TumbaloAudioProcessor>();
        });

    for (auto& worker : workers)
        worker.join();

    for (auto& processor : made)
    {
        ASSERT_NE (processor, nullptr);
        EXPECT_EQ (processor->getParameters().size(), made.front()->getParameters().size());
        EXPECT_GT (processor->getParameters().size(), 0);
    }

    // Destroyed on this (the message) thread, as hosts do.
    made.clear();
}
