#include "KnobRenderer.h"

#include <cmath>

namespace
{
juce::Point<float> polar (juce::Point<float> centre, float radius, float angle)
{
    return { centre.x + radius * std::cos (angle), centre.y + radius * std::sin (angle) };
}

void ring (juce::Graphics& g, float x, float y, float w, float h, float thickness)
{
    g.drawEllipse (x, y, w, h, thickness);
}

void strokeSegment (juce::Graphics& g, juce::Point<float> a, juce::Point<float> b, float thickness)
{
    juce::Path p;
    p.startNewSubPath (a);
    p.lineTo (b);
    g.strokePath (p, juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

constexpr float quarterTurn = 1.5707964f;  // juce::Path arcs start at 12 o'clock
} // namespace

KnobRenderer::Geometry KnobRenderer::geometryFor (juce::Rectangle<float> area)
{
    const float w = std::max (0.0f, area.getWidth() - 2.0f);
    const float h = std::max (0.0f, area.getHeight() - 2.0f);
    Geometry geo;
    geo.diameter = (w == 0.0f || h == 0.0f) ? 0.0f : std::min (w, h);
    geo.centre = { area.getX() + 1.0f + w / 2.0f, area.getY() + 1.0f + h / 2.0f };
    return geo;
}

float KnobRenderer::angleFor (const Style& style, float proportion)
{
    return style.startAngle + (style.endAngle - style.startAngle) * proportion;
}

void KnobRenderer::render (juce::Graphics& g, const Style& style, juce::Rectangle<float> area, float proportion)
{
    if (area.getWidth() <= 0.0f || area.getHeight() <= 0.0f)
        return;

    const auto geo = geometryFor (area);
    proportion = juce::jlimit (0.0f, 1.0f, proportion);
    drawTicksAndDots (g, style, geo, proportion);
    drawBody (g, style, geo);
    drawValueArc (g, style, geo, proportion);
    drawHub (g, style, geo);
    drawPointer (g, style, geo, proportion);
    drawCentreCap (g, style, geo);
}

void KnobRenderer::drawTicksAndDots (juce::Graphics& g, const Style& s, Geometry geo, float p)
{
    const float d = geo.diameter;
    if (s.showEndDots)
    {
        const float dd = 2.0f * s.endDotRadius * d;
        for (const float angle : { s.startAngle, s.endAngle })
        {
            const auto c = polar (geo.centre, s.endDotDistance * d, angle);
            const auto box = juce::Rectangle<float> (dd, dd).withCentre (c);
            g.setColour (s.endDotShadowColour);
            g.fillEllipse (box.translated (0.0f, 0.8f));
            g.setColour (s.endDotColour);
            g.fillEllipse (box);
        }
    }

    if (! s.showTicks || s.tickCount < 1)
        return;

    float f0 = 0.0f, f1 = 1.0f;
    if (s.showEndDots && s.insetTicks)
    {
        const float k = 1.0f / (float) (s.tickCount + 1);
        f0 = k + std::max (s.tickInset, 0.0f);
        f1 = 1.0f - k - std::max (s.tickInset, 0.0f);
    }

    const float outer = s.tickOuterRadius * d;
    const float inner = (s.tickOuterRadius - s.tickLength) * d;
    const float t = std::max (s.tickThickness * d, 1.0f);
    for (int i = 0; i < s.tickCount; ++i)
    {
        const float step = s.tickCount == 1 ? 0.5f : (float) i / (float) (s.tickCount - 1);
        const float f = f0 + (f1 - f0) * step;
        const float angle = angleFor (s, f);
        const auto a = polar (geo.centre, inner, angle);
        const auto b = polar (geo.centre, outer, angle);

        g.setColour (s.tickShadowColour);
        g.drawLine ({ a.translated (0.0f, 0.7f), b.translated (0.0f, 0.7f) }, t);

        auto colour = s.tickColour;
        if (s.passedTickTint > 0.0f && f <= p)
            colour = colour.interpolatedWith (s.accentColour, s.passedTickTint);
        g.setColour (colour);
        g.drawLine ({ a, b }, t);
    }
}

void KnobRenderer::drawBody (juce::Graphics& g, const Style& s, Geometry geo)
{
    const float d = geo.diameter;
    const float b = s.bodySize * d;
    const float bx = geo.centre.x - b / 2.0f, by = geo.centre.y - b / 2.0f;

    g.setColour (s.bodyShadowColour);
    g.fillEllipse (bx, by + 0.022f * d, b, b);

    juce::ColourGradient body (s.bodyTopColour, bx + 0.24f * b, by + 0.14f * b,
                               s.bodyBottomColour, bx + b, by + b, false);
    body.addColour (0.5, s.bodyMidColour);
    g.setGradientFill (body);
    g.fillEllipse (bx, by, b, b);

    const float ri = s.rimInset * d, rt = s.rimThickness * d;
    const float rimSize = std::max (0.0f, b - 2.0f * ri);
    g.setColour (s.rimColour);
    ring (g, bx + ri, by + ri, rimSize, rimSize, rt);
    g.setColour (s.rimHighlightColour);
    ring (g, bx + ri, by + ri - 0.4f, rimSize, rimSize, 0.38f * rt);

    g.setColour (s.bodyHighlightColour);
    g.fillEllipse (bx + 0.18f * b, by + 0.09f * b, std::max (0.0f, b - 0.36f * b), 0.14f * b);

    g.setColour (s.bodyOutlineColour);
    ring (g, bx, by, b, b, 1.0f);
}

void KnobRenderer::drawValueArc (juce::Graphics& g, const Style& s, Geometry geo, float p)
{
    if (! s.showValueArc)
        return;

    const float d = geo.diameter;
    const float b = s.bodySize * d;
    const float ringSize = std::max (0.0f, b - 2.0f * s.arcInset * d);
    const float at = std::max (s.arcThickness * d, 1.0f);

    if (! s.arcMode)
    {
        const auto box = juce::Rectangle<float> (ringSize, ringSize).withCentre (geo.centre);
        g.setColour (s.arcBackgroundColour);
        ring (g, box.getX(), box.getY(), ringSize, ringSize, at);
        g.setColour (s.accentColour);
        ring (g, box.getX(), box.getY(), ringSize, ringSize, at);
        return;
    }

    const float r = ringSize / 2.0f;
    const juce::PathStrokeType stroke (at, juce::PathStrokeType::curved,
                                       s.roundArcEnds ? juce::PathStrokeType::rounded : juce::PathStrokeType::butt);
    auto strokeArc = [&] (float from, float to, juce::Colour colour) {
        juce::Path arc;
        arc.addCentredArc (geo.centre.x, geo.centre.y, r, r, 0.0f, from + quarterTurn, to + quarterTurn, true);
        g.setColour (colour);
        g.strokePath (arc, stroke);
    };

    strokeArc (s.startAngle, s.endAngle, s.arcBackgroundColour);

    const float v = angleFor (s, p);
    if (s.bipolar)
    {
        const float sweep = s.endAngle - s.startAngle;
        const float m = s.startAngle + sweep * 0.5f;
        if (p > 0.501f)
            strokeArc (m, v, s.accentColour);
        else if (p < 0.499f)
            strokeArc (v, m, s.accentColour);
        else if (std::abs (p - 0.5f) <= 0.0025f)
            strokeArc (m - 0.002f * std::abs (sweep), m + 0.002f * std::abs (sweep), s.accentColour);
    }
    else if (p > 0.0f)
    {
        strokeArc (s.startAngle, v, s.accentColour);
    }
}

void KnobRenderer::drawHub (juce::Graphics& g, const Style& s, Geometry geo)
{
    const float d = geo.diameter;
    const float hd = std::max (0.0f, s.bodySize * d - 2.0f * s.hubInset * d);
    const float hx = geo.centre.x - hd / 2.0f, hy = geo.centre.y - hd / 2.0f;

    g.setColour (s.hubShadowColour);
    g.fillEllipse (hx, hy + 0.012f * d, hd, hd);
    g.setColour (s.hubRingColour);
    const float ringSize = std::max (0.0f, hd + 0.02f * d);
    ring (g, hx - 0.01f * d, hy - 0.01f * d, ringSize, ringSize, 0.02f * d);

    juce::ColourGradient hub (s.hubTopColour, hx + 0.5f * hd - 0.18f * hd, hy + 0.18f * hd,
                              s.hubBottomColour, hx + 0.5f * hd + 0.38f * hd, hy + hd, false);
    hub.addColour (0.55, s.hubMidColour);
    g.setGradientFill (hub);
    g.fillEllipse (hx, hy, hd, hd);

    g.setColour (s.hubHighlightColour);
    g.fillEllipse (hx + 0.18f * hd, hy + 0.13f * hd, std::max (0.0f, hd - 0.36f * hd), 0.18f * hd);
    g.setColour (s.hubOutlineColour);
    ring (g, hx, hy, hd, hd, 1.0f);
}

void KnobRenderer::drawPointer (juce::Graphics& g, const Style& s, Geometry geo, float p)
{
    const float d = geo.diameter;
    const float pt = std::max (s.pointerThickness * d, 2.0f);
    const float v = angleFor (s, p);
    const float ps = s.pointerStart * d;
    float pe = (s.pointerStart + s.pointerLength) * d;
    if (s.showTicks)
        pe = std::min (pe, (s.tickOuterRadius - s.tickLength) * d - s.pointerTickGap * d);
    pe = std::max (pe, pt + ps);

    const auto p1 = polar (geo.centre, ps, v);
    const auto p2 = polar (geo.centre, pe, v);
    const juce::Point<float> shadowOffset (0.8f, 1.0f);

    g.setColour (s.pointerShadowColour);
    strokeSegment (g, p1 + shadowOffset, p2 + shadowOffset, pt + 1.0f);
    g.setColour (s.pointerColour);
    strokeSegment (g, p1, p2, pt);
    g.setColour (s.pointerCoreColour);
    strokeSegment (g, p1, p2, 0.32f * pt);
}

void KnobRenderer::drawCentreCap (juce::Graphics& g, const Style& s, Geometry geo)
{
    if (! s.showCentreCap)
        return;

    const float cr = s.centreCapSize * geo.diameter;
    const auto box = juce::Rectangle<float> (2.0f * cr, 2.0f * cr).withCentre (geo.centre);
    g.setColour (s.centreCapShadowColour);
    g.fillEllipse (box.translated (0.0f, 0.8f));
    g.setColour (s.centreCapColour);
    g.fillEllipse (box);

    const float inner = std::max (0.0f, 2.0f * cr - 0.64f * cr);
    const auto innerBox = juce::Rectangle<float> (box.getX() + 0.32f * cr, box.getY() + 0.32f * cr, inner, inner);
    g.setGradientFill (juce::ColourGradient (s.centreCapTopColour, innerBox.getX() + 0.3f * inner, innerBox.getY() + 0.2f * inner,
                                             s.centreCapBottomColour, innerBox.getRight(), innerBox.getBottom(), false));
    g.fillEllipse (innerBox);
    g.setColour (s.centreCapOutlineColour);
    ring (g, box.getX(), box.getY(), box.getWidth(), box.getHeight(), 1.0f);
}
