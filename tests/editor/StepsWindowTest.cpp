/*
 * Drives the step-count strip with synthetic mouse events and checks the chosen count, the lit
 * numbers, the change messages and the playing-step frame. Number n is a 19-pixel button starting
 * at x = 4 + 20(n-1), so a one-pixel gap follows each number, and the strip is given stripWidth by
 * stripHeight before gestures whose points lie off the numbers. Each gesture case starts from a
 * count of 20, so an ignored press leaves a visible 20.
 */
#include <gtest/gtest.h>

#include "SequencerTestSupport.h"
#include "editor/StepsWindow.h"

#include <vector>

using tumbalo::test::ChangeCounter;

namespace
{
// Middle of number n's button: number 1 spans x 4 to 22, so its centre is 13; number 32 spans 624
// to 642 and centres at 633.
juce::Point<int> centreOfNumber (int number) { return { 4 + 20 * (number - 1) + 9, 8 }; }

// Counts the toggled-on buttons and fails the test if any lit button follows an unlit one, since
// at each lit index j exactly j lit buttons must precede it.
int litCount (const StepsWindow& strip)
{
    int lit = 0;
    for (int j = 0; j < 32; ++j)
    {
        if (strip.numberButtons[j]->getToggleState())
        {
            EXPECT_EQ (lit, j) << "lit numbers are always 1..n";
            ++lit;
        }
    }
    return lit;
}
} // namespace

TEST (StepCountStrip, GesturesSetTheCountFromTheNumberUnderThePointer)
{
    struct Case
    {
        const char* name;
        std::vector<juce::Point<int>> path;
        int expectedCount;
        int changeMessagesAfterPress;
    };

    // Off-number points: x 23 is the gap between number 1 (ending at 22) and number 2 (starting at
    // 24), x 2 lies before number 1, y 17 is below the 16-pixel-high buttons and x 643 is past
    // number 32. The indicator case presses (185, 1), inside number 10 (184 to 202) where a frame
    // around step 9 would overlap it, and it still sets 10.
    const Case cases[] = {
        { "press on 1", { centreOfNumber (1) }, 1, 1 },
        { "press on 32", { centreOfNumber (32) }, 32, 1 },
        { "press on 16", { centreOfNumber (16) }, 16, 1 },
        { "drag from 5 to 12", { centreOfNumber (5), centreOfNumber (8), centreOfNumber (12) }, 12, 1 },
        { "drag to 12 and back to 3", { centreOfNumber (5), centreOfNumber (12), centreOfNumber (3) }, 3, 1 },
        { "press on the gap before 2", { { 23, 8 } }, 20, 0 },
        { "press left of 1", { { 2, 8 } }, 20, 0 },
        { "press below the numbers", { { 50, 17 } }, 20, 0 },
        { "press right of 32", { { 643, 8 } }, 20, 0 },
        { "drag from a gap sets the first number entered", { { 23, 8 }, centreOfNumber (7) }, 7, 0 },
        { "press over the indicator frame", { { 3 + 20 * 9 + 2, 1 } }, 10, 1 },
        { "drag off the right end keeps 32", { centreOfNumber (30), centreOfNumber (32), { 700, 8 } }, 32, 1 },
        { "drag off the left end keeps 1", { centreOfNumber (3), centreOfNumber (1), { -30, 8 } }, 1, 1 },
    };

    for (const auto& c : cases)
    {
        StepsWindow strip;
        strip.setBounds (0, 0, StepsWindow::stripWidth, StepsWindow::stripHeight);
        strip.setStepCount (20);
        // take() is expected to return only the messages since its previous call, so each check
        // sees one gesture's share.
        ChangeCounter changes (strip);

        const auto down = c.path.front();
        strip.mouseDown (tumbalo::test::mouseAt (strip, down, down));
        // Only the press is counted here: a press off the numbers sends nothing, and the
        // drag-from-gap case then reaches 7 only by dragging.
        EXPECT_EQ (changes.take(), c.changeMessagesAfterPress) << c.name;

        // Every later point of the path is a drag, and the release happens at the last point.
        for (size_t i = 1; i < c.path.size(); ++i)
            strip.mouseDrag (tumbalo::test::mouseAt (strip, c.path[i], down));
        strip.mouseUp (tumbalo::test::mouseAt (strip, c.path.back(), down));

        EXPECT_EQ (strip.stepCount, c.expectedCount) << c.name;
        EXPECT_EQ (litCount (strip), c.expectedCount) << c.name;
    }
}

TEST (StepCountStrip, EveryNewNumberSendsAChangeAndStayingOnOneSendsNone)
{
    StepsWindow strip;
    ChangeCounter changes (strip);
    const auto down = centreOfNumber (5);

    strip.mouseDown (tumbalo::test::mouseAt (strip, down, down));
    EXPECT_EQ (changes.take(), 1);
    // A move of (3, 2) stays inside number 5, so with no new number there is no message.
    strip.mouseDrag (tumbalo::test::mouseAt (strip, down + juce::Point<int> (3, 2), down));
    EXPECT_EQ (changes.take(), 0) << "still on 5";

    for (int number = 6; number <= 12; ++number)
    {
        strip.mouseDrag (tumbalo::test::mouseAt (strip, centreOfNumber (number), down));
        EXPECT_EQ (changes.take(), 1) << number;
        EXPECT_EQ (strip.stepCount, number);
    }
    strip.mouseUp (tumbalo::test::mouseAt (strip, centreOfNumber (12), down));

    // Pressing the number already chosen still reports it.
    strip.mouseDown (tumbalo::test::mouseAt (strip, centreOfNumber (12), centreOfNumber (12)));
    EXPECT_EQ (changes.take(), 1);
}

TEST (StepCountStrip, SetStepCountClampsTo1To32)
{
    struct Case { int requested, expected; };
    // Values below 1 become 1 and values above 32 become 32, and the lit buttons follow the
    // clamped count.
    for (auto c : { Case { 0, 1 }, Case { -7, 1 }, Case { 1, 1 }, Case { 17, 17 }, Case { 32, 32 }, Case { 33, 32 }, Case { 1000, 32 } })
    {
        StepsWindow strip;
        strip.setStepCount (c.requested);
        EXPECT_EQ (strip.stepCount, c.expected) << c.requested;
        EXPECT_EQ (litCount (strip), c.expected) << c.requested;
    }
}

TEST (StepCountStrip, IndicatorFramesThePlayingNumberWithinTheCount)
{
    StepsWindow strip;
    strip.setStepCount (32);
    // The frame starts at the initial value the test expects, and a negative step leaves it there.
    EXPECT_EQ (strip.indicatorStep, -42);

    EXPECT_FALSE (strip.showPlayingStep (-1)) << "no step played yet";
    EXPECT_EQ (strip.indicatorStep, -42);

    struct Case { int step; int x; };
    // The frame sits at x = 3 + 20 * step and is 21 wide, one pixel wider than the button on each
    // side: step 1 frames number 2 (24 to 42) with 23 to 43.
    for (auto c : { Case { 0, 3 }, Case { 1, 23 }, Case { 31, 623 } })
    {
        EXPECT_TRUE (strip.showPlayingStep (c.step));
        EXPECT_EQ (strip.indicator.getBounds(), juce::Rectangle<int> (c.x, 0, 21, 16));
        EXPECT_EQ (strip.indicatorStep, c.step);
    }

    EXPECT_FALSE (strip.showPlayingStep (31)) << "same step, no move";

    strip.setStepCount (8);
    EXPECT_FALSE (strip.showPlayingStep (20)) << "a step past a lowered count is never framed";
    EXPECT_EQ (strip.indicatorStep, 31);
}

TEST (StepCountStrip, NumbersShowTheirLitAndUnlitPictures)
{
    StepsWindow strip;
    for (int j : { 0, 9, 31 })
    {
        auto* button = strip.numberButtons[j];
        // Each button is named by its 1-based number, and the lit (down) and unlit (normal)
        // pictures differ in colour at pixel (1, 1).
        EXPECT_EQ (button->getName(), juce::String (j + 1));
        EXPECT_EQ (button->getBounds(), juce::Rectangle<int> (4 + 20 * j, 0, 19, 16));
        EXPECT_EQ (button->getNormalImage().getPixelAt (1, 1).getARGB(), 0xff2d2c2bu);
        EXPECT_EQ (button->getDownImage().getPixelAt (1, 1).getARGB(), 0xff424140u);
    }

    const auto frame = strip.indicator.getNormalImage();
    EXPECT_EQ (frame.getWidth(), 21);
    EXPECT_EQ (frame.getPixelAt (0, 0).getARGB(), 0xffcbcbcbu);
    // The frame's middle pixel is fully transparent, so the framed number shows through.
    EXPECT_EQ (frame.getPixelAt (10, 8).getAlpha(), 0);
}
