#include "DeterministicMath.h"

#include <cmath>

namespace tumbalo::takes
{
namespace
{
    constexpr double ln2Hi = 6.93147180369123816490e-01;
    constexpr double ln2Lo = 1.90821492927058770002e-10;
    constexpr double invLn2 = 1.44269504088896338700e+00;
    constexpr double ln10 = 2.30258509299404568402;

    // Taylor series of sin on [-pi/2, pi/2]; the first omitted term is below 1e-18.
    double sinNearZero (double x)
    {
        const double x2 = x * x;
        double term = x;
        double sum = x;
        for (int k = 1; k <= 11; ++k)
        {
            term *= -x2 / (double) ((2 * k) * (2 * k + 1));
            sum += term;
        }
        return sum;
    }
} // namespace

double detExp (double x)
{
    if (x < -740.0)
        return 0.0;
    if (x > 700.0)
        x = 700.0;

    // x = k ln2 + r with |r| <= ln2 / 2; the split ln2 keeps k ln2 exact.
    const double k = std::floor (x * invLn2 + 0.5);
    const double r = (x - k * ln2Hi) - k * ln2Lo;

    double term = 1.0;
    double sum = 1.0;
    for (int i = 1; i <= 14; ++i)
    {
        term *= r / (double) i;
        sum += term;
    }
    return std::ldexp (sum, (int) k);
}

double sinCycles (double cycles)
{
    // Reduce to [-0.5, 0.5) cycles, then fold onto [-0.25, 0.25] where the series is accurate.
    double c = cycles - std::floor (cycles + 0.5);
    if (c > 0.25)
        c = 0.5 - c;
    else if (c < -0.25)
        c = -0.5 - c;
    return sinNearZero (2.0 * pi * c);
}

double cosCycles (double cycles)
{
    return sinCycles (cycles + 0.25);
}

double detTanh (double x)
{
    if (x > 20.0)
        return 1.0;
    if (x < -20.0)
        return -1.0;
    const double e = detExp (2.0 * x);
    return (e - 1.0) / (e + 1.0);
}

double decibelsToGain (double dB)
{
    return detExp (dB * ln10 / 20.0);
}
} // namespace tumbalo::takes
