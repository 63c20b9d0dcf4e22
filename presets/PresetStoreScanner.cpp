#include "presets/PresetStore.h"

#include "framework/settings/GlobalSettings.h"

#include <algorithm>
#include <numeric>
#include <optional>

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
        pendingOrder.clear();
        pendingReset = pendingUnchanged = pendingFinished = pendingRecordsReady = pendingFoldersComplete = false;
        pendingGeneration = scanGeneration;
    }

    scanRecordFixes.clear();

    // A presets folder that cannot be scanned (a link to a folder that is missing) is said for as
    // long as the lists show, instead of an empty list that would pass for a folder without presets.
    rootProblem = {};

    for (const auto& root : roots)
        if (const auto usable = PresetRootCheck::checkRoot (root.folder); usable.failed() && rootProblem.isEmpty())
            rootProblem = usable.getErrorMessage();

    updateLists();
    setStatus (rootProblem.isNotEmpty() ? rootProblem : checkingOnly ? "Checking presets..." : "Scanning presets...");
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

//==============================================================================
/** A full scan's results on their way to the message thread: presets are read as the walk finds them
    and handed over in batches, the first one small so the table shows rows almost at once. Lives on
    the scanner thread; everything it hands over goes through scanLock. */
class PresetStore::ScanFeeder
{
public:
    ScanFeeder (PresetStore& s, int generationToUse) : store (s), generation (generationToUse) {}

    /** Reads one preset's metadata and queues its entry. False when the thread was told to stop. */
    bool addPreset (const juce::File& file)
    {
        PresetEntry entry;
        entry.file = file;
        entry.name = file.getFileNameWithoutExtension();
        entry.key = store.getPresetKey (file);
        entry.favourite = store.scanFavorites.contains (entry.key);

        const auto metadata = readPresetMetadata (file);

        if (store.threadShouldExit())
            return false;

        entry.rating = metadata.rating;
        entry.tags = metadata.tags;
        entry.author = metadata.author;
        store.getBankAndCategoryForPath (entry);
        presets.add (std::move (entry));

        const auto due = handedOver == 0 ? presets.size() >= firstBatch
                                         : presets.size() >= handOverBatch
                                               || juce::Time::getMillisecondCounter() - lastHandOver >= 50;
        if (due)
            handOver();

        return true;
    }

    /** Queues a bank or category folder the first time its bank and category appear. */
    void addFolder (const juce::File& folder)
    {
        for (const auto& entry : store.buildFolderEntries ({ folder }))
            if (seenFolders.insert (entry.bank + "/" + (entry.isCategory ? entry.category : juce::String())).second)
                folders.add (entry);
    }

    /** A folder's listing is complete: its presets are worth showing now, before going deeper. */
    void folderDone()
    {
        if (handedOver == 0 && ! presets.isEmpty())
            handOver();
    }

    /** The last hand-over: the records, every folder in final order and, when the walk's order was
        not the sorted order, where each handed-over preset belongs. */
    void finish (juce::Array<ScanRecord>&& records, juce::Array<FolderEntry>&& sortedFolders, std::vector<int>&& order)
    {
        {
            const juce::ScopedLock sl (store.scanLock);
            takeOverLocked();
            store.pendingScanRecords = std::move (records);
            store.pendingRecordsReady = true;
            store.pendingFolders = std::move (sortedFolders);
            store.pendingFoldersComplete = true;
            store.pendingOrder = std::move (order);
            store.pendingFinished = true;
        }

        store.triggerAsyncUpdate();
    }

    static constexpr int firstBatch = 40;

private:
    void handOver()
    {
        {
            const juce::ScopedLock sl (store.scanLock);
            takeOverLocked();
        }

        store.triggerAsyncUpdate();

        if (store.afterBatchHandedOver)
            store.afterBatchHandedOver();

        lastHandOver = juce::Time::getMillisecondCounter();
    }

    void takeOverLocked()
    {
        if (handedOver++ == 0)
            store.pendingReset = true;

        store.pendingPresets.addArray (presets);
        store.pendingFolders.addArray (folders);
        store.pendingGeneration = generation;
        presets.clearQuick();
        folders.clearQuick();
    }

    PresetStore& store;
    const int generation;
    juce::Array<PresetEntry> presets;
    juce::Array<FolderEntry> folders;
    std::set<juce::String> seenFolders;
    int handedOver = 0;
    juce::uint32 lastHandOver = 0;
};

bool PresetStore::scanPresetFolder (const juce::File& folder, std::vector<FoundFile>& presetFiles, std::vector<FoundFile>& folderFiles,
                                    ScanFeeder* feeder)
{
    struct Child
    {
        FoundFile found;
        juce::String sortKey;
        bool isFolder = false;
    };

    std::vector<Child> children;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
    {
        if (threadShouldExit())
            return false;

        const auto& file = entry.getFile();

        // Links are not followed, to files or folders: a dangling one names nothing, and one that
        // leads out of the presets folder would list (and let the browser rename, move or delete)
        // something that is not a preset of ours.
        if (file.isSymbolicLink())
            continue;

        if (! entry.isDirectory())
        {
            if (FileNameRules::isPresetFileName (file.getFileName()))
                children.push_back ({ { file, entry.getModificationTime().toMilliseconds(), entry.getFileSize() },
                                      feeder != nullptr ? file.getFullPathName() : juce::String(), false });

            continue;
        }

        const auto name = file.getFileName();

        if (name.startsWith (temporaryPrefix))
            continue;

        bool excluded = false;

        for (const auto& excludedName : scanExcludedFolderNames)
            excluded = excluded || name.equalsIgnoreCase (excludedName.trim());

        if (excluded)
            continue;

        children.push_back ({ { file, entry.getModificationTime().toMilliseconds(), entry.getFileSize() },
                              feeder != nullptr ? file.getFullPathName() + "/" : juce::String(), true });
    }

    // The listing is complete before going deeper, so no directory handle stays open per level.
    // A full scan visits the entries in the order the final sort of full paths will give (a folder
    // stands for its contents), so the table fills in nearly its final order and the last hand-over
    // rarely has anything to reorder.
    if (feeder != nullptr)
        std::sort (children.begin(), children.end(),
                   [] (const Child& a, const Child& b) { return a.sortKey.compareNatural (b.sortKey, false) < 0; });

    for (const auto& child : children)
    {
        if (threadShouldExit())
            return false;

        if (! child.isFolder)
        {
            presetFiles.push_back (child.found);

            if (feeder != nullptr && ! feeder->addPreset (child.found.file))
                return false;

            continue;
        }

        folderFiles.push_back (child.found);

        if (feeder != nullptr)
            feeder->addFolder (child.found.file);

        if (! scanPresetFolder (child.found.file, presetFiles, folderFiles, feeder))
            return false;
    }

    if (feeder != nullptr)
        feeder->folderDone();

    return ! threadShouldExit();
}
void PresetStore::run()
{
    const auto generation = scanGeneration;
    std::vector<FoundFile> presetFiles, folderFiles;

    // A full scan reads presets while it walks; a check only lists, and reads presets only when it
    // finds a change.
    std::optional<ScanFeeder> walkFeeder;

    if (! checkingOnly)
        walkFeeder.emplace (*this, generation);

    for (const auto& root : scanRoots)
    {
        if (threadShouldExit())
            return;

        if (root.folder.isDirectory() && ! scanPresetFolder (root.folder, presetFiles, folderFiles, walkFeeder ? &*walkFeeder : nullptr))
            return;
    }

    std::vector<int> order (presetFiles.size());
    std::iota (order.begin(), order.end(), 0);
    auto byPath = [&presetFiles] (int a, int b) { return naturalPathLess (presetFiles[(size_t) a].file, presetFiles[(size_t) b].file); };
    auto byFolderPath = [] (const FoundFile& a, const FoundFile& b) { return naturalPathLess (a.file, b.file); };
    auto stopAsked = [this] { return threadShouldExit(); };

    if (! sortUnlessStopped (order, byPath, stopAsked) || ! sortUnlessStopped (folderFiles, byFolderPath, stopAsked))
        return;

    juce::Array<ScanRecord> records;
    records.ensureStorageAllocated ((int) (presetFiles.size() + folderFiles.size()));

    for (auto index : order)
    {
        if ((records.size() & 255) == 0 && threadShouldExit())
            return;

        const auto& found = presetFiles[(size_t) index];
        records.add ({ "preset:" + getPresetKey (found.file), found.modificationTime, found.size });
    }

    for (const auto& found : folderFiles)
        records.add ({ "folder:" + getPresetKey (found.file), found.modificationTime, found.size });

    if (threadShouldExit())
        return;

    juce::Array<juce::File> sortedFolders;

    for (const auto& found : folderFiles)
        sortedFolders.add (found.file);

    if (walkFeeder)
    {
        // Presets went over in walk order; the lists end in the sorted order whatever the walk did.
        if (std::is_sorted (order.begin(), order.end()))
            order.clear();

        walkFeeder->finish (std::move (records), buildFolderEntries (sortedFolders), std::move (order));
        return;
    }

    if (records.size() == scanPreviousRecords.size())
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

    // The check found a change: the lists are rebuilt from the sorted listing.
    ScanFeeder feeder (*this, generation);

    for (const auto& folder : sortedFolders)
        feeder.addFolder (folder);

    for (auto index : order)
        if (threadShouldExit() || ! feeder.addPreset (presetFiles[(size_t) index].file))
            return;

    feeder.finish (std::move (records), buildFolderEntries (sortedFolders), {});
}
} // namespace corvel
