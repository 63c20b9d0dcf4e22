/*
 * Direct-form-I second-order filter. The designs compute the cookbook coefficients, and the
 * constructor divides them all by a0.
 */
#include "Biquad.h"

#include "DeterministicMath.h"

namespace tumbalo::takes
{
namespace
{
    struct Angle
    {
        double cosW, alpha;
    };

    Angle angleFor (double sampleRate, double frequency, double q)
    {
        const double cycles = frequency / sampleRate;
        // cos w and alpha = sin w / 2Q. At 12 kHz and a 48 kHz rate, cycles is 0.25, so cos w = 0
        // and alpha = 1 / 2Q.
        return { cosCycles (cycles), sinCycles (cycles) / (2.0 * q) };
    }
} // namespace

Biquad::Biquad (double nb0, double nb1, double nb2, double a0, double na1, double na2)
    : b0 (nb0 / a0), b1 (nb1 / a0), b2 (nb2 / a0), a1 (na1 / a0), a2 (na2 / a0)
{
}

Biquad Biquad::lowPass (double sampleRate, double frequency, double q)
{
    const auto [c, alpha] = angleFor (sampleRate, frequency, q);
    return { (1.0 - c) / 2.0, 1.0 - c, (1.0 - c) / 2.0, 1.0 + alpha, -2.0 * c, 1.0 - alpha };
}

Biquad Biquad::highPass (double sampleRate, double frequency, double q)
{
    const auto [c, alpha] = angleFor (sampleRate, frequency, q);
    return { (1.0 + c) / 2.0, -(1.0 + c), (1.0 + c) / 2.0, 1.0 + alpha, -2.0 * c, 1.0 - alpha };
}

Biquad Biquad::bandPass (double sampleRate, double frequency, double q)
{
    const auto [c, alpha] = angleFor (sampleRate, frequency, q);
    // Numerator alpha, 0, -alpha gives a gain of exactly 1 at the centre frequency.
    return { alpha, 0.0, -alpha, 1.0 + alpha, -2.0 * c, 1.0 - alpha };
}

double Biquad::process (double x)
{
    const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    // x2 and y2 must be shifted before x1 and y1 are overwritten, or the oldest sample is lost.
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
}

void Biquad::reset()
{
    // Clears only the history; the coefficients stay.
    x1 = x2 = y1 = y2 = 0.0;
}
} // namespace tumbalo::takes
