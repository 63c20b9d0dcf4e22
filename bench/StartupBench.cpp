// What the first editor of a process waits for: the shared image store decoding its 36 pictures
// (with a brightness and contrast, as a user's stored look asks for). Construction no longer pays
// for it, so it shows up here instead of in BM_ConstructFirstAndSecond.

#include <benchmark/benchmark.h>

#include "framework/look/SharedData.h"
#include "processor/TumbaloAudioProcessor.h"
#include "processor/WavTakeDecoder.h"

#include <memory>
#include <vector>

namespace
{
void BM_FirstImageReadDecodesTheStore (benchmark::State& state)
{
    const bool withLook = state.range (0) != 0;

    for (auto _ : state)
    {
        state.PauseTiming();
        auto store = std::make_unique<SharedData>();
        if (withLook)
            store->update (0.2f, -0.1f, {});
        state.ResumeTiming();

        benchmark::DoNotOptimize (store->getImage (0));

        state.PauseTiming();
        store.reset();
        state.ResumeTiming();
    }

    state.SetLabel (withLook ? "stored brightness and contrast" : "neutral look");
}

// An instance made while another one lives: what a host pays for each further instance of a song.
void BM_ConstructAnotherInstance (benchmark::State& state)
{
    const auto first = std::make_unique<TumbaloAudioProcessor>();

    for (auto _ : state)
    {
        auto another = std::make_unique<TumbaloAudioProcessor>();
        benchmark::DoNotOptimize (another.get());

        state.PauseTiming();
        another.reset();
        state.ResumeTiming();
    }
}

// The sixty embedded takes decoded into memory, straight from their bytes (0) or through JUCE's
// reader (1), as the first instance of a process does once.
void BM_DecodeSixtyTakes (benchmark::State& state)
{
    using OrlindeCorvel::ClapSound;

    const bool throughReader = state.range (0) != 0;
    const TumbaloAudioProcessor processor;
    if (processor.sampleReaders[0] == nullptr)
    {
        state.SkipWithError ("this build embeds no takes");
        return;
    }

    std::vector<ClapSound::TakeLayout> layouts;
    size_t numFloats = 0;
    for (const auto& reader : processor.sampleReaders)
    {
        layouts.push_back (ClapSound::layoutOf (*reader, 10.0));
        numFloats += (size_t) (layouts.back().numChannels * layouts.back().numSamples);
    }
    std::vector<float> memory (numFloats);

    for (auto _ : state)
    {
        auto* next = memory.data();
        for (size_t slot = 0; slot < layouts.size(); ++slot)
        {
            auto& reader = *processor.sampleReaders[slot];
            const auto* stream = dynamic_cast<const juce::MemoryInputStream*> (reader.input);
            float* channels[2] = { next, next + layouts[slot].numSamples };
            ClapSound::DecodedTake take;

            if (throughReader || ! WavTakeDecoder::decodeTakeInto (stream->getData(), stream->getDataSize(), reader, layouts[slot], channels, take))
                ClapSound::decodeTakeInto (reader, layouts[slot], channels, take);

            next += layouts[slot].numChannels * layouts[slot].numSamples;
        }
        benchmark::DoNotOptimize (memory.data());
    }

    state.SetLabel (throughReader ? "through JUCE's reader" : "direct");
    state.counters["samples"] = (double) numFloats;
}
} // namespace

BENCHMARK (BM_DecodeSixtyTakes)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_ConstructAnotherInstance)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_FirstImageReadDecodesTheStore)->Arg (0)->Arg (1)->Iterations (3)->Unit (benchmark::kMillisecond);
