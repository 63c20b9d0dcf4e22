#include "presets/PresetStore.h"

#include <algorithm>
#include <unordered_map>

namespace corvel
{
namespace
{
struct StringHash
{
    size_t operator() (const juce::String& s) const noexcept { return (size_t) s.hash(); }
};

/** Names in first-seen order, each once (exact comparison), with a count per name. */
struct CountedNames
{
    juce::StringArray names;
    std::unordered_map<juce::String, int, StringHash> index;
    std::vector<int> counts;

    int add (const juce::String& name)
    {
        auto [it, inserted] = index.emplace (name, names.size());

        if (inserted)
        {
            names.add (name);
            counts.push_back (0);
        }

        return it->second;
    }

    int countOf (const juce::String& name) const
    {
        auto it = index.find (name);
        return it == index.end() ? 0 : counts[(size_t) it->second];
    }
};
} // namespace

void PresetStore::updateLists()
{
    updateBankList();
    updateVisiblePresets();

    const auto count = juce::String (presets.size());
    statusText = count + (scanComplete ? " presets" : " found...");

    if (onListsUpdated)
        onListsUpdated();

    if (onStatusChanged)
        onStatusChanged();
}

void PresetStore::updateBankList()
{
    CountedNames banks;
    banks.add (allPresetsName);
    banks.add (favoritesName);

    for (const auto& root : roots)
        if (root.isBank && root.bankName.isNotEmpty())
            banks.add (root.bankName);

    for (const auto& folder : folders)
        if (folder.bank.isNotEmpty())
            banks.add (folder.bank);

    int favouriteCount = 0;

    for (const auto& preset : presets)
    {
        if (preset.favourite)
            ++favouriteCount;

        if (preset.bank.isNotEmpty())
            banks.counts[(size_t) banks.add (preset.bank)]++;
    }

    // A bank literally named like a list row is not counted twice.
    banks.counts[0] = presets.size();
    banks.counts[1] = favouriteCount;

    bankList.clearQuick();

    for (int i = 0; i < banks.names.size(); ++i)
        bankList.add ({ banks.names[i], banks.counts[(size_t) i] });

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

void PresetStore::updateVisiblePresets()
{
    const auto allBanks = selectedBank == allPresetsName;
    const auto favouritesOnly = selectedBank == favoritesName;

    auto meetsBank = [&] (const PresetEntry& p)
    {
        return allBanks || (favouritesOnly && p.favourite) || p.bank == selectedBank;
    };

    CountedNames categories;

    for (const auto& folder : folders)
        if (folder.isCategory && (allBanks || (! favouritesOnly && folder.bank == selectedBank)))
            categories.add (folder.category);

    for (const auto& preset : presets)
    {
        if (! meetsBank (preset) || preset.category == allPresetsName)
            continue;

        categories.counts[(size_t) categories.add (preset.category)]++;
    }

    auto sorted = categories.names;
    sorted.sortNatural();

    if (selectedCategory.isNotEmpty() && ! sorted.contains (selectedCategory))
        selectedCategory = {};

    categoryList.clearQuick();

    for (const auto& name : sorted)
        categoryList.add ({ name, categories.countOf (name) });

    updateSortedOrder();

    visibleRows.clearQuick();
    const auto search = searchText.trim();
    const auto lowerSearch = search.toLowerCase();

    // Kept up to date with every change of presets (a scan's hand-over adds a batch at a time), so no
    // keystroke ever pays for lower-casing the whole library.
    updateSearchFields();

    for (auto i : sortedOrder)
    {
        const auto& p = presets.getReference (i);

        if (search.isNotEmpty())
        {
            const auto& fields = searchFields[(size_t) i];

            if (fields[0].contains (lowerSearch) || fields[1].contains (lowerSearch) || fields[2].contains (lowerSearch)
                || fields[3].contains (lowerSearch) || fields[4].contains (lowerSearch))
                visibleRows.add (i);
        }
        else if (meetsBank (p) && (selectedCategory.isEmpty() || p.category == selectedCategory))
        {
            visibleRows.add (i);
        }
    }

    selectedRow = -1;

    for (int row = 0; row < visibleRows.size(); ++row)
    {
        if (presets.getReference (visibleRows[row]).file.getFullPathName() == currentPresetFile)
        {
            selectedRow = row;
            break;
        }
    }
}

void PresetStore::updateSearchFields()
{
    // Lower-cased once per preset; matching a lower-cased text is what containsIgnoreCase does.
    if (searchFields.size() > (size_t) presets.size())
        searchFields.clear();

    searchFields.reserve ((size_t) presets.size());

    for (auto i = (int) searchFields.size(); i < presets.size(); ++i)
    {
        const auto& p = presets.getReference (i);
        searchFields.push_back ({ p.name.toLowerCase(), p.bank.toLowerCase(), p.category.toLowerCase(),
                                  p.tags.toLowerCase(), p.author.toLowerCase() });
    }
}

void PresetStore::updateSortedOrder()
{
    auto lessThan = [this] (int a, int b) { return comparePresets (a, b) < 0; };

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
        std::merge (sortedOrder.begin(), sortedOrder.end(), added.begin(), added.end(), merged.begin(), lessThan);
        sortedOrder.swapWith (merged);
    }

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
    }
}

int PresetStore::comparePresets (int a, int b) const
{
    const auto& pa = presets.getReference (a);
    const auto& pb = presets.getReference (b);
    int result = 0;

    switch (sortColumn)
    {
        case ratingColumn: result = pa.rating - pb.rating; break;
        case tagsColumn:   result = pa.tags.compareNatural (pb.tags, false); break;
        case authorColumn: result = pa.author.compareNatural (pb.author, false); break;
        default:           result = pa.name.compareNatural (pb.name, false); break;
    }

    if (result == 0)
        result = pa.name.compareNatural (pb.name, false);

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
    selectedCategory = selectedCategory == name ? juce::String() : name;
    updateLists();
}

PresetStore::PresetEntry* PresetStore::getPresetAtRow (int row)
{
    if (! juce::isPositiveAndBelow (row, visibleRows.size()) || ! juce::isPositiveAndBelow (visibleRows[row], presets.size()))
        return nullptr;

    return &presets.getReference (visibleRows[row]);
}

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

    if (preset->favourite)
        favorites.removeString (preset->key, false);
    else
        addUniqueString (favorites, preset->key);

    preset->favourite = ! preset->favourite;
    const auto saved = saveFavorites();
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

    preset->rating = juce::jlimit (0, 5, rating);
    markPresetsChanged();
    const auto file = preset->file;
    const auto written = writePresetMetadata (file, preset->getMetadata());
    updateScanRecord (preset->key, file);
    updateLists();
    return written;
}

juce::Result PresetStore::pressRating (int row, int x, const int* columnWidths)
{
    ratingEditFile = juce::File();
    ratingChanged = false;
    auto* preset = getPresetAtRow (row);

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
        markPresetsChanged();
    }

    return juce::Result::ok();
}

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
        markPresetsChanged();
    }
}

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
    const auto written = writePresetMetadata (file, preset.getMetadata());
    updateScanRecord (preset.key, file);
    updateLists();
    return written;
}

int PresetStore::ratingForPress (int x, const int* columnWidths, int currentRating, bool dragging)
{
    auto h = columnWidths[0] + 36;

    if (juce::jmax (0, columnWidths[1] - 12) > 45)
        ++h;

    if (x < h)
        return dragging ? 0 : (currentRating == 0 ? -1 : 0);

    const auto s = (double) h + 5.0;
    int dot = 5;

    if (x < s + 2.5)        dot = 1;
    else if (x < s + 12.5)  dot = 2;
    else if (x < s + 22.5)  dot = 3;
    else if (x < s + 32.5)  dot = 4;

    if (! dragging && dot == currentRating)
        return 0;

    return dot;
}
} // namespace corvel
