// Synthesises the sixty drum takes: six instruments, ten hits each. The output depends on nothing
// but this source: fixed seeds, no clock, no locale, no library transcendental functions.
//
//   tumbalo-takes-generator <output folder>

#include "BassDrumModel.h"
#include "ClavesModel.h"
#include "DeterministicMath.h"
#include "HandDrumModel.h"
#include "MaracasModel.h"
#include "SeedRandom.h"
#include "TakeFinisher.h"
#include "WavWriter.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

namespace tumbalo::takes
{
namespace
{
    constexpr int takesPerInstrument = 10;
    constexpr std::uint64_t planSeed = 0x54756d62616c6f31ull;

    // The loudest take peaks at -6 dBFS, the softest about 3.4 dB lower: the default pattern hits up
    // to four instruments at once at full volume and unity master gain, and must not clip.
    constexpr double loudestPeakDecibels = -6.0;
    constexpr double softestPeakDecibels = -9.4;

    std::vector<std::unique_ptr<InstrumentModel>> makeInstruments()
    {
        std::vector<std::unique_ptr<InstrumentModel>> instruments;
        instruments.push_back (std::make_unique<BassDrumModel>());
        instruments.push_back (std::make_unique<HandDrumModel> (HandDrumModel::congaLow));
        instruments.push_back (std::make_unique<HandDrumModel> (HandDrumModel::congaHigh));
        instruments.push_back (std::make_unique<HandDrumModel> (HandDrumModel::bongo));
        instruments.push_back (std::make_unique<ClavesModel>());
        instruments.push_back (std::make_unique<MaracasModel>());
        return instruments;
    }

    using Column = std::array<double, takesPerInstrument>;

    // Each property is spread over its whole range across the ten takes (one value in each tenth,
    // in shuffled order), so no two takes of an instrument come out nearly the same.
    Column spreadColumn (SeedRandom& random)
    {
        std::array<int, takesPerInstrument> slots {};
        for (int i = 0; i < takesPerInstrument; ++i)
            slots[(std::size_t) i] = i;
        for (int i = takesPerInstrument - 1; i > 0; --i)
            std::swap (slots[(std::size_t) i], slots[(std::size_t) random.index (i + 1)]);

        Column column {};
        for (int i = 0; i < takesPerInstrument; ++i)
            column[(std::size_t) i] = ((double) slots[(std::size_t) i] + random.between (0.15, 0.85)) / takesPerInstrument;
        return column;
    }

    std::array<TakeVariation, takesPerInstrument> planTakes (int instrumentIndex)
    {
        SeedRandom random (planSeed + 0x1000u * (std::uint64_t) instrumentIndex);
        const auto level = spreadColumn (random);
        const auto pitch = spreadColumn (random);
        const auto strike = spreadColumn (random);
        const auto brightness = spreadColumn (random);
        const auto length = spreadColumn (random);

        std::array<TakeVariation, takesPerInstrument> plan {};
        for (std::size_t t = 0; t < plan.size(); ++t)
        {
            // Harder hits tend to be brighter, as with a real hand or beater.
            plan[t] = { level[t], 2.0 * pitch[t] - 1.0, strike[t],
                        0.65 * brightness[t] + 0.35 * level[t], length[t] };
        }
        return plan;
    }

    bool writeTakes (const std::filesystem::path& folder)
    {
        const double sampleRate = WavWriter::sampleRate;
        const auto instruments = makeInstruments();

        for (std::size_t i = 0; i < instruments.size(); ++i)
        {
            const auto& model = *instruments[i];
            const auto plan = planTakes ((int) i);

            for (int take = 1; take <= takesPerInstrument; ++take)
            {
                const auto& variation = plan[(std::size_t) take - 1];
                SeedRandom noise (planSeed ^ ((std::uint64_t) (i + 1) << 32) ^ (std::uint64_t) take * 0x9e37u);

                const double seconds = model.shortestSeconds()
                                     + (model.longestSeconds() - model.shortestSeconds()) * variation.length;
                const int numSamples = (int) (seconds * sampleRate);
                const double peak = softestPeakDecibels
                                  + (loudestPeakDecibels - softestPeakDecibels) * variation.level;

                auto samples = TakeFinisher::finish (model.render (variation, noise, numSamples, sampleRate),
                                                     sampleRate, peak);

                const auto name = "tumbalo_" + model.word() + std::to_string (take) + ".wav";
                if (! WavWriter::write ((folder / name).string(), samples))
                {
                    std::fprintf (stderr, "cannot write %s\n", (folder / name).string().c_str());
                    return false;
                }
            }
        }
        return true;
    }
} // namespace
} // namespace tumbalo::takes

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s <output folder>\n", argc > 0 ? argv[0] : "tumbalo-takes-generator");
        return 2;
    }

    const std::filesystem::path folder (argv[1]);
    std::error_code error;
    std::filesystem::create_directories (folder, error);
    if (error)
    {
        std::fprintf (stderr, "cannot create %s: %s\n", argv[1], error.message().c_str());
        return 1;
    }

    return tumbalo::takes::writeTakes (folder) ? 0 : 1;
}
