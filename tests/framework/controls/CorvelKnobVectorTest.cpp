/*
 * These tests check the vector-style knob mostly by its pixels: `render` sets up a style, applies
 * it, then sets the enabled state and value and paints into an image, and `accentAt` samples one
 * point on the value arc. The arc cases check how far the accent reaches for bipolar and
 * start-anchored arcs, and how alpha drops when disabled. Other cases check the 16-pixel size
 * floor and that popup mode 4 edits the value inside the knob rather than in a bubble.
 */
#include <gtest/gtest.h>

#include "ControlsTestSupport.h"
#include "framework/controls/CorvelKnob.h"

#include <cmath>

using namespace tumbalo::test;

namespace
{
// Pure green lets a channel test tell the arc apart from the white pointer and cap, the black arc
// background and the transparent ground.
const juce::Colour accent (0xff00ff00);

/** A knob without parameter drawn with the vector style into a 200 x 200 image. */
juce::Image render (float value, bool bipolar, bool enabled = true)
{
    corvel::CorvelKnob knob;
    auto style = corvel::CorvelKnob::makeKnobStyle (accent);
    style.arcMode = true;
    style.bipolar = bipolar;
    style.showTicks = false;
    style.showEndDots = false;
    style.arcBackgroundColour = juce::Colours::black;
    // The pointer shrinks into the centre cap, out of the way of the arc checks.
    style.pointerStart = style.pointerLength = style.pointerThickness = 0.0f;
    style.pointerColour = style.centreCapColour = juce::Colours::white;
    // A size of 200 at the origin makes the image 200 x 200 with its centre at (100, 100), which
    // `accentAt` assumes.
    knob.setupWithStyle (nullptr, 0, 0, 200, juce::Slider::RotaryHorizontalVerticalDrag, style);
    knob.setEnabled (enabled);
    knob.setValue (value, juce::dontSendNotification);

    juce::Image image (juce::Image::ARGB, knob.getWidth(), knob.getHeight(), true);
    juce::Graphics g (image);
    knob.paint (g);
    return image;
}

/** Whether the pixel on the value arc at the given angle (radians clockwise from 12 o'clock) is
    the accent colour. */
bool accentAt (const juce::Image& image, float angleFromTop)
{
    const auto D = 198.0f, B = 0.78f * D;
    // Worked number: B = 154.44, so radius = (154.44 - 75.24) / 2 = 39.6, and angle 0 samples
    // pixel (100, 60).
    const auto radius = (B - 2.0f * 0.19f * D) / 2.0f;
    const auto cx = 100.0f, cy = 100.0f;
    const auto px = image.getPixelAt (juce::roundToInt (cx + radius * std::sin (angleFromTop)),
                                      juce::roundToInt (cy - radius * std::cos (angleFromTop)));
    // A transparent, black or white pixel fails at least one bound, so only a strongly green pixel
    // counts as accent.
    return px.getGreen() > 200 && px.getRed() < 80 && px.getBlue() < 80;
}
} // namespace

TEST (KnobVector, BipolarArcGrowsFromTheTopTowardsTheValue)
{
    struct Case { float value; bool leftOfTop, top, rightOfTop; };
    // Each case gives the expected accent 0.15 rad left of the top, at the top, and 0.15 rad right
    // of it.
    const Case cases[] = {
        { 0.5f, false, true, false },
        { 0.5005f, false, true, false },     // within the mark's tolerance
        { 0.503f, false, true, false },      // a sliver towards the right
        { 0.6f, false, true, true },
        { 0.4f, true, true, false },
    };

    for (const auto& c : cases)
    {
        const auto image = render (c.value, true);

        EXPECT_EQ (accentAt (image, -0.15f), c.leftOfTop) << c.value;
        EXPECT_EQ (accentAt (image, 0.0f), c.top) << c.value;
        EXPECT_EQ (accentAt (image, 0.15f), c.rightOfTop) << c.value;
    }
}

TEST (KnobVector, ArcFromTheStartCoversTheSweepUpToTheValue)
{
    const auto empty = render (0.0f, false);
    const auto full = render (1.0f, false);
    // At -2 rad the point lies far left of the top: empty at value 0, filled at value 1, and
    // filled on the right side at 1 as well.
    EXPECT_FALSE (accentAt (empty, -2.0f));
    EXPECT_TRUE (accentAt (full, -2.0f));
    EXPECT_TRUE (accentAt (full, 2.0f));
}

TEST (KnobVector, DisabledKnobDrawsAtReducedAlpha)
{
    const auto enabled = render (1.0f, false, true);
    const auto disabled = render (1.0f, false, false);
    // A pixel of the value arc: alone on the transparent ground only where the arc lies over the
    // body, so compare the accent's strength.
    const auto on = enabled.getPixelAt (100, 100 - 45), off = disabled.getPixelAt (100, 100 - 45);
    // Only green is compared, because the disabled arc keeps its hue but paints at lower alpha.
    EXPECT_LT (off.getGreen(), on.getGreen());
}

TEST (KnobVector, SizeFollowsTheStyleWithASixteenPixelFloor)
{
    corvel::CorvelKnob knob;
    knob.setupWithStyle (nullptr, 5, 6, 40, juce::Slider::RotaryHorizontalVerticalDrag, {});
    EXPECT_TRUE (knob.isVectorStyle());
    EXPECT_EQ (knob.getBounds(), juce::Rectangle<int> (5, 6, 40, 40));

    // A requested size of 10 is raised to 16, and the bounds keep their origin.
    knob.setKnobSize (10, true);
    EXPECT_EQ (knob.getBounds(), juce::Rectangle<int> (5, 6, 16, 16));

    knob.setKnobSize (0, true);
    // Zero is clamped too, and the clamped value is stored in the style.
    EXPECT_EQ (knob.knobStyle.size, 16);
}

TEST (KnobVector, EditValueInPopupModeFourEditsOnTheKnobFace)
{
    struct PlainParameter : juce::AudioProcessorParameter
    {
        float getValue() const override { return value; }
        void setValue (float v) override { value = v; }
        float getDefaultValue() const override { return 0.5f; }
        juce::String getName (int) const override { return "Tone"; }
        juce::String getLabel() const override { return {}; }
        // At the stored value 0.25 this yields "25%", which the in-place editor must show.
        juce::String getText (float v, int) const override { return juce::String (juce::roundToInt (v * 100.0f)) + "%"; }
        float getValueForText (const juce::String& t) const override { return t.getFloatValue() / 100.0f; }
        float value = 0.25f;
    } parameter;

    juce::Component window;
    window.setBounds (0, 0, 200, 200);
    corvel::CorvelKnob knob;
    window.addAndMakeVisible (knob);
    knob.setPopupDisplay (4, nullptr);
    auto style = corvel::CorvelKnob::makeKnobStyle (accent);
    style.showValueText = true;
    knob.setupWithStyle (&parameter, 10, 10, 80, juce::Slider::RotaryHorizontalVerticalDrag, style);
    // The rest of the test assumes in-place editing, so it stops here if that is unavailable.
    ASSERT_TRUE (knob.canEditInPlace());

    knob.showEditValueBubble();
    EXPECT_TRUE (knob.editingInPlace);
    // In this mode no bubble is created; the value label is moved into the knob at the editor
    // bounds instead.
    EXPECT_EQ (knob.editValueBubble, nullptr);
    EXPECT_EQ (knob.valueLabel.getParentComponent(), &knob);
    EXPECT_EQ (knob.valueLabel.getBounds(), knob.getInPlaceEditorBounds());
    ASSERT_NE (knob.valueLabel.getCurrentTextEditor(), nullptr);
    EXPECT_EQ (knob.valueLabel.getCurrentTextEditor()->getText(), "25%");
}
