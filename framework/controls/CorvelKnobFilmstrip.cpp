/*
 * Sets up the knob's filmstrip and steps through it. setFilmstrip stores the image and frame
 * count, then updateSize derives the size of one frame, or the vector size for vector styles,
 * before the label and layout follow. getFrameIndex maps the current value onto frames 0 to
 * lastFrame. nextFrame and previousFrame move one frame with wraparound by turning the index back
 * into a value.
 */
#include "framework/controls/CorvelKnob.h"

#include <cmath>

namespace corvel
{
void CorvelKnob::setFilmstrip (const juce::Image& image, int frames, bool horizontal)
{
    filmstrip = image;
    numFrames = frames;
    // lastFrame is never negative, so 0 frames also gives 0.
    lastFrame = juce::jmax (0, frames - 1);
    horizontalFrames = horizontal;
    updateSize();

    if (popupMode == 0)
        setupLabel();
    else
        valueLabel.setVisible (false);

    relayout();
    repaint();
}

void CorvelKnob::useFilmstrip (bool relayoutNow)
{
    styleMode = 0;
    updateFrameSize();

    if (relayoutNow)
        relayout();

    repaint();
}

void CorvelKnob::updateFrameSize()
{
    imageWidth = filmstrip.isValid() ? filmstrip.getWidth() : 0;
    imageHeight = filmstrip.isValid() ? filmstrip.getHeight() : 0;

    if (filmstrip.isValid() && numFrames > 0)
    {
        // Integer division drops leftover pixels; e.g. a 500-px strip of 4 horizontal frames gives
        // 125-px frames.
        frameWidth = horizontalFrames ? imageWidth / numFrames : imageWidth;
        frameHeight = horizontalFrames ? imageHeight : imageHeight / numFrames;
    }
    else
    {
        // Without a valid image or frames, every frame counter resets to 0, so drawing and frame
        // stepping bail out.
        frameWidth = frameHeight = numFrames = lastFrame = 0;
    }
}

void CorvelKnob::updateSize()
{
    if (isVectorStyle())
        applyVectorSize();
    else
        updateFrameSize();
}

void CorvelKnob::setImageScale (int divisor)
{
    // The scale divisor is clamped to 1–3 before sizes, layout and the lock badge are redone.
    imageScale = juce::jlimit (1, 3, divisor);
    updateSize();
    relayout();
    refreshLockIcon();
}

void CorvelKnob::nextFrame()
{
    if (numFrames < 2)
        return;

    const auto index = getFrameIndex() >= lastFrame ? 0 : getFrameIndex() + 1;
    // No notification is sent, so listeners are not told of this step; only the label is
    // refreshed.
    setValue (proportionOfLengthToValue ((double) index / lastFrame), juce::dontSendNotification);
    labelShowsValue();
}

void CorvelKnob::previousFrame()
{
    if (numFrames < 2)
        return;

    const auto index = getFrameIndex() <= 0 ? lastFrame : getFrameIndex() - 1;
    setValue (proportionOfLengthToValue ((double) index / lastFrame), juce::dontSendNotification);
    labelShowsValue();
}

int CorvelKnob::getFrameIndex() const
{
    if (valueRange == 0.0 || lastFrame <= 0 || getMaximum() <= getMinimum())
        return 0;

    const auto p = juce::jlimit (0.0, 1.0, const_cast<CorvelKnob*> (this)->valueToProportionOfLength (getValue()));
    // The small epsilon keeps a product that lands a hair under a whole number from dropping a
    // frame; e.g. p = 0.75 with lastFrame 4 gives frame 3.
    return juce::jlimit (0, lastFrame, (int) std::floor (p * lastFrame + 1e-6));
}
} // namespace corvel
