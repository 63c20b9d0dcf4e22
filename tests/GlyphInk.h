#pragma once

#include <juce_graphics/juce_graphics.h>

namespace tumbalo::test
{
/** Light text drawn on black: how many pixels it lit, and where. */
struct Ink
{
    int pixels = 0;
    juce::Rectangle<int> bounds;
};

inline Ink inkOf (const juce::Image& image, juce::Rectangle<int> area)
{
    Ink ink;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y).getBrightness() > 0.5f)
            {
                ++ink.pixels;
                ink.bounds = ink.bounds.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1)
                                                  : ink.bounds.getUnion ({ x, y, 1, 1 });
            }
    return ink;
}

/** Ink in the middle third of what was drawn: a "missing" box is an outline with nothing inside. */
inline int innerInk (const juce::Image& image)
{
    const auto outer = inkOf (image, image.getBounds()).bounds;
    return inkOf (image, outer.reduced (outer.getWidth() / 3, outer.getHeight() / 3)).pixels;
}
} // namespace tumbalo::test
