/*
 * Paints the browser's icon buttons in code, choosing the glyph by iconKind: a plus, a minus,
 * three tray-and-arrow glyphs, a bin, a folder, and a sun or crescent for the dark-mode switch.
 * paintButton draws the hover or pressed background, sets the icon colour and builds the glyph
 * from the button's bounds. The anonymous helpers give the arrow and the tray as fractions of a
 * rectangle, so those glyphs scale with the button, and the toggle state picks sun or crescent.
 */
#include "presets/PresetBrowserIconButton.h"

namespace corvel
{
namespace
{
// An upward arrow: a shaft 16% of the width from 20% to 62% of the height, topped by a triangle
// from 8% to 30%, centred at 50%.
juce::Path arrowWithoutTray (juce::Rectangle<float> a)
{
    const auto w = a.getWidth(), h = a.getHeight();
    juce::Path p;
    p.addRoundedRectangle (a.getX() + 0.42f * w, a.getY() + 0.2f * h, 0.16f * w, 0.42f * h, 0.072f * w);
    p.addTriangle (a.getX() + 0.5f * w, a.getY() + 0.08f * h, a.getX() + 0.74f * w, a.getY() + 0.3f * h,
                   a.getX() + 0.26f * w, a.getY() + 0.3f * h);
    return p;
}

// A bar 80% of the width, from 68% to 88% of the height, under the arrow.
void addTray (juce::Path& p, juce::Rectangle<float> a)
{
    const auto w = a.getWidth(), h = a.getHeight();
    p.addRoundedRectangle (a.getX() + 0.1f * w, a.getY() + 0.68f * h, 0.8f * w, 0.2f * h, 0.12f * w);
}
} // namespace

PresetBrowserIconButton::PresetBrowserIconButton (const juce::String& name)
    : juce::Button (name)
{
}

void PresetBrowserIconButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto b = getLocalBounds().toFloat();
    const juce::Rectangle<float> r (b.getX() + 1.0f, b.getY() + 1.0f, juce::jmax (0.0f, b.getWidth() - 2.0f),
                                    juce::jmax (0.0f, b.getHeight() - 2.0f));
    const auto cx = r.getCentreX(), cy = r.getCentreY();

    if (highlighted || down)
    {
        g.setColour (hoverColour.withMultipliedAlpha (down ? 0.95f : 0.72f));
        g.fillRoundedRectangle (r, 4.0f);
    }

    g.setColour (down ? pressedIconColour : iconColour);

    // a is r inset 0.5 px, unclamped; d is r inset 2.5 px, which drawArrowIcon widens by 2 px a
    // side, so arrow icons end up exactly in a like the other glyphs.
    const juce::Rectangle<float> a (r.getX() + 0.5f, r.getY() + 0.5f, r.getWidth() - 1.0f, r.getHeight() - 1.0f);
    const juce::Rectangle<float> d (r.getX() + 2.5f, r.getY() + 2.5f, juce::jmax (0.0f, r.getWidth() - 5.0f),
                                    juce::jmax (0.0f, r.getHeight() - 5.0f));
    // Glyphs built on the unclamped a are drawn only when r exceeds 5 px each way.
    const bool roomForGlyph = r.getWidth() > 5.0f && r.getHeight() > 5.0f;
    const auto w = a.getWidth(), h = a.getHeight();

    switch (iconKind)
    {
        // The plus and minus are fixed 10 px strokes about the centre and do not scale.
        case 0:
            g.drawLine (cx - 5.0f, cy, cx + 5.0f, cy, 1.8f);
            g.drawLine (cx, cy - 5.0f, cx, cy + 5.0f, 1.8f);
            break;

        case 1:
            g.drawLine (cx - 5.0f, cy, cx + 5.0f, cy, 1.8f);
            break;

        case 2:
            // Tray and arrow turn together by a quarter turn about their centre.
            drawArrowIcon (g, d, juce::MathConstants<float>::halfPi);
            break;

        case 3:
            if (roomForGlyph)
            {
                juce::Path tray;
                addTray (tray, a);
                g.fillPath (tray);
                auto arrow = arrowWithoutTray (a);
                // A half turn points the arrow down (shaft 38% to 80%, tip at 92%); moving it up
                // by 30% of the height puts the tip at 62%, just above the unrotated tray at 68%.
                arrow.applyTransform (juce::AffineTransform::rotation (juce::MathConstants<float>::pi, a.getCentreX(), a.getCentreY())
                                          .translated (0.0f, -0.3f * h));
                g.fillPath (arrow);
            }
            break;

        case 4:
            drawArrowIcon (g, d, 0.0f);
            break;

        case 5:
            if (roomForGlyph)
            {
                juce::Path bin;
                // Body, lid and handle as three rounded rectangles in one path.
                bin.addRoundedRectangle (a.getX() + 0.18f * w, a.getY() + 0.28f * h, 0.64f * w, 0.62f * h, 0.12f * w);
                bin.addRoundedRectangle (a.getX() + 0.12f * w, a.getY() + 0.16f * h, 0.76f * w, 0.14f * h, 0.08f * w);
                bin.addRoundedRectangle (a.getX() + 0.38f * w, a.getY() + 0.06f * h, 0.24f * w, 0.1f * h, 0.08f * w);
                g.fillPath (bin);
            }
            break;

        case 6:
            if (roomForGlyph)
            {
                const auto px = [&] (float f) { return a.getX() + f * w; };
                const auto py = [&] (float f) { return a.getY() + f * h; };
                juce::Path folder;
                // A folder outline with quadratic-rounded corners and a tab on the upper left,
                // ending where the tab slopes into the body.
                folder.startNewSubPath (px (0.1f), py (0.4f));
                folder.lineTo (px (0.1f), py (0.29f));
                folder.quadraticTo (px (0.1f), py (0.2f), px (0.19f), py (0.2f));
                folder.lineTo (px (0.36f), py (0.2f));
                folder.quadraticTo (px (0.42f), py (0.2f), px (0.45f), py (0.25f));
                folder.lineTo (px (0.51f), py (0.34f));
                folder.lineTo (px (0.81f), py (0.34f));
                folder.quadraticTo (px (0.9f), py (0.34f), px (0.9f), py (0.43f));
                folder.lineTo (px (0.9f), py (0.77f));
                folder.quadraticTo (px (0.9f), py (0.86f), px (0.81f), py (0.86f));
                folder.lineTo (px (0.19f), py (0.86f));
                folder.quadraticTo (px (0.1f), py (0.86f), px (0.1f), py (0.77f));
                folder.closeSubPath();
                g.fillPath (folder);
            }
            break;

        case 7:
            drawDarkModeIcon (g, d);
            break;

        default:
            break;
    }
}

void PresetBrowserIconButton::drawArrowIcon (juce::Graphics& g, juce::Rectangle<float> area, float angle)
{
    if (area.getWidth() <= 0.0f || area.getHeight() <= 0.0f)
        return;

    // The area is grown 2 px a side, clamped at zero; an empty area draws nothing.
    const juce::Rectangle<float> a (area.getX() - 2.0f, area.getY() - 2.0f, juce::jmax (0.0f, area.getWidth() + 4.0f),
                                    juce::jmax (0.0f, area.getHeight() + 4.0f));
    juce::Path p;
    addTray (p, a);
    p.addPath (arrowWithoutTray (a));

    if (angle != 0.0f)
        p.applyTransform (juce::AffineTransform::rotation (angle, a.getCentreX(), a.getCentreY()));

    g.fillPath (p);
}

void PresetBrowserIconButton::drawDarkModeIcon (juce::Graphics& g, juce::Rectangle<float> area)
{
    if (area.getWidth() <= 0.0f || area.getHeight() <= 0.0f)
        return;

    const juce::Rectangle<float> b (area.getX() + 1.0f, area.getY() + 1.0f, juce::jmax (0.0f, area.getWidth() - 2.0f),
                                    juce::jmax (0.0f, area.getHeight() - 2.0f));
    const auto bx = b.getCentreX(), by = b.getCentreY();
    const auto m = juce::jmin (b.getWidth(), b.getHeight());

    // On: a sun, a disc of 0.58 radius with eight rays at 45 degree steps from 0.9 to 1.22 radius;
    // for a 16 px area, radius 6.72 gives a disc 7.8 px across and rays from 6.05 to 8.2 px out.
    if (getToggleState())
    {
        const auto radius = 0.42f * m;
        g.fillEllipse (bx - 0.58f * radius, by - 0.58f * radius, 1.16f * radius, 1.16f * radius);

        for (int k = 0; k < 8; ++k)
        {
            const auto angle = (float) k * juce::MathConstants<float>::pi / 4.0f;
            const auto c = std::cos (angle), s = std::sin (angle);
            g.drawLine (bx + 0.9f * radius * c, by + 0.9f * radius * s, bx + 1.22f * radius * c, by + 1.22f * radius * s, 1.3f);
        }
        return;
    }

    // A crescent opening towards the upper right: the disc less a disc moved up and right.
    const auto radius = juce::jmax (0.0f, m - 2.0f) * 0.5f;

    if (radius <= 0.0f)
        return;

    juce::Path disc;
    disc.addEllipse (bx - radius, by - radius, 2.0f * radius, 2.0f * radius);
    juce::Path crescent (disc);
    crescent.addEllipse (bx - 0.55f * radius, by - 1.45f * radius, 2.0f * radius, 2.0f * radius);
    // Even-odd filling makes the ellipses' overlap a hole; clipping to the disc drops the moved
    // ellipse's outer part, leaving the crescent.
    crescent.setUsingNonZeroWinding (false);

    // The saved state restores the clip region once the crescent is drawn.
    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (disc);
    g.fillPath (crescent);
}
} // namespace corvel
