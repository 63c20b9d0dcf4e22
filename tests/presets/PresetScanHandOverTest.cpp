#include "MessageLoopStep.h"
#include "PresetTestSupport.h"

#include <atomic>

using corvel::PresetStore;
using tumbalo::test::PresetWorld;

namespace
{
/** Runs the message loop for about the given time, and then delivers whatever is queued by then,
    however little of that time this thread got. */
void deliverMessagesFor (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

    while (juce::Time::getMillisecondCounter() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);

    for (int i = 0; i < 10000 && juce::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}

/** Holds the scanner after each batch it hands over until the test lets it go on. */
struct ScanGate
{
    explicit ScanGate (PresetStore& s)  : store (s)
    {
        store.afterBatchHandedOver = [this]
        {
            ++batches;

            while (! open.load() && ! proceed.wait (5))
                if (juce::Thread::currentThreadShouldExit())
                    return;
        };
    }

    ~ScanGate()
    {
        store.stopScan();
        store.afterBatchHandedOver = nullptr;
    }

    /** Waits until the scanner has handed over the given number of batches or has ended; false
        when it has not after a bound that only a hang reaches. */
    bool waitForBatch (int count) const
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) tumbalo::test::giveUpMs (tumbalo::test::hangBoundMs);
        while (juce::Time::getMillisecondCounter() <= end)
        {
            if (batches.load() >= count || ! store.isScanRunning())
                return batches.load() >= count;

            juce::Thread::sleep (2);
        }

        return false;
    }

    void release() { proceed.signal(); }

    /** Lets the scan run to its end without holding it again (the hook itself stays until the scan
        has stopped). */
    void openForGood()
    {
        open = true;
        proceed.signal();
    }

    PresetStore& store;
    juce::WaitableEvent proceed;
    std::atomic<int> batches { 0 };
    std::atomic<bool> open { false };
};

void addFolders (const PresetWorld& w, int folders, int presetsPerFolder)
{
    for (int f = 0; f < folders; ++f)
        for (int i = 0; i < presetsPerFolder; ++i)
            w.addPreset ("Bank " + juce::String (f + 1) + "/Cat/Preset " + juce::String (f * presetsPerFolder + i) + ".olp",
                         (i * 7) % 6, "tag " + juce::String (i % 5), "Author " + juce::String (i % 3));
}

juce::StringArray presetPaths (const PresetStore& s)
{
    juce::StringArray paths;

    for (const auto& p : s.presets)
        paths.add (p.file.getFullPathName());

    return paths;
}

juce::StringArray sortedNaturally (juce::StringArray paths)
{
    std::sort (paths.begin(), paths.end(), [] (const juce::String& a, const juce::String& b) { return a.compareNatural (b, false) < 0; });
    return paths;
}
} // namespace

TEST (PresetScanHandOver, FirstRowsArriveLongBeforeTheScanEnds)
{
    PresetWorld w;
    addFolders (w, 6, 60);
    ScanGate gate (*w.store);

    w.store->rescanPresets();
    ASSERT_TRUE (gate.waitForBatch (1));
    w.store->takeScanResults();

    EXPECT_FALSE (w.store->scanComplete);
    EXPECT_GT (w.store->presets.size(), 0);
    EXPECT_LE (w.store->presets.size(), 60);
    EXPECT_EQ (w.store->visibleRows.size(), w.store->presets.size());
    EXPECT_EQ (w.store->statusText, juce::String (w.store->presets.size()) + " found...");
    EXPECT_FALSE (w.store->hasScanRecords);   // a scan started now would be a full one

    gate.openForGood();
    w.store->finishScanNow();
    EXPECT_TRUE (w.store->scanComplete);
    EXPECT_EQ (w.store->presets.size(), 360);
    EXPECT_EQ (w.store->statusText, "360 presets");
}

TEST (PresetScanHandOver, FinalListsAreThoseOfTheSortedPathsWhateverTheWalkOrderAndSort)
{
    // Names whose walk order differs from the natural order of full paths ("A b/" sorts before "A/"),
    // mixed letter case, numbers, and same-named presets in several folders that tie in the table.
    const juce::StringArray files { "A/Pad.olp", "A b/Pad.olp", "A b/Kick.olp", "Kit 10/Zed.olp", "Kit 2/Cat/Deep/Low.olp",
                                    "Kit 2/Alpha.olp", "kit 3/Pad.olp", "Loose.olp", "Pad.olp", "A/Cat/Pad.olp",
                                    "A-z/Pad.olp", "A1/Pad.olp" };

    struct Case
    {
        int column;
        bool ascending;
        juce::String search;
    };

    for (const auto& c : { Case { PresetStore::nameColumn, true, {} }, Case { PresetStore::ratingColumn, false, {} },
                           Case { PresetStore::tagsColumn, true, {} }, Case { PresetStore::nameColumn, false, "pad" } })
    {
        SCOPED_TRACE (juce::String (c.column) + (c.ascending ? " ascending " : " descending ") + c.search);
        PresetWorld w;
        juce::StringArray expectedPaths;

        for (int i = 0; i < files.size(); ++i)
            expectedPaths.add (w.addPreset (files[i], i % 3, i % 2 == 0 ? "same" : "other").getFullPathName());

        // A second root whose path sorts before the first one's: the walk meets its presets last.
        const auto extra = w.world.getChildFile ("Extra");
        w.store->roots.add ({ extra, {}, "Extra", false, true });

        for (const auto* name : { "Pad.olp", "Sub/Kick.olp", "Sub/Deep/Pad.olp" })
            expectedPaths.add (w.addPreset ("../Extra/" + juce::String (name), 1, "same").getFullPathName());

        // Small batches, so the presets really arrive in pieces.
        ScanGate gate (*w.store);
        w.store->sortColumn = c.column;
        w.store->sortAscending = c.ascending;
        w.store->searchText = c.search;
        w.store->rescanPresets();

        while (w.store->isScanRunning())
        {
            gate.waitForBatch (gate.batches.load() + 1);
            w.store->takeScanResults();
            gate.release();
        }

        w.store->takeScanResults();
        ASSERT_TRUE (w.store->scanComplete);
        EXPECT_EQ (presetPaths (*w.store), sortedNaturally (expectedPaths));

        const auto incremental = w.store->visibleRows;
        const auto bankRows = w.store->bankList.size();
        w.store->markPresetsChanged();
        w.store->updateLists();
        EXPECT_EQ (incremental, w.store->visibleRows);
        EXPECT_EQ (bankRows, w.store->bankList.size());

        // The same lists and records come out of a scan that rebuilds from the sorted listing (a
        // check that finds a change).
        juce::Array<PresetStore::FolderEntry> folders (w.store->folders);
        juce::StringArray recordKeys;

        for (const auto& record : w.store->scanRecords)
            recordKeys.add (record.key);

        w.store->scanRecords.getReference (0).size += 1;
        w.store->rescanPresets();
        w.store->finishScanNow();
        EXPECT_EQ (presetPaths (*w.store), sortedNaturally (expectedPaths));
        EXPECT_EQ (incremental, w.store->visibleRows);
        ASSERT_EQ (folders.size(), w.store->folders.size());
        ASSERT_EQ (recordKeys.size(), w.store->scanRecords.size());

        for (int i = 0; i < recordKeys.size(); ++i)
            EXPECT_EQ (recordKeys[i], w.store->scanRecords[i].key);

        for (int i = 0; i < folders.size(); ++i)
            EXPECT_EQ (folders[i].folder, w.store->folders[i].folder);
    }
}

TEST (PresetScanHandOver, RescansThatRemovePresetsLeaveNoTraceOfThem)
{
    struct Case
    {
        const char* what;
        bool fullScan;
    };

    for (const auto& c : { Case { "check finds the change", false }, Case { "full scan", true } })
    {
        SCOPED_TRACE (c.what);
        PresetWorld w;
        addFolders (w, 3, 30);
        w.scan();
        ASSERT_EQ (w.store->presets.size(), 90);

        const auto current = w.root.getChildFile ("Bank 2/Cat/Preset 31.olp");
        w.store->setCurrentPreset (current);
        w.store->updateLists();
        ASSERT_GE (w.store->selectedRow, 0);

        w.root.getChildFile ("Bank 2").deleteRecursively();

        if (c.fullScan)
            w.store->hasScanRecords = false;

        w.scan();
        EXPECT_EQ (w.store->presets.size(), 60);
        EXPECT_EQ (w.store->visibleRows.size(), 60);
        EXPECT_EQ (w.store->selectedRow, -1);
        EXPECT_EQ (w.store->scanRecords.size(), 60 + 4);   // two banks, each with its category

        for (const auto& p : w.store->presets)
            EXPECT_FALSE (p.file.isAChildOf (w.root.getChildFile ("Bank 2")));

        for (const auto& row : w.store->bankList)
            EXPECT_NE (row.name, "Bank 2");

        // The records describe the lists: the next scan is a check that keeps them.
        w.store->rescanPresets();
        EXPECT_EQ (w.store->statusText, "Checking presets...");
        w.store->finishScanNow();
        EXPECT_EQ (w.store->presets.size(), 60);
    }
}

TEST (PresetScanHandOver, AnInterruptedFullScanIsFollowedByAFullScanNotACheck)
{
    PresetWorld w;
    addFolders (w, 4, 60);
    w.scan();
    w.store->hasScanRecords = false;   // next scan rebuilds

    {
        ScanGate gate (*w.store);
        w.store->rescanPresets();
        ASSERT_TRUE (gate.waitForBatch (1));
        w.store->takeScanResults();
        ASSERT_LT (w.store->presets.size(), 240);
    }

    // Stopped half-way: the lists hold only part of the library, so the next scan must not keep them.
    w.store->rescanPresets();
    EXPECT_EQ (w.store->statusText, "Scanning presets...");
    w.store->finishScanNow();
    EXPECT_EQ (w.store->presets.size(), 240);
}

TEST (PresetScanHandOver, RatingWrittenDuringAScanDoesNotMakeTheNextCheckRebuild)
{
    PresetWorld w;
    addFolders (w, 3, 60);
    ScanGate gate (*w.store);
    w.store->rescanPresets();
    ASSERT_TRUE (gate.waitForBatch (1));
    w.store->takeScanResults();
    ASSERT_GT (w.store->visibleRows.size(), 0);

    // Written after the walk has listed the file, with a new size.
    juce::Thread::sleep (1100);
    const auto file = w.store->getPresetAtRow (0)->file;
    ASSERT_TRUE (w.store->setRating (0, 5).wasOk());
    gate.openForGood();
    w.store->finishScanNow();
    ASSERT_TRUE (w.store->hasScanRecords);

    w.store->rescanPresets();
    w.store->finishScanNow();
    EXPECT_EQ (w.store->statusText, "180 presets");
    const auto index = [&]
    {
        for (int i = 0; i < w.store->presets.size(); ++i)
            if (w.store->presets[i].file == file)
                return i;
        return -1;
    }();
    ASSERT_GE (index, 0);
    EXPECT_EQ (w.store->presets[index].rating, 5);
}

TEST (PresetScanHandOver, DestroyingTheStoreMidScanStopsTheThreadAndDeliversNothing)
{
    for (int pauseMs : { 0, 3, 15 })
    {
        SCOPED_TRACE (pauseMs);
        PresetWorld w;
        addFolders (w, 5, 80);
        bool updated = false;
        w.store->onListsUpdated = [&updated] { updated = true; };
        w.store->rescanPresets();
        updated = false;
        juce::Thread::sleep (pauseMs);
        w.store.reset();

        // Anything it had queued on the message loop is gone with it.
        deliverMessagesFor (30);
        EXPECT_FALSE (updated);
    }
}
