#include "TakeFinisher.h"

#include "Biquad.h"
#include "DeterministicMath.h"

#include <algorithm>
#include <cmath>

namespace tumbalo::takes
{
namespace
{
    int silentTailSamples (double sampleRate)
    {
        return (int) (TakeFinisher::silentTailSeconds * sampleRate);
    }

    // The fade ends where the silent tail begins and covers the last fifth of the sound.
    int fadeSamples (std::size_t length, double sampleRate)
    {
        return (int) std::min (0.2 * (double) length, 0.25 * sampleRate);
    }
} // namespace

std::vector<std::int32_t> TakeFinisher::finish (std::vector<double> raw, double sampleRate, double peakDecibels)
{
    removeRumble (raw, sampleRate);
    fadeOut (raw, sampleRate);
    removeMean (raw, sampleRate);
    setPeak (raw, peakDecibels);
    return toInt24 (raw);
}

void TakeFinisher::removeRumble (std::vector<double>& x, double sampleRate)
{
    // Below the lowest drum pitch; takes away the offset a decaying sine leaves behind.
    auto filter = Biquad::highPass (sampleRate, 22.0, 0.7071);
    for (auto& s : x)
        s = filter.process (s);
}

void TakeFinisher::fadeOut (std::vector<double>& x, double sampleRate)
{
    const int length = (int) x.size();
    const int end = std::max (0, length - silentTailSamples (sampleRate));
    const int fade = fadeSamples (x.size(), sampleRate);
    const int start = std::max (0, end - fade);

    for (int i = start; i < end; ++i)
    {
        const double progress = (double) (i - start) / (double) fade;
        x[(std::size_t) i] *= 0.5 * (1.0 + cosCycles (0.5 * progress));
    }
    for (int i = end; i < length; ++i)
        x[(std::size_t) i] = 0.0;
}

void TakeFinisher::removeMean (std::vector<double>& x, double sampleRate)
{
    // The high-pass leaves a small offset inside a finite take. Taking it out with a smooth,
    // slow bump over the sounding part keeps the silent tail exactly silent.
    const int end = std::max (1, (int) x.size() - silentTailSamples (sampleRate));
    double sum = 0.0;
    for (auto s : x)
        sum += s;

    std::vector<double> bump ((std::size_t) end);
    double bumpSum = 0.0;
    for (int i = 0; i < end; ++i)
    {
        bump[(std::size_t) i] = 0.5 * (1.0 - cosCycles ((double) i / (double) end));
        bumpSum += bump[(std::size_t) i];
    }
    for (int i = 0; i < end; ++i)
        x[(std::size_t) i] -= sum * bump[(std::size_t) i] / bumpSum;
}

void TakeFinisher::setPeak (std::vector<double>& x, double peakDecibels)
{
    double peak = 0.0;
    for (auto s : x)
        peak = std::max (peak, std::abs (s));
    if (peak <= 0.0)
        return;

    const double gain = decibelsToGain (peakDecibels) / peak;
    for (auto& s : x)
        s *= gain;
}

std::vector<std::int32_t> TakeFinisher::toInt24 (const std::vector<double>& x)
{
    constexpr double fullScale = 8388608.0;
    std::vector<std::int32_t> out;
    out.reserve (x.size());
    for (auto s : x)
    {
        const double scaled = std::floor (s * fullScale + 0.5);
        out.push_back ((std::int32_t) std::clamp (scaled, -fullScale, fullScale - 1.0));
    }
    return out;
}
} // namespace tumbalo::takes
