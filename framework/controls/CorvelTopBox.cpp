/*
 * Paints a rounded box as the frame behind a group of other controls and lets all mouse clicks
 * pass through it.
 */
#include "framework/controls/CorvelTopBox.h"

namespace corvel
{
CorvelTopBox::CorvelTopBox()
{
    // Neither the box nor any child takes clicks, so the controls over it get them.
    setInterceptsMouseClicks (false, false);
}

CorvelTopBox::~CorvelTopBox() = default;

void CorvelTopBox::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth() - 2.0f;
    const auto corner = (float) cornerSize;

    g.setColour (fillColour);
    g.fillRoundedRectangle (1.0f, 1.0f, w, (float) getHeight() - 3.0f, corner);

    g.setColour (outlineColour);
    // The outline is one pixel taller than the fill and shows as an edge below it; the inner
    // outline then traces the fill exactly.
    g.drawRoundedRectangle (1.0f, 1.0f, w, (float) getHeight() - 2.0f, corner, 1.0f);

    g.setColour (innerOutlineColour);
    g.drawRoundedRectangle (1.0f, 1.0f, w, (float) getHeight() - 3.0f, corner, 1.0f);
}
} // namespace corvel
