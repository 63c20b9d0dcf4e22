#include <gtest/gtest.h>

#include "FocusedWindow.h"
#include "SequencerTestSupport.h"
#include "TestSupport.h"
#include "XdndDropTarget.h"
#include "editor/DragDropMidi.h"
#include "processor/TumbaloAudioProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace tumbalo::test
{
bool juceHasConnectedToADisplay();
}

namespace
{
/** The drag source in a window of its own, answered by a processor as the main window does. */
struct SourceWindow : juce::Component, juce::ChangeListener
{
    SourceWindow()
    {
        setBounds (100, 100, 200, 100);
        addAndMakeVisible (source);
        source.setBounds (20, 20, 52, 34);
        source.addChangeListener (this);
        source.setErrorReporter ([] (const juce::String&, const juce::String& text) { ADD_FAILURE() << text; });
        addToDesktop (0);
        setVisible (true);
    }

    ~SourceWindow() override { source.removeChangeListener (this); }

    void changeListenerCallback (juce::ChangeBroadcaster*) override
    {
        source.setExportResult (processor.exportPatternToMidiFile());
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkgrey); }

    TumbaloAudioProcessor processor;
    DragDropMidi source;
};

/** An X server of the test's own, so that the real pointer this test moves never meets the windows
    of tests running beside it. Used only while JUCE has not connected to a display yet (it does
    so once per process); otherwise the test shares the display it was given. */
struct PrivateXServer
{
    PrivateXServer()
    {
        if (tumbalo::test::juceHasConnectedToADisplay() || ! juce::File ("/usr/bin/Xvfb").existsAsFile())
            return;

        if (! server.start (juce::StringArray { "/usr/bin/Xvfb", "-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-noreset" },
                            juce::ChildProcess::wantStdOut))
            return;

        // Xvfb writes its display number once it accepts connections.
        juce::String number;
        char c = 0;
        while (server.readProcessOutput (&c, 1) == 1 && c != '\n')
            number += c;

        if (number.trim().containsOnly ("0123456789") && number.trim().isNotEmpty())
            setenv ("DISPLAY", (":" + number.trim()).toRawUTF8(), 1);
    }

    ~PrivateXServer() { server.kill(); }

    juce::ChildProcess server;
};

bool haveXdotool()
{
    return juce::File ("/usr/bin/xdotool").existsAsFile() && juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty();
}

/** Presses on the source, drags to the target and lets go, with real X input. */
void pumpWith (XdndDropTarget& target, int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    while (juce::Time::getMillisecondCounter() < end)
    {
        tumbalo::test::pumpMessages();
        target.poll();
        juce::Thread::sleep (2);
    }
}

/** Steps the loop and the target until done(), or false after a bound that only a hang reaches. */
template <typename Done>
bool pumpWithUntil (XdndDropTarget& target, Done&& done)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) tumbalo::test::giveUpMs (tumbalo::test::hangBoundMs);
    while (! done())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        pumpWith (target, 5);
    }
    return true;
}

bool runXdotool (XdndDropTarget& target, const juce::String& commands)
{
    juce::ChildProcess xdotool;
    if (! xdotool.start ("xdotool " + commands, 0))
        return false;
    return pumpWithUntil (target, [&xdotool] { return ! xdotool.isRunning(); });
}

/** Presses on the source, drags to the target and lets go, with real X input, and waits for the
    drop to arrive. The button goes up only once the target has accepted a position and the source
    has been told so (the answer reaches it before the release does): released earlier, the source
    would rightly leave instead of dropping, however slowly the machine runs. */
void dragWithRealPointer (XdndDropTarget& target, juce::Point<int> from, juce::Point<int> to)
{
    const auto pos = [] (juce::Point<int> p) { return juce::String (p.x) + " " + juce::String (p.y); };
    const auto mid = (from + to) / 2;
    const auto positionsBefore = target.getNumPositionsAnswered();
    const auto dropsBefore = target.getDrops().size();

    ASSERT_TRUE (runXdotool (target, "mousemove " + pos (from) + " sleep 0.15 mousedown 1 sleep 0.15 mousemove "
                                         + pos (from + juce::Point<int> (8, 3)) + " sleep 0.15 mousemove " + pos (from + juce::Point<int> (16, 5))
                                         + " sleep 0.15 mousemove " + pos (mid) + " sleep 0.15 mousemove " + pos (to)
                                         + " sleep 0.2 mousemove " + pos (to + juce::Point<int> (4, 4))));
    const auto accepted = pumpWithUntil (target, [&] { return target.getNumPositionsAnswered() > positionsBefore; });
    ASSERT_TRUE (runXdotool (target, "mouseup 1"));
    ASSERT_TRUE (accepted) << "the drag never reached the target";

    ASSERT_TRUE (pumpWithUntil (target, [&] { return target.getDrops().size() > dropsBefore; })) << "the drop did not arrive";
    // What follows a drop (the target's answer, or none) settles before the next drag.
    pumpWith (target, 400);
}
} // namespace

TEST (MidiDragSourceXdnd, DraggingOutDeliversTheExportEveryTimeEvenAfterAnUnconfirmedDrop)
{
    // Static: JUCE keeps its connection until the end of main, and the server must outlive it.
    static PrivateXServer privateServer;

    if (! haveXdotool())
        GTEST_SKIP() << "needs an X display and xdotool";

    XdndDropTarget::prepareProcess();
    SourceWindow window;
    ASSERT_TRUE (tumbalo::test::showFocused (window)) << "the source window never showed";

    XdndDropTarget target (500, 100, 300, 200);
    ASSERT_TRUE (target.isOpen());
    ASSERT_NE (window.getPeer(), nullptr);

    const auto expectedUri = "file://" + window.processor.getMidiExportFile().getFullPathName();
    const juce::Point<int> from (146, 137), to (640, 180);

    // The first target never confirms its drop; the later ones do.
    const bool confirm[] = { false, true, true, false, true };
    int round = 0;

    for (bool shouldConfirm : confirm)
    {
        ++round;
        target.setConfirmDrops (shouldConfirm);
        window.processor.sequencerPower = true;
        dragWithRealPointer (target, from, to);

        const auto drops = target.getDrops();
        ASSERT_EQ ((int) drops.size(), round) << "drag " << round << " did not arrive";
        EXPECT_EQ (juce::String (drops.back()), expectedUri);
        EXPECT_FALSE (window.processor.sequencerPower.load());
    }

    EXPECT_EQ (window.source.getNumDragsStarted(), round);
    EXPECT_TRUE (window.processor.getMidiExportFile().existsAsFile());
}
