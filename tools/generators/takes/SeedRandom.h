#pragma once

#include <cstdint>

namespace tumbalo::takes
{
/** A small fixed-algorithm generator (SplitMix64): the same seed gives the same numbers on every
    platform, unlike the standard library's distributions. */
class SeedRandom
{
public:
    explicit SeedRandom (std::uint64_t seed) : state (seed) {}

    std::uint64_t nextBits();

    /** Uniform in [0, 1). */
    double unit();

    /** Uniform in [low, high). */
    double between (double low, double high);

    /** Uniform in [-1, 1). */
    double bipolar();

    /** Uniform integer in [0, count). */
    int index (int count);

private:
    std::uint64_t state;
};
} // namespace tumbalo::takes
