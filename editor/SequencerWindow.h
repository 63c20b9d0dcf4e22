#pragma once

#include "resources/PanelLayout.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>

/**
    The step grid: six tracks of 32 image toggle buttons, one per step. The user switches steps by
    clicking or by painting with a drag; every switched step makes the grid send a change message,
    on which its owner copies the grid into the processor's pattern. The grid keeps no pattern of its
    own beyond its buttons' toggle states, and hides the columns beyond the active step count.

    Presses and drags go to the grid itself (the buttons ignore the mouse), so a drag can cross from
    button to button: each button newly entered is toggled once. Between two mouse events the
    pointer is taken to have moved in a straight line, and every button that line enters is toggled
    in the order it is entered, so a swipe leaves no holes however fast the hand moves.

    Threads: message thread only.
*/
class SequencerWindow : public juce::Component,
                        public juce::Button::Listener,
                        public juce::ChangeBroadcaster
{
public:
    static constexpr int numTracks = 6;
    static constexpr int numSteps = 32;
    static constexpr int numStyles = 9;
    static constexpr int styleLength = 16;

    // Geometry in the grid's own coordinates, from the panel's layout table.
    static constexpr int gridWidth = PanelLayout::gridWidth, gridHeight = PanelLayout::gridHeight;
    static constexpr int firstColumnX = PanelLayout::firstCellX - PanelLayout::gridX;
    static constexpr int columnPitch = PanelLayout::cellPitch, buttonSize = PanelLayout::cellSize;
    static constexpr int topRowY = PanelLayout::firstCellY - PanelLayout::gridY;
    /** Row y of each track in instrument order: the bass drum is the bottom row. */
    static constexpr std::array<int, numTracks> rowY { topRowY + 5 * columnPitch, topRowY + 4 * columnPitch,
                                                       topRowY + 3 * columnPitch, topRowY + 2 * columnPitch,
                                                       topRowY + columnPitch, topRowY };

    /** Where the main window places the grid, in its design space. */
    static juce::Rectangle<int> designBounds() noexcept
    {
        return { PanelLayout::gridX, PanelLayout::gridY, gridWidth, gridHeight };
    }

    SequencerWindow();
    ~SequencerWindow() override;

    /** Shows columns 0..n-1 and hides the rest; n is limited to 1..32. Toggle states stay. */
    void setActiveSteps (int n);
    int getActiveSteps() const noexcept { return activeSteps; }

    /** Sets both halves of the grid to one of the nine built-in 16-step styles (0..8, others ignored)
        without notification, shows all 32 columns and sends one change message. */
    void loadStylePattern (int style);

    /** The built-in styles' names, in style order. */
    static const std::array<const char*, numStyles>& styleNames();

    /** The step button of track t (instrument order) and column c, or null outside the grid. */
    juce::Button* getStepButton (int track, int column) const noexcept;

    /** The step button under a point in grid coordinates, or null for gaps and the space around. */
    juce::Button* findStepButtonAt (juce::Point<int> position) const noexcept;

    /** The step buttons that the straight line from one pointer position to the next enters, in
        the order it enters them; the button under the first point is not among them (the pointer
        is already in it). A pixel position stands for the whole pixel, as JUCE rounds the
        pointer's position to the nearest pixel, so the line meets a button exactly when a slow
        pointer moving along it would be found over that button. */
    juce::Array<juce::Button*> findStepButtonsEntered (juce::Point<int> from, juce::Point<int> to) const;

    /** Each of the 32 steps of track t takes the next value of `random`, column 0 first, without
        notification; then one change message. */
    void randomizeTrack (int track);

    /** Turns the 32 steps of track t off without notification; then one change message. */
    void clearTrack (int track);

    /** Sets one step's toggle state; with notification a real change makes the grid send its
        change message. */
    void setStep (int track, int column, bool on, juce::NotificationType notification);
    bool getStep (int track, int column) const noexcept;

    void paint (juce::Graphics&) override {}
    void mouseEnter (const juce::MouseEvent&) override {}
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void buttonClicked (juce::Button* button) override;

    /** stepButtons[track][column], instrument order, owned by the grid. */
    std::array<juce::OwnedArray<juce::ImageButton>, numTracks> stepButtons;
    /** The owner draws from this source when it randomizes tracks or the whole pattern. */
    juce::Random random;

private:
    /** Toggles a button at once: the same flip, listener call and change message as a click. */
    static void toggle (juce::Button& button);

    juce::Button* lastTriggeredButton = nullptr;
    /** Where the pointer was at the last press or drag event, in grid coordinates. */
    juce::Point<int> lastPointerPosition;
    juce::Image stepOnImage1, stepOffImage1, stepOnImage2, stepOffImage2;
    int activeSteps = numSteps;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SequencerWindow)
};
