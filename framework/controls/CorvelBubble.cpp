/*
 * Draws a text bubble on top of other components, with an optional arrow on its top edge. It
 * starts hidden and fully transparent. A click while it shows fades it out over 300 ms and sends a
 * change message, so the owner learns it was dismissed.
 */
#include "framework/controls/CorvelBubble.h"

#include "framework/look/CorvelLookAndFeel.h"

namespace corvel
{
CorvelBubble::CorvelBubble()
{
    setAlwaysOnTop (true);
    setAlpha (0.0f);
    setVisible (false);
}

CorvelBubble::~CorvelBubble() = default;

void CorvelBubble::mouseDown (const juce::MouseEvent&)
{
    // A bubble that has already faded out ignores clicks, so no second change message goes out.
    if (getAlpha() <= 0.0f)
        return;

    animator.fadeOut (this, 300);
    sendChangeMessage();
}

juce::Path CorvelBubble::getOutline() const
{
    auto box = getLocalBounds().toFloat().reduced (0.5f);

    juce::Path path;
    if (! showArrow)
    {
        path.addRoundedRectangle (box, 4.0f);
        return path;
    }

    // The tip sits above the body's centre, and the base, 2 * arrowHeight wide, lies half a pixel
    // inside the body so no seam shows. For a 100-pixel-wide bubble the tip is at x 50.
    const auto tip = box.getCentreX();
    box.removeFromTop (arrowHeight);
    path.addRoundedRectangle (box, 4.0f);

    juce::Path arrow;
    arrow.addTriangle (tip - arrowHeight, box.getY() + 0.5f, tip + arrowHeight, box.getY() + 0.5f,
                       tip, box.getY() - arrowHeight);
    path.addPath (arrow);
    return path;
}

void CorvelBubble::paint (juce::Graphics& g)
{
    auto& lf = getLookAndFeel();
    const auto outline = getOutline();

    g.setColour (lf.findColour (juce::BubbleComponent::backgroundColourId));
    g.fillPath (outline);
    g.setColour (lf.findColour (juce::BubbleComponent::outlineColourId));
    g.strokePath (outline, juce::PathStrokeType (1.0f));

    auto textArea = getLocalBounds();
    if (showArrow)
        textArea.removeFromTop ((int) arrowHeight);

    g.setFont (CorvelLookAndFeel::withOpenSans (font));
    g.setColour (findColour (juce::TooltipWindow::textColourId, true));
    // A text may hold line breaks; each line stays a line of its own.
    const auto lines = juce::StringArray::fromLines (text).size();
    g.drawFittedText (text, textArea, juce::Justification::centred, juce::jmax (1, lines));
}
} // namespace corvel
