#include "framework/host/FixedAspectSizes.h"

#include <cmath>

namespace
{
int nearestInt (double value) noexcept
{
    // Halves go up, unlike juce::roundToInt, which rounds them to even: 1372.5 and 1373.5 must not
    // round in different directions.
    return (int) std::floor (value + 0.5);
}

/** A side within the limits above which no side can fit the box at this scale: the search for the
    largest that fits starts there instead of at the top. */
int firstSideAbove (int box, double scale, int low, int high) noexcept
{
    return (int) juce::jlimit ((double) low, (double) high, std::floor ((box + 0.5) / scale) + 1.0);
}

bool fits (juce::Point<int> size, juce::Point<int> box) noexcept
{
    return size.x <= box.x && size.y <= box.y;
}
} // namespace

FixedAspectSizes::FixedAspectSizes (const juce::ComponentBoundsConstrainer& constrainer)
    : ratio (juce::jmax (0.0, constrainer.getFixedAspectRatio())),
      minWidth (juce::jmax (1, constrainer.getMinimumWidth())),
      minHeight (juce::jmax (1, constrainer.getMinimumHeight())),
      maxWidth (juce::jlimit (minWidth, 1 << 15, constrainer.getMaximumWidth())),
      maxHeight (juce::jlimit (minHeight, 1 << 15, constrainer.getMaximumHeight()))
{
    if (ratio <= 0.0)
        return;

    // Only the heights whose width is within the width limits as well.
    while (minHeight < maxHeight && widthForHeight (minHeight) < minWidth)
        ++minHeight;

    while (maxHeight > minHeight && widthForHeight (maxHeight) > maxWidth)
        --maxHeight;
}

int FixedAspectSizes::widthForHeight (int height) const noexcept
{
    return juce::jmax (1, nearestInt (height * ratio));
}

juce::Point<int> FixedAspectSizes::sizeForHeight (int height) const noexcept
{
    const auto limited = juce::jlimit (minHeight, maxHeight, height);
    return { ratio > 0.0 ? widthForHeight (limited) : minWidth, limited };
}

juce::Point<int> FixedAspectSizes::nearest (juce::Point<int> size) const noexcept
{
    if (ratio <= 0.0)
        return { juce::jlimit (minWidth, maxWidth, size.x), juce::jlimit (minHeight, maxHeight, size.y) };

    // The height that the width asks for and the height given, whichever size is closer to both.
    const auto byHeight = sizeForHeight (size.y);
    const auto byWidth = sizeForHeight (nearestInt (size.x / ratio));
    const auto distance = [size] (juce::Point<int> s) { return std::abs (s.x - size.x) + std::abs (s.y - size.y); };
    return distance (byWidth) < distance (byHeight) ? byWidth : byHeight;
}

bool FixedAspectSizes::contains (juce::Point<int> size) const noexcept
{
    return nearest (size) == size;
}

juce::Point<int> FixedAspectSizes::hostPixels (juce::Point<int> size, double scale) noexcept
{
    return { juce::jmax (1, nearestInt (size.x * scale)), juce::jmax (1, nearestInt (size.y * scale)) };
}

juce::Point<int> FixedAspectSizes::largestWithin (juce::Point<int> hostBox, double scale) const noexcept
{
    if (ratio <= 0.0)
    {
        // Each side on its own: the largest that fits, else the smallest.
        const auto largestSide = [scale] (int box, int low, int high)
        {
            auto side = firstSideAbove (box, scale, low, high);
            while (side > low && nearestInt (side * scale) > box)
                --side;
            return side;
        };
        return { largestSide (hostBox.x, minWidth, maxWidth), largestSide (hostBox.y, minHeight, maxHeight) };
    }

    // Pixels grow with the height, so the first height from the top that fits is the answer.
    auto height = firstSideAbove (hostBox.y, scale, minHeight, maxHeight);
    while (height > minHeight && ! fits (hostPixels (sizeForHeight (height), scale), hostBox))
        --height;

    return sizeForHeight (height);
}

std::optional<juce::Point<int>> FixedAspectSizes::sizeShownAs (juce::Point<int> hostSize, double scale, juce::Point<int> preferred) const noexcept
{
    if (contains (preferred) && hostPixels (preferred, scale) == hostSize)
        return preferred;

    const auto largest = largestWithin (hostSize, scale);
    if (hostPixels (largest, scale) == hostSize)
        return largest;

    return std::nullopt;
}
