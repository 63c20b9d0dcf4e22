#include "EditorTestSupport.h"

#include "framework/desktop/RepaintClock.h"

#include <cmath>
#include <thread>

using namespace tumbalo::editortest;

namespace
{
/** Hooked into the window, it sees every repaint the window or any control in it asks for (they
    all pass through the window on their way to the screen), and lets each one through. */
struct RepaintCounter final : public juce::CachedComponentImage
{
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { ++requests; wholeWindow = true; return true; }
    bool invalidate (const juce::Rectangle<int>& area) override { ++requests; areas.add (area); return true; }
    void releaseResources() override {}

    int requests = 0;
    bool wholeWindow = false;
    juce::RectangleList<int> areas;
};
} // namespace

class EditorIdle : public EditorFixture {};

// The refresh loop runs all the time an editor is open: an open editor with nothing new to show
// must cost nothing, so it asks for a repaint only where something shown really changed.
TEST_F (EditorIdle, TheRefreshLoopRepaintsOnlyWhenSomethingShownChanged)
{
    struct Case { const char* name; std::function<void (TumbaloAudioProcessor&)> change; bool repaints; };
    const Case cases[] = {
        { "nothing changed", [] (TumbaloAudioProcessor&) {}, false },
        { "a knob's parameter changed", [] (TumbaloAudioProcessor& p)
          {
              auto& knobParameter = *p.params[8];
              knobParameter.setValueNotifyingHost (knobParameter.getValue() > 0.5f ? 0.1f : 0.9f);
          }, true },
        { "the sequencer started", [] (TumbaloAudioProcessor& p) { p.sequencerRunning = ! p.sequencerRunning.load(); }, true },
        { "nothing changed again", [] (TumbaloAudioProcessor&) {}, false },
    };

    auto& w = window();
    w.setVisible (true);
    // The window owns the counter from here on, and drops it at the end.
    auto& counter = *new RepaintCounter();
    w.setCachedComponentImage (&counter);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        w.refreshControlsFromProcessor();
        pumpPendingMessages();
        counter.requests = 0;

        c.change (processor);
        for (int tick = 0; tick < 5; ++tick)
            w.timerCallback (TumbaloPluginWindow::refreshTimerId);
        pumpPendingMessages();

        EXPECT_EQ (counter.requests > 0, c.repaints) << counter.requests << " repaint requests";
    }

    w.setCachedComponentImage (nullptr);
}

// While the sequencer plays, the step indicator moves on every step: only the cells it leaves and
// enters are repainted, never the strip or the window around them.
TEST_F (EditorIdle, TheMovingStepIndicatorRepaintsOnlyTheCellsItLeavesAndEnters)
{
    // On screen: a component that is not showing moves without asking for any repaint at all.
    editor->addToDesktop (0);
    editor->setVisible (true);
    auto& w = window();
    ASSERT_TRUE (w.isShowing());
    auto& strip = w.stepsWindow;
    processor.sequencerRunning = true;
    processor.arpeggiator.currentStep = 2;
    w.timerCallback (TumbaloPluginWindow::refreshTimerId);
    pumpPendingMessages();

    auto& counter = *new RepaintCounter();
    w.setCachedComponentImage (&counter);

    for (const int step : { 3, 4, 9, 0 })
    {
        SCOPED_TRACE (step);
        const auto before = strip.indicator.getBoundsInParent() + strip.getPosition();
        counter.areas.clear();
        counter.wholeWindow = false;

        processor.arpeggiator.currentStep = step;
        w.timerCallback (TumbaloPluginWindow::refreshTimerId);
        pumpPendingMessages();

        const auto after = strip.indicator.getBoundsInParent() + strip.getPosition();
        EXPECT_NE (before, after);
        EXPECT_FALSE (counter.wholeWindow);
        ASSERT_FALSE (counter.areas.isEmpty());

        juce::RectangleList<int> allowed (before);
        allowed.add (after);
        for (const auto& area : counter.areas)
            EXPECT_TRUE (allowed.containsRectangle (area)) << area.toString() << " lies outside " << before.toString() << " and " << after.toString();
    }

    // A step that does not change asks for nothing.
    counter.areas.clear();
    w.timerCallback (TumbaloPluginWindow::refreshTimerId);
    pumpPendingMessages();
    EXPECT_TRUE (counter.areas.isEmpty());

    w.setCachedComponentImage (nullptr);
    editor->removeFromDesktop();
}

// An editor at rest costs nothing: its refresh sleeps, nothing draws, and JUCE's own repaint tick of
// its window rests, until something it shows changes behind its back (a host's automation on the
// host's thread, a block that moves the sequencer); then it wakes at once, shows the change and goes
// back to sleep.
TEST_F (EditorIdle, AnEditorAtRestSleepsUntilSomethingItShowsChanges)
{
    processor.setPlayConfigDetails (0, 2, 44100.0, 512);
    processor.prepareToPlay (44100.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    const auto block = [&] { std::thread ([&] { processor.processBlock (buffer, midi); }).join(); };
    block();

    editor->addToDesktop (0);
    editor->setVisible (true);
    auto& w = window();
    auto* clock = corvel::RepaintClock::current();
    ASSERT_NE (clock, nullptr);
    for (const auto& display : juce::Desktop::getInstance().getDisplays().displays)
        EXPECT_EQ (display.verticalFrequencyHz.value_or (0.0), corvel::RepaintClock::restingRateHz) << "JUCE's own repaint tick runs";

    const auto atRest = [&] { return ! w.isRefreshAwake() && ! clock->isTicking(); };
    ASSERT_TRUE (pumpMessagesUntil (atRest)) << "the first refresh and picture never came to rest";

    auto& knob = w.parameterKnobs[0];
    auto& volume = *processor.params[0];
    struct Case
    {
        const char* name;
        std::function<void()> change;
        std::function<bool()> shown;
    };
    const Case cases[] = {
        { "a block with nothing new", block, nullptr },
        { "a host's automation on its own thread",
          [&] { std::thread ([&] { volume.setValue (volume.getValue() > 0.5f ? 0.2f : 0.8f); }).join(); },
          [&] { return std::abs (knob.getValue() - (double) volume.getValue()) < 1.0e-6; } },
        { "a block that starts the sequencer",
          [&] { processor.freeRunning = true; processor.sequencerRunning = true; block(); },
          [&] { return w.playButton.getToggleState() && w.stepsWindow.indicatorStep >= 0; } },
        { "nothing at all", [] {}, nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        pumpPendingMessages();
        ASSERT_TRUE (pumpMessagesUntil (atRest));
        const auto refreshes = w.refreshCount();
        const auto wakeUps = processor.shownState.wakeUps();
        const auto ticks = clock->ticks();

        c.change();
        pumpPendingMessages();

        if (c.shown == nullptr)
        {
            // Asleep: no refresh ran or is due, nothing drew or is due, and nothing woke the loop.
            EXPECT_TRUE (atRest());
            EXPECT_EQ (w.refreshCount(), refreshes);
            EXPECT_EQ (clock->ticks(), ticks);
            EXPECT_EQ (processor.shownState.wakeUps(), wakeUps);
            continue;
        }

        EXPECT_EQ (processor.shownState.wakeUps(), wakeUps + 1) << "the change did not wake the sleeping editor once";
        EXPECT_TRUE (pumpMessagesUntil (c.shown)) << "the change never showed";
        EXPECT_GT (w.refreshCount(), refreshes);
        EXPECT_TRUE (pumpMessagesUntil ([&] { return clock->ticks() > ticks; })) << "the change was never drawn";
        EXPECT_TRUE (pumpMessagesUntil (atRest)) << "the editor never went back to sleep";
        processor.sequencerRunning = false;
        block();
    }

    editor->removeFromDesktop();
}
