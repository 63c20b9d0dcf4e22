// Profilers, top and gdb show the plug-in's threads under names of their own. Linux refuses a
// thread name longer than 15 bytes outright, and the thread then goes on under the name of the
// thread that started it, the host's: the plug-in's message loop, which runs in both formats for
// a host that does not drive it, must carry its own name.

#include "HostTestSupport.h"
#include "TestSupport.h"

#include "framework/ThreadNames.h"

using namespace tumbalo::host;

namespace
{
int threadsNamed (const juce::String& name)
{
    int count = 0;
    for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
        count += task.getChildFile ("comm").loadFileAsString().trim() == name ? 1 : 0;
    return count;
}
} // namespace

TEST_P (HostDeliverable, ThePlugInsMessageLoopRunsUnderItsOwnThreadName)
{
    const juce::String name (corvel::ThreadNames::messageLoop);
    const auto before = threadsNamed (name);

    auto plugin = load (deliverable());
    ASSERT_NE (plugin, nullptr);

    // The thread names itself as it starts. A thread it starts in turn (JUCE's timer thread, say)
    // carries the same name until it names itself, so the count can pass one on a loaded machine
    // for a moment; a thread that never names itself keeps it, and fails here. A bound only a hang
    // reaches.
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) tumbalo::test::giveUpMs();
    while (threadsNamed (name) != before + 1 && juce::Time::getMillisecondCounter() < end)
        juce::Thread::sleep (10);

    EXPECT_EQ (threadsNamed (name), before + 1) << "threads named \"" << name << "\": " << threadsNamed (name)
                                                 << " (one is the plug-in's message loop; any other never named itself)";
}
