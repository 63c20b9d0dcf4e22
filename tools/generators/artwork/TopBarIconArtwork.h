#pragma once

#include "ArtworkWriter.h"

/**
    The top bar's button pictures, drawn at twice the size the bar shows them: previous and next
    preset (42 x 24), save, delete and randomize (62 x 50, each with a divider on its left inside
    the preset frame), and notifications, options and bypass (40 x 40). Each has an "off" picture
    (idle) and an "on" picture (pressed or toggled; for bypass, "on" is the lit plug-in-active state).
*/
class TopBarIconArtwork
{
public:
    enum class Icon { prev, next, save, remove, random, bell, more, bypass };

    static juce::Image render (Icon icon, bool on);
    static juce::Rectangle<int> sizeOf (Icon icon);
    static const char* stemOf (Icon icon);

    static void writeAll (ArtworkWriter& writer);

private:
    static juce::Path glyphOf (Icon icon, juce::PathStrokeType& stroke, bool& filled);
};
