#include "EditorTestSupport.h"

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

// On screen the refresh rides on the window's own display tick, which JUCE runs anyway, instead of
// a timer of its own whose every period would wake JUCE's timer thread and the message thread
// once more; off screen a timer drives it, and a hidden window has no refresh at all.
TEST_F (EditorIdle, OnScreenTheRefreshFollowsTheDisplayTickWithNoTimerOfItsOwn)
{
    auto& w = window();
    EXPECT_TRUE (w.isTimerRunning (TumbaloPluginWindow::refreshTimerId)) << "not on screen yet";

    editor->addToDesktop (0);
    editor->setVisible (true);
    ASSERT_TRUE (w.isShowing());
    EXPECT_FALSE (w.isTimerRunning (TumbaloPluginWindow::refreshTimerId));

    // The sequencer started behind the editor's back shows by itself.
    processor.sequencerRunning = ! processor.sequencerRunning.load();
    const bool expected = processor.sequencerRunning.load();
    EXPECT_TRUE (pumpMessagesUntil ([&] { return w.playButton.getToggleState() == expected; }));

    w.setVisible (false);
    EXPECT_FALSE (w.isTimerRunning (TumbaloPluginWindow::refreshTimerId));
    processor.sequencerRunning = ! expected;
    w.setVisible (true);
    EXPECT_EQ (w.playButton.getToggleState(), ! expected) << "a window shown again catches up at once";
    EXPECT_FALSE (w.isTimerRunning (TumbaloPluginWindow::refreshTimerId));

    editor->removeFromDesktop();
}
