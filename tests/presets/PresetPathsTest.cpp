#include "PresetTestSupport.h"

#include "framework/FileNameRules.h"

using corvel::PresetStore;
using tumbalo::test::PresetWorld;

TEST (FileNameRules, RefusesEveryNameThatCouldLeaveItsFolder)
{
    const struct { const char* name; bool allowed; } cases[] = {
        { "Kick", true }, { "Pad 1.2", true }, { "My Bank", true }, { "Ünïcødé", true }, { "a.b.c", true },
        { "", false }, { "   ", false }, { ".", false }, { "..", false }, { " ..", false }, { " .", false },
        { "~", false }, { " ~", false }, { "~user", false }, { ".hidden", false }, { ".corvel-x", false },
        { "a/b", false }, { "a\\b", false }, { "tab\there", false }, { "line\nbreak", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (FileNameRules::check (juce::CharPointer_UTF8 (c.name)).wasOk(), c.allowed) << c.name;

    EXPECT_TRUE (FileNameRules::check (juce::String::repeatedString ("a", 200)).wasOk());
    EXPECT_TRUE (FileNameRules::check (juce::String::repeatedString ("a", 201)).failed());
}

TEST (FileNameRules, ChildOfStaysDirectlyInItsFolder)
{
    const juce::File folder ("/data/P");
    EXPECT_EQ (FileNameRules::childOf (folder, "Bank"), juce::File ("/data/P/Bank"));

    for (auto* name : { "..", "~", " ..", " ~", "a/../../b", "", "." })
        EXPECT_EQ (FileNameRules::childOf (folder, name), juce::File()) << name;

    EXPECT_EQ (FileNameRules::clean ("  My:Bank  "), "MyBank");
    EXPECT_EQ (FileNameRules::clean ("a/b"), "ab");
}

TEST (PresetPaths, LongestRootWinsAndThePrefixNeedsASeparator)
{
    PresetWorld w;
    auto& s = *w.store;
    s.roots.clearQuick();
    s.roots.add ({ juce::File ("/data/P"), {}, "Factory", false, true });
    s.roots.add ({ juce::File ("/data/P/Sub"), {}, "Factory", false, true });

    EXPECT_EQ (s.findRootIndexForPath (juce::File ("/data/P/Sub/X/a.olp")), 1);
    EXPECT_EQ (s.findRootIndexForPath (juce::File ("/data/P/X/a.olp")), 0);
    EXPECT_EQ (s.findRootIndexForPath (juce::File ("/data/Pics/a.olp")), -1);
    EXPECT_EQ (s.findRootIndexForPath (juce::File ("/DATA/p/X/a.olp")), 0);
    EXPECT_EQ (s.findRootIndexForPath (juce::File ("/data/P")), 0);
}

TEST (PresetPaths, KeysAreRelativeInsideBanksAndFullDirectlyInARoot)
{
    PresetWorld w;
    auto& s = *w.store;
    s.roots.clearQuick();
    s.roots.add ({ juce::File ("/data/P"), {}, "Factory", false, true });

    EXPECT_EQ (s.getPresetKey (juce::File ("/data/P/Kits/Warm/Soft.olp")), "Kits/Warm/Soft.olp");
    EXPECT_EQ (s.getPresetKey (juce::File ("/data/P/Soft.olp")), "/data/P/Soft.olp");
    EXPECT_EQ (s.getPresetKey (juce::File ("/data/P/Bank/a.olp")), "Bank/a.olp");

    s.roots.add ({ juce::File ("/other/Q"), {}, "Factory", false, true });
    EXPECT_EQ (s.getPresetKey (juce::File ("/data/P/Bank/a.olp")), "P/Bank/a.olp");
}

TEST (PresetPaths, BankAndCategoryFollowTheFolderLayout)
{
    PresetWorld w;
    auto& s = *w.store;

    const struct { juce::String relative, bank, category; } cases[] = {
        { "a.olp", "Factory", "All Presets" },
        { "Bank/a.olp", "Bank", "All Presets" },
        { "Bank/Cat/a.olp", "Bank", "Cat" },
        { "Bank/Cat/Deep/a.olp", "Bank", "Cat" },
    };

    for (const auto& c : cases)
    {
        PresetStore::PresetEntry e;
        e.file = w.root.getChildFile (c.relative);
        s.getBankAndCategoryForPath (e);
        EXPECT_EQ (e.bank, c.bank) << c.relative;
        EXPECT_EQ (e.category, c.category) << c.relative;
        EXPECT_TRUE (e.editable);
    }

    s.roots.add ({ w.world.getChildFile ("BankRoot"), "Drums", {}, true, false });
    PresetStore::PresetEntry inBank;
    inBank.file = w.world.getChildFile ("BankRoot/Loops/Deep/x.olp");
    s.getBankAndCategoryForPath (inBank);
    EXPECT_EQ (inBank.bank, "Drums");
    EXPECT_EQ (inBank.category, "Loops");
    EXPECT_FALSE (inBank.editable);
}

TEST (PresetPaths, FolderEntriesKeepOneEntryPerBankAndCategory)
{
    PresetWorld w;
    const auto entries = w.store->buildFolderEntries ({ w.root.getChildFile ("Bank"), w.root.getChildFile ("Bank/Cat"),
                                                        w.root.getChildFile ("Bank/Cat/Deep") });
    ASSERT_EQ (entries.size(), 2);
    EXPECT_EQ (entries[0].bank, "Bank");
    EXPECT_FALSE (entries[0].isCategory);
    EXPECT_EQ (entries[1].category, "Cat");
    EXPECT_TRUE (entries[1].isCategory);
    EXPECT_EQ (entries[1].relativePath, "Bank/Cat");
}

TEST (PresetPaths, LocationsGetAFolderOnlyForSafeNames)
{
    PresetWorld w;
    auto& s = *w.store;

    const auto mine = s.resolvePresetLocation ("  My:Bank  ", "All Categories");
    EXPECT_EQ (mine.bank, "MyBank");
    EXPECT_EQ (mine.category, "");
    EXPECT_EQ (mine.folder, w.root.getChildFile ("MyBank"));
    EXPECT_EQ (s.resolvePresetLocation ("Bank", "Cat").folder, w.root.getChildFile ("Bank/Cat"));

    for (auto* bad : { "Favorites", "All Presets", "", ".", "..", "~", " ..", " ~", ".corvel-x" })
        EXPECT_EQ (s.resolvePresetLocation (bad, {}).folder, juce::File()) << bad;

    for (auto* bad : { ".", "..", "~", " ..", " ~" })
        EXPECT_EQ (s.resolvePresetLocation ("Bank", bad).folder, juce::File()) << bad;
}

TEST (PresetPaths, BankEditabilityFollowsRootsThenScanResults)
{
    PresetWorld w;
    auto& s = *w.store;
    EXPECT_FALSE (s.isBankEditable ("All Presets"));
    EXPECT_FALSE (s.isBankEditable ("Favorites"));
    EXPECT_TRUE (s.isBankEditable ("Unknown"));

    s.roots.add ({ w.world.getChildFile ("RO"), "Locked", {}, true, false });
    EXPECT_FALSE (s.isBankEditable ("Locked"));
    EXPECT_EQ (s.resolvePresetLocation ("Locked", {}).folder, juce::File());
}

TEST (PresetPaths, TemporarySiblingsAvoidExistingNames)
{
    PresetWorld w;
    const auto target = w.world.getChildFile ("Bank.zip");
    const auto first = PresetStore::getTemporarySibling (target, ".writing");
    EXPECT_EQ (first.getFileName(), ".corvel-Bank.zip.writing");
    first.create();
    const auto second = PresetStore::getTemporarySibling (target, ".writing");
    EXPECT_EQ (second.getFileName(), ".corvel-Bank.zip2.writing");
}
