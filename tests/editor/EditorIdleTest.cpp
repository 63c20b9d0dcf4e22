#include "EditorTestSupport.h"

using namespace tumbalo::editortest;

namespace
{
/** Hooked into the window, it sees every repaint the window or any control in it asks for (they
    all pass through the window on their way to the screen), and lets each one through. */
struct RepaintCounter final : public juce::CachedComponentImage
{
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { ++requests; return true; }
    bool invalidate (const juce::Rectangle<int>&) override { ++requests; return true; }
    void releaseResources() override {}

    int requests = 0;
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
