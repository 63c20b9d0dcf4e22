#include <gtest/gtest.h>

#include "resources/ArtworkResources.h"

#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <set>

namespace
{
constexpr int numFrames = 65;
constexpr double startAngle = 2.3561945;   // the minimum: down and to the left
constexpr double endAngle = 7.0685835;     // the maximum: down and to the right, 270 degrees on

struct Strip
{
    juce::Image image;
    int frameWidth = 0, frameHeight = 0;
    size_t slot = 0;
};

std::vector<Strip> decodeStrips()
{
    std::vector<Strip> strips;
    const auto& slots = tumbalo::artwork::storeSlots();
    for (size_t slot = 1; slot <= 21; ++slot)
    {
        Strip s;
        s.slot = slot;
        s.image = juce::ImageFileFormat::loadFrom (slots[slot].data, (size_t) slots[slot].size);
        s.frameWidth = s.image.getWidth();
        s.frameHeight = s.image.getHeight() / numFrames;
        strips.push_back (s);
    }
    return strips;
}

std::vector<juce::uint32> framePixels (const Strip& s, int frame)
{
    std::vector<juce::uint32> pixels;
    pixels.reserve ((size_t) (s.frameWidth * s.frameHeight));
    for (int y = 0; y < s.frameHeight; ++y)
        for (int x = 0; x < s.frameWidth; ++x)
            pixels.push_back (s.image.getPixelAt (x, frame * s.frameHeight + y).getARGB());
    return pixels;
}

/** Pointer pixels on the warm knob body: the accent blue or the pointer's dark core. */
bool isPointer (juce::Colour c)
{
    return c.getAlpha() > 200 && ((int) c.getBlue() > (int) c.getRed() + 25 || c.getRed() + c.getGreen() + c.getBlue() < 150);
}

/** The direction in which a frame's pointer points, found by sweeping rays over the band of the
    knob face between the value arc and the rim, where only the pointer is blue or near black. */
double measuredPointerAngle (const Strip& s, int frame)
{
    const double w = std::max (0, s.frameWidth - 2), h = std::max (0, s.frameHeight - 2);
    const double d = std::min (w, h);
    const double cx = 1.0 + w / 2.0, cy = frame * s.frameHeight + 1.0 + h / 2.0;

    std::vector<int> score (360, 0);
    for (int a = 0; a < 360; ++a)
    {
        const double angle = juce::degreesToRadians ((double) a);
        for (double r = 0.24 * d; r <= 0.30 * d; r += 0.25)
        {
            const int x = (int) std::floor (cx + r * std::cos (angle));
            const int y = (int) std::floor (cy + r * std::sin (angle));
            score[(size_t) a] += isPointer (s.image.getPixelAt (x, y)) ? 1 : 0;
        }
    }

    const int best = *std::max_element (score.begin(), score.end());
    double sx = 0.0, sy = 0.0;
    for (int a = 0; a < 360; ++a)
    {
        if (score[(size_t) a] >= 0.7 * best)
        {
            sx += std::cos (juce::degreesToRadians ((double) a));
            sy += std::sin (juce::degreesToRadians ((double) a));
        }
    }
    return std::atan2 (sy, sx);
}

double angleDifferenceDegrees (double a, double b)
{
    return std::abs (juce::radiansToDegrees (std::remainder (a - b, juce::MathConstants<double>::twoPi)));
}
} // namespace

TEST (ArtworkFilmstrips, EveryFrameOfEveryKnobIsDifferent)
{
    for (const auto& s : decodeStrips())
    {
        ASSERT_EQ (s.image.getHeight() % numFrames, 0) << "slot " << s.slot;

        std::set<std::vector<juce::uint32>> seen;
        for (int frame = 0; frame < numFrames; ++frame)
            EXPECT_TRUE (seen.insert (framePixels (s, frame)).second) << "slot " << s.slot << " frame " << frame;
    }
}

TEST (ArtworkFilmstrips, NeighbouringFramesDifferVisibly)
{
    for (const auto& s : decodeStrips())
    {
        for (int frame = 1; frame < numFrames; ++frame)
        {
            const auto a = framePixels (s, frame - 1), b = framePixels (s, frame);
            int changed = 0;
            for (size_t i = 0; i < a.size(); ++i)
            {
                const auto ca = juce::Colour (a[i]), cb = juce::Colour (b[i]);
                const int delta = std::abs (ca.getRed() - cb.getRed()) + std::abs (ca.getGreen() - cb.getGreen())
                                + std::abs (ca.getBlue() - cb.getBlue()) + std::abs (ca.getAlpha() - cb.getAlpha());
                changed += delta > 48 ? 1 : 0;
            }
            EXPECT_GE (changed, 6) << "slot " << s.slot << " frames " << frame - 1 << ", " << frame;
        }
    }
}

TEST (ArtworkFilmstrips, PointersOfFirstMiddleAndLastFramesPointAlongTheSweep)
{
    struct Case { int frame; double angle; };
    const Case cases[] = { { 0, startAngle }, { 32, (startAngle + endAngle) / 2.0 }, { 64, endAngle } };

    for (const auto& s : decodeStrips())
        for (const auto& c : cases)
            EXPECT_LE (angleDifferenceDegrees (measuredPointerAngle (s, c.frame), c.angle), 3.0)
                << "slot " << s.slot << " frame " << c.frame;
}

TEST (ArtworkFilmstrips, PanAndPitchLightTheirArcFromTheCentre)
{
    // Slots 2, 3 (pan, pitch of the first instrument) light from the top of the sweep; slot 1
    // (volume) from its start. At the minimum a centre-based arc is lit on the left half only up
    // to the top; a start-based arc is dark everywhere.
    const auto strips = decodeStrips();
    auto litArcPixelsNearTopLeft = [] (const Strip& s, int frame) {
        const double d = std::min (s.frameWidth - 2, s.frameHeight - 2);
        const double cx = 1.0 + (s.frameWidth - 2) / 2.0, cy = frame * s.frameHeight + 1.0 + (s.frameHeight - 2) / 2.0;
        int lit = 0;
        for (double angle = juce::degreesToRadians (200.0); angle < juce::degreesToRadians (260.0); angle += 0.01)
        {
            const auto c = s.image.getPixelAt ((int) std::floor (cx + 0.2 * d * std::cos (angle)),
                                               (int) std::floor (cy + 0.2 * d * std::sin (angle)));
            lit += (int) c.getBlue() > (int) c.getRed() + 40 ? 1 : 0;
        }
        return lit;
    };

    for (const size_t slot : { 2u, 3u })
        EXPECT_GT (litArcPixelsNearTopLeft (strips[slot - 1], 0), 20) << "slot " << slot;
    EXPECT_EQ (litArcPixelsNearTopLeft (strips[0], 0), 0);
    EXPECT_GT (litArcPixelsNearTopLeft (strips[0], 64), 20);
    EXPECT_EQ (litArcPixelsNearTopLeft (strips[2], 64), 0);
}
