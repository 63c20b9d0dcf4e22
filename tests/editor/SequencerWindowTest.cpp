#include <gtest/gtest.h>

#include "SequencerTestSupport.h"
#include "editor/DragDropMidi.h"
#include "editor/SequencerWindow.h"
#include "editor/StepsWindow.h"

#include <cmath>
#include <set>
#include <vector>

using tumbalo::test::ChangeCounter;
using tumbalo::test::pressAndDrag;

namespace
{
juce::Point<int> centreOf (int track, int column)
{
    return { SequencerWindow::firstColumnX + SequencerWindow::columnPitch * column + 9,
             SequencerWindow::rowY[(size_t) track] + 9 };
}

std::set<std::pair<int, int>> onSteps (const SequencerWindow& grid)
{
    std::set<std::pair<int, int>> on;
    for (int t = 0; t < SequencerWindow::numTracks; ++t)
        for (int c = 0; c < SequencerWindow::numSteps; ++c)
            if (grid.getStep (t, c))
                on.insert ({ t, c });
    return on;
}
} // namespace

TEST (SequencerGrid, ViewsSitWhereThePanelIsPaintedForThem)
{
    EXPECT_EQ (SequencerWindow::designBounds(), juce::Rectangle<int> (148, 410, 645, 145));
    EXPECT_EQ (StepsWindow::designBounds(), juce::Rectangle<int> (146, 413, 645, 20));
    EXPECT_EQ (DragDropMidi::designBounds(), juce::Rectangle<int> (356, 366, 52, 34));
}

TEST (SequencerGrid, ButtonsSitOnTheDesignGridWithBassDrumAtTheBottom)
{
    SequencerWindow grid;
    const int rows[] = { 122, 102, 82, 62, 42, 22 };

    for (int t = 0; t < 6; ++t)
        for (int c : { 0, 1, 7, 31 })
            EXPECT_EQ (grid.getStepButton (t, c)->getBounds(), juce::Rectangle<int> (2 + 20 * c, rows[t], 19, 19)) << t << "," << c;

    EXPECT_EQ (grid.getStepButton (6, 0), nullptr);
    EXPECT_EQ (grid.getStepButton (0, 32), nullptr);
}

TEST (SequencerGrid, GesturesToggleExactlyTheStepsThePointerNewlyEnters)
{
    struct Case
    {
        const char* name;
        std::vector<juce::Point<int>> path;
        std::set<std::pair<int, int>> expectedOn;
        int changeMessages;
    };

    std::vector<juce::Point<int>> rowSweep;
    for (int c = 0; c <= 7; ++c)
        rowSweep.push_back (centreOf (0, c));

    const Case cases[] = {
        { "click on a step", { centreOf (2, 5) }, { { 2, 5 } }, 1 },
        { "click on the top row", { centreOf (5, 31) }, { { 5, 31 } }, 1 },
        { "drag across a row paints eight steps", rowSweep, { { 0, 0 }, { 0, 1 }, { 0, 2 }, { 0, 3 }, { 0, 4 }, { 0, 5 }, { 0, 6 }, { 0, 7 } }, 1 },
        { "wiggling inside one step toggles it once", { { 12, 125 }, { 14, 127 }, { 3, 139 }, { 20, 140 }, { 11, 131 } }, { { 0, 0 } }, 1 },
        { "re-entering after a gap toggles again", { centreOf (1, 3), { 2 + 20 * 3 + 19, 111 }, centreOf (1, 3) }, {}, 1 },
        { "press in a horizontal gap does nothing", { { 21, 130 } }, {}, 0 },
        { "press in a vertical gap does nothing", { { 30, 121 } }, {}, 0 },
        { "press in the band above the rows does nothing", { { 30, 10 } }, {}, 0 },
        { "press left of the first column does nothing", { { 1, 130 } }, {}, 0 },
        { "press past the last column does nothing", { { 643, 130 } }, {}, 0 },
        { "drag from a gap toggles the first step entered", { { 21, 130 }, centreOf (0, 1), centreOf (0, 2) }, { { 0, 1 }, { 0, 2 } }, 1 },
        { "drag out of the grid and back", { centreOf (3, 10), { 300, -20 }, centreOf (3, 10) }, {}, 1 },
        { "drag down a column crosses every track", { centreOf (5, 4), centreOf (4, 4), centreOf (3, 4), centreOf (2, 4), centreOf (1, 4), centreOf (0, 4) },
          { { 0, 4 }, { 1, 4 }, { 2, 4 }, { 3, 4 }, { 4, 4 }, { 5, 4 } }, 1 },
    };

    for (const auto& c : cases)
    {
        SequencerWindow grid;
        grid.setBounds (0, 0, SequencerWindow::gridWidth, SequencerWindow::gridHeight);
        ChangeCounter changes (grid);

        const auto down = c.path.front();
        grid.mouseDown (tumbalo::test::mouseAt (grid, down, down));
        for (size_t i = 1; i < c.path.size(); ++i)
            grid.mouseDrag (tumbalo::test::mouseAt (grid, c.path[i], down));
        grid.mouseUp (tumbalo::test::mouseAt (grid, c.path.back(), down));

        EXPECT_EQ (onSteps (grid), c.expectedOn) << c.name;
        EXPECT_EQ (changes.take(), c.changeMessages) << c.name;
    }
}

TEST (SequencerGrid, ASwipeInvertsEveryStepItsPathCrossesWhateverTheSpacingOfTheEvents)
{
    struct Case
    {
        const char* name;
        juce::Point<int> from, to;
        int pixelsBetweenEvents;
        std::set<std::pair<int, int>> crossed;
    };

    std::set<std::pair<int, int>> bassDrum1To16, maracas1To32, downColumn9;
    for (int c = 0; c < 16; ++c)
        bassDrum1To16.insert ({ 0, c });
    for (int c = 0; c < 32; ++c)
        maracas1To32.insert ({ 5, c });
    for (int t = 0; t < 6; ++t)
        downColumn9.insert ({ t, 9 });

    // Centre to centre across a 3 x 3 block: the line passes the gap crossings between the
    // diagonal's cells, so those three are all it enters.
    const std::set<std::pair<int, int>> diagonal { { 0, 0 }, { 1, 1 }, { 2, 2 } };

    const Case cases[] = {
        { "slow swipe, one pixel per event", centreOf (0, 0), centreOf (0, 15), 1, bassDrum1To16 },
        { "7 pixels per event", centreOf (0, 0), centreOf (0, 15), 7, bassDrum1To16 },
        { "25 pixels per event", centreOf (0, 0), centreOf (0, 15), 25, bassDrum1To16 },
        { "45 pixels per event", centreOf (0, 0), centreOf (0, 15), 45, bassDrum1To16 },
        { "the whole swipe in one event", centreOf (0, 0), centreOf (0, 15), 10000, bassDrum1To16 },
        { "right to left over the top row", centreOf (5, 31), centreOf (5, 0), 90, maracas1To32 },
        { "down a column in one event", centreOf (5, 9), centreOf (0, 9), 10000, downColumn9 },
        { "diagonal in one event", centreOf (0, 0), centreOf (2, 2), 10000, diagonal },
        { "diagonal one pixel per event", centreOf (0, 0), centreOf (2, 2), 1, diagonal },
    };

    for (const auto& c : cases)
    {
        SequencerWindow grid;
        grid.setBounds (0, 0, SequencerWindow::gridWidth, SequencerWindow::gridHeight);

        const auto travel = c.to - c.from;
        const auto length = std::hypot ((double) travel.x, (double) travel.y);
        const int events = juce::jmax (1, (int) std::ceil (length / c.pixelsBetweenEvents));

        grid.mouseDown (tumbalo::test::mouseAt (grid, c.from, c.from));
        for (int i = 1; i <= events; ++i)
            grid.mouseDrag (tumbalo::test::mouseAt (grid, c.from + travel * i / events, c.from));
        grid.mouseUp (tumbalo::test::mouseAt (grid, c.to, c.from));

        EXPECT_EQ (onSteps (grid), c.crossed) << c.name << " (" << events << " drag events)";
    }
}

TEST (SequencerGrid, TheStepsEnteredBetweenTwoEventsComeInTheOrderThePathEntersThem)
{
    SequencerWindow grid;

    const auto entered = grid.findStepButtonsEntered (centreOf (3, 12), centreOf (3, 8));
    ASSERT_EQ (entered.size(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (entered[i], grid.getStepButton (3, 11 - i)) << i;

    // A line along a gap enters nothing.
    EXPECT_TRUE (grid.findStepButtonsEntered ({ 21, 125 }, { 21, 139 }).isEmpty());
}

TEST (SequencerGrid, DragOverAPaintedStepErasesIt)
{
    SequencerWindow grid;
    grid.setStep (0, 1, true, juce::dontSendNotification);
    grid.setStep (0, 2, true, juce::dontSendNotification);

    pressAndDrag (grid, { centreOf (0, 0), centreOf (0, 1), centreOf (0, 2), centreOf (0, 3) });

    EXPECT_EQ (onSteps (grid), (std::set<std::pair<int, int>> { { 0, 0 }, { 0, 3 } }));
}

TEST (SequencerGrid, ActiveStepsShowExactlyTheFirstColumnsAndClampTo1To32)
{
    struct Case { int requested, shown; };
    for (auto c : { Case { 32, 32 }, Case { 1, 1 }, Case { 16, 16 }, Case { 0, 1 }, Case { -5, 1 }, Case { 40, 32 } })
    {
        SequencerWindow grid;
        grid.setStep (3, 31, true, juce::dontSendNotification);
        grid.setActiveSteps (c.requested);
        EXPECT_EQ (grid.getActiveSteps(), c.shown);

        for (int t = 0; t < 6; ++t)
            for (int col = 0; col < 32; ++col)
                EXPECT_EQ (grid.getStepButton (t, col)->isVisible(), col < c.shown) << c.requested << " " << t << "," << col;

        EXPECT_TRUE (grid.getStep (3, 31)) << "hiding a column keeps its step";
    }
}

TEST (SequencerGrid, PressOverAHiddenColumnEditsTheHiddenStep)
{
    SequencerWindow grid;
    grid.setActiveSteps (8);
    pressAndDrag (grid, { centreOf (4, 20) });
    EXPECT_TRUE (grid.getStep (4, 20));

    grid.setActiveSteps (32);
    EXPECT_TRUE (grid.getStepButton (4, 20)->isVisible());
}

TEST (SequencerGrid, StylesFillBothHalvesShowAllColumnsAndSendOneChange)
{
    SequencerWindow grid;
    grid.setActiveSteps (5);
    ChangeCounter changes (grid);

    grid.loadStylePattern (0);

    EXPECT_EQ (changes.take(), 1);
    EXPECT_EQ (grid.getActiveSteps(), 32);

    for (int c = 0; c < 32; ++c)
    {
        EXPECT_EQ (grid.getStep (0, c), c % 2 == 0) << "bass drum on every odd step " << c;
        EXPECT_TRUE (grid.getStep (5, c)) << "maracas on every step " << c;
        EXPECT_TRUE (grid.getStepButton (0, c)->isVisible());
        for (int t = 0; c < 16 && t < 6; ++t)
        {
            EXPECT_EQ (grid.getStep (t, c), grid.getStep (t, c + 16)) << t << "," << c;
        }
    }

    const auto before = onSteps (grid);
    grid.loadStylePattern (9);
    grid.loadStylePattern (-1);
    EXPECT_EQ (onSteps (grid), before) << "styles outside 0..8 change nothing";
    EXPECT_EQ (changes.take(), 0);
}

TEST (SequencerGrid, RandomizeAndClearActOnAllThirtyTwoStepsOfOneTrack)
{
    SequencerWindow grid;
    grid.setActiveSteps (4);
    grid.random.setSeed (1234);
    ChangeCounter changes (grid);

    juce::Random expected (1234);
    grid.randomizeTrack (2);
    for (int c = 0; c < 32; ++c)
        EXPECT_EQ (grid.getStep (2, c), expected.nextBool()) << c;
    EXPECT_EQ (changes.take(), 1);

    for (int t : { 0, 1, 3, 4, 5 })
        for (int c = 0; c < 32; ++c)
            EXPECT_FALSE (grid.getStep (t, c));

    grid.setStep (3, 9, true, juce::dontSendNotification);
    grid.clearTrack (2);
    for (int c = 0; c < 32; ++c)
        EXPECT_FALSE (grid.getStep (2, c));
    EXPECT_TRUE (grid.getStep (3, 9));
    EXPECT_EQ (changes.take(), 1);
}

TEST (SequencerGrid, StepImagesAlternateColourGroupsEveryFourColumns)
{
    SequencerWindow grid;
    struct Case { int column; juce::uint32 off, on; };
    const Case cases[] = { { 0, 0xff9c2b25, 0xffd79012 }, { 3, 0xff9c2b25, 0xffd79012 }, { 4, 0xffbf3028, 0xffffad1b },
                           { 7, 0xffbf3028, 0xffffad1b }, { 8, 0xff9c2b25, 0xffd79012 }, { 31, 0xffbf3028, 0xffffad1b } };

    for (const auto& c : cases)
    {
        auto* button = dynamic_cast<juce::ImageButton*> (grid.getStepButton (1, c.column));
        ASSERT_NE (button, nullptr);
        const auto off = button->getNormalImage();
        const auto on = button->getDownImage();
        ASSERT_EQ (off.getWidth(), 19);
        ASSERT_EQ (on.getHeight(), 19);
        EXPECT_EQ (off.getPixelAt (9, 9).getARGB(), c.off) << c.column;
        EXPECT_EQ (on.getPixelAt (9, 9).getARGB(), c.on) << c.column;
        EXPECT_EQ (on.getPixelAt (0, 0).getAlpha(), 0) << "the on square has a transparent border";
    }
}
