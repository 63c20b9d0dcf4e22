#pragma once

#include <cstdint>
#include <vector>

namespace tumbalo::takes
{
/** Turns a model's raw rendering into the samples of a take: removes rumble and DC, lets the tail
    fade into true silence well before the end, sets the peak level and rounds to 24 bits. */
class TakeFinisher
{
public:
    /** Time at the end of every take that is exactly silent. */
    static constexpr double silentTailSeconds = 0.012;

    /** peakDecibels must be below 0; the result's largest sample lies at that level. */
    static std::vector<std::int32_t> finish (std::vector<double> raw, double sampleRate, double peakDecibels);

private:
    static void removeRumble (std::vector<double>& x, double sampleRate);
    static void fadeOut (std::vector<double>& x, double sampleRate);
    static void removeMean (std::vector<double>& x, double sampleRate);
    static void setPeak (std::vector<double>& x, double peakDecibels);
    static std::vector<std::int32_t> toInt24 (const std::vector<double>& x);
};
} // namespace tumbalo::takes
