#include "HostTestSupport.h"
#include "MessageLoopStep.h"
#include "TestSupport.h"

#include "tools/render/TransportClock.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <thread>

using namespace tumbalo::host;

TEST_P (HostDeliverable, InstancesAreCreatedAndDestroyedInARow)
{
    for (int round = 0; round < 6; ++round)
    {
        auto plugin = load (deliverable());
        ASSERT_NE (plugin, nullptr) << "round " << round;
        ASSERT_TRUE (plugin->prepare (round % 2 == 0 ? 44100.0 : 96000.0, 512, 2)) << "round " << round;
        EXPECT_EQ (processAndCountNonFinite (*plugin, 44100.0, 512, 2, 4096), 0) << "round " << round;
        plugin->saveState();
        // Every other round is destroyed while still prepared, as a host that closes a project does.
        if (round % 2 == 0)
            plugin->release();
    }
}

TEST_P (HostDeliverable, TwoInstancesPlaySideBySide)
{
    auto first = load (deliverable());
    auto second = load (deliverable());
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);
    ASSERT_TRUE (first->prepare (48000.0, 256, 2));
    ASSERT_TRUE (second->prepare (44100.0, 100, 1));

    for (int i = 0; i < 20; ++i)
    {
        EXPECT_EQ (processAndCountNonFinite (*first, 48000.0, 256, 2, 256), 0);
        EXPECT_EQ (processAndCountNonFinite (*second, 44100.0, 100, 1, 100), 0);
    }

    first.reset();
    EXPECT_EQ (processAndCountNonFinite (*second, 44100.0, 100, 1, 4410), 0) << "the second instance outlives the first";
}

// What a strict validator does: automation from several threads, and the host restoring state,
// all while the audio thread renders.
TEST_P (HostDeliverable, ParametersChangeFromSeveralThreadsWhileProcessing)
{
    auto plugin = load (deliverable());
    ASSERT_NE (plugin, nullptr);
    constexpr double rate = 44100.0;
    constexpr int blockSize = 64;
    ASSERT_TRUE (plugin->prepare (rate, blockSize, 2));
    const auto numParameters = plugin->getNumParameters();

    std::atomic<bool> audioDone { false };
    std::atomic<juce::int64> nonFinite { 0 };
    std::atomic<int> outOfRange { 0 };

    std::thread audio ([&]
    {
        const TransportClock clock (rate, 120.0, 4, 4, true);
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        midi.ensureSize (256);
        for (int block = 0; block < 3000; ++block)
        {
            midi.clear();
            if (block % 50 == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 60 + (block / 50) % 12, (juce::uint8) 127), block % blockSize);

            buffer.clear();
            plugin->process (buffer, midi, clock.at ((juce::int64) block * blockSize));
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < blockSize; ++i)
                    if (! std::isfinite (buffer.getSample (channel, i)))
                        ++nonFinite;
        }
        audioDone = true;
    });

    std::vector<std::thread> automation;
    for (int t = 0; t < 3; ++t)
    {
        automation.emplace_back ([&, t]
        {
            juce::Random random (1000 + t);
            while (! audioDone)
            {
                if (numParameters > 0)
                {
                    const auto index = random.nextInt (numParameters);
                    plugin->setParameter (index, random.nextDouble());
                    const auto value = plugin->getParameter (random.nextInt (numParameters));
                    if (value < 0.0 || value > 1.0)
                        ++outOfRange;
                }
                std::this_thread::yield();
            }
        });
    }

    // The host's own thread saves and restores the state meanwhile.
    while (! audioDone)
    {
        const auto state = plugin->saveState();
        if (! state.isEmpty())
            plugin->loadState (state);
        std::this_thread::yield();
    }

    audio.join();
    for (auto& thread : automation)
        thread.join();

    EXPECT_EQ (nonFinite.load(), 0);
    EXPECT_EQ (outOfRange.load(), 0);
}

namespace
{
/** Opens and closes the editor on timer ticks while the message loop runs, as a user clicking the
    plug-in window open and shut would; stops the loop after the last round. */
class EditorCycler final : private juce::Timer
{
public:
    EditorCycler (HostedPlugin& pluginToUse, int roundsToRun) : plugin (pluginToUse), rounds (roundsToRun) {}

    void run()
    {
        // Our own loop rather than JUCE's dispatch loop: once stopped, that one returns at once for
        // the rest of the process, so a second cycler in the same test process would never run.
        startTimer (150);
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) tumbalo::test::giveUpMs (tumbalo::test::hangBoundMs);
        while (! done && juce::Time::getMillisecondCounter() < end)
            if (! juce::dispatchNextMessageOnSystemQueue (true))
                juce::Thread::sleep (1);
        stopTimer();
        if (isOpen)
            plugin.closeEditor();
    }

    std::vector<juce::Rectangle<int>> openSizes;
    juce::StringArray errors;

private:
    void timerCallback() override
    {
        if (isOpen)
        {
            openSizes.push_back (plugin.getEditorBounds());
            plugin.closeEditor();
            isOpen = false;
            if (--rounds <= 0)
            {
                stopTimer();
                done = true;
            }
            return;
        }

        juce::String error;
        isOpen = plugin.openEditor (error);
        if (! isOpen)
        {
            errors.add (error);
            stopTimer();
            done = true;
        }
    }

    HostedPlugin& plugin;
    int rounds;
    bool isOpen = false;
    bool done = false;
};
} // namespace

TEST_P (HostDeliverable, EditorOpensAndClosesRepeatedly)
{
    ASSERT_TRUE (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty())
        << "the editor needs an X display: run ctest under xvfb-run";

    auto plugin = load (deliverable());
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (plugin->prepare (44100.0, 256, 2));

    EditorCycler cycler (*plugin, 5);
    cycler.run();

    ASSERT_TRUE (cycler.errors.isEmpty()) << cycler.errors.joinIntoString ("; ");
    ASSERT_EQ (cycler.openSizes.size(), 5u);
    for (const auto& size : cycler.openSizes)
    {
        // The editor's own limits and its fixed 915:585 proportion, as the host sees them.
        EXPECT_GE (size.getWidth(), 457);
        EXPECT_LE (size.getWidth(), 1830);
        EXPECT_GE (size.getHeight(), 292);
        EXPECT_LE (size.getHeight(), 1170);
        EXPECT_NEAR ((double) size.getWidth() / size.getHeight(), 915.0 / 585.0, 0.01) << size.toString();
    }

    // The plug-in still renders after its editor came and went.
    EXPECT_EQ (processAndCountNonFinite (*plugin, 44100.0, 256, 2, 4410), 0);
}
