/*
 * Draws the vector-style knob, its value text and the in-place value editor, and sets up that
 * style from a KnobStyle. renderVectorKnob builds every shape from D, the shorter side of the knob
 * area less a one-pixel margin, so each style size is a fraction of that side. drawValueText
 * caches the font height it last applied in valueFontHeight, which updateValueFont resets and
 * getInPlaceEditorBounds and editInPlace read back to size the editor. The setup calls share one
 * order: store the style, set styleMode to 1, square the frame and image sizes, then show or hide
 * the label by popup mode.
 */
#include "framework/controls/CorvelKnob.h"

#include <cmath>

namespace corvel
{
namespace
{
// pointAt measures angles from 3 o'clock, clockwise on screen; adding a quarter turn moves an
// angle into addCentredArc's frame, so an arc from a to b starts and ends where pointAt puts a and
// b.
constexpr float quarterTurn = 1.5707964f;   // juce::Path arcs start at 12 o'clock

juce::Point<float> pointAt (float cx, float cy, float angle, float radius)
{
    // Screen y grows downward, so positive angles turn clockwise.
    return { cx + radius * std::cos (angle), cy + radius * std::sin (angle) };
}

void fillBox (juce::Graphics& g, float x, float y, float w, float h, juce::Colour c)
{
    g.setColour (c);
    g.fillEllipse (x, y, w, h);
}

void ringBox (juce::Graphics& g, float x, float y, float w, float h, float thickness, juce::Colour c)
{
    g.setColour (c);
    g.drawEllipse (x, y, w, h, thickness);
}

void strokeLine (juce::Graphics& g, juce::Point<float> a, juce::Point<float> b, float thickness, juce::Colour c)
{
    juce::Path p;
    p.startNewSubPath (a);
    p.lineTo (b);
    g.setColour (c);
    // Rounded caps extend the line by half the thickness at each end.
    g.strokePath (p, juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void strokeArc (juce::Graphics& g, float cx, float cy, float r, float from, float to, float thickness, bool roundEnds, juce::Colour c)
{
    juce::Path p;
    // The last argument starts a new subpath, so the arc is not joined to anything before it.
    p.addCentredArc (cx, cy, r, r, 0.0f, from + quarterTurn, to + quarterTurn, true);
    g.setColour (c);
    // Butt ends stop exactly at the given angles; rounded ends overshoot by half the thickness.
    g.strokePath (p, juce::PathStrokeType (thickness, juce::PathStrokeType::curved,
                                           roundEnds ? juce::PathStrokeType::rounded : juce::PathStrokeType::butt));
}
} // namespace

CorvelKnob::KnobStyle CorvelKnob::makeKnobStyle (juce::Colour accent)
{
    KnobStyle style;
    // One accent colour drives the value arc, the pointer and the centre cap; the other colours
    // keep KnobStyle's defaults.
    style.accentColour = style.pointerColour = style.centreCapColour = accent;
    style.spareColourB = accent.brighter (0.8f).withAlpha (0.4f);
    return style;
}

void CorvelKnob::applyVectorSize()
{
    // Keeps the side at least one pixel even if size or imageScale is zero.
    const auto side = juce::jmax (1, knobStyle.size * imageScale);
    // Frame and image are the same square, so the image-based layout code sizes the vector knob
    // like a one-frame image.
    frameWidth = frameHeight = imageWidth = imageHeight = side;
}

void CorvelKnob::setKnobStyle (const KnobStyle& style, bool relayoutNow)
{
    knobStyle = style;
    styleMode = 1;
    applyVectorSize();

    // Popup mode 0 shows the value in a label under the knob; every other mode hides it.
    if (popupMode == 0)
        setupLabel();
    else
        valueLabel.setVisible (false);

    if (relayoutNow)
        relayout();

    repaint();
}

void CorvelKnob::setKnobSize (int size, bool relayoutNow)
{
    // A zero or negative size is ignored rather than clamped.
    if (size <= 0)
        return;

    auto style = knobStyle;
    // Sizes below 16 are raised to 16, e.g. 10 gives a 16-pixel knob.
    style.size = juce::jmax (size, 16);
    setKnobStyle (style, relayoutNow);
}

void CorvelKnob::setupWithStyle (juce::AudioProcessorParameter* p, int x, int y, int size, int sliderStyle, KnobStyle style)
{
    // A zero or negative size keeps whatever size the passed style already has.
    style.size = size > 0 ? juce::jmax (size, 16) : style.size;
    attachParameter (p, sliderStyle);
    knobStyle = style;
    styleMode = 1;
    applyVectorSize();

    if (popupMode == 0)
        setupLabel();
    else
        valueLabel.setVisible (false);

    repaint();
    // The 10-pixel gap leaves room for the label, which exists only in popup mode 0.
    labelGap = popupMode == 0 ? 10.0f : 0.0f;
    placeAt (x, y, 0, 0, (int) labelGap);

    if (sliderStyle == juce::Slider::LinearHorizontal || sliderStyle == juce::Slider::LinearVertical)
    {
        // Drag sensitivity is half the control's length along its axis, at least 8: a
        // 100-pixel-wide horizontal slider gets 50.
        const auto s = sliderStyle == juce::Slider::LinearHorizontal ? getWidth() : getHeight();
        setMouseDragSensitivity (juce::jmax (8, s / 2));
    }
}

void CorvelKnob::setFrameSource (bool use, std::function<float()> source)
{
    useFrameSource = use;
    // The source is stored even when use is false.
    frameSource = std::move (source);
    repaint();
}

void CorvelKnob::updateValueFont()
{
    // Prefers the look-and-feel's typeface at the label font's height; with none it falls back to
    // the label font itself.
    if (auto typeface = getLookAndFeel().getTypefaceForFont (labelFont))
        valueFont = juce::Font (typeface).withHeight (labelFont.getHeight());
    else
        valueFont = labelFont;

    // -1 never matches a real height (drawValueText never goes below 6), so the next paint
    // re-applies the height to the new font.
    valueFontHeight = -1.0f;
}

//==============================================================================
void CorvelKnob::renderVectorKnob (juce::Graphics& g, const KnobStyle& s, bool enabled, juce::Rectangle<float> area, float p)
{
    const auto w = area.getWidth(), h = area.getHeight();
    if (w <= 0.0f || h <= 0.0f)
        return;

    // A disabled knob draws every colour at half its alpha.
    const auto a = enabled ? 1.0f : 0.5f;
    const auto col = [a] (juce::Colour c) { return c.withMultipliedAlpha (a); };

    // One pixel of margin on each side. For a 60x50 area, W=58, H=48, D=48, and a bodySize of 0.8
    // gives a 38.4-pixel body.
    const auto W = juce::jmax (0.0f, w - 2.0f), H = juce::jmax (0.0f, h - 2.0f);
    // D drops to 0 if either side has no room, which collapses every D-scaled size.
    const auto D = (W > 0.0f && H > 0.0f) ? juce::jmin (W, H) : 0.0f;
    const auto cx = area.getX() + 1.0f + W / 2.0f, cy = area.getY() + 1.0f + H / 2.0f;
    const auto B = s.bodySize * D;
    const auto bx = cx - B / 2.0f, by = cy - B / 2.0f;
    const auto ringD = juce::jmax (0.0f, B - 2.0f * s.arcInset * D);
    const auto Hd = juce::jmax (0.0f, B - 2.0f * s.hubInset * D);
    const auto hx = bx + s.hubInset * D, hy = by + s.hubInset * D;
    // The inner tick radius is the outer radius minus the tick length, both as fractions of D.
    const auto tickOuter = s.tickOuterRadius * D, tickInner = (s.tickOuterRadius - s.tickLength) * D;
    // Ticks are at least 1 pixel thick and the pointer at least 2, however small D is.
    const auto t = juce::jmax (s.tickThickness * D, 1.0f);
    const auto pt = juce::jmax (s.pointerThickness * D, 2.0f);
    const auto sweep = s.endAngle - s.startAngle;
    // v is the value's angle; p is expected in 0..1, with 0 at startAngle and 1 at endAngle.
    const auto v = s.startAngle + sweep * p;

    if (s.showEndDots)
    {
        const auto dd = 2.0f * s.endDotRadius * D;
        for (auto angle : { s.startAngle, s.endAngle })
        {
            const auto c = pointAt (cx, cy, angle, s.endDotDistance * D);
            // Each dot is drawn twice: a shadow copy 0.8 pixels lower first, then the dot.
            fillBox (g, c.x - dd / 2.0f, c.y - dd / 2.0f + 0.8f, dd, dd, col (s.endDotShadowColour));
            fillBox (g, c.x - dd / 2.0f, c.y - dd / 2.0f, dd, dd, col (s.endDotColour));
        }
    }

    if (s.showTicks && s.tickCount > 0)
    {
        const auto n = s.tickCount;
        auto f0 = 0.0f, f1 = 1.0f;
        // With end dots, ticks are spaced as if the dots filled slots 0 and n+1. For n=5 and no
        // tickInset, k=1/6 and the ticks fall at 1/6, 2/6, 3/6, 4/6 and 5/6 of the sweep.
        if (s.showEndDots && s.insetTicks)
        {
            const auto k = 1.0f / (float) (n + 1);
            f0 = k + juce::jmax (s.tickInset, 0.0f);
            f1 = 1.0f - k - juce::jmax (s.tickInset, 0.0f);
        }

        for (int i = 0; i < n; ++i)
        {
            // A single tick sits halfway between f0 and f1; otherwise the ticks run evenly from f0
            // to f1.
            const auto f = f0 + (f1 - f0) * (n == 1 ? 0.5f : (float) i / (float) (n - 1));
            const auto angle = s.startAngle + sweep * f;
            const auto inner = pointAt (cx, cy, angle, tickInner), outer = pointAt (cx, cy, angle, tickOuter);
            const juce::Point<float> down (0.0f, 0.7f);
            g.setColour (col (s.tickShadowColour));
            g.drawLine ({ inner + down, outer + down }, t);
            auto tick = s.tickColour;
            // Ticks at or below the current value are blended toward the accent colour by
            // passedTickTint.
            if (s.passedTickTint > 0.0f && f <= p)
                tick = tick.interpolatedWith (s.accentColour, s.passedTickTint);
            g.setColour (col (tick));
            g.drawLine ({ inner, outer }, t);
        }
    }

    // Body.
    fillBox (g, bx, by + 0.022f * D, B, B, col (s.bodyShadowColour));
    {
        // The highlight colour starts near the upper left of the body and runs to its lower right
        // corner, passing the mid colour halfway.
        juce::ColourGradient gradient (col (s.bodyTopColour), bx + 0.24f * B, by + 0.14f * B,
                                       col (s.bodyBottomColour), bx + B, by + B, false);
        gradient.addColour (0.5, col (s.bodyMidColour));
        g.setGradientFill (gradient);
        g.fillEllipse (bx, by, B, B);
    }
    const auto ri = s.rimInset * D, rt = s.rimThickness * D;
    const auto rimD = juce::jmax (0.0f, B - 2.0f * ri);
    ringBox (g, bx + ri, by + ri, rimD, rimD, rt, col (s.rimColour));
    // A thinner highlight ring 0.4 pixels higher makes the rim look lit from above.
    ringBox (g, bx + ri, by + ri - 0.4f, rimD, rimD, 0.38f * rt, col (s.rimHighlightColour));
    fillBox (g, bx + 0.18f * B, by + 0.09f * B, juce::jmax (0.0f, B - 0.36f * B), 0.14f * B, col (s.bodyHighlightColour));
    ringBox (g, bx, by, B, B, 1.0f, col (s.bodyOutlineColour));

    if (s.showValueArc)
    {
        const auto at = juce::jmax (s.arcThickness * D, 1.0f);
        const auto rx = bx + s.arcInset * D, ry = by + s.arcInset * D;

        // Without arc mode, the ring is drawn as two full ellipses and does not depend on the
        // value.
        if (! s.arcMode)
        {
            ringBox (g, rx, ry, ringD, ringD, at, col (s.arcBackgroundColour));
            ringBox (g, rx, ry, ringD, ringD, at, col (s.accentColour));
        }
        else
        {
            const auto r = ringD / 2.0f, acx = rx + r, acy = ry + r;
            // The full track is drawn first, so the value arc covers part of it.
            strokeArc (g, acx, acy, r, s.startAngle, s.endAngle, at, s.roundArcEnds, col (s.arcBackgroundColour));

            // Bipolar arcs grow from the middle of the sweep toward the value in either direction.
            if (s.bipolar)
            {
                const auto m = s.startAngle + sweep * 0.5f;
                // The 0.499 to 0.501 band counts as centred: there a sliver 0.4% of the sweep wide
                // is drawn at the midpoint, e.g. about 0.019 rad for a 270-degree sweep.
                if (p > 0.501f)
                    strokeArc (g, acx, acy, r, m, v, at, s.roundArcEnds, col (s.accentColour));
                else if (p < 0.499f)
                    strokeArc (g, acx, acy, r, v, m, at, s.roundArcEnds, col (s.accentColour));
                else if (std::abs (p - 0.5f) <= 0.0025f)
                    strokeArc (g, acx, acy, r, m - 0.002f * std::abs (sweep), m + 0.002f * std::abs (sweep), at, s.roundArcEnds, col (s.accentColour));
            }
            else if (p > 0.0f)
            {
                // A value of exactly 0 draws no value arc.
                strokeArc (g, acx, acy, r, s.startAngle, v, at, s.roundArcEnds, col (s.accentColour));
            }
        }
    }

    // Hub.
    fillBox (g, hx, hy + 0.012f * D, Hd, Hd, col (s.hubShadowColour));
    // The hub ring is 0.02 D wider than the hub and shifted by half that, so it stays centred on
    // the hub.
    const auto hubRingD = juce::jmax (0.0f, Hd + 0.02f * D);
    ringBox (g, hx - 0.01f * D, hy - 0.01f * D, hubRingD, hubRingD, 0.02f * D, col (s.hubRingColour));
    {
        // The hub gradient runs from above and left of centre to below and right, with the mid
        // colour at 0.55.
        juce::ColourGradient gradient (col (s.hubTopColour), hx + 0.5f * Hd - 0.18f * Hd, hy + 0.18f * Hd,
                                       col (s.hubBottomColour), hx + 0.5f * Hd + 0.38f * Hd, hy + Hd, false);
        gradient.addColour (0.55, col (s.hubMidColour));
        g.setGradientFill (gradient);
        g.fillEllipse (hx, hy, Hd, Hd);
    }
    fillBox (g, hx + 0.18f * Hd, hy + 0.13f * Hd, juce::jmax (0.0f, Hd - 0.36f * Hd), 0.18f * Hd, col (s.hubHighlightColour));
    ringBox (g, hx, hy, Hd, Hd, 1.0f, col (s.hubOutlineColour));

    // Pointer.
    const auto ps = s.pointerStart * D;
    // The pointer runs outward from the centre, from pointerStart to pointerStart plus
    // pointerLength, both in units of D.
    auto pe = (s.pointerStart + s.pointerLength) * D;
    if (s.showTicks)
        pe = juce::jmin (pe, tickInner - s.pointerTickGap * D);
    // The pointer is never shorter than its own thickness, even if the tick limit would cut it
    // shorter.
    pe = juce::jmax (pe, pt + ps);
    const auto p1 = pointAt (cx, cy, v, ps), p2 = pointAt (cx, cy, v, pe);
    const juce::Point<float> shadow (0.8f, 1.0f);
    // The shadow stroke is one pixel thicker and offset down and right; a narrower core stroke
    // then goes on top of the pointer.
    strokeLine (g, p1 + shadow, p2 + shadow, pt + 1.0f, col (s.pointerShadowColour));
    strokeLine (g, p1, p2, pt, col (s.pointerColour));
    strokeLine (g, p1, p2, 0.32f * pt, col (s.pointerCoreColour));

    if (s.showCentreCap)
    {
        const auto cr = s.centreCapSize * D;
        fillBox (g, cx - cr, cy - cr + 0.8f, 2.0f * cr, 2.0f * cr, col (s.centreCapShadowColour));
        fillBox (g, cx - cr, cy - cr, 2.0f * cr, 2.0f * cr, col (s.centreCapColour));
        // The cap's inner gradient disc is inset by 0.32 of the cap radius on each side.
        const auto il = cx - cr + 0.32f * cr, it = cy - cr + 0.32f * cr;
        const auto d = juce::jmax (0.0f, 2.0f * cr - 0.64f * cr);
        juce::ColourGradient gradient (col (s.centreCapTopColour), il + 0.3f * d, it + 0.2f * d,
                                       col (s.centreCapBottomColour), il + d, it + d, false);
        g.setGradientFill (gradient);
        g.fillEllipse (il, it, d, d);
        ringBox (g, cx - cr, cy - cr, 2.0f * cr, 2.0f * cr, 1.0f, col (s.centreCapOutlineColour));
    }
}

void CorvelKnob::drawValueText (juce::Graphics& g, const KnobStyle& style, juce::Rectangle<float> area)
{
    // In-place editing hides the drawn text so it does not show under the editor.
    if (! style.showValueText || editingInPlace)
        return;

    // Uses the parameter's own text, limited to 4 characters, when a parameter is attached, and
    // the slider's formatting otherwise.
    auto text = (parameter != nullptr ? parameter->getText ((float) getValue(), 4) : getTextFromValue (getValue())).trim();
    if (text.isEmpty() || text == "na")
        return;

    const auto c = style.valueInset;
    const auto w = area.getWidth(), h = area.getHeight();
    // valueInset is a fraction of the area on each side: a 60x60 area with 0.25 leaves a 30x30
    // box.
    const juce::Rectangle<float> inner (area.getX() + c * w, area.getY() + c * h, w - 2.0f * c * w, h - 2.0f * c * h);
    if (inner.getWidth() <= 6.0f || inner.getHeight() <= 6.0f)
        return;

    // The height cap is valueTextHeight times the area height when that is positive and under 14,
    // otherwise 14.
    const auto cap = (style.valueTextHeight > 0.0f && style.valueTextHeight * h < 14.0f) ? style.valueTextHeight * h : 14.0f;
    // For the 30x30 box, 0.58*30 = 17.4, so the cap of 14 wins; the result never goes below 6.
    const auto fh = juce::jmax (6.0f, juce::jmin (0.58f * inner.getWidth(), inner.getHeight(), cap));

    // The font is rebuilt only when the height moves by more than 0.05, so repaints at the same
    // size reuse it.
    if (std::abs (valueFontHeight - fh) > 0.05f)
    {
        valueFont = valueFont.withHeight (fh);
        valueFontHeight = fh;
    }

    g.setFont (valueFont);
    const auto alpha = isEnabled() ? 1.0f : 0.55f;
    // Areas taller than 40 pixels get a full-pixel shadow; smaller ones get 0.6.
    const auto shadowOffset = area.getHeight() > 40.0f ? 1.0f : 0.6f;
    const auto box = inner.toNearestInt();

    g.setColour (style.valueTextShadowColour.withMultipliedAlpha (alpha));
    g.drawText (text, box.toFloat().translated (0.0f, shadowOffset), juce::Justification::centred, true);
    g.setColour (style.valueTextColour.withMultipliedAlpha (alpha));
    g.drawText (text, box, juce::Justification::centred, true);
}

//==============================================================================
bool CorvelKnob::canEditInPlace() const
{
    // In-place editing needs the vector style, popup mode 4, visible value text, the menu enabled
    // and an attached parameter.
    return isVectorStyle() && popupMode == 4 && knobStyle.showValueText && menuEnabled && parameter != nullptr;
}

juce::Rectangle<int> CorvelKnob::getInPlaceEditorBounds() const
{
    const auto area = getKnobArea();
    const auto r = knobStyle.valueInset;
    const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    const auto iw = juce::jmax (0, juce::roundToInt (w - 2.0f * r * w));
    const auto ih = juce::jmax (0, juce::roundToInt (h - 2.0f * r * h));
    // Value boxes under 32 pixels wide get a fixed 44-pixel editor centred on the knob; wider ones
    // get the box width plus 12.
    const auto narrow = iw < 32;
    const auto boxWidth = narrow ? 44 : iw + 12;
    // Uses the height drawValueText last applied plus 4, or 18 before any text has been drawn, and
    // at least the value box height.
    auto boxHeight = valueFontHeight > 0.0f ? (int) std::ceil (valueFontHeight + 4.0f) : 18;
    boxHeight = juce::jmax (boxHeight, ih);
    const auto left = juce::roundToInt (x + w / 2.0f) - (narrow ? 22 : boxWidth / 2);
    const auto top = juce::roundToInt (y + h / 2.0f) - boxHeight / 2;
    // Clipped to the knob's bounds, so near the edges the editor can end up smaller than computed.
    return juce::Rectangle<int> (left, top, boxWidth, boxHeight).getIntersection (getLocalBounds());
}

void CorvelKnob::editInPlace()
{
    if (parameter == nullptr)
        return;

    // The label is moved into this component when needed; removing the listener before adding it
    // prevents a second registration.
    if (valueLabel.getParentComponent() != this)
    {
        addAndMakeVisible (valueLabel);
        valueLabel.removeListener (this);
        valueLabel.addListener (this);
    }

    // Set before anything is shown, so drawValueText stops drawing the value under the editor on
    // the next paint.
    editingInPlace = true;
    valueLabel.setVisible (true);
    valueLabel.toFront (false);
    // The label opens only on a double click and does not lose edits when focus is lost; the
    // editor is then opened directly by showEditor below.
    valueLabel.setEditable (false, true, false);
    valueLabel.setJustificationType (juce::Justification::centred);
    valueLabel.setFont (valueFontHeight > 0.0f ? valueFont.withHeight (valueFontHeight) : labelFont);

    const auto text = knobStyle.valueTextColour;
    valueLabel.setColour (juce::Label::textColourId, text);
    valueLabel.setColour (juce::Label::textWhenEditingColourId, text);
    // Transparent backgrounds and outlines leave only the text and caret over the knob face.
    valueLabel.setColour (juce::Label::backgroundWhenEditingColourId, juce::Colours::transparentBlack);
    valueLabel.setColour (juce::Label::outlineWhenEditingColourId, juce::Colours::transparentBlack);
    valueLabel.setColour (juce::TextEditor::textColourId, text);
    valueLabel.setColour (juce::TextEditor::highlightedTextColourId, text);
    valueLabel.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    valueLabel.setColour (juce::TextEditor::highlightColourId, text.withAlpha (0.28f));
    valueLabel.setColour (juce::CaretComponent::caretColourId, text.brighter (0.2f));

    valueLabel.setBounds (getInPlaceEditorBounds());
    // Starts from the parameter's current text, up to 12 characters, trimmed.
    valueLabel.setText (parameter->getText (parameter->getValue(), 12).trim(), juce::dontSendNotification);
    valueLabel.showEditor();

    if (auto* editor = valueLabel.getCurrentTextEditor())
    {
        editor->setJustification (juce::Justification::centred);
        editor->setIndents (0, 0);
        // Selecting everything means the first typed character replaces the old value.
        editor->selectAll();
        editor->grabKeyboardFocus();
    }

    repaint();
}
} // namespace corvel
