#include "SeedRandom.h"

namespace tumbalo::takes
{
std::uint64_t SeedRandom::nextBits()
{
    state += 0x9E3779B97F4A7C15ull;
    std::uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

double SeedRandom::unit()
{
    return (double) (nextBits() >> 11) * (1.0 / 9007199254740992.0);
}

double SeedRandom::between (double low, double high)
{
    return low + (high - low) * unit();
}

double SeedRandom::bipolar()
{
    return 2.0 * unit() - 1.0;
}

int SeedRandom::index (int count)
{
    return (int) (unit() * (double) count);
}
} // namespace tumbalo::takes
