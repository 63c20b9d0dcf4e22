// What the first editor of a process waits for: the shared image store decoding its 36 pictures
// (with a brightness and contrast, as a user's stored look asks for). Construction no longer pays
// for it, so it shows up here instead of in BM_ConstructFirstAndSecond.

#include <benchmark/benchmark.h>

#include "framework/SharedData.h"
#include "processor/TumbaloAudioProcessor.h"

#include <memory>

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
} // namespace

BENCHMARK (BM_ConstructAnotherInstance)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_FirstImageReadDecodesTheStore)->Arg (0)->Arg (1)->Iterations (3)->Unit (benchmark::kMillisecond);
