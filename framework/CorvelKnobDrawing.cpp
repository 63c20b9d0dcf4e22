#include "framework/CorvelKnob.h"

namespace corvel
{
float CorvelKnob::getDrawProportion() const
{
    if (getMaximum() <= getMinimum())
        return 0.0f;

    return (float) juce::jlimit (0.0, 1.0, const_cast<CorvelKnob*> (this)->valueToProportionOfLength (getValue()));
}

juce::Rectangle<float> CorvelKnob::getKnobArea() const
{
    const auto scale = (float) imageScale;
    return { knobX, 0.0f, (float) frameWidth / scale, (float) frameHeight / scale };
}

void CorvelKnob::paint (juce::Graphics& g)
{
    drawKnob (g, getKnobArea(), getDrawProportion());
}

bool CorvelKnob::drawKnob (juce::Graphics& g, juce::Rectangle<float> area, float)
{
    if (! filmstrip.isValid() || numFrames < 1 || frameWidth <= 0 || frameHeight <= 0)
        return false;

    const auto index = getFrameIndex();
    const auto sx = horizontalFrames ? index * frameWidth : 0;
    const auto sy = horizontalFrames ? 0 : index * frameHeight;

    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImage (filmstrip,
                 (int) area.getX(), (int) area.getY(), (int) area.getWidth(), (int) area.getHeight(),
                 sx, sy, frameWidth, frameHeight, false);
    return true;
}

} // namespace corvel
