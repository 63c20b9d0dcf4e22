/*
 * Draws a round button wholly in code: a drop shadow when off, a dark rim, a gradient face with a
 * highlight and outlines, and one of five vector icons. It reuses CorvelButton's setup paths with
 * blank square images of the diameter so the base class sizes the button, then forces
 * click-toggling in both modes. All sizes in paintButton derive from the diameter scaled by the
 * ratio of the current bounds to the remembered picture size, so the drawing follows later
 * resizes.
 */
#include "framework/controls/CorvelCircularButton.h"

#include <cmath>

namespace corvel
{
namespace
{
juce::Image transparentImage (int side)
{
    // A cleared ARGB image is fully transparent; it only gives the base class a valid size, and
    // paintButton never draws it.
    return juce::Image (juce::Image::ARGB, side, side, true);
}
} // namespace

CorvelCircularButton::CorvelCircularButton()
{
    setClickingTogglesState (true);
    // Remembered size equals the diameter, so the drawing scale starts at 1.
    imageWidth = imageHeight = diameter;
}

int CorvelCircularButton::usableDiameter (int requested) noexcept
{
    // At least 18, then even values are bumped by one: 10 gives 19, 20 gives 21, 25 stays 25.
    const auto d = juce::jmax (18, requested);
    return d % 2 == 0 ? d + 1 : d;
}

void CorvelCircularButton::setIconKind (int kind)
{
    // Repaints only when the kind actually changes.
    if (kind != iconKind)
    {
        iconKind = kind;
        repaint();
    }
}

void CorvelCircularButton::setupCircular (int x, int y, int newIconKind, juce::Button::Listener* listener, int newDiameter)
{
    setIconKind (newIconKind);
    // The diameter is set before setup so the blank images take its size.
    diameter = usableDiameter (newDiameter);
    setup (transparentImage (diameter), transparentImage (diameter), x, y, listener);
    // setup turns click-toggling off, so it is turned back on here.
    setClickingTogglesState (true);
}

void CorvelCircularButton::setupCircularWithParameter (juce::AudioProcessorParameter* p, int x, int y, int newIconKind, int newDiameter)
{
    setIconKind (newIconKind);
    diameter = usableDiameter (newDiameter);
    setupWithParameter (p, transparentImage (diameter), transparentImage (diameter), x, y);
    setClickingTogglesState (true);
}

void CorvelCircularButton::setDiameter (int newDiameter, bool applyNow)
{
    diameter = usableDiameter (newDiameter);
    imageWidth = imageHeight = diameter;

    // An unplaced button with empty bounds stays empty unless applyNow asks for the size.
    if (applyNow || ! getBounds().isEmpty())
        setBounds (getX(), getY(), diameter, diameter);

    repaint();
}

void CorvelCircularButton::setCustomColour (juce::Colour colour)
{
    customColour = colour;
    useCustomColour = true;
    repaint();
}

void CorvelCircularButton::clearCustomColour()
{
    useCustomColour = false;
    repaint();
}

void CorvelCircularButton::paintButton (juce::Graphics& g, bool, bool)
{
    // Disabled buttons draw every layer at 45% alpha.
    const auto a = isEnabled() ? 1.0f : 0.45f;
    const auto on = getToggleState();
    // s scales the remembered picture size to the current bounds: diameter 21 in 42 x 42 bounds
    // gives s = 2 and D = (21 - 1) * 2 = 40; the jmax guards against a zero size.
    const auto s = (float) juce::jmin (getWidth(), getHeight()) / (float) juce::jmax (1, juce::jmax (imageWidth, imageHeight));
    const auto D = juce::jmax (1.0f, ((float) diameter - 1.0f) * s);

    // The body is 0.97 D wide, centred horizontally and lifted by 0.03 D + 0.5 px: with D = 40 in
    // 42 px that is 38.8 px at x 1.6, y -0.1.
    const auto side = 0.97f * D;
    const juce::Rectangle<float> body ((float) getWidth() * 0.5f - side * 0.5f,
                                       (float) getHeight() * 0.5f - side * 0.5f - (0.03f * D + 0.5f), side, side);

    // Only the off state gets a shadow, shifted 0.05 D down.
    if (! on)
    {
        g.setColour (juce::Colour (0xff202121).withAlpha (0.45f * a));
        g.fillEllipse (body.translated (0.0f, 0.05f * D));
    }

    g.setColour (juce::Colour (on ? 0xff14110fu : 0xff171717u).withMultipliedAlpha (a));
    g.fillEllipse (body.reduced (0.01f * D));

    // The face is inset 0.08 D on each side: with D = 40 that is 3.2 px, leaving F = 32.4 px.
    const auto face = body.reduced (0.08f * D);
    const auto F = face.getWidth();
    const auto accent = useCustomColour ? customColour : juce::Colour (0xfff6b36d);

    // On: the accent colour (custom when set) brightened at the top and darkened at the bottom;
    // off: a fixed pair; both get a middle stop at 0.55.
    juce::ColourGradient gradient = on
        ? juce::ColourGradient (accent.brighter().withMultipliedAlpha (a), face.getCentreX(), face.getY(),
                                accent.darker().withMultipliedAlpha (a), face.getCentreX(), face.getBottom(), false)
        : juce::ColourGradient (juce::Colour (0xffb8b4ae).withMultipliedAlpha (a), face.getCentreX(), face.getY(),
                                juce::Colour (0xff87837e).withMultipliedAlpha (a), face.getCentreX(), face.getBottom(), false);
    gradient.addColour (0.55, (on ? accent : juce::Colour (0xffa19c96)).withMultipliedAlpha (a));
    g.setGradientFill (gradient);
    g.fillEllipse (face);

    g.setColour (juce::Colours::white.withAlpha ((on ? 0.05f : 0.035f) * a));
    // A highlight band across the upper face: 0.46 F wide and 0.11 F tall, starting 0.27 F in and
    // 0.15 F down.
    g.fillEllipse (face.getX() + 0.27f * F, face.getY() + 0.15f * F, F - 0.54f * F, 0.11f * F);
    g.setColour (juce::Colours::white.withAlpha ((on ? 0.05f : 0.07f) * a));
    g.drawEllipse (face.reduced (0.012f * D), 1.0f);
    g.setColour (juce::Colours::black.withAlpha ((on ? 0.14f : 0.18f) * a));
    g.drawEllipse (face, 1.0f);

    // The icon box sits slightly inside the face, a little more inset vertically than
    // horizontally.
    const auto iconBox = face.reduced (0.04f * D, 0.045f * D);
    drawIcon (g, iconBox, juce::Colour (on ? 0xff1c1610u : 0xff232323u).withMultipliedAlpha (a));
}

void CorvelCircularButton::drawIcon (juce::Graphics& g, juce::Rectangle<float> box, juce::Colour colour) const
{
    juce::Path icon;
    const auto w = box.getWidth(), h = box.getHeight();
    const auto cx = box.getCentreX(), cy = box.getCentreY();
    bool filled = false;

    // Unknown kinds return here, so nothing is drawn.
    switch (iconKind)
    {
        case 0: // power: an open ring with a bar through its gap
            // JUCE arc angles run clockwise from twelve o'clock, so the 1.4 rad gap between 0.7
            // and 2 pi - 0.7 is at the top, where the bar goes.
            icon.addCentredArc (cx, cy + 0.04f * h, 0.26f * w, 0.26f * h, 0.0f, 0.7f, 2.0f * juce::MathConstants<float>::pi - 0.7f, true);
            icon.startNewSubPath (cx, cy - 0.3f * h);
            icon.lineTo (cx, cy);
            break;
        case 1: // play: a triangle
            icon.addTriangle (cx - 0.14f * w, cy - 0.22f * h, cx - 0.14f * w, cy + 0.22f * h, cx + 0.24f * w, cy);
            filled = true;
            break;
        case 2: // saturation curve
            // 21 points from t = 0 to 1 across 0.16 w to 0.84 w; dividing by tanh(2.65) makes the
            // ends land exactly 0.27 h from the centre: t = 0 at cy + 0.27 h, t = 0.5 at cy, t = 1
            // at cy - 0.27 h.
            for (int i = 0; i <= 20; ++i)
            {
                const auto t = (float) i / 20.0f;
                const auto x = box.getX() + w * (0.16f + 0.68f * t);
                const auto y = cy - std::tanh (2.65f * (2.0f * t - 1.0f)) / std::tanh (2.65f) * 0.27f * h;
                if (i == 0)
                    icon.startNewSubPath (x, y);
                else
                    icon.lineTo (x, y);
            }
            break;
        case 3: // dice: a rounded square with two pips
            icon.addRoundedRectangle (cx - 0.24f * w, cy - 0.24f * h, 0.48f * w, 0.48f * h, 0.08f * w);
            icon.addEllipse (cx - 0.13f * w, cy - 0.13f * h, 0.08f * w, 0.08f * h);
            icon.addEllipse (cx + 0.05f * w, cy + 0.05f * h, 0.08f * w, 0.08f * h);
            break;
        case 4: // cross
            icon.startNewSubPath (cx - 0.2f * w, cy - 0.2f * h);
            icon.lineTo (cx + 0.2f * w, cy + 0.2f * h);
            icon.startNewSubPath (cx + 0.2f * w, cy - 0.2f * h);
            icon.lineTo (cx - 0.2f * w, cy + 0.2f * h);
            break;
        default:
            return;
    }

    // Stroke width is 8% of the box width, never under 1 px.
    const juce::PathStrokeType stroke (juce::jmax (1.0f, 0.08f * w), juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    // With a radius of 0 this is the same path; both passes draw it.
    const auto shadow = icon.createPathWithRoundedCorners (0.0f);

    // Pass 0 draws a black copy at 30% of the icon's alpha, shifted 0.45 px down as a shadow; pass
    // 1 draws the icon on top. Filled icons are filled, the rest stroked.
    for (int pass = 0; pass < 2; ++pass)
    {
        g.setColour (pass == 0 ? juce::Colours::black.withAlpha (0.3f * colour.getFloatAlpha()) : colour);
        const auto transform = pass == 0 ? juce::AffineTransform::translation (0.0f, 0.45f) : juce::AffineTransform();

        if (filled)
            g.fillPath (shadow, transform);
        else
            g.strokePath (shadow, stroke, transform);
    }
}
} // namespace corvel
