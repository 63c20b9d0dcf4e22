// Render-chain, reverb and construction benchmarks. The embedded takes are used when the build has
// them (the processor's loader found them); otherwise every empty take slot gets a stand-in take of
// similar length (0.35 to 1.1 s, 44.1 kHz, 24-bit WAV) through the same sound-building path. Each
// benchmark's label says which.

#include <benchmark/benchmark.h>

#include "engine/PlateReverb.h"
#include "processor/CorvelParameter.h"
#include "processor/TumbaloAudioProcessor.h"
#include "tests/SyntheticTakes.h"

#include <juce_dsp/juce_dsp.h>
#include <juce_events/juce_events.h>

#include <chrono>
#include <cstdio>
#include <malloc.h>
#include <unistd.h>

namespace
{
constexpr double benchRate = 48000.0;
constexpr int benchBlock = 256;

// 1/32 steps at 120 bpm: 1/16 s, 3000 samples at 48 kHz; the note-offs come after half a step.
constexpr int stepSamples = 3000;
// The step grid and the block grid line up again after lcm (3000, 256) samples.
constexpr int cycleSamples = 96000;
constexpr int cycleBlocks = cycleSamples / benchBlock;

const char* takesLabel (int standIns)
{
    return standIns == 0 ? "embedded takes" : "stand-in takes";
}

struct PatternPlayer
{
    PatternPlayer (float drive, float reverb)
    {
        standIns = tumbalo::test::fillMissingTakes (processor);
        processor.params[24]->setValue (drive);
        processor.params[25]->setValue (reverb);
        processor.prepareRenderChain (benchRate, benchBlock);

        for (int block = 0; block < cycleBlocks; ++block)
        {
            const int start = block * benchBlock;

            for (int s = 0; s < cycleSamples; s += stepSamples)
            {
                for (int i = 0; i < TumbaloAudioProcessor::numInstruments; ++i)
                {
                    const int note = processor.instrumentNote[(size_t) i];

                    if (s >= start && s < start + benchBlock)
                        midi[(size_t) block].addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 127), s - start);

                    const int off = s + stepSamples / 2 + 1;
                    if (off >= start && off < start + benchBlock)
                        midi[(size_t) block].addEvent (juce::MidiMessage::noteOff (1, note, (juce::uint8) 0), off - start);
                }
            }
        }
    }

    void renderCycle()
    {
        for (auto& blockMidi : midi)
        {
            buffer.clear();
            processor.renderAudio (buffer, blockMidi, benchBlock);
        }

        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    TumbaloAudioProcessor processor;
    std::array<juce::MidiBuffer, cycleBlocks> midi;
    juce::AudioBuffer<float> buffer { 2, benchBlock };
    int standIns = 0;
};

void reportRealTime (benchmark::State& state, double samplesPerIteration)
{
    state.SetItemsProcessed ((int64_t) (samplesPerIteration * (double) state.iterations()));
    // Seconds of audio per second of one core.
    state.counters["x_realtime"] = benchmark::Counter (samplesPerIteration / benchRate, benchmark::Counter::kIsIterationInvariantRate);
}

void renderPattern (benchmark::State& state, float drive, float reverb)
{
    PatternPlayer player (drive, reverb);
    player.renderCycle(); // warm caches and settle the ramps

    for (auto _ : state)
        player.renderCycle();

    reportRealTime (state, cycleSamples);
    state.SetLabel (takesLabel (player.standIns));
}

void BM_FullChain (benchmark::State& state) { renderPattern (state, 0.5f, 0.5f); }
void BM_DryChain (benchmark::State& state) { renderPattern (state, 0.0f, 0.0f); }

//==============================================================================
// The two reverbs on the same stereo buffers: a copy of the noise, processed in place.
struct ReverbInput
{
    ReverbInput()
    {
        juce::Random random (11);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < noise.getNumSamples(); ++i)
                noise.setSample (c, i, (random.nextFloat() - 0.5f) * 0.5f);
    }

    juce::AudioBuffer<float> noise { 2, cycleSamples };
    juce::AudioBuffer<float> work { 2, benchBlock };
};

struct PlateUnderTest
{
    PlateUnderTest() { reverb.setUpForInstrument ((float) benchRate); }

    void run (ReverbInput& in)
    {
        for (int start = 0; start < cycleSamples; start += benchBlock)
        {
            for (int c = 0; c < 2; ++c)
                in.work.copyFrom (c, 0, in.noise, c, start, benchBlock);
            reverb.process (in.work.getArrayOfWritePointers(), in.work.getArrayOfWritePointers(), benchBlock);
        }
        benchmark::DoNotOptimize (in.work.getReadPointer (0));
    }

    PlateReverb reverb;
};

struct JuceReverbUnderTest
{
    JuceReverbUnderTest() { reverb.prepare ({ benchRate, (juce::uint32) benchBlock, 2 }); }

    void run (ReverbInput& in)
    {
        for (int start = 0; start < cycleSamples; start += benchBlock)
        {
            for (int c = 0; c < 2; ++c)
                in.work.copyFrom (c, 0, in.noise, c, start, benchBlock);
            juce::dsp::AudioBlock<float> block (in.work);
            reverb.process (juce::dsp::ProcessContextReplacing<float> (block));
        }
        benchmark::DoNotOptimize (in.work.getReadPointer (0));
    }

    juce::dsp::Reverb reverb;
};

template <typename Reverb>
void BM_Reverb (benchmark::State& state)
{
    ReverbInput input;
    Reverb reverb;
    reverb.run (input);

    for (auto _ : state)
        reverb.run (input);

    reportRealTime (state, cycleSamples);
}

// Both reverbs timed in the same iterations, alternating, so the ratio comes from one run.
void BM_PlateVsJuceReverb (benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    ReverbInput input;
    PlateUnderTest plate;
    JuceReverbUnderTest reference;
    plate.run (input);
    reference.run (input);

    double plateSeconds = 0.0, juceSeconds = 0.0;

    for (auto _ : state)
    {
        const auto t0 = Clock::now();
        plate.run (input);
        const auto t1 = Clock::now();
        reference.run (input);
        const auto t2 = Clock::now();

        plateSeconds += std::chrono::duration<double> (t1 - t0).count();
        juceSeconds += std::chrono::duration<double> (t2 - t1).count();
        state.SetIterationTime (std::chrono::duration<double> (t2 - t0).count());
    }

    state.counters["plate_over_juce"] = plateSeconds / juceSeconds;
}

//==============================================================================
size_t heapInUse()
{
    const auto info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Resident memory of the process: also counts memory mapped outside malloc (the shared takes) and
// the embedded data that construction reads.
size_t residentBytes()
{
    long pages = 0, resident = 0;
    if (auto* statm = std::fopen ("/proc/self/statm", "r"))
    {
        if (std::fscanf (statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose (statm);
    }
    return (size_t) resident * (size_t) sysconf (_SC_PAGESIZE);
}

// The first instance of the process pays for one-time set-up; the second shows the steady cost.
void BM_ConstructFirstAndSecond (benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;

    for (auto _ : state)
    {
        const auto heap0 = heapInUse();
        const auto rss0 = residentBytes();
        const auto t0 = Clock::now();
        auto first = std::make_unique<TumbaloAudioProcessor>();
        const auto t1 = Clock::now();
        const auto heap1 = heapInUse();
        const auto rss1 = residentBytes();
        const auto t1b = Clock::now();
        auto second = std::make_unique<TumbaloAudioProcessor>();
        const auto t2 = Clock::now();
        const auto heap2 = heapInUse();
        const auto rss2 = residentBytes();

        state.counters["first_ms"] = std::chrono::duration<double, std::milli> (t1 - t0).count();
        state.counters["second_ms"] = std::chrono::duration<double, std::milli> (t2 - t1b).count();
        state.counters["first_MB"] = (double) (heap1 - heap0) / 1.0e6;
        state.counters["second_MB"] = (double) (heap2 - heap1) / 1.0e6;
        state.counters["first_RSS_MB"] = ((double) rss1 - (double) rss0) / 1.0e6;
        state.counters["second_RSS_MB"] = ((double) rss2 - (double) rss1) / 1.0e6;
        state.SetLabel (first->sampleReaders[0] != nullptr ? "embedded takes" : "no takes embedded");
        state.SetIterationTime (std::chrono::duration<double> ((t1 - t0) + (t2 - t1b)).count());
    }
}

// The sixty takes decoded into sounds from in-memory WAV files (the embedded ones, or the stand-ins
// when the build has none), as the loader does at construction.
void BM_BuildSoundsFromSixtyTakes (benchmark::State& state)
{
    TumbaloAudioProcessor processor;
    const int standIns = tumbalo::test::fillMissingTakes (processor);
    size_t heapAfterBuild = 0, heapBeforeBuild = 0;

    for (auto _ : state)
    {
        state.PauseTiming();
        for (auto& synth : processor.synths)
            synth->clearSounds();
        heapBeforeBuild = heapInUse();
        state.ResumeTiming();

        processor.buildSounds();

        state.PauseTiming();
        heapAfterBuild = heapInUse();
        state.ResumeTiming();
    }

    state.counters["sounds_MB"] = (double) (heapAfterBuild - heapBeforeBuild) / 1.0e6;
    state.SetLabel (takesLabel (standIns));
}
} // namespace

BENCHMARK (BM_ConstructFirstAndSecond)->Iterations (1)->UseManualTime()->Unit (benchmark::kMillisecond);
BENCHMARK (BM_BuildSoundsFromSixtyTakes)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_FullChain)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_DryChain)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_Reverb<PlateUnderTest>)->Name ("BM_PlateReverb")->Unit (benchmark::kMillisecond);
BENCHMARK (BM_Reverb<JuceReverbUnderTest>)->Name ("BM_JuceDspReverb")->Unit (benchmark::kMillisecond);
BENCHMARK (BM_PlateVsJuceReverb)->UseManualTime()->Unit (benchmark::kMillisecond);

int main (int argc, char** argv)
{
    // Nothing a benchmark does may touch the real user's data folder.
    const auto dataFolder = juce::File::createTempFile ("tumbalo-bench");
    dataFolder.createDirectory();
    setenv ("XDG_DATA_HOME", dataFolder.getFullPathName().toRawUTF8(), 1);

    int result = 0;
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        benchmark::Initialize (&argc, argv);

        if (benchmark::ReportUnrecognizedArguments (argc, argv))
            return 1;

        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }

    dataFolder.deleteRecursively();
    return result;
}
