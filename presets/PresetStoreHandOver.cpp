#include "presets/PresetStore.h"

#include <algorithm>

namespace corvel
{
// The message thread's side of a scan: taking what the scanner handed over into the lists.

void PresetStore::handleAsyncUpdate()
{
    juce::Array<PresetEntry> takenPresets;
    juce::Array<FolderEntry> takenFolders;
    juce::Array<ScanRecord> takenRecords;
    std::vector<int> takenOrder;
    bool reset, unchanged, finished, recordsReady, foldersComplete;
    int generation;

    {
        const juce::ScopedLock sl (scanLock);
        takenPresets.swapWith (pendingPresets);
        takenFolders.swapWith (pendingFolders);
        takenRecords.swapWith (pendingScanRecords);
        takenOrder.swap (pendingOrder);
        reset = pendingReset;
        unchanged = pendingUnchanged;
        finished = pendingFinished;
        recordsReady = pendingRecordsReady;
        foldersComplete = pendingFoldersComplete;
        generation = pendingGeneration;
        pendingReset = pendingUnchanged = pendingFinished = pendingRecordsReady = pendingFoldersComplete = false;
    }

    if (generation != scanGeneration)
        return;

    if (! reset && ! finished && takenPresets.isEmpty() && takenFolders.isEmpty())
        return;

    if (onScanResultsArriving)
        onScanResultsArriving();

    if (reset)
    {
        presets.clearQuick();
        folders.clearQuick();
        visibleRows.clearQuick();
        lastScanSignature = pendingScanSignature;
        // Until this scan ends, the shown lists are not what any set of records describes: a scan
        // started before then must be a full one, never a check that would keep a half-filled list.
        hasScanRecords = false;
        scanRecords.clearQuick();
        markPresetsChanged();
    }

    if (foldersComplete)
        folders.swapWith (takenFolders);
    else
        folders.addArray (takenFolders);

    presets.ensureStorageAllocated (presets.size() + takenPresets.size());

    for (auto& entry : takenPresets)
        presets.add (std::move (entry));

    if (! takenOrder.empty())
        applyScanOrder (takenOrder);

    if (recordsReady)
        scanRecords.swapWith (takenRecords);

    if (finished)
    {
        scanComplete = true;

        if (unchanged)
        {
            applyFavouriteFlags();
        }
        else
        {
            hasScanRecords = true;

            // Metadata written while the scan ran may be newer than what the walk saw.
            for (const auto& fix : scanRecordFixes)
                updateScanRecord (fix.first, fix.second);
        }

        scanRecordFixes.clear();
    }

    const juce::ScopedValueSetter<bool> taking (takingScanResults, true);
    updateLists();
}

void PresetStore::applyScanOrder (const std::vector<int>& order)
{
    const auto n = presets.size();

    if ((int) order.size() != n)
        return;

    std::vector<int> newIndexOf ((size_t) n, -1);

    for (int j = 0; j < n; ++j)
    {
        const auto old = order[(size_t) j];

        if (! juce::isPositiveAndBelow (old, n) || newIndexOf[(size_t) old] >= 0)
            return;

        newIndexOf[(size_t) old] = j;
    }

    // Presets that arrived with the order are merged into the table order first (cheap, and still
    // by their old indices), so only ties need work once the indices change.
    const auto keepTableOrder = sortedOrderValid && sortedOrderColumn == sortColumn && sortedOrderAscending == sortAscending;

    if (keepTableOrder)
        updateSortedOrder();
    else
        sortedOrderValid = false;

    updateSearchFields();

    juce::Array<PresetEntry> reordered;
    reordered.ensureStorageAllocated (n);

    for (auto old : order)
        reordered.add (std::move (presets.getReference (old)));

    presets.swapWith (reordered);
    ++tableStamp;

    if (searchFields.size() == (size_t) n)
    {
        std::vector<PresetIndexEntry> fields ((size_t) n);

        for (int j = 0; j < n; ++j)
            fields[(size_t) j] = std::move (searchFields[(size_t) order[(size_t) j]]);

        searchFields.swap (fields);
    }
    else
    {
        searchFields.clear();
    }

    if (! keepTableOrder)
        return;

    // The table order stays; only presets that compare equal take their new presets order among
    // themselves, as a stable sort of the reordered presets would give them.
    for (auto& index : sortedOrder)
        index = newIndexOf[(size_t) index];

    for (int start = 0; start < n;)
    {
        auto end = start + 1;

        while (end < n && comparePresets (sortedOrder[end - 1], sortedOrder[end]) == 0)
            ++end;

        if (end - start > 1)
            std::sort (sortedOrder.begin() + start, sortedOrder.begin() + end);

        start = end;
    }
}
} // namespace corvel
