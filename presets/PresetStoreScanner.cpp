#include "presets/PresetStore.h"

#include "framework/GlobalSettings.h"

#include <algorithm>

namespace corvel
{
namespace
{
bool naturalPathLess (const juce::File& a, const juce::File& b)
{
    return a.getFullPathName().compareNatural (b.getFullPathName(), false) < 0;
}

/** Sorts in short runs and then merges pairs of runs, asking between steps whether to give up, so a
    stop request never waits for a whole sort of a large library. False when it gave up. */
template <typename T, typename Less, typename ShouldStop>
bool sortUnlessStopped (std::vector<T>& items, Less less, ShouldStop shouldStop)
{
    constexpr size_t runLength = 64;
    const auto n = items.size();

    for (size_t start = 0; start < n; start += runLength)
    {
        std::sort (items.begin() + (std::ptrdiff_t) start, items.begin() + (std::ptrdiff_t) std::min (start + runLength, n), less);

        if (shouldStop())
            return false;
    }

    for (size_t width = runLength; width < n; width *= 2)
    {
        for (size_t low = 0; low + width < n; low += 2 * width)
        {
            const auto middle = low + width;
            const auto high = std::min (low + 2 * width, n);
            std::inplace_merge (items.begin() + (std::ptrdiff_t) low, items.begin() + (std::ptrdiff_t) middle,
                                items.begin() + (std::ptrdiff_t) high, less);

            if (shouldStop())
                return false;
        }
    }

    return true;
}
} // namespace

juce::String PresetStore::buildRootSignature() const
{
    juce::StringArray parts;

    for (const auto& root : roots)
        parts.add (root.folder.getFullPathName() + "|" + root.bankName + "|" + root.defaultBankName + "|"
                   + (root.isBank ? "bank" : "folders") + "|" + (root.editable ? "editable" : "readonly"));

    juce::StringArray excluded;

    for (const auto& name : excludedFolderNames)
        if (name.trim().isNotEmpty())
            excluded.add (name.trim());

    if (! excluded.isEmpty())
    {
        excluded.sort (true);
        parts.add ("exclude=" + excluded.joinIntoString (","));
    }

    return parts.joinIntoString (";");
}

bool PresetStore::compareScanKeys (const ScanRecord& a, const ScanRecord& b)
{
    const auto aPreset = a.key.startsWith ("preset:");
    const auto bPreset = b.key.startsWith ("preset:");

    if (aPreset != bPreset)
        return aPreset;

    return a.key.compareNatural (b.key, false) < 0;
}

double PresetStore::stopScan()
{
    const auto start = juce::Time::getMillisecondCounterHiRes();
    signalThreadShouldExit();

    if (isThreadRunning())
        waitForThreadToExit (-1);

    cancelPendingUpdate();
    return juce::Time::getMillisecondCounterHiRes() - start;
}

void PresetStore::clearListsForFullScan()
{
    markPresetsChanged();
    presets.clear();
    folders.clear();
    bankList.clear();
    categoryList.clear();
    visibleRows.clear();
}

void PresetStore::rescanPresets()
{
    if (onCommitPendingEdit)
        onCommitPendingEdit();

    stopScan();
    loadFavorites();
    addDefaultRootIfEmpty();

    const auto signature = buildRootSignature();

    if (! hasScanRecords || signature != lastScanSignature)
        clearListsForFullScan();

    selectedRow = -1;
    scanComplete = false;
    checkingOnly = hasScanRecords && signature == lastScanSignature;

    scanPreviousRecords = scanRecords;
    pendingScanSignature = signature;
    scanRoots = roots;
    scanExcludedFolderNames = excludedFolderNames;
    scanFavorites = favorites;

    scanGeneration = scanGeneration == std::numeric_limits<int>::max() ? std::numeric_limits<int>::min() : scanGeneration + 1;

    if (scanGeneration == 0)
        scanGeneration = 1;

    {
        const juce::ScopedLock sl (scanLock);
        pendingPresets.clear();
        pendingFolders.clear();
        pendingScanRecords.clear();
        pendingReset = pendingUnchanged = pendingFinished = false;
        pendingGeneration = scanGeneration;
    }

    updateLists();
    setStatus (checkingOnly ? "Checking presets..." : "Scanning presets...");
    startThread (juce::Thread::Priority::low);
}

void PresetStore::setExcludedFolders (const juce::StringArray& names, bool rescanNow)
{
    stopScan();
    excludedFolderNames.clear();

    for (const auto& name : names)
        if (name.trim().isNotEmpty())
            excludedFolderNames.add (name.trim());

    hasScanRecords = false;
    lastScanSignature = {};
    scanRecords.clear();

    if (rescanNow)
        rescanPresets();
}

void PresetStore::finishScanNow()
{
    while (isThreadRunning())
        juce::Thread::sleep (1);

    handleAsyncUpdate();
}

bool PresetStore::scanPresetFolder (const juce::File& folder, std::vector<FoundFile>& presetFiles, std::vector<FoundFile>& folderFiles)
{
    std::vector<juce::File> subFolders;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
    {
        if (threadShouldExit())
            return false;

        const auto& file = entry.getFile();

        if (! entry.isDirectory())
        {
            if (file.hasFileExtension (presetExtension))
                presetFiles.push_back ({ file, entry.getModificationTime().toMilliseconds(), entry.getFileSize() });

            continue;
        }

        const auto name = file.getFileName();

        if (file.isSymbolicLink() || name.startsWith (temporaryPrefix))
            continue;

        bool excluded = false;

        for (const auto& excludedName : scanExcludedFolderNames)
            excluded = excluded || name.equalsIgnoreCase (excludedName.trim());

        if (excluded)
            continue;

        folderFiles.push_back ({ file, entry.getModificationTime().toMilliseconds(), entry.getFileSize() });
        subFolders.push_back (file);
    }

    // The listing is complete before going deeper, so no directory handle stays open per level.
    for (const auto& sub : subFolders)
        if (! scanPresetFolder (sub, presetFiles, folderFiles))
            return false;

    return ! threadShouldExit();
}

void PresetStore::run()
{
    const auto generation = scanGeneration;
    std::vector<FoundFile> presetFiles, folderFiles;

    for (const auto& root : scanRoots)
    {
        if (threadShouldExit())
            return;

        if (root.folder.isDirectory() && ! scanPresetFolder (root.folder, presetFiles, folderFiles))
            return;
    }

    auto byPath = [] (const FoundFile& a, const FoundFile& b) { return naturalPathLess (a.file, b.file); };
    auto stopAsked = [this] { return threadShouldExit(); };

    if (! sortUnlessStopped (presetFiles, byPath, stopAsked) || ! sortUnlessStopped (folderFiles, byPath, stopAsked))
        return;

    juce::Array<ScanRecord> records;
    records.ensureStorageAllocated ((int) (presetFiles.size() + folderFiles.size()));

    for (const auto& found : presetFiles)
    {
        if ((records.size() & 255) == 0 && threadShouldExit())
            return;

        records.add ({ "preset:" + getPresetKey (found.file), found.modificationTime, found.size });
    }

    for (const auto& found : folderFiles)
        records.add ({ "folder:" + getPresetKey (found.file), found.modificationTime, found.size });

    if (threadShouldExit())
        return;

    if (checkingOnly && records.size() == scanPreviousRecords.size())
    {
        bool unchanged = true;

        for (int i = 0; i < records.size() && unchanged; ++i)
        {
            const auto& a = records.getReference (i);
            const auto& b = scanPreviousRecords.getReference (i);
            unchanged = a.key == b.key && a.modificationTime == b.modificationTime && a.size == b.size;
        }

        if (unchanged)
        {
            {
                const juce::ScopedLock sl (scanLock);
                pendingUnchanged = pendingFinished = true;
                pendingGeneration = generation;
            }

            triggerAsyncUpdate();
            return;
        }
    }

    juce::Array<juce::File> sortedFolders;

    for (const auto& found : folderFiles)
        sortedFolders.add (found.file);

    {
        const juce::ScopedLock sl (scanLock);
        pendingReset = true;
        pendingScanRecords = std::move (records);
        pendingFolders = buildFolderEntries (sortedFolders);
        pendingGeneration = generation;
    }

    triggerAsyncUpdate();

    // Presets are handed over in batches rather than one by one with a pause, so a large library is
    // read in well under a second while the table still fills progressively.
    juce::Array<PresetEntry> batch;
    auto lastHandOver = juce::Time::getMillisecondCounter();

    auto handOver = [&]
    {
        {
            const juce::ScopedLock sl (scanLock);
            pendingPresets.addArray (batch);
            pendingGeneration = generation;
        }

        batch.clearQuick();
        lastHandOver = juce::Time::getMillisecondCounter();
        triggerAsyncUpdate();
    };

    for (const auto& found : presetFiles)
    {
        if (threadShouldExit())
            return;

        PresetEntry entry;
        entry.file = found.file;
        entry.name = found.file.getFileNameWithoutExtension();
        entry.key = getPresetKey (found.file);
        entry.favourite = scanFavorites.contains (entry.key);

        const auto metadata = readPresetMetadata (found.file);

        if (threadShouldExit())
            return;

        entry.rating = metadata.rating;
        entry.tags = metadata.tags;
        entry.author = metadata.author;
        getBankAndCategoryForPath (entry);
        batch.add (std::move (entry));

        if (batch.size() >= handOverBatch || juce::Time::getMillisecondCounter() - lastHandOver >= 50)
            handOver();
    }

    if (! batch.isEmpty())
        handOver();

    {
        const juce::ScopedLock sl (scanLock);
        pendingFinished = true;
        pendingGeneration = generation;
    }

    triggerAsyncUpdate();
}

void PresetStore::handleAsyncUpdate()
{
    juce::Array<PresetEntry> takenPresets;
    juce::Array<FolderEntry> takenFolders;
    juce::Array<ScanRecord> takenRecords;
    bool reset, unchanged, finished;
    int generation;

    {
        const juce::ScopedLock sl (scanLock);
        takenPresets.swapWith (pendingPresets);
        takenFolders.swapWith (pendingFolders);
        if (pendingReset)
            takenRecords.swapWith (pendingScanRecords);
        reset = pendingReset;
        unchanged = pendingUnchanged;
        finished = pendingFinished;
        generation = pendingGeneration;
        pendingReset = pendingUnchanged = pendingFinished = false;
    }

    if (generation != scanGeneration)
        return;

    if (! reset && ! finished && takenPresets.isEmpty() && takenFolders.isEmpty())
        return;

    if (reset)
    {
        presets.clearQuick();
        folders.clearQuick();
        visibleRows.clearQuick();
        lastScanSignature = pendingScanSignature;
        scanRecords = takenRecords;
    }

    // Appended presets are merged into the kept table order; a reset starts it again.
    if (reset)
        markPresetsChanged();

    folders.addArray (takenFolders);
    presets.addArray (takenPresets);

    if (finished)
    {
        scanComplete = true;

        if (unchanged)
            applyFavouriteFlags();
        else
            hasScanRecords = true;
    }

    updateLists();
}
} // namespace corvel
