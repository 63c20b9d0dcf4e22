#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

/**
    The sizes an editor of fixed aspect ratio can have: one for each height within its limits, the
    width being that height times the ratio, rounded to the nearest pixel. Such a size also answers
    the ratio the other way (its width over the ratio rounds to its height), so a host that derives
    one side from the other, in either direction, agrees with it.

    A host's display scale maps a size to the host's pixels, each side rounded to the nearest pixel.
    That mapping never shrinks a side when the size grows, so the largest size that fits a box is
    well defined, fitting its own pixels again gives it back, and every size it gives can be set.

    Without a fixed ratio the two sides are free, each within its limits.

    Threads: none of its own; a value.
*/
class FixedAspectSizes
{
public:
    /** The limits and ratio of a constrainer (a ratio of 0 leaves the sides free). */
    explicit FixedAspectSizes (const juce::ComponentBoundsConstrainer& constrainer);

    /** The size of this height, the height first brought within the limits. */
    juce::Point<int> sizeForHeight (int height) const noexcept;

    /** The size nearest to any width and height, as a drag of the editor's corner ends. */
    juce::Point<int> nearest (juce::Point<int> size) const noexcept;

    /** True when the size is one of these sizes. */
    bool contains (juce::Point<int> size) const noexcept;

    /** The largest size whose pixels at this scale fit the box (host pixels); the smallest size
        when none does. */
    juce::Point<int> largestWithin (juce::Point<int> hostBox, double scale) const noexcept;

    /** The size shown as exactly these host pixels at this scale: the preferred size when it is
        one, else the largest; nothing when no size is shown so. */
    std::optional<juce::Point<int>> sizeShownAs (juce::Point<int> hostSize, double scale, juce::Point<int> preferred) const noexcept;

    /** A size in the host's pixels: each side times the scale, rounded to the nearest pixel (halves up). */
    static juce::Point<int> hostPixels (juce::Point<int> size, double scale) noexcept;

private:
    int widthForHeight (int height) const noexcept;

    double ratio = 0.0;
    int minWidth = 1, minHeight = 1, maxWidth = 1 << 15, maxHeight = 1 << 15;
};
