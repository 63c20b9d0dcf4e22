/*
 * Draws a sliding on/off switch in code instead of from images, on top of the image-button base it
 * extends. The setup calls set the size first, then pass blank images of that size to the base
 * setup, and make sure clicks flip the state. paintButton picks the thumb side and colour from the
 * toggle state.
 */
#include "framework/controls/CorvelSwitch.h"

namespace corvel
{
namespace
{
juce::Image transparentImage (int w, int h)
{
    // Both sides are at least 1 pixel, and the image is cleared to transparent, so the base class
    // gets valid images that draw nothing.
    return juce::Image (juce::Image::ARGB, juce::jmax (1, w), juce::jmax (1, h), true);
}

void fillPill (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour c)
{
    g.setColour (c);
    // A corner radius of half the height gives fully round ends.
    g.fillRoundedRectangle (r, r.getHeight() * 0.5f);
}
} // namespace

CorvelSwitch::CorvelSwitch()
{
    setClickingTogglesState (true);
    // Matches the base image size to the default 38x21 switch before any setup call.
    imageWidth = switchWidth;
    imageHeight = switchHeight;
}

void CorvelSwitch::setSwitchSize (int w, int h, bool applyNow)
{
    // Both sides are raised to at least 12 pixels.
    switchWidth = imageWidth = juce::jmax (12, w);
    switchHeight = imageHeight = juce::jmax (12, h);

    // Resizes at once when asked, or when the switch already has bounds, so a placed switch tracks
    // its new size.
    if (applyNow || ! getBounds().isEmpty())
        setBounds (getX(), getY(), switchWidth, switchHeight);

    repaint();
}

void CorvelSwitch::setupSwitch (int x, int y, juce::Button::Listener* listener, int w, int h)
{
    setSwitchSize (w, h, false);
    setup (transparentImage (switchWidth, switchHeight), transparentImage (switchWidth, switchHeight), x, y, listener);
    // Clicking is set to toggle again after the base setup, so the switch flips on click.
    setClickingTogglesState (true);
}

void CorvelSwitch::setupSwitchWithParameter (juce::AudioProcessorParameter* p, int x, int y, int w, int h)
{
    setSwitchSize (w, h, false);
    setupWithParameter (p, transparentImage (switchWidth, switchHeight), transparentImage (switchWidth, switchHeight), x, y);
    setClickingTogglesState (true);
}

void CorvelSwitch::setColours (juce::Colour thumbOff, juce::Colour thumbOn, juce::Colour track)
{
    thumbOffColour = thumbOff;
    thumbOnColour = thumbOn;
    trackColour = track;
    repaint();
}

void CorvelSwitch::setThumbOffColour (juce::Colour c) { thumbOffColour = c; repaint(); }
void CorvelSwitch::setThumbOnColour (juce::Colour c)  { thumbOnColour = c; repaint(); }
void CorvelSwitch::setTrackColour (juce::Colour c)    { trackColour = c; repaint(); }
void CorvelSwitch::setFrameColour (juce::Colour c)    { frameColour = c; repaint(); }
void CorvelSwitch::setShadowVisible (bool shouldShow) { shadowVisible = shouldShow; repaint(); }

void CorvelSwitch::paintButton (juce::Graphics& g, bool isHighlighted, bool isDown)
{
    const auto a = isEnabled() ? 1.0f : 0.5f;
    const auto bounds = getLocalBounds().toFloat().reduced (0.5f);
    // For the default 38x21 switch, W=37 and H=20; the frame is then 18 pixels tall and the track
    // 15.6.
    const auto W = (float) getWidth() - 1.0f, H = (float) getHeight() - 1.0f;
    const auto x = bounds.getX(), y = bounds.getY();

    // The frame is 2 pixels shorter than the height, which leaves room for the shadow below it.
    const juce::Rectangle<float> outer (x, y, W, H - 2.0f);
    const auto inner = juce::Rectangle<float> (x + 1.2f, y + 1.2f, juce::jmax (0.0f, W - 2.4f), juce::jmax (0.0f, H - 2.0f - 2.4f));

    if (shadowVisible)
        fillPill (g, juce::Rectangle<float> (inner.getX() - 1.0f, inner.getY() + 2.0f, inner.getWidth() + 2.0f, inner.getHeight()),
                  trackColour.brighter (0.15f).withMultipliedAlpha (a));

    fillPill (g, outer, frameColour.withMultipliedAlpha (a));
    fillPill (g, inner, trackColour.withMultipliedAlpha (a));

    const auto on = getToggleState();
    // The thumb diameter is the track height less 2, so it sits 1 pixel inside the track: 13.6
    // pixels at the default size.
    const auto d = juce::jmax (0.0f, inner.getHeight() - 2.0f);
    // An on switch puts the thumb at the right end of the track, an off switch at the left.
    const auto thumbX = on ? inner.getRight() - 1.0f - d : inner.getX() + 1.0f;
    const juce::Rectangle<float> thumb (thumbX, inner.getY() + 1.0f, d, d);

    auto thumbColour = on ? thumbOnColour : thumbOffColour;
    if (isHighlighted || isDown)
        thumbColour = thumbColour.brighter (0.02f);

    g.setColour (thumbColour.withMultipliedAlpha (a));
    g.fillEllipse (thumb);
    g.setColour (frameColour.withAlpha (0.1f * a));
    g.drawEllipse (thumb, 0.8f);
    g.setColour (juce::Colours::white.withAlpha (0.045f * a));
    g.fillEllipse (thumb.getX() + 0.22f * d, thumb.getY() + 0.13f * d, d - 0.44f * d, 0.14f * d);
}
} // namespace corvel
