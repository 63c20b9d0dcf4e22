#pragma once

#include <juce_graphics/juce_graphics.h>

/**
    What a drawn knob looks like: its ticks, end dots, shaded body with rim and gloss, value arc, hub,
    pointer and centre cap. The artwork generator draws the knob filmstrips with it and the
    framework's vector knob draws itself with it; both include this one definition, so a filmstrip
    knob and a vector knob cannot drift apart.

    Sizes are fractions of the knob's diameter D; angles are radians clockwise from 3 o'clock.
*/
struct KnobLook
{
    float startAngle = 2.3561945f;      // 3 pi / 4: the minimum, down and left
    float endAngle = 7.0685835f;        // 9 pi / 4: the maximum, down and right
    bool showTicks = true;
    int tickCount = 25;
    bool insetTicks = true;
    float tickInset = 0.0f;
    float tickOuterRadius = 0.49f;
    float tickLength = 0.048f;
    float tickThickness = 0.014f;
    float passedTickTint = 0.0f;
    juce::Colour tickColour { 0xfff4f0e9 };
    juce::Colour tickShadowColour { 0x28000000 };
    bool showEndDots = true;
    float endDotRadius = 0.028f;
    float endDotDistance = 0.47f;
    juce::Colour endDotColour { 0xffb9aea0 };
    juce::Colour endDotShadowColour { 0x30000000 };
    float bodySize = 0.78f;
    float rimInset = 0.055f;
    float rimThickness = 0.028f;
    juce::Colour bodyShadowColour { 0x66000000 };
    juce::Colour bodyTopColour { 0xffd8cfc1 };
    juce::Colour bodyMidColour { 0xffb0a496 };
    juce::Colour bodyBottomColour { 0xff49433d };
    juce::Colour rimColour { 0x82000000 };
    juce::Colour rimHighlightColour { 0x28ffffff };
    juce::Colour bodyOutlineColour { 0xb0000000 };
    juce::Colour bodyHighlightColour { 0x36ffffff };
    bool showValueArc = true;
    bool arcMode = false;
    bool bipolar = false;
    bool roundArcEnds = true;
    float arcInset = 0.19f;
    float arcThickness = 0.044f;
    juce::Colour arcBackgroundColour { 0xff151513 };
    juce::Colour accentColour { 0xff156694 };
    float hubInset = 0.245f;
    juce::Colour hubTopColour { 0xffb7ab9c };
    juce::Colour hubMidColour { 0xff9d9183 };
    juce::Colour hubBottomColour { 0xff7c7267 };
    juce::Colour hubShadowColour { 0x22000000 };
    juce::Colour hubRingColour { 0x52000000 };
    juce::Colour hubOutlineColour { 0x70000000 };
    juce::Colour hubHighlightColour { 0x2bffffff };
    float pointerStart = 0.12f;
    float pointerLength = 0.28f;
    float pointerThickness = 0.062f;
    float pointerTickGap = 0.022f;
    juce::Colour pointerColour { 0xff156694 };
    juce::Colour pointerShadowColour { 0x99000000 };
    juce::Colour pointerCoreColour { 0xff181816 };
    bool showCentreCap = true;
    float centreCapSize = 0.072f;
    juce::Colour centreCapColour { 0xff156694 };
    juce::Colour centreCapTopColour { 0xff4c463f };
    juce::Colour centreCapBottomColour { 0xff242320 };
    juce::Colour centreCapShadowColour { 0x80000000 };
    juce::Colour centreCapOutlineColour { 0xaa000000 };
};
