/*
 * Paints the knob either as a vector drawing or as one frame cut from a filmstrip image, after
 * working out the knob's rectangle and a 0–1 draw position. paint passes getKnobArea and
 * getDrawProportion to drawKnob. When a frame source callback is set, its rounded result replaces
 * the value's position, both in the proportion and in the frame chosen.
 */
#include "framework/controls/CorvelKnob.h"

#include <cmath>

namespace corvel
{
float CorvelKnob::getDrawProportion() const
{
    auto p = 0.0;

    // With an empty or inverted range the value has no position, so the result is 0 unless a frame
    // source can still supply one.
    if (getMaximum() > getMinimum())
        p = const_cast<CorvelKnob*> (this)->valueToProportionOfLength (getValue());
    else if (! (useFrameSource && frameSource))
        return 0.0f;

    if (useFrameSource && frameSource)
    {
        // The step count comes from the parameter when there is one, else from the frame count;
        // e.g. 5 steps and a source returning 2.4 give round(2.4)/4 = 0.5.
        const auto n = parameter != nullptr ? parameter->getNumSteps() : lastFrame + 1;
        if (n > 1)
            p = std::round (frameSource()) / (double) (n - 1);
    }

    return (float) juce::jlimit (0.0, 1.0, p);
}

juce::Rectangle<float> CorvelKnob::getKnobArea() const
{
    const auto scale = (float) imageScale;

    // Filmstrip knobs take one frame's size divided by imageScale, e.g. 96×96 frames at scale 2
    // give a 48×48 area.
    if (! isVectorStyle())
        return { knobX, 0.0f, (float) frameWidth / scale, (float) frameHeight / scale };

    // Vector knobs leave room below for the label only when popupMode is 0: 16 px plus the gap
    // divided by the scale, with the divisor held at least 1.
    const auto labelRoom = popupMode == 0 ? 16.0f + labelGap / (float) juce::jmax (1, imageScale) : 0.0f;
    return { knobX, 0.0f, juce::jmax (0.0f, (float) getWidth() - 2.0f * knobX), juce::jmax (0.0f, (float) getHeight() - labelRoom) };
}

void CorvelKnob::paint (juce::Graphics& g)
{
    drawKnob (g, getKnobArea(), getDrawProportion());
}

bool CorvelKnob::drawKnob (juce::Graphics& g, juce::Rectangle<float> area, float proportion)
{
    if (isVectorStyle())
    {
        auto style = knobStyle;
        // Hover and drag brighten accent and pointer on a copy, so knobStyle itself is unchanged.
        if (isMouseOverOrDragging())
        {
            style.accentColour = style.accentColour.brighter (0.05f);
            style.pointerColour = style.pointerColour.brighter (0.05f);
        }

        renderVectorKnob (g, style, isEnabled(), area, proportion);
        drawValueText (g, style, area);
        return true;
    }

    // Returns false and draws nothing when there is no usable filmstrip or frame size.
    if (! filmstrip.isValid() || numFrames < 1 || frameWidth <= 0 || frameHeight <= 0)
        return false;

    auto index = getFrameIndex();
    if (useFrameSource && frameSource)
        index = juce::jlimit (0, lastFrame, (int) std::round (frameSource()));

    // Frames sit side by side or stacked, so the source offset is the index times one frame's
    // width or height.
    const auto sx = horizontalFrames ? index * frameWidth : 0;
    const auto sy = horizontalFrames ? 0 : index * frameHeight;

    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImage (filmstrip,
                 (int) area.getX(), (int) area.getY(), (int) area.getWidth(), (int) area.getHeight(),
                 sx, sy, frameWidth, frameHeight, false);
    return true;
}
} // namespace corvel
