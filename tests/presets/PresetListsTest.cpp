/*
 * Tests for how PresetStore builds the bank, category and preset lists, and for the star and
 * rating interactions on them. updateLists recomputes categoryList and visibleRows from
 * selectedBank, selectedCategory, the search text and the sort. Several tests compare a list built
 * step by step (presets arriving in batches, typing on, editing a row) against a fresh rebuild
 * made with markPresetsChanged followed by updateLists. Any shortcut the store takes for
 * incremental updates must therefore give exactly the rows a full rebuild gives.
 */
#include "PresetTestSupport.h"

using corvel::PresetStore;
using tumbalo::test::PresetWorld;

namespace
{
// Category names chosen to test ordering that ignores letter case and reads "10" as a number. Kick
// 1 exists in both banks, Keys/Empty holds no presets, and Direct.olp sits directly in the root,
// in no bank.
struct ListWorld  : PresetWorld
{
    ListWorld()
    {
        addPreset ("Drums/Kick 10/Deep Bass.olp", 3, "low warm", "Ann");
        addPreset ("Drums/kick 2/Punch.olp", 5, "tight", "Bo");
        addPreset ("Drums/Kick 1/Click.olp", 5, "bright", "Cy");
        addPreset ("Keys/Kick 1/Rhodes.olp", 1, "", "Ann");
        addPreset ("Keys/Bassline.olp", 0, "bass", "");
        root.getChildFile ("Keys/Empty").createDirectory();
        addPreset ("Direct.olp", 2);
        scan();
    }
};

// Renders each category row as "name=count", so a whole list can be compared in one expectation.
juce::StringArray categoryRows (const PresetStore& s)
{
    juce::StringArray rows;

    for (const auto& row : s.categoryList)
        rows.add (row.name + "=" + juce::String (row.count));

    return rows;
}
} // namespace

TEST (PresetLists, CategoriesFollowTheBankInNaturalOrder)
{
    ListWorld w;
    auto& s = *w.store;

    // Under "All Presets", same-named categories from different banks merge into one row ("Kick
    // 1=2", counting Drums and Keys). An empty category still shows with 0. The order is 1, 2, 10,
    // whatever the letter case. Favorites and Factory give no category rows.
    const struct { const char* bank; juce::StringArray rows; } cases[] = {
        { "All Presets", { "Empty=0", "Kick 1=2", "kick 2=1", "Kick 10=1" } },
        { "Drums", { "Kick 1=1", "kick 2=1", "Kick 10=1" } },
        { "Keys", { "Empty=0", "Kick 1=1" } },
        { "Favorites", {} },
        { "Factory", {} },
    };

    for (const auto& c : cases)
    {
        s.selectedBank = c.bank;
        s.selectedCategory = {};
        s.updateLists();
        EXPECT_EQ (categoryRows (s), c.rows) << c.bank;
    }
}

TEST (PresetLists, SearchCoversEveryPresetWhateverIsSelected)
{
    ListWorld w;
    auto& s = *w.store;
    s.selectedBank = "Keys";
    s.selectedCategory = "Kick 1";

    // With Keys/Kick 1 selected, a non-empty search still looks at every preset. The text is
    // trimmed and compared without regard to case against name, tags, author, bank and category.
    // An empty search brings back the bank and category filter, which shows only Rhodes.
    const struct { const char* text; juce::StringArray names; } cases[] = {
        { "  bass ", { "Bassline", "Deep Bass" } },   // name and tags
        { "ANN", { "Deep Bass", "Rhodes" } },         // author, any case
        { "drums", { "Click", "Deep Bass", "Punch" } },// bank
        { "kick 1", { "Click", "Deep Bass", "Rhodes" } },// category ("Kick 10" contains "Kick 1")
        { "zzz", {} },
        { "", { "Rhodes" } },                           // back to the bank and category filter
    };

    for (const auto& c : cases)
    {
        s.setSearchText (c.text);
        EXPECT_EQ (w.visibleNames(), c.names) << c.text;
    }
}

TEST (PresetLists, SortsByEveryColumnWithNamesBreakingTies)
{
    ListWorld w;
    auto& s = *w.store;
    s.selectedBank = "All Presets";

    // Ties are broken by name in the same direction as the sort. Click and Punch both have rating
    // 5, so descending gives Punch then Click. Empty tags and authors sort first: Direct and
    // Rhodes both have no tags and follow name order.
    const struct { int column; bool ascending; juce::StringArray names; } cases[] = {
        { PresetStore::nameColumn, true, { "Bassline", "Click", "Deep Bass", "Direct", "Punch", "Rhodes" } },
        { PresetStore::nameColumn, false, { "Rhodes", "Punch", "Direct", "Deep Bass", "Click", "Bassline" } },
        { PresetStore::ratingColumn, false, { "Punch", "Click", "Deep Bass", "Direct", "Rhodes", "Bassline" } },
        { PresetStore::ratingColumn, true, { "Bassline", "Rhodes", "Direct", "Deep Bass", "Click", "Punch" } },
        { PresetStore::tagsColumn, true, { "Direct", "Rhodes", "Bassline", "Click", "Deep Bass", "Punch" } },
        { PresetStore::authorColumn, true, { "Bassline", "Direct", "Deep Bass", "Rhodes", "Punch", "Click" } },
    };

    for (const auto& c : cases)
    {
        s.setSort (c.column, c.ascending);
        EXPECT_EQ (w.visibleNames(), c.names) << c.column << " " << c.ascending;
    }
}

TEST (PresetLists, ClicksChooseBanksAndToggleCategories)
{
    ListWorld w;
    auto& s = *w.store;
    int keys = -1;
    for (int i = 0; i < s.bankList.size(); ++i)
        if (s.bankList[i].name == "Keys")
            keys = i;

    // clickBank takes an index into bankList, so Keys' index is looked up first.
    s.clickBank (keys);
    EXPECT_EQ (s.selectedBank, "Keys");
    EXPECT_EQ (w.visibleNames(), juce::StringArray ({ "Bassline", "Rhodes" }));

    // Keys' categories are Empty and Kick 1, so index 1 is Kick 1. Clicking the selected category
    // again clears it.
    s.clickCategory (1);   // Kick 1
    EXPECT_EQ (w.visibleNames(), juce::StringArray ({ "Rhodes" }));
    s.clickCategory (1);
    EXPECT_EQ (s.selectedCategory, "");
    EXPECT_EQ (w.visibleNames(), juce::StringArray ({ "Bassline", "Rhodes" }));

    // Indices out of range are ignored and the selection stays on Keys.
    s.clickBank (99);
    s.clickCategory (-1);
    EXPECT_EQ (s.selectedBank, "Keys");
}

TEST (PresetLists, FavouriteStarRewritesTheFileAndFiltersTheFavouritesBank)
{
    ListWorld w;
    auto& s = *w.store;
    s.selectedBank = "All Presets";
    s.updateLists();

    ASSERT_TRUE (s.toggleFavourite (w.rowOf ("Punch")).wasOk());
    EXPECT_EQ (s.favorites, juce::StringArray ({ "Drums/kick 2/Punch.olp" }));
    EXPECT_TRUE (s.getFavoritesFile().loadFileAsString().contains ("Drums/kick 2/Punch.olp"));

    s.selectedBank = "Favorites";
    s.updateLists();
    EXPECT_EQ (w.visibleNames(), juce::StringArray ({ "Punch" }));
    // bankList[1] is the Favorites entry, and its count follows the stars.
    EXPECT_EQ (s.bankList[1].count, 1);

    // Row 0 of the Favorites view is Punch, so this toggle removes its star, and with it Punch
    // leaves both the view and the file.
    ASSERT_TRUE (s.toggleFavourite (0).wasOk());
    EXPECT_TRUE (w.visibleNames().isEmpty());
    EXPECT_FALSE (s.getFavoritesFile().loadFileAsString().contains ("Punch"));
}

TEST (PresetLists, SelectedRowFollowsTheCurrentPreset)
{
    ListWorld w;
    auto& s = *w.store;
    s.currentPresetFile = w.root.getChildFile ("Keys/Kick 1/Rhodes.olp").getFullPathName();
    // With no bank selected, updateLists chooses the current preset's bank and selects its row.
    s.selectedBank = {};
    s.updateLists();
    EXPECT_EQ (s.selectedBank, "Keys");
    EXPECT_EQ (s.selectedRow, w.rowOf ("Rhodes"));
}

TEST (PresetLists, RatingPressesMapOntoTheDots)
{
    // Each case is a press x, the current rating, whether it is a drag, and the rating returned. A
    // press left of the first dot gives -1 (no change) on an unrated preset but 0 (cleared) on a
    // rated one. Pressing the dot that is already set (x 262 with rating 3) clears it, while a
    // drag over it keeps 3. A press past the last dot gives 5.
    const int widths[] = { 200, 80, 150, 100 };   // dots from x = 237 (h), first dot centre near 242
    const struct { int x, current; bool dragging; int expected; } cases[] = {
        { 230, 0, false, -1 }, { 230, 3, false, 0 }, { 230, 3, true, 0 },
        { 243, 0, false, 1 }, { 252, 0, false, 2 }, { 262, 3, false, 0 }, { 262, 3, true, 3 },
        { 272, 0, false, 4 }, { 300, 0, false, 5 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (PresetStore::ratingForPress (c.x, widths, c.current, c.dragging), c.expected) << c.x;
}

TEST (PresetLists, RatingIsWrittenToTheFileAndTheScanRecord)
{
    ListWorld w;
    auto& s = *w.store;
    s.selectedBank = "All Presets";
    s.updateLists();

    ASSERT_TRUE (s.setRating (w.rowOf ("Bassline"), 4).wasOk());
    EXPECT_EQ (PresetStore::readPresetMetadata (w.root.getChildFile ("Keys/Bassline.olp")).rating, 4);

    // The write is already recorded, so the next scan is a check that keeps the lists.
    s.rescanPresets();
    // The rating write was already recorded, so the next scan only checks, and its status text
    // says so.
    EXPECT_EQ (s.statusText, "Checking presets...");
    s.finishScanNow();
    EXPECT_EQ (w.find ("Bassline")->rating, 4);
}

TEST (PresetLists, ARatingGestureWritesOnceAndFollowsItsPresetThroughARescan)
{
    ListWorld w;
    auto& s = *w.store;
    s.selectedBank = "All Presets";
    s.updateLists();
    const int widths[] = { 200, 80, 150, 100 };
    const auto rhodes = w.root.getChildFile ("Keys/Kick 1/Rhodes.olp");

    // A press sets the rating in memory at once, but nothing reaches the file until releaseRating.
    // A drag only moves the pending value.
    ASSERT_TRUE (s.pressRating (w.rowOf ("Rhodes"), 252, widths).wasOk());   // dot 2
    EXPECT_EQ (w.find ("Rhodes")->rating, 2);
    s.dragRating (272, widths);                                              // dot 4
    EXPECT_EQ (PresetStore::readPresetMetadata (rhodes).rating, 1);          // nothing written yet

    // A preset that sorts first appears and a full scan rebuilds the lists mid-gesture.
    w.addPreset ("Keys/Aaa.olp");
    // A full scan rebuilds the lists mid-gesture, and Aaa now sorts ahead of Rhodes. The release
    // must still write to Rhodes and leave Aaa at 0.
    s.hasScanRecords = false;
    w.scan();
    s.dragRating (262, widths);                                              // dot 3
    ASSERT_TRUE (s.releaseRating().wasOk());

    EXPECT_EQ (PresetStore::readPresetMetadata (rhodes).rating, 3);
    EXPECT_EQ (PresetStore::readPresetMetadata (w.root.getChildFile ("Keys/Aaa.olp")).rating, 0);
    EXPECT_FALSE (s.isRatingGestureActive());

    // Left of the dots on an unrated preset: no change, no write.
    const auto before = w.snapshot();
    // x 231 is left of the dots, and Aaa has no rating, so the press means no change and the
    // release writes nothing.
    ASSERT_TRUE (s.pressRating (w.rowOf ("Aaa"), 231, widths).wasOk());
    ASSERT_TRUE (s.releaseRating().wasOk());
    EXPECT_EQ (w.snapshot(), before);
}

TEST (PresetLists, PresetsArrivingInPiecesSortAsIfAllWereThere)
{
    ListWorld w;
    auto& s = *w.store;
    s.selectedBank = "All Presets";

    for (const auto& [column, ascending] : { std::pair { (int) PresetStore::ratingColumn, false }, std::pair { (int) PresetStore::authorColumn, true } })
    {
        s.setSort (column, ascending);
        const auto whole = w.visibleNames();
        const auto all = s.presets;

        // The presets are emptied and then given back two at a time, with updateLists after each
        // batch, as a scan might deliver them. The final order must equal the one sorted from the
        // whole set.
        s.presets.clearQuick();
        s.markPresetsChanged();

        for (int i = 0; i < all.size(); i += 2)
        {
            s.presets.add (all[i]);

            if (i + 1 < all.size())
                s.presets.add (all[i + 1]);

            s.updateLists();
        }

        EXPECT_EQ (w.visibleNames(), whole) << column;
    }
}

TEST (PresetLists, TypingOnGivesWhatAFreshSearchGives)
{
    ListWorld w;
    auto& s = *w.store;
    s.selectedBank = "Keys";

    // Forty more presets spread over four banks and three categories. Their names, tags and
    // authors overlap, so each search step matches many rows.
    for (int i = 0; i < 40; ++i)
        w.addPreset ("Bank " + juce::String (i % 4) + "/Cat " + juce::String (i % 3) + "/Deep " + juce::String (i) + ".olp",
                     i % 6, i % 2 == 0 ? "Bass warm" : "bright", "Ann " + juce::String (i % 5));

    w.scan();

    // Forces a full rebuild to get the fresh result, then puts the typed result back, so the next
    // search step starts from what typing produced.
    auto freshRows = [&s]
    {
        const auto kept = s.visibleRows;
        s.markPresetsChanged();
        s.updateLists();
        auto fresh = s.visibleRows;
        s.visibleRows = kept;
        return fresh;
    };

    // Lengthening, shortening, clearing and searching again, with an edit in between that changes
    // what matches.
    for (const auto* text : { "d", "de", "dee", "deep 1", "deep 1", "deep", "", "bass", "bass w", " bass w ", "ann 3", "x" })
    {
        s.setSearchText (text);
        const auto typed = s.visibleRows;
        const auto banks = s.bankList.size();
        EXPECT_EQ (typed, freshRows()) << text;
        // Searching changes the visible rows only; the number of banks stays the same.
        EXPECT_EQ (banks, s.bankList.size());

        // When the search reaches "bass", Deep 0's tags ("Bass warm") are replaced with "silent".
        // The later "bass w" must no longer match it, and "silent" must find it.
        if (juce::String (text) == "bass")
        {
            const auto row = w.rowOf ("Deep 0");
            ASSERT_GE (row, 0);
            ASSERT_TRUE (s.beginCellEdit (row, PresetStore::tagsColumn).wasOk());
            ASSERT_TRUE (s.commitCellEdit ("silent", true).wasOk());
        }
    }

    s.setSearchText ("bass w");
    EXPECT_EQ (w.rowOf ("Deep 0"), -1);
    s.setSearchText ("silent");
    EXPECT_EQ (w.visibleNames(), juce::StringArray ({ "Deep 0" }));
}

TEST (PresetLists, EditsKeepTheTableInTheOrderAFreshSortGives)
{
    ListWorld w;
    auto& s = *w.store;
    s.selectedBank = "All Presets";

    for (int i = 0; i < 30; ++i)
        w.addPreset ("Bank " + juce::String (i % 3) + "/Tone " + juce::String (i % 10) + " " + juce::String (i) + ".olp", i % 4,
                     i % 2 == 0 ? "warm" : "cold", "Ann");

    w.scan();

    // Rebuilding from scratch must give exactly the rows the edit left behind, in the same order.
    auto expectFreshOrder = [&s] (const char* step)
    {
        const auto kept = s.visibleRows;
        s.markPresetsChanged();
        s.updateLists();
        EXPECT_EQ (kept, s.visibleRows) << step;
    };

    for (const auto& [column, ascending] : { std::pair { (int) PresetStore::nameColumn, true }, std::pair { (int) PresetStore::ratingColumn, false },
                                             std::pair { (int) PresetStore::tagsColumn, true } })
    {
        SCOPED_TRACE (column);
        s.setSort (column, ascending);

        // Each edit below changes a value the current sort may use: a rating, a rating gesture,
        // tags, a name, and a rating made while a search is active.
        ASSERT_TRUE (s.setRating (3, 5).wasOk());
        expectFreshOrder ("rating");

        // The press and the drag land on different dots within the rating column of these widths,
        // so the release writes a rating that differs from the one the press set.
        ASSERT_TRUE (s.pressRating (7, 30 + 235 + 40, std::array<int, 4> { 235, 76, 181, 142 }.data()).wasOk());
        s.dragRating (30 + 235 + 10, std::array<int, 4> { 235, 76, 181, 142 }.data());
        ASSERT_TRUE (s.releaseRating().wasOk());
        expectFreshOrder ("rating gesture");

        ASSERT_TRUE (s.beginCellEdit (5, PresetStore::tagsColumn).wasOk());
        ASSERT_TRUE (s.commitCellEdit ("aaa first", true).wasOk());
        expectFreshOrder ("tags");

        const auto file = s.getPresetAtRow (9)->file;
        ASSERT_TRUE (s.renamePreset (file, "Tone 0 renamed " + juce::String (column)).wasOk());
        expectFreshOrder ("rename");

        s.setSearchText ("tone 0");
        ASSERT_TRUE (s.setRating (0, 1).wasOk());
        expectFreshOrder ("rating while searching");
        s.setSearchText ({});
    }
}

TEST (PresetLists, TwoOpenBrowsersKeepEachOthersStarsAndShowThem)
{
    // Two instances of the plug-in, each with its settings object and its browser, over one
    // favourites file; both browsers were opened before either starred anything.
    ListWorld w;
    // Two stores over one root and one favourites file, each scanned before either stars anything.
    // b gets its own settings object and its own root entry.
    auto& a = *w.store;
    GlobalSettings otherSettings;
    corvel::PresetStore b (otherSettings);
    b.roots.add ({ w.root, {}, "Factory", false, true });
    b.defaultPresetFolder = w.root.getFullPathName();
    b.rescanPresets();
    b.finishScanNow();

    for (auto* store : { &a, &b })
    {
        store->selectedBank = "All Presets";
        store->updateLists();
    }

    const auto rowIn = [] (const corvel::PresetStore& s, const juce::String& name)
    {
        for (int row = 0; row < s.visibleRows.size(); ++row)
            if (s.presets[s.visibleRows[row]].name == name)
                return row;
        return -1;
    };
    const auto starred = [] (const corvel::PresetStore& s, const juce::String& name)
    {
        for (const auto& p : s.presets)
            if (p.name == name)
                return p.favourite;
        return false;
    };
    // Reads the favourites file and reports which of three known keys it holds, in a fixed order.
    const auto stored = [&a]
    {
        auto keys = juce::StringArray::fromLines (a.getFavoritesFile().loadFileAsString());
        juce::StringArray found;
        for (const auto& key : { "Drums/kick 2/Punch.olp", "Keys/Kick 1/Rhodes.olp", "Elsewhere/Stored.olp" })
            if (keys.joinIntoString ("\n").contains (key))
                found.add (key);
        return found;
    };

    ASSERT_TRUE (a.toggleFavourite (rowIn (a, "Punch")).wasOk());
    ASSERT_TRUE (b.toggleFavourite (rowIn (b, "Rhodes")).wasOk());
    EXPECT_EQ (stored(), juce::StringArray ({ "Drums/kick 2/Punch.olp", "Keys/Kick 1/Rhodes.olp" }));
    // A star made through one store shows in the other as well, even though both were opened
    // first.
    EXPECT_TRUE (starred (a, "Rhodes")) << "the other browser's star does not show";
    EXPECT_TRUE (starred (b, "Punch"));

    // Unstarring in one browser takes only its own star away.
    ASSERT_TRUE (a.toggleFavourite (rowIn (a, "Punch")).wasOk());
    EXPECT_EQ (stored(), juce::StringArray ({ "Keys/Kick 1/Rhodes.olp" }));
    EXPECT_FALSE (starred (b, "Punch"));
    EXPECT_TRUE (starred (a, "Rhodes"));

    // A star another process stored (this process was not told) is kept too.
    juce::XmlElement file ("OrlindePresetFavorites");
    for (const auto* key : { "Keys/Kick 1/Rhodes.olp", "Elsewhere/Stored.olp" })
        file.createNewChildElement ("Preset")->setAttribute ("path", key);
    ASSERT_TRUE (file.writeTo (a.getFavoritesFile()));
    ASSERT_TRUE (b.toggleFavourite (rowIn (b, "Punch")).wasOk());
    EXPECT_EQ (stored(), juce::StringArray ({ "Drums/kick 2/Punch.olp", "Keys/Kick 1/Rhodes.olp", "Elsewhere/Stored.olp" }));
}
