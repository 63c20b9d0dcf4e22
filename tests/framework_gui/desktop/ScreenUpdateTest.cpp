// Painting at once what a window was asked to repaint, for changes a typist waits on.

#include "../GuiTestSupport.h"

#include "framework/desktop/ScreenUpdate.h"

#include <gtest/gtest.h>

namespace tumbalo::test
{
int paintsAwaitingTheXServer (juce::Component& component);
} // namespace tumbalo::test

using namespace tumbalo::test;

namespace
{
struct CountingWindow final : juce::Component
{
    void paint (juce::Graphics& g) override
    {
        ++paints;
        g.fillAll (juce::Colours::darkgrey);
    }

    int paints = 0;
};
} // namespace

TEST (ScreenUpdate, ARepaintIsPaintedBeforeTheMessageLoopTurnsAgain)
{
    CountingWindow window;
    window.setSize (120, 80);
    window.addToDesktop (0);
    window.setVisible (true);

    // The window's first picture is on screen and the X server has taken it.
    ASSERT_TRUE (runMessagesUntil ([&] { return window.paints > 0 && paintsAwaitingTheXServer (window) == 0; }));

    for (int round = 0; round < 3; ++round)
    {
        const auto before = window.paints;
        window.repaint (10, 10, 20, 20);
        corvel::ScreenUpdate::showPendingPaintsNow (window);
        EXPECT_EQ (window.paints, before + 1) << round;

        // Nothing is left to paint: a second call in the same turn paints nothing.
        corvel::ScreenUpdate::showPendingPaintsNow (window);
        EXPECT_EQ (window.paints, before + 1) << round;
    }
}

TEST (ScreenUpdate, AWindowThatIsNotOnScreenIsLeftAlone)
{
    CountingWindow window;
    window.setSize (120, 80);
    window.repaint();
    corvel::ScreenUpdate::showPendingPaintsNow (window);
    EXPECT_EQ (window.paints, 0);
}
