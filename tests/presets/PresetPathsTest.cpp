/*
 * Tests the name rules that bank, category and preset names go through, and how PresetStore maps
 * files to roots, keys, banks and categories. FileNameRules::check either accepts a name whole or
 * fails with a message that begins with the caller's subject and names the reason. take only trims
 * the blanks around a name. sameName ignores letter case and the kind of space, while childOf and
 * fileIn refuse names that would not stay directly in the folder. The PresetStore tests swap the
 * store's roots for fixed paths and check root matching, preset keys, the bank and category
 * layout, folder entries, save locations and temporary sibling names.
 */
#include "PresetTestSupport.h"

#include "framework/files/FileNameRules.h"

#include <clocale>

using corvel::PresetStore;
using tumbalo::test::PresetWorld;

namespace
{
juce::String fromUtf8 (const char* text)
{
    return juce::String (juce::CharPointer_UTF8 (text));
}
} // namespace

TEST (FileNameRules, ANameIsTakenWholeOrRefusedWithItsReason)
{
    // 200 one-byte characters sit exactly at the byte limit; the case that adds one more is
    // refused.
    const auto longAscii = juce::String::repeatedString ("a", 200);
    const auto twoByte = juce::String::repeatedString (juce::CharPointer_UTF8 ("\xc3\xa9"), 100);   // 200 bytes

    // A null refusal means the name must be accepted. Otherwise it is a fragment that the error
    // message must contain.
    const struct { juce::String name; const char* refusal; } cases[] = {
        { "Kick", nullptr }, { "Pad 1.2", nullptr }, { "My Bank", nullptr }, { juce::CharPointer_UTF8 ("\xc3\x9c" "n" "\xc3\xaf" "c" "\xc3\xb8" "d" "\xc3\xa9"), nullptr },
        { "a.b.c", nullptr }, { "Trail. .", nullptr }, { "Kick #1, @home; (x)", nullptr }, { longAscii, nullptr }, { twoByte, nullptr },
        { "", "cannot be empty" }, { "   ", "cannot be empty" },
        { ".", "begin with a dot" }, { "..", "begin with a dot" }, { " ..", "begin with a dot" }, { ".hidden", "begin with a dot" },
        { ".corvel-x", "begin with a dot" }, { "~", "begin with \"~\"" }, { " ~", "begin with \"~\"" }, { "~user", "begin with \"~\"" },
        { "a/b", "cannot contain any of" }, { "a\\b", "cannot contain any of" }, { "Kick: Hard", "cannot contain any of" },
        { "What?", "cannot contain any of" }, { "C:", "cannot contain any of" },
        { "tab\there", "control characters" }, { "line\nbreak", "control characters" },
        { longAscii + "a", "longer than 200 bytes" }, { twoByte + "a", "longer than 200 bytes" },
        // Invisible format characters would make a name look like another; no-break spaces are
        // blanks like a plain space (kept inside a name, and no cover for a leading dot).
        { fromUtf8 ("Favo\u200brites"), "invisible characters" }, { fromUtf8 ("Ki\u200cck"), "invisible characters" },
        { fromUtf8 ("Ki\u200dck"), "invisible characters" }, { fromUtf8 ("\u2060Kick"), "invisible characters" },
        { fromUtf8 ("Kick\ufeff"), "invisible characters" },
        { fromUtf8 ("Pad\u00a0One"), nullptr }, { fromUtf8 ("Pad\u202fOne"), nullptr }, { fromUtf8 ("Pad\u2007One"), nullptr },
        { fromUtf8 ("\u00a0"), "cannot be empty" }, { fromUtf8 (" \u202f\u2007"), "cannot be empty" },
        { fromUtf8 ("\u00a0.."), "begin with a dot" }, { fromUtf8 ("\u202f~x"), "begin with \"~\"" },
    };

    for (const auto& c : cases)
    {
        // "Preset names" is the subject every refusal message must start with, followed by
        // "cannot".
        const auto result = FileNameRules::check (c.name, "Preset names");
        EXPECT_EQ (result.wasOk(), c.refusal == nullptr) << c.name;
        if (c.refusal != nullptr)
        {
            EXPECT_TRUE (result.getErrorMessage().startsWith ("Preset names cannot")) << result.getErrorMessage();
            EXPECT_TRUE (result.getErrorMessage().contains (c.refusal)) << c.name << ": " << result.getErrorMessage();
        }
    }

    // Only the blanks around a name go.
    EXPECT_EQ (FileNameRules::take ("  Pad 1.2  "), "Pad 1.2");
    // take does no checking, so a slash is kept and refusing it is left to check.
    EXPECT_EQ (FileNameRules::take ("a/b"), "a/b");
    // No-break and narrow spaces around the name are trimmed like plain blanks, but the one inside
    // is kept as it is.
    EXPECT_EQ (FileNameRules::take (fromUtf8 ("\u00a0 Pad\u00a0One\u202f\u2007")), fromUtf8 ("Pad\u00a0One"));
}

TEST (FileNameRules, NamesThatReadAlikeAreTheSameNameWhateverTheirSpacesAndCase)
{
    // The pairs that count as one name differ only in letter case or in the kind of space. The
    // pairs that must stay apart add an invisible character or a word, or drop a space.
    const struct { juce::String a, b; bool same; } cases[] = {
        { "Favorites", "FAVORITES", true }, { "patterns", fromUtf8 ("patterns\u00a0"), true }, { "patterns", fromUtf8 ("\u202fPatterns "), true },
        { "All Presets", fromUtf8 ("All\u00a0Presets"), true }, { "All Presets", fromUtf8 ("all\u2007presets"), true },
        { "Favorites", fromUtf8 ("Favo\u200brites"), false }, { "Mine", "Mine 2", false }, { "All Presets", "AllPresets", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (FileNameRules::sameName (c.a, c.b), c.same) << c.a << " / " << c.b;
}

// Every space separator is a blank, every character that shows as nothing is refused, and the
// verdict is the same whatever locale the host runs in.
TEST (FileNameRules, EverySpaceIsABlankAndEveryInvisibleCharacterIsRefusedInEveryLocale)
{
    const struct { const char* utf8; const char* refusal; } checks[] = {
        // Space separators (Zs) inside a name are kept, around it trimmed, and cover no dot.
        { "Pad\u2009One", nullptr }, { "Pad\u2002One", nullptr }, { "Pad\u2003One", nullptr }, { "Pad\u3000One", nullptr },
        { "Pad\u1680One", nullptr }, { "Pad\u205fOne", nullptr }, { "Pad\u200aOne", nullptr },
        { "\u2009\u3000\u2002", "cannot be empty" }, { "\u2003..", "begin with a dot" }, { "\u3000~x", "begin with \"~\"" },
        // Format characters (Cf), bidi controls among them.
        { "Pad\u00adOne", "invisible characters" }, { "Pad\u200eOne", "invisible characters" }, { "Pad\u200fOne", "invisible characters" },
        { "Pad\u202aOne", "invisible characters" }, { "Pad\u202bOne", "invisible characters" }, { "Pad\u202cOne", "invisible characters" },
        { "Pad\u202dOne", "invisible characters" }, { "Pad\u202eOne", "invisible characters" }, { "Pad\u2066One", "invisible characters" },
        { "Pad\u2067One", "invisible characters" }, { "Pad\u2068One", "invisible characters" }, { "Pad\u2069One", "invisible characters" },
        { "Pad\u061cOne", "invisible characters" }, { "Pad\u180eOne", "invisible characters" }, { "Pad\u2062One", "invisible characters" },
        { "Pad\U000e0041One", "invisible characters" }, { "Pad\U0001d173One", "invisible characters" },
        // Fillers shown as nothing.
        { "Pad\u034fOne", "invisible characters" }, { "Pad\u3164One", "invisible characters" }, { "\u3164", "invisible characters" },
        { "Pad\u115fOne", "invisible characters" }, { "Pad\u1160One", "invisible characters" }, { "Pad\uffa0One", "invisible characters" },
        { "Pad\u17b4One", "invisible characters" }, { "Pad\u2800One", "invisible characters" },
        // Line and paragraph separators, C1 controls.
        { "Pad\u2028One", "control characters" }, { "Pad\u2029One", "control characters" }, { "Pad\u0085One", "control characters" },
        { "Pad\u009bOne", "control characters" },
        // What stays allowed: letters of other scripts, accents, symbols, an emoji with its selector.
        { "\u00c9t\u00e9 \u97f3\u8272", nullptr }, { "Kick \u2764\ufe0f", nullptr }, { "\u0645\u0631\u062d\u0628\u0627", nullptr },
    };

    // A doubled space still differs from a single one, so sameName treats each separator as one
    // space without joining runs of them.
    const struct { const char* a; const char* b; bool same; } alike[] = {
        { "All Presets", "All\u2009Presets", true }, { "All Presets", "All\u2002Presets", true }, { "All Presets", "All\u2003Presets", true },
        { "All Presets", "All\u3000Presets", true }, { "All Presets", "\u3000All Presets\u2009", true },
        { "Favorites", "Favorites\ufe0f", true }, { "All Presets", "All  Presets", false }, { "Pad", "Pads", false },
    };

    // A zero-width space is not a blank, so take leaves it in place; check refuses it separately.
    const struct { const char* typed; const char* taken; } taken[] = {
        { "\u2009Pad\u3000", "Pad" }, { "\u2002\u2003Pad One\u205f", "Pad One" }, { "\tPad\n", "Pad" }, { "\u200bPad", "\u200bPad" },
    };

    // Running every check under both the C locale and a UTF-8 locale shows that the verdicts do
    // not depend on the host's locale.
    for (const auto* locale : { "C", "C.UTF-8" })
    {
        const auto* set = std::setlocale (LC_ALL, locale);
        // ASSERT ends the test if a locale is not installed, rather than quietly testing under one
        // locale only.
        ASSERT_NE (set, nullptr) << "the locale " << locale << " is missing";
        SCOPED_TRACE (locale);

        for (const auto& c : checks)
        {
            const auto result = FileNameRules::check (fromUtf8 (c.utf8), "Bank names");
            EXPECT_EQ (result.wasOk(), c.refusal == nullptr) << c.utf8 << ": " << result.getErrorMessage();
            if (c.refusal != nullptr)
            {
                EXPECT_TRUE (result.getErrorMessage().contains (c.refusal)) << c.utf8 << ": " << result.getErrorMessage();
            }
        }

        for (const auto& c : alike)
            EXPECT_EQ (FileNameRules::sameName (fromUtf8 (c.a), fromUtf8 (c.b)), c.same) << c.a << " / " << c.b;

        for (const auto& c : taken)
            EXPECT_EQ (FileNameRules::take (fromUtf8 (c.typed)), fromUtf8 (c.taken)) << c.typed;

        // The browser's own names: a look-alike is no second "All Presets".
        EXPECT_TRUE (PresetStore::checkNewBankName (fromUtf8 ("All\u2009Presets"), {}, {}).failed());
        // With "mine" given as an existing name, a new bank written "Mine" plus a trailing wide
        // space must be refused.
        EXPECT_TRUE (PresetStore::checkNewBankName (fromUtf8 ("Mine\u3000"), { "mine" }, {}).failed());
    }

    // Puts the C locale back so that later tests in the same process do not run under UTF-8.
    std::setlocale (LC_ALL, "C");
}

TEST (FileNameRules, ChildOfStaysDirectlyInItsFolder)
{
    const juce::File folder ("/data/P");
    EXPECT_EQ (FileNameRules::childOf (folder, "Bank"), juce::File ("/data/P/Bank"));
    EXPECT_EQ (FileNameRules::fileIn (folder, "Pad 1.2", ".olp"), juce::File ("/data/P/Pad 1.2.olp"));
    // A 200-byte name plus the four-character extension gives 204, so the extension is not counted
    // against the name limit.
    EXPECT_EQ (FileNameRules::fileIn (folder, juce::String::repeatedString ("a", 200), ".olp").getFileName().length(), 204);

    // These names would point at the folder itself, its parent, a home path, a path climbing out,
    // or nothing; childOf returns the default File for each.
    for (auto* name : { "..", "~", " ..", " ~", "a/../../b", "", "." })
        EXPECT_EQ (FileNameRules::childOf (folder, name), juce::File()) << name;
}

TEST (PresetPaths, LongestRootWinsAndThePrefixNeedsASeparator)
{
    PresetWorld w;
    auto& s = *w.store;
    // The world's own root is dropped so that only the fixed roots take part.
    s.roots.clearQuick();
    s.roots.add ({ juce::File ("/data/P"), {}, "Factory", false, true });
    s.roots.add ({ juce::File ("/data/P/Sub"), {}, "Factory", false, true });

    // Both roots match, and the longer /data/P/Sub wins with index 1.
    EXPECT_EQ (s.findRootIndexForPath (juce::File ("/data/P/Sub/X/a.olp")), 1);
    EXPECT_EQ (s.findRootIndexForPath (juce::File ("/data/P/X/a.olp")), 0);
    // /data/Pics shares the text /data/P but has no separator after it, so no root matches and the
    // result is -1.
    EXPECT_EQ (s.findRootIndexForPath (juce::File ("/data/Pics/a.olp")), -1);
    // The expected 0 shows that matching ignores letter case.
    EXPECT_EQ (s.findRootIndexForPath (juce::File ("/DATA/p/X/a.olp")), 0);
    // The root folder itself belongs to its own root.
    EXPECT_EQ (s.findRootIndexForPath (juce::File ("/data/P")), 0);
}

TEST (PresetPaths, KeysAreRelativeInsideBanksAndFullDirectlyInARoot)
{
    PresetWorld w;
    auto& s = *w.store;
    s.roots.clearQuick();
    s.roots.add ({ juce::File ("/data/P"), {}, "Factory", false, true });

    // With a single root, a file in a bank gets a key relative to the root, while a file lying
    // directly in the root keeps its full path.
    EXPECT_EQ (s.getPresetKey (juce::File ("/data/P/Kits/Warm/Soft.olp")), "Kits/Warm/Soft.olp");
    EXPECT_EQ (s.getPresetKey (juce::File ("/data/P/Soft.olp")), "/data/P/Soft.olp");
    EXPECT_EQ (s.getPresetKey (juce::File ("/data/P/Bank/a.olp")), "Bank/a.olp");

    s.roots.add ({ juce::File ("/other/Q"), {}, "Factory", false, true });
    // Once a second root exists, the same file's key is taken from the root's parent, so it now
    // starts with the root folder's name, P.
    EXPECT_EQ (s.getPresetKey (juce::File ("/data/P/Bank/a.olp")), "P/Bank/a.olp");
}

TEST (PresetPaths, BankAndCategoryFollowTheFolderLayout)
{
    PresetWorld w;
    auto& s = *w.store;

    // The first folder under the root is the bank and the second the category, and deeper folders
    // still count under that category. A file directly in the root falls into Factory, and one
    // with no category folder into All Presets.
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

    // This root carries its own bank name, Drums, so its first folder Loops becomes the category
    // and its presets come out not editable.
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
    // Three nested folders give only two entries: the bank and its category. The deeper folder
    // adds no entry.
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

    // The bank name is trimmed, and "All Categories" gives an empty category whose folder is the
    // bank itself.
    const auto mine = s.resolvePresetLocation ("  My Bank  ", "All Categories");
    EXPECT_EQ (mine.bank, "My Bank");
    EXPECT_EQ (mine.category, "");
    EXPECT_EQ (mine.folder, w.root.getChildFile ("My Bank"));
    // A colon fails the name rules, so no folder is given.
    EXPECT_EQ (s.resolvePresetLocation ("My:Bank", {}).folder, juce::File());
    EXPECT_EQ (s.resolvePresetLocation ("Bank", "Cat").folder, w.root.getChildFile ("Bank/Cat"));

    // Reserved list names and any name the rules refuse all give the default File, meaning there
    // is no place to save.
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
    // A bank that no root and no scan knows about counts as editable.
    EXPECT_TRUE (s.isBankEditable ("Unknown"));

    s.roots.add ({ w.world.getChildFile ("RO"), "Locked", {}, true, false });
    EXPECT_FALSE (s.isBankEditable ("Locked"));
    // A read-only root's bank is offered no folder to save into.
    EXPECT_EQ (s.resolvePresetLocation ("Locked", {}).folder, juce::File());
}

TEST (PresetPaths, TemporarySiblingsAvoidExistingNames)
{
    PresetWorld w;
    const auto target = w.world.getChildFile ("Bank.zip");
    // The name is the target's name after a fixed prefix and before the given suffix.
    const auto first = PresetStore::getTemporarySibling (target, ".writing");
    EXPECT_EQ (first.getFileName(), ".corvel-Bank.zip.writing");
    first.create();
    const auto second = PresetStore::getTemporarySibling (target, ".writing");
    // Once the first name exists, the next call inserts 2 before the suffix.
    EXPECT_EQ (second.getFileName(), ".corvel-Bank.zip2.writing");
}
