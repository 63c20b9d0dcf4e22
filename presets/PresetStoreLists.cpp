/*
 * Keeps the bank list, category list and visible table rows in step with the scanned presets, and
 * holds the table's sort order, the search filter and the rating edits made with the mouse.
 * updateSearchFields keeps a per-preset record of lower-cased text and interned bank and category
 * ids. The bank, category and row filters compare those ids rather than strings. tableStamp is
 * bumped whenever those records or the sort order change, and it invalidates the search-narrowing
 * and current-row caches. Mouse rating edits run press, drag, release: only the release writes the
 * preset's metadata.
 */
#include "presets/PresetStore.h"

#include <algorithm>
#include <unordered_map>

namespace corvel
{
namespace
{
// Lets juce::String serve as an unordered_map key by using JUCE's own string hash.
struct StringHash
{
    size_t operator() (const juce::String& s) const noexcept { return (size_t) s.hash(); }
};

/** Names in first-seen order, each once (exact comparison), with a count per name. */
struct CountedNames
{
    // Row order; index maps each name to its row, and counts is parallel to names.
    juce::StringArray names;
    std::unordered_map<juce::String, int, StringHash> index;
    std::vector<int> counts;

    int add (const juce::String& name)
    {
        // Looked up before inserting: a failed emplace would still allocate a node.
        if (auto it = index.find (name); it != index.end())
            return it->second;

        index.emplace (name, names.size());
        names.add (name);
        counts.push_back (0);
        return names.size() - 1;
    }

    // A name never added counts as zero rather than throwing or inserting.
    int countOf (const juce::String& name) const
    {
        auto it = index.find (name);
        return it == index.end() ? 0 : counts[(size_t) it->second];
    }
};
} // namespace

// The bank list goes first because it may change selectedBank, which the category list and visible
// rows are filtered by.
void PresetStore::updateLists()
{
    updateBankList();
    updateVisiblePresets();

    const auto count = juce::String (presets.size());
    // A root problem replaces the count; otherwise "120 found..." is shown while scanning and "120
    // presets" once the scan is complete.
    statusText = rootProblem.isNotEmpty() ? rootProblem : count + (scanComplete ? " presets" : " found...");

    if (onListsUpdated)
        onListsUpdated();

    if (onStatusChanged)
        onStatusChanged();
}

// Builds one row per bank name with its preset count, then makes sure selectedBank names one of
// the rows.
void PresetStore::updateBankList()
{
    CountedNames banks;
    // These two list rows are always rows 0 and 1, which the count overwrites below rely on.
    banks.add (allPresetsName);
    banks.add (favoritesName);

    // Bank roots and bank folders are listed even with no preset in them, so they show a count of
    // 0.
    for (const auto& root : roots)
        if (root.isBank && root.bankName.isNotEmpty())
            banks.add (root.bankName);

    for (const auto& folder : folders)
        if (folder.bank.isNotEmpty())
            banks.add (folder.bank);

    int favouriteCount = 0;
    updateSearchFields();

    // Each preset's bank is looked up by its interned id, once per distinct bank rather than once
    // per preset.
    std::vector<int> rowOfName ((size_t) presetNames.size(), -1);

    for (int i = 0; i < presets.size(); ++i)
    {
        if (presets.getReference (i).favourite)
            ++favouriteCount;

        const auto id = searchFields[(size_t) i].bank;

        if (id < 0)
            continue;

        // rowOfName is indexed by interned id; -1 means this bank has not been added yet.
        auto& row = rowOfName[(size_t) id];

        if (row < 0)
            row = banks.add (presetNames[id]);

        banks.counts[(size_t) row]++;
    }

    // A bank literally named like a list row is not counted twice.
    banks.counts[0] = presets.size();
    banks.counts[1] = favouriteCount;

    bankList.clearQuick();

    for (int i = 0; i < banks.names.size(); ++i)
        bankList.add ({ banks.names[i], banks.counts[(size_t) i] });

    // A selection that is still listed stays. Otherwise the current preset's bank is used, then
    // the factory bank, then the all-presets row.
    if (selectedBank.isNotEmpty() && banks.names.contains (selectedBank))
        return;

    if (currentPresetFile.isNotEmpty())
    {
        PresetEntry current;
        current.file = juce::File (currentPresetFile);
        getBankAndCategoryForPath (current);

        if (current.bank.isNotEmpty() && banks.names.contains (current.bank))
        {
            selectedBank = current.bank;
            return;
        }
    }

    selectedBank = banks.names.contains (factoryName) ? juce::String (factoryName) : juce::String (allPresetsName);
}

// Fills the category list for the selected bank and the visible row indices, in sorted order, then
// finds the current preset's row.
void PresetStore::updateVisiblePresets()
{
    const auto allBanks = selectedBank == allPresetsName;
    const auto favouritesOnly = selectedBank == favoritesName;
    updateSearchFields();

    // Banks and categories compare as interned ids: equal ids are equal names, exactly.
    const auto selectedBankId = findPresetName (selectedBank);
    const auto allPresetsId = findPresetName (allPresetsName);

    // selectedBankId is -1 for a name no preset uses, so such a bank shows nothing unless it is
    // one of the two list rows.
    auto meetsBank = [&] (int i)
    {
        return allBanks || (favouritesOnly && presets.getReference (i).favourite)
               || (selectedBankId >= 0 && searchFields[(size_t) i].bank == selectedBankId);
    };

    CountedNames categories;

    // Category folders are listed even when empty; with the favourites row selected, no folder
    // adds a category.
    for (const auto& folder : folders)
        if (folder.isCategory && (allBanks || (! favouritesOnly && folder.bank == selectedBank)))
            categories.add (folder.category);

    std::vector<int> rowOfName ((size_t) presetNames.size(), -1);

    for (int i = 0; i < presets.size(); ++i)
    {
        const auto id = searchFields[(size_t) i].category;

        // A preset category spelled like the all-presets row is never counted or listed from
        // presets.
        if (id < 0 || id == allPresetsId || ! meetsBank (i))
            continue;

        auto& row = rowOfName[(size_t) id];

        if (row < 0)
            row = categories.add (presetNames[id]);

        categories.counts[(size_t) row]++;
    }

    auto sorted = categories.names;
    sorted.sortNatural();

    // A category that vanished from the list is dropped, so the rows are not filtered by a name
    // that can no longer be clicked.
    if (selectedCategory.isNotEmpty() && ! sorted.contains (selectedCategory))
        selectedCategory = {};

    categoryList.clearQuick();

    for (const auto& name : sorted)
        categoryList.add ({ name, categories.countOf (name) });

    updateSortedOrder();

    visibleRows.clearQuick();
    const auto search = searchText.trim();
    const auto lowerSearch = search.toLowerCase();

    if (search.isNotEmpty())
    {
        // A search that contains the previous one can only match fewer presets, so typing on
        // filters the previous matches instead of the whole library.
        const auto narrowing = searchMatchesStamp == tableStamp && searchMatchesText.isNotEmpty()
                               && lowerSearch.contains (searchMatchesText);
        juce::Array<int> matches;
        matches.ensureStorageAllocated (narrowing ? searchMatches.size() : sortedOrder.size());

        // Search ignores the bank and category selection and looks through name, bank, category,
        // tags and author of every preset. Filtering sortedOrder keeps the matches sorted; e.g.
        // typing "ki" then "kick" scans only the "ki" matches.
        for (auto i : narrowing ? searchMatches : sortedOrder)
        {
            const auto& fields = searchFields[(size_t) i].lowerCase;

            if (fields[0].contains (lowerSearch) || fields[1].contains (lowerSearch) || fields[2].contains (lowerSearch)
                || fields[3].contains (lowerSearch) || fields[4].contains (lowerSearch))
                matches.add (i);
        }

        searchMatches.swapWith (matches);
        searchMatchesText = lowerSearch;
        searchMatchesStamp = tableStamp;
        visibleRows.addArray (searchMatches);
    }
    else
    {
        // A selected category no preset uses has id -1, so no row passes.
        const auto selectedCategoryId = findPresetName (selectedCategory);

        for (auto i : sortedOrder)
            if (meetsBank (i) && (selectedCategory.isEmpty() || (selectedCategoryId >= 0 && searchFields[(size_t) i].category == selectedCategoryId)))
                visibleRows.add (i);
    }

    // -1 when the current preset is filtered out or not loaded.
    selectedRow = -1;
    const auto current = findCurrentPresetIndex();

    if (current >= 0)
        selectedRow = visibleRows.indexOf (current);
}

void PresetStore::updateSearchFields()
{
    // Records are only ever appended to match presets. More records than presets means the list
    // was replaced, so everything is rebuilt and interned ids start over.
    if (searchFields.size() > (size_t) presets.size())
        searchFields.clear();

    // Equal sizes are taken as already up to date, which makes repeated calls cheap.
    if (searchFields.size() == (size_t) presets.size())
        return;

    if (searchFields.empty())
    {
        presetNames.clearQuick();
        presetNameIds.clear();
    }

    // New records mean any cached search matches or current index may be stale.
    ++tableStamp;
    searchFields.reserve ((size_t) presets.size());

    // Bank and category names share one id table; an empty name gets -1, so it never equals a
    // selected id.
    auto intern = [this] (const juce::String& name)
    {
        if (name.isEmpty())
            return -1;

        if (auto it = presetNameIds.find (name); it != presetNameIds.end())
            return it->second;

        presetNameIds.emplace (name, presetNames.size());
        presetNames.add (name);
        return presetNames.size() - 1;
    };

    for (auto i = (int) searchFields.size(); i < presets.size(); ++i)
    {
        // Lower-cased once per preset; matching a lower-cased text is what containsIgnoreCase does.
        const auto& p = presets.getReference (i);
        // Field order is name, bank, category, tags, author; presetEdited rewrites slots 0, 3 and
        // 4 by these positions.
        searchFields.push_back ({ { p.name.toLowerCase(), p.bank.toLowerCase(), p.category.toLowerCase(),
                                    p.tags.toLowerCase(), p.author.toLowerCase() },
                                  intern (p.bank), intern (p.category) });
    }
}

// -1 for a name not interned, including the empty string.
int PresetStore::findPresetName (const juce::String& name) const
{
    const auto it = presetNameIds.find (name);
    return it == presetNameIds.end() ? -1 : it->second;
}

// Returns the index of the preset whose full path equals currentPresetFile exactly, or -1.
int PresetStore::findCurrentPresetIndex()
{
    // The same answer as the last time while neither the presets nor the current preset changed,
    // so a keystroke does not compare every preset's path again.
    if (currentIndexStamp == tableStamp && currentIndexPath == currentPresetFile && currentIndexCount == presets.size()
        && (currentIndex < 0 || presets.getReference (currentIndex).file.getFullPathName() == currentPresetFile))
        return currentIndex;

    currentIndex = -1;

    if (currentPresetFile.isNotEmpty())
    {
        for (int i = 0; i < presets.size(); ++i)
        {
            if (presets.getReference (i).file.getFullPathName() == currentPresetFile)
            {
                currentIndex = i;
                break;
            }
        }
    }

    currentIndexStamp = tableStamp;
    currentIndexPath = currentPresetFile;
    currentIndexCount = presets.size();
    return currentIndex;
}

void PresetStore::updateSortedOrder()
{
    auto lessThan = [this] (int a, int b) { return comparePresets (a, b) < 0; };

    // sortedOrder smaller than presets with the same column and direction means presets were only
    // appended since the last sort.
    if (sortedOrderValid && sortedOrderColumn == sortColumn && sortedOrderAscending == sortAscending
        && sortedOrder.size() < presets.size())
    {
        // Presets were only appended (a scan's hand-over): sort the new ones and merge them in. The
        // merge puts earlier indices first among equals, as a stable sort of everything would.
        juce::Array<int> added;

        for (int i = sortedOrder.size(); i < presets.size(); ++i)
            added.add (i);

        std::stable_sort (added.begin(), added.end(), lessThan);
        juce::Array<int> merged;
        merged.resize (presets.size());
        // std::merge takes from the first range among equals, and old indices are all lower than
        // new ones, so ties stay in index order.
        std::merge (sortedOrder.begin(), sortedOrder.end(), added.begin(), added.end(), merged.begin(), lessThan);
        sortedOrder.swapWith (merged);
        ++tableStamp;
    }

    // After a merge the sizes match and this full sort is skipped. A changed column or direction,
    // an invalid order, or a shrunken list lands here.
    if (! sortedOrderValid || sortedOrder.size() != presets.size() || sortedOrderColumn != sortColumn
        || sortedOrderAscending != sortAscending)
    {
        // A stable sort of every preset; filtering it keeps the same order a stable sort of the
        // filtered rows would give.
        sortedOrder.clearQuick();

        for (int i = 0; i < presets.size(); ++i)
            sortedOrder.add (i);

        std::stable_sort (sortedOrder.begin(), sortedOrder.end(), lessThan);
        sortedOrderColumn = sortColumn;
        sortedOrderAscending = sortAscending;
        sortedOrderValid = true;
        ++tableStamp;
    }
}

// Called after a preset's name, tags, author or rating changed in memory; index is into presets,
// not a visible row.
void PresetStore::presetEdited (int index)
{
    if (! juce::isPositiveAndBelow (index, presets.size()))
        return;

    ++tableStamp;

    // An edit changes a name, rating, tags or author, never the folder, so bank and category stay.
    if ((size_t) index < searchFields.size())
    {
        const auto& p = presets.getReference (index);
        auto& fields = searchFields[(size_t) index].lowerCase;
        fields[0] = p.name.toLowerCase();
        fields[3] = p.tags.toLowerCase();
        fields[4] = p.author.toLowerCase();
    }

    // An order that is already stale is only marked invalid; the next updateSortedOrder sorts
    // everything.
    if (! sortedOrderValid || sortedOrder.size() != presets.size() || sortedOrderColumn != sortColumn
        || sortedOrderAscending != sortAscending)
    {
        sortedOrderValid = false;
        return;
    }

    // Only this preset's place can have changed: it is taken out and put back where the table order
    // (earlier presets first among equals, as the stable sort does) puts it, instead of sorting the
    // whole library again.
    sortedOrder.removeFirstMatchingValue (index);
    // Orders by comparison, then by index, which is exactly how the stable sort left equal
    // presets. E.g. with equal presets at 2 and 7, an edited 5 goes between them.
    auto before = [this] (int a, int b)
    {
        const auto order = comparePresets (a, b);
        return order < 0 || (order == 0 && a < b);
    };
    const auto position = std::lower_bound (sortedOrder.begin(), sortedOrder.end(), index, before);
    sortedOrder.insert ((int) (position - sortedOrder.begin()), index);
}

// Negative when preset a sorts before b under the current column and direction.
int PresetStore::comparePresets (int a, int b) const
{
    const auto& pa = presets.getReference (a);
    const auto& pb = presets.getReference (b);
    int result = 0;

    switch (sortColumn)
    {
        case ratingColumn: result = pa.rating - pb.rating; break;
        // compareNatural without case sensitivity, so "Pad 2" comes before "Pad 10" and "pad"
        // equals "Pad".
        case tagsColumn:   result = pa.tags.compareNatural (pb.tags, false); break;
        case authorColumn: result = pa.author.compareNatural (pb.author, false); break;
        default:           result = pa.name.compareNatural (pb.name, false); break;
    }

    // Ties on rating, tags or author fall back to the name.
    if (result == 0)
        result = pa.name.compareNatural (pb.name, false);

    // Negating after the tie-break reverses the name order too for a descending sort.
    return sortAscending ? result : -result;
}

void PresetStore::setSearchText (const juce::String& text)
{
    searchText = text;
    updateLists();
}

void PresetStore::setSort (int column, bool ascending)
{
    sortColumn = column;
    sortAscending = ascending;
    updateLists();
}

// Choosing a bank always clears the category, since the category list is rebuilt for the new bank.
void PresetStore::clickBank (int row)
{
    if (! juce::isPositiveAndBelow (row, bankList.size()))
        return;

    selectedBank = bankList.getReference (row).name;
    selectedCategory = {};
    updateLists();
}

void PresetStore::clickCategory (int row)
{
    if (! juce::isPositiveAndBelow (row, categoryList.size()))
        return;

    const auto& name = categoryList.getReference (row).name;
    // Clicking the selected category again clears it, showing the whole bank.
    selectedCategory = selectedCategory == name ? juce::String() : name;
    updateLists();
}

PresetStore::PresetEntry* PresetStore::getPresetAtRow (int row)
{
    // Both the row and the index it holds are checked, since visibleRows can be older than
    // presets.
    if (! juce::isPositiveAndBelow (row, visibleRows.size()) || ! juce::isPositiveAndBelow (visibleRows[row], presets.size()))
        return nullptr;

    return &presets.getReference (visibleRows[row]);
}

// Only moves the current preset and highlight; lists are not rebuilt and nothing is loaded.
void PresetStore::selectRow (int row)
{
    if (auto* preset = getPresetAtRow (row))
    {
        currentPresetFile = preset->file.getFullPathName();
        currentPresetName = preset->name;
        selectedRow = row;
    }
}

juce::Result PresetStore::toggleFavourite (int row)
{
    auto* preset = getPresetAtRow (row);

    if (preset == nullptr)
        return juce::Result::ok();

    // Kept so a failed save can put the favourites back exactly as they were.
    const auto before = favorites;

    // Keys are removed by exact, case-sensitive comparison.
    if (preset->favourite)
        favorites.removeString (preset->key, false);
    else
        addUniqueString (favorites, preset->key);

    // A star that could not be stored would be gone at the next opening: it is not shown either.
    // A stored one is shown with every star the file holds now, another browser's included.
    const auto saved = saveFavorites();

    if (saved.failed())
        favorites = before;

    updateLists();
    return saved;
}

juce::Result PresetStore::setRating (int row, int rating)
{
    auto* preset = getPresetAtRow (row);

    if (preset == nullptr)
        return juce::Result::ok();

    if (! preset->editable)
        return juce::Result::fail ("Factory presets cannot be edited");

    // Ratings outside 0..5 are clamped; e.g. 7 becomes 5.
    preset->rating = juce::jlimit (0, 5, rating);
    presetEdited (visibleRows[row]);
    // The file is copied before the write, because later calls refer to this copy rather than
    // through the pointer.
    const auto file = preset->file;
    const auto written = writeListedMetadata (file, preset->getMetadata());
    updateScanRecord (preset->key, file);
    updateLists();
    return written;
}

// Starts a rating edit. The rating is changed in memory now and written only by releaseRating.
juce::Result PresetStore::pressRating (int row, int x, const int* columnWidths)
{
    ratingEditFile = juce::File();
    ratingChanged = false;
    auto* preset = getPresetAtRow (row);

    // The rating column starts 30 pixels after the first column; e.g. widths 200 and 80 take
    // presses at x from 230 to 309.
    if (preset == nullptr || x < 30 + columnWidths[0] || x >= 30 + columnWidths[0] + columnWidths[1])
        return juce::Result::ok();

    if (! preset->editable)
        return juce::Result::fail ("Factory presets cannot be edited");

    ratingEditFile = preset->file;
    selectRow (row);
    const auto rating = ratingForPress (x, columnWidths, preset->rating, false);

    if (rating >= 0)
    {
        preset->rating = rating;
        ratingChanged = true;
        presetEdited (visibleRows[row]);
    }

    return juce::Result::ok();
}

// The preset is found again by file, since rows may have moved since the press; a press that
// started no edit leaves ratingEditFile empty, and nothing happens.
void PresetStore::dragRating (int x, const int* columnWidths)
{
    const auto index = findPresetIndex (ratingEditFile);

    if (index < 0)
        return;

    auto& preset = presets.getReference (index);
    const auto rating = ratingForPress (x, columnWidths, preset.rating, true);

    if (rating >= 0 && rating != preset.rating)
    {
        preset.rating = rating;
        ratingChanged = true;
        presetEdited (index);
    }
}

// The edit state is cleared before writing, so a failed write still ends the edit.
juce::Result PresetStore::releaseRating()
{
    const auto file = ratingEditFile;
    const auto changed = ratingChanged;
    ratingEditFile = juce::File();
    ratingChanged = false;
    const auto index = findPresetIndex (file);

    if (! changed || index < 0)
        return juce::Result::ok();

    const auto& preset = presets.getReference (index);
    const auto written = writeListedMetadata (file, preset.getMetadata());
    updateScanRecord (preset.key, file);
    updateLists();
    return written;
}

// Maps an x position to a rating: -1 for no change, 0 to clear, or 1 to 5 dots.
int PresetStore::ratingForPress (int x, const int* columnWidths, int currentRating, bool dragging)
{
    // h is the left edge of the first dot; it moves one pixel right when the column is wider than
    // 57.
    auto h = columnWidths[0] + 36;

    if (juce::jmax (0, columnWidths[1] - 12) > 45)
        ++h;

    // Left of the dots a press clears the rating, or does nothing if it is already 0; a drag there
    // always gives 0.
    if (x < h)
        return dragging ? 0 : (currentRating == 0 ? -1 : 0);

    // Dots are 10 pixels apart: with widths 200 and 80, h is 237, s is 242, and x 250 falls below
    // 254.5, giving 2 dots.
    const auto s = (double) h + 5.0;
    int dot = 5;

    if (x < s + 2.5)        dot = 1;
    else if (x < s + 12.5)  dot = 2;
    else if (x < s + 22.5)  dot = 3;
    else if (x < s + 32.5)  dot = 4;

    // Pressing the dot of the current rating clears it; a drag never does.
    if (! dragging && dot == currentRating)
        return 0;

    return dot;
}
} // namespace corvel
