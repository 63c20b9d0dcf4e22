// Preset store benchmarks over a library of 10,000 presets in 200 bank and category folders (10 banks
// with 19 categories each), every file a real preset written by the processor with its metadata.
// The browser window over the same library: the first rows drawn within 100 ms of opening, and a
// search keystroke or a scroll step, each with a repaint of the whole window, within 16 ms of the
// message thread (counters maxMs and p95Ms). Needs an X display (xvfb-run).
//   taskset -c 6,7 xvfb-run -a build/bench/tumbalo-bench --benchmark_filter=Browser --benchmark_repetitions=5
// Targets: a full scan within 1 s on the scanner's one thread, a search keystroke within 16 ms, and the
// scanner stopped within 50 ms wherever it is.
//   build/bench/tumbalo-bench --benchmark_filter='Scan|Search|Stop|HandOver|Metadata'

#include <benchmark/benchmark.h>

#include "framework/settings/GlobalSettings.h"
#include "framework/look/CorvelLookAndFeel.h"
#include "presets/PresetBrowser.h"
#include "presets/PresetStore.h"
#include "processor/TumbaloAudioProcessor.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <time.h>
#include <vector>

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
constexpr int numBanks = 10;
constexpr int categoriesPerBank = 19;
constexpr int presetsPerCategory = 50;   // 10 x 19 x 50 = 9,500, plus 50 per bank folder = 10,000

struct Library
{
    Library()
    {
        root = juce::File::getSpecialLocation (juce::File::tempDirectory)
                   .getChildFile ("tumbalo-bench-presets-" + juce::String (juce::Time::currentTimeMillis()));
        root.createDirectory();

        const auto sample = root.getChildFile ("sample.olp");
        {
            TumbaloAudioProcessor processor;
            processor.savePresetToFile (sample);
        }
        auto xml = juce::parseXML (sample);
        sample.deleteFile();

        const char* words[] = { "Bass", "Conga", "Dry", "Warm", "Bright", "Deep", "Latin", "Groove", "Soft", "Hard" };
        int n = 0;

        auto write = [&] (const juce::File& folder)
        {
            auto* meta = xml->getChildByName ("PresetMetadata");
            if (meta == nullptr)
                meta = xml->createNewChildElement ("PresetMetadata");

            meta->setAttribute ("rating", n % 6);
            meta->setAttribute ("tags", juce::String (words[n % 10]) + " " + words[(n / 10) % 10]);
            meta->setAttribute ("author", juce::String ("Author ") + juce::String (n % 37));
            folder.getChildFile (juce::String (words[(n / 3) % 10]) + " " + juce::String (n) + ".olp").replaceWithText (xml->toString());
            ++n;
        };

        for (int b = 0; b < numBanks; ++b)
        {
            const auto bank = root.getChildFile ("Bank " + juce::String (b + 1));
            bank.createDirectory();

            for (int i = 0; i < presetsPerCategory; ++i)
                write (bank);

            for (int c = 0; c < categoriesPerBank; ++c)
            {
                const auto category = bank.getChildFile ("Category " + juce::String (c + 1));
                category.createDirectory();

                for (int i = 0; i < presetsPerCategory; ++i)
                    write (category);
            }
        }

        count = n;
        fileBytes = root.getChildFile ("Bank 1").findChildFiles (juce::File::findFiles, false, "*.olp")[0].getSize();
    }

    ~Library() { root.deleteRecursively(); }

    std::unique_ptr<corvel::PresetStore> makeStore()
    {
        auto store = std::make_unique<corvel::PresetStore> (settings);
        store->roots.add ({ root, {}, "Factory", false, true });
        store->defaultPresetFolder = root.getFullPathName();
        return store;
    }

    GlobalSettings settings;
    juce::File root;
    int count = 0;
    juce::int64 fileBytes = 0;
};

Library& library()
{
    static Library instance;
    return instance;
}

/** The worst and the 95th-percentile sample, in milliseconds, as counters: the mean alone hides the
    one step a user notices. */
void reportDistribution (benchmark::State& state, std::vector<double> samples, const char* prefix = "")
{
    if (samples.empty())
        return;

    std::sort (samples.begin(), samples.end());
    const auto p95 = samples[(size_t) std::min (samples.size() - 1, (size_t) std::ceil ((double) samples.size() * 0.95) - 1)];
    state.counters[std::string (prefix) + "maxMs"] = samples.back();
    state.counters[std::string (prefix) + "p95Ms"] = p95;
}

/** Milliseconds of CPU the calling thread has used: unlike the wall clock, it does not count the time
    a loaded machine gives to other processes, so it shows what a step itself costs. */
double threadCpuMs()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec * 1000.0 + (double) t.tv_nsec / 1.0e6;
}

void BM_FullScan (benchmark::State& state)
{
    auto& lib = library();
    auto store = lib.makeStore();

    for (auto _ : state)
    {
        store->hasScanRecords = false;
        store->rescanPresets();
        store->finishScanNow();
    }

    state.counters["presets"] = (double) store->presets.size();
    state.counters["folders"] = (double) store->folders.size();
    state.counters["fileBytes"] = (double) lib.fileBytes;
}

void BM_ReadOneMetadata (benchmark::State& state)
{
    const auto file = library().root.getChildFile ("Bank 1").findChildFiles (juce::File::findFiles, false, "*.olp")[0];

    for (auto _ : state)
        benchmark::DoNotOptimize (corvel::PresetStore::readPresetMetadata (file).rating);
}

void BM_CheckScanUnchanged (benchmark::State& state)
{
    auto store = library().makeStore();
    store->rescanPresets();
    store->finishScanNow();

    for (auto _ : state)
    {
        store->rescanPresets();
        store->finishScanNow();
    }
}

void BM_SearchKeystroke (benchmark::State& state)
{
    auto store = library().makeStore();
    store->rescanPresets();
    store->finishScanNow();
    store->selectedBank = "All Presets";

    // Typing and deleting a word, clearing included: an empty search lists and sorts every preset.
    const juce::StringArray typed { "b", "ba", "bas", "bass", "bass ", "bass w", "bass", "ba", "b", "" };
    size_t i = 0;
    double worst = 0;

    for (auto _ : state)
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        store->setSearchText (typed[(int) (i++ % (size_t) typed.size())]);
        worst = juce::jmax (worst, juce::Time::getMillisecondCounterHiRes() - start);
        benchmark::DoNotOptimize (store->visibleRows.size());
    }

    state.counters["worstMs"] = worst;
}

// What the message thread spends on one hand-over while a full scan fills the table.
void BM_MessageThreadHandOver (benchmark::State& state)
{
    auto store = library().makeStore();
    double worst = 0;
    int handOvers = 0;

    for (auto _ : state)
    {
        store->hasScanRecords = false;
        store->rescanPresets();

        while (store->isScanRunning())
        {
            juce::Thread::sleep (5);
            const auto start = juce::Time::getMillisecondCounterHiRes();
            store->takeScanResults();
            worst = juce::jmax (worst, juce::Time::getMillisecondCounterHiRes() - start);
            ++handOvers;
        }

        store->takeScanResults();
    }

    state.counters["worstMs"] = worst;
    state.counters["handOvers"] = handOvers;
}

void BM_StopScanAnywhere (benchmark::State& state)
{
    auto store = library().makeStore();
    std::mt19937 random (7);
    double worst = 0;

    for (auto _ : state)
    {
        store->hasScanRecords = false;
        store->rescanPresets();
        juce::Thread::sleep ((int) (random() % 400));
        const auto waited = store->stopScan();
        state.SetIterationTime (waited / 1000.0);
        worst = juce::jmax (worst, waited);
    }

    state.counters["worstMs"] = worst;
}
} // namespace

// Process CPU time: the scanner thread's work plus the message thread's hand-overs.
//==============================================================================
// The browser window as a user meets it, drawn at scale 1 into an image the size of the editor.
struct BrowserOnLibrary
{
    BrowserOnLibrary()
    {
        parent.setLookAndFeel (&lookAndFeel);
        parent.setSize (915, 585);
        browser.desiredPanelSize = { 850, 500 };
        parent.addChildComponent (browser);
        browser.getStore().roots.add ({ library().root, {}, "Factory", false, true });
        browser.getStore().defaultPresetFolder = library().root.getFullPathName();
    }

    ~BrowserOnLibrary()
    {
        parent.removeChildComponent (&browser);
        parent.setLookAndFeel (nullptr);
    }

    void paint()
    {
        juce::Graphics g (image);
        parent.paintEntireComponent (g, true);
    }

    corvel::CorvelLookAndFeel lookAndFeel;
    juce::Component parent;
    corvel::PresetBrowser browser;
    juce::Image image { juce::Image::ARGB, 915, 585, true };
};

// From the preset box's click to the first frame that shows preset rows, on a full scan.
void BM_BrowserOpenToFirstRows (benchmark::State& state)
{
    BrowserOnLibrary b;
    auto& store = b.browser.getStore();
    std::vector<double> samples;

    for (auto _ : state)
    {
        store.hasScanRecords = false;
        store.lastScanSignature = {};
        store.scanRecords.clear();
        const auto start = juce::Time::getMillisecondCounterHiRes();
        b.browser.openFor ("(Init)");

        while (store.visibleRows.isEmpty())
            if (! juce::dispatchNextMessageOnSystemQueue (true))
                juce::Thread::sleep (1);

        b.paint();
        const auto elapsed = juce::Time::getMillisecondCounterHiRes() - start;
        samples.push_back (elapsed);
        state.SetIterationTime (elapsed / 1000.0);
        state.counters["firstRows"] = (double) store.visibleRows.size();

        store.finishScanNow();
        b.browser.setVisible (false);
    }

    reportDistribution (state, samples);
}

// Opening again (the usual case): the kept lists show at once while a check scan runs behind them.
void BM_BrowserReopenToFirstRows (benchmark::State& state)
{
    BrowserOnLibrary b;
    auto& store = b.browser.getStore();
    b.browser.openFor ("(Init)");
    store.finishScanNow();
    std::vector<double> samples;

    for (auto _ : state)
    {
        b.browser.setVisible (false);
        const auto start = juce::Time::getMillisecondCounterHiRes();
        b.browser.openFor ("(Init)");
        b.paint();
        const auto elapsed = juce::Time::getMillisecondCounterHiRes() - start;
        samples.push_back (elapsed);
        state.SetIterationTime (elapsed / 1000.0);
        state.counters["rows"] = (double) store.visibleRows.size();
        store.finishScanNow();
    }

    reportDistribution (state, samples);
}

// One keystroke in the search field with the repaint it causes, over 10,000 scanned presets. Each
// sweep starts on freshly scanned lists, so a first keystroke that builds something lazily is counted.
void BM_BrowserSearchKeystrokeWithRepaint (benchmark::State& state)
{
    BrowserOnLibrary b;
    auto& store = b.browser.getStore();
    const juce::StringArray typed { "b", "ba", "bas", "bass", "bass ", "bass w", "bass", "ba", "b", "" };
    size_t i = 0;
    std::vector<double> samples, first, cpu;

    for (auto _ : state)
    {
        if (i % (size_t) typed.size() == 0)
        {
            state.PauseTiming();
            store.hasScanRecords = false;
            b.browser.openFor ("(Init)");
            store.finishScanNow();
            store.clickBank (0);
            b.paint();
            state.ResumeTiming();
        }

        const auto start = juce::Time::getMillisecondCounterHiRes();
        const auto cpuStart = threadCpuMs();
        b.browser.searchBox.setText (typed[(int) (i % (size_t) typed.size())], false);
        store.setSearchText (b.browser.searchBox.getText());
        b.paint();
        const auto elapsed = juce::Time::getMillisecondCounterHiRes() - start;
        samples.push_back (elapsed);
        cpu.push_back (threadCpuMs() - cpuStart);

        if (i % (size_t) typed.size() == 0)
            first.push_back (elapsed);

        ++i;
    }

    reportDistribution (state, samples);
    reportDistribution (state, cpu, "cpu");
    state.counters["firstKeyMaxMs"] = first.empty() ? 0.0 : *std::max_element (first.begin(), first.end());
}

// One mouse-wheel step through the full table (all presets, sorted by name) with its repaint.
void BM_BrowserScrollStepWithRepaint (benchmark::State& state)
{
    BrowserOnLibrary b;
    b.browser.openFor ("(Init)");
    b.browser.getStore().finishScanNow();
    b.browser.getStore().clickBank (0);
    b.paint();
    auto& bar = b.browser.presetListBox.getVerticalScrollBar();
    std::vector<double> samples, cpu;

    for (auto _ : state)
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        const auto cpuStart = threadCpuMs();
        auto next = bar.getCurrentRangeStart() + 90.0;
        if (next >= bar.getMaximumRangeLimit() - bar.getCurrentRangeSize())
            next = 0.0;
        bar.setCurrentRangeStart (next, juce::sendNotificationSync);
        b.paint();
        samples.push_back (juce::Time::getMillisecondCounterHiRes() - start);
        cpu.push_back (threadCpuMs() - cpuStart);
    }

    state.counters["rows"] = (double) b.browser.getStore().visibleRows.size();
    reportDistribution (state, samples);
    reportDistribution (state, cpu, "cpu");
}

BENCHMARK (BM_FullScan)->Unit (benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->MinTime (3.0);
BENCHMARK (BM_ReadOneMetadata)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_CheckScanUnchanged)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_SearchKeystroke)->Unit (benchmark::kMillisecond)->Iterations (200);
BENCHMARK (BM_MessageThreadHandOver)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);
BENCHMARK (BM_StopScanAnywhere)->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (40);
BENCHMARK (BM_BrowserOpenToFirstRows)->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (8);
BENCHMARK (BM_BrowserReopenToFirstRows)->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (10);
BENCHMARK (BM_BrowserSearchKeystrokeWithRepaint)->Unit (benchmark::kMillisecond)->Iterations (100);
BENCHMARK (BM_BrowserScrollStepWithRepaint)->Unit (benchmark::kMillisecond)->Iterations (300);
