/*
 * Draws and drives the save window's rating dots and its rounded drop-down. The rating selector
 * turns a horizontal position into a rating of 0..5 with valueAt. setRating clamps the rating,
 * repaints and calls onChange only when the value really changes. paint fills as many dots as the
 * rating. The combo box paints a white rounded body under its children, then an outline and a
 * chevron over them.
 */
#include "presets/PresetSaveWindow.h"

// The save window's own small controls: the rating dots and the rounded drop-down.

namespace corvel
{
int PresetSaveWindow::RatingSelector::valueAt (float x)
{
    // A press left of the first dot (x < 3) means no rating.
    if (x < 3.0f)
        return 0;

    // Dots are 10 apart from x = 3, so each cut point falls between two dots: x = 15 gives 2 and x
    // = 45 gives 5.
    return x < 10.5f ? 1 : x < 20.5f ? 2 : x < 30.5f ? 3 : x < 40.5f ? 4 : 5;
}

void PresetSaveWindow::RatingSelector::setRating (int newRating)
{
    newRating = juce::jlimit (0, 5, newRating);

    if (newRating == rating)
        return;

    rating = newRating;
    repaint();

    if (onChange)
        onChange();
}

void PresetSaveWindow::RatingSelector::mouseDown (const juce::MouseEvent& e)
{
    const auto value = valueAt (e.position.x);
    // Clicking the dot of the current rating clears it: with a rating of 3, a click at x = 25 sets
    // 0.
    setRating (value == rating ? 0 : value);
}

void PresetSaveWindow::RatingSelector::mouseDrag (const juce::MouseEvent& e)
{
    setRating (valueAt (e.position.x));
}

void PresetSaveWindow::RatingSelector::paint (juce::Graphics& g)
{
    const auto top = (float) getHeight() / 2.0f - 2.5f;

    for (int j = 0; j < 5; ++j)
    {
        const juce::Rectangle<float> dot (3.0f + 10.0f * (float) j, top, 5.0f, 5.0f);

        if (j < juce::jlimit (0, 5, rating))
        {
            g.setColour (filledColour);
            g.fillEllipse (dot);
        }
        else
        {
            g.setColour (emptyColour.withMultipliedAlpha (0.45f));
            g.drawEllipse (dot, 1.0f);
        }
    }
}

void PresetSaveWindow::RoundedComboBox::paint (juce::Graphics& g)
{
    g.setColour (juce::Colours::white);
    g.fillRoundedRectangle (0.5f, 0.5f, juce::jmax (0.0f, (float) getWidth() - 1.0f), juce::jmax (0.0f, (float) getHeight() - 1.0f), 5.0f);
}

void PresetSaveWindow::RoundedComboBox::paintOverChildren (juce::Graphics& g)
{
    // The outline darkens while the box or one of its children has the keyboard focus.
    g.setColour (juce::Colour (hasKeyboardFocus (true) ? 0xff777d77 : 0xffa8aca8));
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (0.0f, (float) getWidth() - 1.0f), juce::jmax (0.0f, (float) getHeight() - 1.0f), 5.0f, 1.0f);

    const auto w = (float) getWidth(), h = (float) getHeight();
    juce::Path chevron;
    chevron.startNewSubPath (w - 17.0f, h / 2.0f - 2.0f);
    chevron.lineTo (w - 12.0f, h / 2.0f + 2.5f);
    chevron.lineTo (w - 7.0f, h / 2.0f - 2.0f);
    g.setColour (arrowColour);
    g.strokePath (chevron, juce::PathStrokeType (1.4f));
}
} // namespace corvel
