#pragma once

#include "framework/files/FileNameRules.h"
#include "presets/PresetRootCheck.h"

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <array>
#include <functional>
#include <set>
#include <unordered_map>
#include <vector>

class GlobalSettings;

namespace corvel
{
/**
    Everything the preset browser knows and does, without a window: the preset roots and folder rules,
    the metadata and favourites files, the scanner thread, the bank, category and preset lists with
    search and sort, editing of presets and folders, and zip archives of a bank.

    The browser window owns one store, draws its lists and calls its operations; tests drive it
    directly. Every operation that touches files returns a juce::Result whose message is one fixed
    sentence for the window to show (status line and message box); the store never shows a dialog.
    Operations that the window must confirm first come in two halves: a check that names what would be
    acted on, and the act itself, which checks everything again.

    Safety: every user-typed or file-supplied name goes through FileNameRules; built paths are checked
    to lie directly in the folder meant; folders are deleted or replaced only when the scan found them
    (FolderEntry::folder), never a root and never outside an editable root; symbolic links are never
    followed when scanning, collecting or deleting. Every write, rename, move and delete (new banks
    and categories, import, metadata) first passes checkInsideRoot, the one check the save window and
    the top bar's Delete use too (PresetRootCheck): the path must lie below an editable root with no
    symbolic link below the root on the way, wherever the link leads (the root itself may be one);
    the refusal names the path, the link and where it leads. An archive's bank name follows the rule
    for a new bank (checkNewBankName). The favourites file is the user's (a link there is written
    through); an act that changes it (a star, a rename, move, delete or import) and cannot store it
    says so with the system's cause, and the favourites shown are what the file still holds.

    Threads. The message thread calls every public operation and owns every public member. The scanner
    thread ("Preset Scanner", started by rescanPresets) reads only the copies that
    rescanPresets made before starting it, plus roots and defaultPresetFolder, which change only while
    no scan runs; it hands results over under scanLock, and handleAsyncUpdate moves them into the lists
    on the message thread. Stopping the thread takes at most one directory entry or one preset read.

    A full scan reads presets while it walks the folders and hands them over in batches (the first
    after a few dozen presets or the first folder), so the table shows rows long before the walk ends;
    its last hand-over brings the records, the folders in sorted order and, when the walk's order was
    not the sorted order of full paths, the permutation that puts presets into that order.
*/
class PresetStore  : private juce::Thread,
                     private juce::AsyncUpdater
{
public:
    //==============================================================================
    struct PresetRoot
    {
        juce::File folder;
        juce::String bankName;
        juce::String defaultBankName;
        bool isBank = false;
        bool editable = true;
    };

    struct MetadataFields
    {
        int rating = 0;
        juce::String tags;
        juce::String author;
    };

    struct PresetEntry
    {
        juce::File file;
        juce::String name;
        juce::String bank;
        juce::String category;
        juce::String key;
        int rating = 0;
        juce::String tags;
        juce::String author;
        bool favourite = false;
        bool editable = true;

        MetadataFields getMetadata() const { return { rating, tags, author }; }
    };

    struct FolderEntry
    {
        juce::File folder;
        juce::String relativePath;
        juce::String bank;
        juce::String category;
        bool isCategory = false;
        bool editable = true;
    };

    struct PresetLocation
    {
        juce::String bank;
        juce::String category;
        juce::File folder;   // empty: the location cannot be used

        bool isUsable() const { return bank.isNotEmpty() && folder != juce::File(); }
    };

    struct ListEntry
    {
        juce::String name;
        int count = 0;
    };

    struct ScanRecord
    {
        juce::String key;
        juce::int64 modificationTime = 0;
        juce::int64 size = 0;
    };

    struct ArchiveInfo
    {
        juce::String bankName;
        juce::File bankFolder;
        juce::String topFolder;
        juce::String refusal;   // not empty: the archive must not be imported, for this reason
        juce::StringArray leftOut;   // entries named as presets that are not imported, each with why
        int presetCount = 0;
    };

    /** One entry of the "Move To..." menu: a bank as a plain item (targetIndex >= 0, no items) or a
        sub-menu of items. Item ids are 2000 + the index into moveTargets. */
    struct MoveMenuItem
    {
        juce::String label;
        int id = 0;
    };

    struct MoveMenuBank
    {
        juce::String bank;
        int id = 0;                          // non-zero: a plain item
        std::vector<MoveMenuItem> items;     // otherwise the sub-menu: "No Category", a separator, categories
        bool separatorAfterFirst = false;
    };

    enum Column { nameColumn = 0, ratingColumn = 1, tagsColumn = 2, authorColumn = 3 };

    static constexpr const char* allPresetsName = "All Presets";
    static constexpr const char* favoritesName = "Favorites";
    static constexpr const char* allCategoriesName = "All Categories";
    static constexpr const char* factoryName = "Factory";
    static constexpr const char* presetExtension = FileNameRules::presetExtension;
    static constexpr const char* temporaryPrefix = ".corvel-";
    /** Product setting: the folder the last preset export went to. */
    static constexpr const char* exportFolderKey = "PresetExportFolder";

    /** Limits on what an imported archive may unpack to. */
    static constexpr int maximumArchiveEntries = 20000;
    static constexpr juce::int64 maximumPresetBytes = 4 * 1024 * 1024;
    static constexpr juce::int64 maximumArchiveBytes = 256 * 1024 * 1024;
    /** The buffer an archive is written through, and each unpacked preset. */
    static constexpr int archiveBufferSize = 32768;

    //==============================================================================
    explicit PresetStore (GlobalSettings& settingsToUse);
    ~PresetStore() override;

    //==============================================================================
    // Roots, locations and keys.
    juce::Array<PresetRoot> roots;
    juce::String defaultPresetFolder;
    juce::Array<PresetEntry> presets;
    juce::Array<FolderEntry> folders;
    juce::String currentPresetFile;
    juce::String currentPresetName;

    /** Adds the product's presets folder as the only root when there is none. */
    void addDefaultRootIfEmpty();

    int findRootIndexForPath (const juce::File& file) const;
    juce::String getRelativePresetPath (const juce::File& file) const;
    juce::String getPresetKey (const juce::File& file) const;
    void getBankAndCategoryForPath (PresetEntry& entry) const;
    juce::Array<FolderEntry> buildFolderEntries (const juce::Array<juce::File>& sortedFolders) const;
    PresetLocation resolvePresetLocation (const juce::String& bankName, const juce::String& categoryName) const;
    bool isBankEditable (const juce::String& bankName) const;
    /** Makes file the current preset, named as the scan lists it (findListedFile). */
    void setCurrentPreset (const juce::File& file);
    /** The path under which the scan lists file: its real path below the deepest root that really
        holds it, whatever links the given path went through; file itself when no root holds it. */
    juce::File findListedFile (const juce::File& file) const;
    static juce::File getTemporarySibling (const juce::File& target, const juce::String& suffix);

    /** The scanned folder that stands for a bank (empty category) or a bank's category; an empty file
        when the scan found none. */
    juce::File findScannedFolder (const juce::String& bank, const juce::String& category) const;

    //==============================================================================
    // Metadata and favourites.
    juce::StringArray favorites;
    juce::StringArray favoritesAsStored;   // the favourites file's list as last read or written here
    juce::String favouritesStamp;          // the favourites file's UserDataFile::stamp then

    static MetadataFields readPresetMetadata (const juce::File& presetFile);
    /** The same answer through the whole element tree; what readPresetMetadata falls back on. */
    static MetadataFields readPresetMetadataFully (const juce::File& presetFile);
    static juce::Result writePresetMetadata (const juce::File& presetFile, const MetadataFields& fields);
    static juce::String findMetadataAttribute (const juce::XmlElement& element, const juce::String& name);
    static void addUniqueString (juce::StringArray& list, const juce::String& text);

    juce::File getFavoritesFile() const;
    /** Reads the favourites file (a missing or unreadable one holds none) and marks the presets. */
    void loadFavorites();
    /** Applies what changed in favorites since the last load or store to the file as it is now
        (another browser may have stored stars meanwhile), writes it, takes the result as favorites
        and tells every other store of the process that uses the same file. */
    juce::Result saveFavorites();
    /** Another store of the process has stored the favourites file: its stars show here too. */
    void favouritesStoredElsewhere();
    /** Shows the stars the favourites file holds now when it changed since this store last read or
        wrote it (another process stored stars); true when it did. */
    bool takeUpStoredFavourites();
    void joinFavouritesSharing();
    void leaveFavouritesSharing();

    //==============================================================================
    // Scanner.
    juce::StringArray excludedFolderNames;
    bool hasScanRecords = false;
    juce::String lastScanSignature;
    juce::Array<ScanRecord> scanRecords;
    bool scanComplete = false;

    /** Stops a running scan and starts a new one (a check when the lists were built for the same
        roots). Results arrive through the message loop; see takeScanResults. */
    void rescanPresets();
    void setExcludedFolders (const juce::StringArray& names, bool rescanNow);

    /** Signals the scanner to stop and waits for it; returns how long that took in milliseconds. */
    double stopScan();
    bool isScanRunning() const { return isThreadRunning(); }

    /** Moves what the scanner has handed over into the lists (what the message loop does). */
    void takeScanResults() { handleAsyncUpdate(); }

    /** Called on the message thread just before a hand-over from the scanner changes the lists, so
        the window can note what the user is looking at; isTakingScanResults is true during the
        updateLists that follows. */
    std::function<void()> onScanResultsArriving;
    bool isTakingScanResults() const noexcept { return takingScanResults; }

    /** For tests: called on the scanner thread after each batch it hands over (not after the last
        hand-over), so a test can hold the scan between batches. Set only while no scan runs; a hook
        that waits must give up when juce::Thread::currentThreadShouldExit says so. */
    std::function<void()> afterBatchHandedOver;

    /** Waits for the running scan to end and takes its results (for tools and tests). */
    void finishScanNow();

    juce::String buildRootSignature() const;
    static bool compareScanKeys (const ScanRecord& a, const ScanRecord& b);

    //==============================================================================
    // Lists, search and sort.
    juce::Array<ListEntry> bankList;
    juce::Array<ListEntry> categoryList;
    juce::Array<int> visibleRows;
    juce::String selectedBank;
    juce::String selectedCategory;
    int selectedRow = -1;
    juce::String searchText;
    int sortColumn = nameColumn;
    bool sortAscending = true;

    void updateLists();
    void updateBankList();
    void updateVisiblePresets();
    int comparePresets (int a, int b) const;

    /** Call after changing the name, rating, tags or author of entries of presets, or after removing
        or reordering entries, from outside the store (the store's own operations do): the table
        order is kept between updates, and presets appended at the end are merged into it. */
    void markPresetsChanged() noexcept { sortedOrderValid = false; searchFields.clear(); ++tableStamp; }

    void setSearchText (const juce::String& text);
    void setSort (int column, bool ascending);
    void clickBank (int row);
    void clickCategory (int row);

    /** The preset shown in a table row, or null. */
    PresetEntry* getPresetAtRow (int row);

    /** Makes a table row's preset the current one without loading it. */
    void selectRow (int row);

    /** Flips the row's favourite flag and rewrites the favourites file. */
    juce::Result toggleFavourite (int row);

    /** Stores a new rating in the row's preset and writes its metadata at once. The file is written
        even when the rating is unchanged; a failed write keeps the new rating and reports failure. */
    juce::Result setRating (int row, int rating);

    /** A rating gesture in the RATING column: the press picks the preset (remembered by file, so a
        rescan during the gesture cannot move it to another preset) and sets the rating the press
        gives; a drag follows the dots; the release writes the file once, when something changed. */
    juce::Result pressRating (int row, int x, const int* columnWidths);
    void dragRating (int x, const int* columnWidths);
    juce::Result releaseRating();
    bool isRatingGestureActive() const { return ratingEditFile != juce::File(); }

    /** The rating a press at x in a table row gives (0..5), or -1 when the press changes nothing.
        columnWidths: NAME, RATING, TAGS, AUTHOR. The star column is 30 wide. */
    static int ratingForPress (int x, const int* columnWidths, int currentRating, bool dragging);

    //==============================================================================
    // Editing. An in-place edit remembers its preset by file, not by index, so a rescan that rebuilds
    // the lists between the start and the end of an edit can never make it change another preset.
    juce::Result beginCellEdit (int row, int column);
    bool isEditingCell() const { return editColumn >= 0; }
    int getEditColumn() const { return editColumn; }
    juce::String getCellEditText() const;
    juce::Result commitCellEdit (const juce::String& text, bool commit);

    /** Called first by rescanPresets, so the window can commit an edit in progress. */
    std::function<void()> onCommitPendingEdit;

    juce::Result renamePreset (const juce::File& presetFile, const juce::String& newName);

    juce::Result createPresetLocation (const PresetLocation& location, bool failIfExists, bool rescan);
    juce::Result createBank (const juce::String& name);

    enum class BankNameUse { newBank, importedBank };

    /** The one rule for a new bank's name, in the browser, the save window and an archive's import
        alike: the name rule; then the names the browser keeps for itself ("All Presets", "Favorites"
        and the excluded folders, which the scan never enters), in any letter case, each refused
        with that reason; then a name that differs from an existing bank only in letter case,
        refused with a message naming that bank (it would be a second bank that looks like the
        first). An import's refusal names the archive's bank first. */
    static juce::Result checkNewBankName (const juce::String& name, const juce::StringArray& existingBanks,
                                          const juce::StringArray& excludedNames, BankNameUse use = BankNameUse::newBank);
    juce::Result createCategory (const juce::String& name);

    /** The selected row's preset, else the current preset; fails "Select a preset first". */
    juce::Result findPresetToActOn (juce::File& presetFile) const;

    /** Checks that the preset may be deleted and gives the confirmation text. */
    juce::Result prepareDeletePreset (juce::File& presetFile, juce::String& question) const;
    juce::Result deletePreset (const juce::File& presetFile);

    /** The bank (category empty) or category folder that a delete would remove, from the scan. */
    juce::Result findFolderToDelete (const juce::String& bank, const juce::String& category, juce::File& folder) const;
    /** Entries directly in the folder, hidden ones included, symbolic links counted, not followed. */
    static int countFolderEntries (const juce::File& folder);
    juce::Result deletePresetFolder (const juce::File& folder, bool isBank);

    juce::Array<PresetLocation> moveTargets;
    juce::Result buildMoveMenu (juce::File& presetFile, std::vector<MoveMenuBank>& menu);
    juce::Result movePreset (const juce::File& presetFile, int menuId);

    //==============================================================================
    // Archives.
    juce::Result collectExportFiles (juce::Array<juce::File>& files) const;
    /** The archive's suggested file name: "<product> <bank> Presets.zip". */
    juce::String getExportFileName() const;
    /** Where the export chooser opens: the folder of the last export, else the home folder. */
    juce::File getExportStartFolder();
    juce::String getArchiveEntryName (const juce::File& presetFile) const;
    /** Writes the archive at archive itself, through a temporary sibling that replaces it only when
        complete; "Exported <n> presets" appears only then. */
    juce::Result writePresetArchive (const juce::Array<juce::File>& files, const juce::File& archive);
    /** The export chooser's result: writes the archive where the user chose (a folder gets the
        suggested name in it; ".zip" is added when missing) and remembers that folder. An existing
        file is replaced only with overwriteConfirmed. Nothing is written anywhere else. */
    juce::Result exportArchiveTo (const juce::Array<juce::File>& files, const juce::File& chosen, bool overwriteConfirmed);
    /** Where exportArchiveTo puts the archive for this choice. When that file exists, the window asks
        (naming it) before calling exportArchiveTo with overwriteConfirmed. */
    juce::File getExportDestination (const juce::File& chosen) const;

    juce::File getImportRoot() const;
    /** The import root when it is a folder that can be written; otherwise fails "No editable preset
        root". Asked before the chooser opens and again before anything is unpacked. */
    juce::Result checkImportRoot (juce::File& importRoot) const;
    ArchiveInfo inspectPresetArchive (const juce::File& archive, const juce::File& importRoot) const;
    /** ok when the archive may be imported; replaceNeeded says the window must ask first. */
    juce::Result checkImport (const ArchiveInfo& info, bool& replaceNeeded) const;
    juce::Result importPresetArchive (const juce::File& archive, const ArchiveInfo& info, bool replaceExisting);
    juce::StringArray findPresetFiles (const juce::File& folder) const;
    /** The bank an archive imports as, under the rule for a new bank's name (checkNewBankName). */
    juce::Result checkImportedBankName (const juce::String& bankName) const;

    /** An entry name made safe, or empty when the entry must be ignored. */
    static juce::String normaliseEntryName (const juce::String& name);

    //==============================================================================
    // Reports to the window.
    juce::String statusText;
    std::function<void()> onListsUpdated;       // after every updateLists
    std::function<void()> onStatusChanged;      // after statusText changed
    std::function<void()> onCurrentPresetMoved; // the current preset's file was renamed

    void setStatus (const juce::String& text);

    /** How many presets the scanner hands over at most before the message thread takes them. */
    static constexpr int handOverBatch = 256;

private:
    void run() override;
    void handleAsyncUpdate() override;

    struct FoundFile
    {
        juce::File file;
        juce::int64 modificationTime = 0;
        juce::int64 size = 0;
    };

    class ScanFeeder;

    bool scanPresetFolder (const juce::File& folder, std::vector<FoundFile>& presetFiles, std::vector<FoundFile>& folderFiles,
                           ScanFeeder* feeder);
    void applyScanOrder (const std::vector<int>& order);
    void updateSortedOrder();
    void updateSearchFields();
    /** One preset's name, rating, tags or author changed: its search texts and its place in the
        table order are brought up to date without touching the others. */
    void presetEdited (int index);
    void applyFavouriteFlags();
    void clearListsForFullScan();
    int findPresetIndex (const juce::File& file) const;
    /** The one check of a path the store writes, creates, renames, moves or deletes: refused with
        readOnlyRefusal when it lies in a root that cannot be edited, otherwise PresetRootCheck
        against its root (outside every root: against the first), whose message names the path as
        what ("Preset", "Bank", "Category") and says why. */
    juce::Result checkInsideRoot (const juce::File& path, const juce::String& what, const juce::String& readOnlyRefusal,
                                  PresetRootCheck::LastPart last = PresetRootCheck::LastPart::mustBeReal) const;
    /** writePresetMetadata, for a preset of the lists, after checkInsideRoot. */
    juce::Result writeListedMetadata (const juce::File& presetFile, const MetadataFields& fields) const;
    /** ok when a renamed or moved preset may take target's place: nothing there (not even a link)
        and the place stays inside its root. */
    juce::Result checkFreePresetName (const juce::File& target) const;
    bool isExcludedName (const juce::String& name) const;
    bool isScannedBankFolder (const juce::File& folder) const;
    void updateScanRecord (const juce::String& oldKey, const juce::File& file);
    void dropFavouriteKeys (const juce::StringArray& keys);
    /** Stores the favourites after an act (done: "The preset was renamed") changed them. When the
        file cannot be written, the favourites go back to what it still holds, so no star claims
        what the next opening would not show, and the failure says what was done and why the
        favourites were not stored. */
    juce::Result storeFavouritesAfter (const juce::String& done);
    void collectPresetFilesNoLinks (const juce::File& folder, juce::Array<juce::File>& found, int depth) const;
    /** Removes file, or a folder with everything in it, links removed themselves; 0, or the error
        number of the first removal that failed (what a failure names as its cause). */
    static int deleteWithoutFollowingLinks (const juce::File& file);

    GlobalSettings& settings;

    // Every preset index in table order, kept between list updates so a keystroke in the search box
    // only filters. Rebuilt when presets change or the sort does.
    juce::Array<int> sortedOrder;
    int sortedOrderColumn = -1;
    bool sortedOrderAscending = true;
    bool sortedOrderValid = false;

    // Per preset: the searched texts (name, bank, category, tags, author) in lower case, and its bank
    // and category as ids into presetNames; kept like the table order, and presets appended at the
    // end are added at once, so no keystroke pays for the whole library.
    struct PresetIndexEntry
    {
        std::array<juce::String, 5> lowerCase;
        int bank = -1, category = -1;   // -1: empty
    };

    struct NameHash
    {
        size_t operator() (const juce::String& s) const noexcept { return (size_t) s.hash(); }
    };

    std::vector<PresetIndexEntry> searchFields;
    juce::StringArray presetNames;
    std::unordered_map<juce::String, int, NameHash> presetNameIds;

    int findPresetName (const juce::String& name) const;

    // The index in presets of currentPresetFile, kept while tableStamp and the path stay the same.
    int findCurrentPresetIndex();
    int currentIndex = -1, currentIndexCount = -1;
    juce::uint32 currentIndexStamp = 0;
    juce::String currentIndexPath;

    // The last search's matches in table order and the lower-cased text they match; valid while
    // tableStamp, which every change of the table order or of searchFields moves on, is unchanged.
    juce::uint32 tableStamp = 0;
    juce::Array<int> searchMatches;
    juce::String searchMatchesText;
    juce::uint32 searchMatchesStamp = 0;

    // The running rating gesture.
    juce::File ratingEditFile;
    bool ratingChanged = false;

    // The running in-place edit.
    int editColumn = -1;
    juce::File editFile;

    // Copies for the scanner thread; written only while it is not running.
    bool checkingOnly = false;
    int scanGeneration = 0;
    juce::String pendingScanSignature;
    juce::Array<PresetRoot> scanRoots;
    juce::StringArray scanExcludedFolderNames;
    juce::StringArray scanFavorites;
    juce::Array<ScanRecord> scanPreviousRecords;

    juce::CriticalSection scanLock;
    juce::Array<PresetEntry> pendingPresets;
    juce::Array<FolderEntry> pendingFolders;
    juce::Array<ScanRecord> pendingScanRecords;
    bool pendingReset = false;
    bool pendingUnchanged = false;
    bool pendingFinished = false;
    int pendingGeneration = 0;
    bool pendingRecordsReady = false;      // pendingScanRecords describe the finished scan
    bool pendingFoldersComplete = false;   // pendingFolders replace folders instead of adding to them
    std::vector<int> pendingOrder;         // not empty: presets[j] becomes presets[pendingOrder[j]]

    // Message thread: why a root cannot be scanned (PresetRootCheck::checkRoot), found when the scan
    // starts; the status says it instead of a count.
    juce::String rootProblem;

    // Message thread: metadata writes made while a scan runs, replayed on its records when it ends.
    std::vector<std::pair<juce::String, juce::File>> scanRecordFixes;
    bool takingScanResults = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetStore)
};
} // namespace corvel
