/*
 * Tests PresetStore's preset archives against a throwaway preset world. Each test builds an
 * ArchiveWorld holding three presets in the banks User and Other. Archives are made through the
 * store's own export, through Python scripts run by runPython, or with writeZip. The tests then
 * drive an import in the window's order: inspect, check, import and rescan. They compare error
 * text, status lines and file snapshots taken before and after, which prove that refusals write
 * nothing and that everything outside the imported bank stays as it was.
 */
#include "PresetLinkLayout.h"
#include "PresetTestSupport.h"
#include "presets/PresetArchiveEntries.h"

#include <functional>

using corvel::PresetStore;
using tumbalo::test::PresetWorld;
using tumbalo::test::runPython;
using tumbalo::test::pythonString;
using tumbalo::test::writeZip;

namespace
{
// A juce::String built straight from a char pointer reads it as ASCII; wrapping it in
// CharPointer_UTF8 makes a sequence such as "\xc3\xa9" one accented character instead of two.
juce::String utf8 (const char* text)
{
    return juce::String (juce::CharPointer_UTF8 (text));
}

// Starts from User/Pads/Soft.olp (rating 2, tags "airy"), User/Lead.olp (rating 1) and
// Other/Keep.olp, scanned so the store's lists show them, plus an Incoming folder for archives.
struct ArchiveWorld  : PresetWorld
{
    ArchiveWorld()
    {
        addPreset ("User/Pads/Soft.olp", 2, "airy");
        addPreset ("User/Lead.olp", 1);
        addPreset ("Other/Keep.olp");
        scan();
        // Incoming sits in the world folder, not in the presets root, and outsideBank drops its
        // paths, so writing archives there counts as no change.
        incoming = world.getChildFile ("Incoming");
        incoming.createDirectory();
    }

    /** Imports the archive as the window would (asking = agreeing); returns the result. */
    juce::Result import (const juce::File& archive, bool agreeToReplace = true)
    {
        auto& s = *store;
        // The archive is read against the store's import root, so the bank name and folder in info
        // belong to that root.
        const auto info = s.inspectPresetArchive (archive, s.getImportRoot());
        bool replace = false;
        // checkImport sets replace when the archive's bank already exists; the User bank, for
        // example, does.
        const auto checked = s.checkImport (info, replace);

        if (checked.failed())
            return checked;

        // A question answered with Cancel ends here as a success that writes nothing, as the test
        // of agreed replacement checks against its snapshot.
        if (replace && ! agreeToReplace)
            return juce::Result::ok();

        const auto result = s.importPresetArchive (archive, info, replace);
        // statusText is read before finishScanNow, because the rescan that follows may put its own
        // report in the status line.
        importStatus = s.statusText;
        // The rescan is finished before returning, so the store's lists and selection already
        // reflect the import when a test looks at them.
        s.finishScanNow();
        return result;
    }

    /** Everything outside the given bank folder, so a test can prove it unchanged. */
    std::map<juce::String, juce::String> outsideBank (const juce::String& bank) const
    {
        auto all = snapshot();
        std::map<juce::String, juce::String> rest;
        // The bank's path relative to the world folder; every snapshot key is a path relative to
        // the same folder, so the two compare directly.
        const auto prefix = root.getChildFile (bank).getRelativePathFrom (world);

        // Drops the bank folder itself and everything below it, plus Incoming; the extra "/" keeps
        // a bank "User" from also hiding a folder such as "Users".
        for (auto& [path, print] : all)
            if (path != prefix && ! path.startsWith (prefix + "/") && ! path.startsWith ("Incoming"))
                rest[path] = print;

        return rest;
    }

    juce::File incoming;
    juce::String importStatus;   // the status line right after the import, before its rescan reports
};
} // namespace

// Exports the User bank, then changes the bank and imports the archive over it, which must bring
// back exactly the exported bank.
TEST (PresetArchives, AnExportedBankImportsBackAsTheSameBank)
{
    ArchiveWorld w;
    auto& s = *w.store;
    s.selectedBank = "User";
    s.updateLists();

    // Soft and Lead are the bank's two presets; the Other bank's preset is not collected.
    juce::Array<juce::File> files;
    ASSERT_TRUE (s.collectExportFiles (files).wasOk());
    EXPECT_EQ (files.size(), 2);
    EXPECT_EQ (s.getExportFileName(), "Tumbalo User Presets.zip");

    // Out to a chosen folder, then in again over the bank, which the window asks about first.
    ASSERT_TRUE (s.exportArchiveTo (files, w.incoming, false).wasOk());
    EXPECT_EQ (s.statusText, "Exported 2 presets");
    const auto exported = w.incoming.getChildFile ("Tumbalo User Presets.zip");
    ASSERT_TRUE (exported.existsAsFile());
    // The archive is the folder's only child, so the export left no temporary or partial file
    // beside it.
    EXPECT_EQ (w.incoming.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);

    juce::ZipFile zip (exported);
    juce::StringArray names;
    for (int i = 0; i < zip.getNumEntries(); ++i)
        names.add (zip.getEntry (i)->filename);
    // Zip entry order is not fixed, so the names are sorted (case-sensitively) before the
    // comparison.
    names.sort (false);
    EXPECT_EQ (names, juce::StringArray ({ "User/Lead.olp", "User/Pads/Soft.olp" }));

    // After the export the bank changes: Lead is deleted, and Stale is added, made a favourite and
    // made the current preset. The import must undo all of this.
    w.root.getChildFile ("User/Lead.olp").deleteFile();
    w.addPreset ("User/Stale.olp");
    w.scan();
    s.selectedBank = "User";
    s.updateLists();
    ASSERT_TRUE (s.toggleFavourite (w.rowOf ("Stale")).wasOk());
    s.setCurrentPreset (w.root.getChildFile ("User/Stale.olp"));

    // The archive's single top folder "User" gives both the top folder and the bank name.
    const auto info = s.inspectPresetArchive (exported, s.getImportRoot());
    EXPECT_EQ (info.bankName, "User");
    EXPECT_EQ (info.topFolder, "User");
    bool replace = false;
    ASSERT_TRUE (s.checkImport (info, replace).wasOk());
    EXPECT_TRUE (replace);

    const auto before = w.outsideBank ("User");
    // Passing true stands for the window's Replace answer to the question that checkImport made
    // due.
    ASSERT_TRUE (s.importPresetArchive (exported, info, true).wasOk());
    EXPECT_EQ (s.statusText, "Imported 2 presets");
    s.finishScanNow();
    EXPECT_TRUE (w.root.getChildFile ("User/Lead.olp").existsAsFile());
    EXPECT_FALSE (w.root.getChildFile ("User/Stale.olp").exists());
    // Tags live in the preset file, so they come back with it.
    EXPECT_EQ (PresetStore::readPresetMetadata (w.root.getChildFile ("User/Pads/Soft.olp")).tags, "airy");
    EXPECT_EQ (s.selectedBank, "User");
    // The favourite and the current preset pointed at Stale, which the replaced bank no longer
    // holds, so both are cleared.
    EXPECT_TRUE (s.favorites.isEmpty());
    EXPECT_TRUE (s.currentPresetFile.isEmpty());
    EXPECT_EQ (w.outsideBank ("User"), before);

    // Nothing whose name begins with ".corvel-" may remain at the top of the root once the import
    // has finished.
    for (const auto& file : w.root.findChildFiles (juce::File::findFilesAndDirectories, false, ".corvel-*"))
        ADD_FAILURE() << "left behind: " << file.getFileName();
}

// A Favorites export puts every entry under one top folder named Favorites and keeps each preset's
// path below its own bank, so User/Pads/Soft.olp becomes Favorites/Pads/Soft.olp.
TEST (PresetArchives, FavouritesExportUnderOneTopFolderWithTheirPathsBelowTheirBanks)
{
    ArchiveWorld w;
    auto& s = *w.store;
    s.selectedBank = "All Presets";
    s.updateLists();
    ASSERT_TRUE (s.toggleFavourite (w.rowOf ("Soft")).wasOk());
    ASSERT_TRUE (s.toggleFavourite (w.rowOf ("Keep")).wasOk());
    s.selectedBank = "Favorites";
    s.updateLists();

    juce::Array<juce::File> files;
    ASSERT_TRUE (s.collectExportFiles (files).wasOk());
    juce::StringArray names;
    for (const auto& file : files)
        names.add (s.getArchiveEntryName (file));
    names.sort (false);
    EXPECT_EQ (names, juce::StringArray ({ "Favorites/Keep.olp", "Favorites/Pads/Soft.olp" }));
    EXPECT_EQ (s.getExportFileName(), "Tumbalo Favorites Presets.zip");

    // With a real bank selected, entries are named relative to the root, for files in that bank
    // and for files outside it alike.
    s.selectedBank = "Other";
    EXPECT_EQ (s.getArchiveEntryName (w.root.getChildFile ("Other/Keep.olp")), "Other/Keep.olp");
    EXPECT_EQ (s.getArchiveEntryName (w.root.getChildFile ("User/Lead.olp")), "User/Lead.olp");   // outside: relative to the root
}

// Covers how an export file is named, when an existing archive may be overwritten, and what a
// cancelled chooser writes.
TEST (PresetArchives, ExportAsksBeforeOverwritingAndEnforcesTheZipExtension)
{
    ArchiveWorld w;
    auto& s = *w.store;
    s.selectedBank = "User";
    juce::Array<juce::File> files;
    ASSERT_TRUE (s.collectExportFiles (files).wasOk());

    const auto chosen = w.incoming.getChildFile ("mine.txt");
    // ".zip" is added, not swapped in: "mine.txt" becomes "mine.txt.zip" and "mine" becomes
    // "mine.zip", while a folder gets the default name inside it.
    EXPECT_EQ (s.getExportDestination (chosen), w.incoming.getChildFile ("mine.txt.zip"));
    EXPECT_EQ (s.getExportDestination (w.incoming.getChildFile ("mine")), w.incoming.getChildFile ("mine.zip"));
    EXPECT_EQ (s.getExportDestination (w.incoming), w.incoming.getChildFile ("Tumbalo User Presets.zip"));

    // A name beginning with "~" is a file in the folder chosen, not a path from the home folder.
    EXPECT_EQ (s.getExportDestination (juce::File (w.incoming.getFullPathName() + "/~")).getFullPathName(),
               w.incoming.getFullPathName() + "/~.zip");

    const auto precious = w.incoming.getChildFile ("mine.zip");
    precious.replaceWithText ("precious");
    // Without permission to overwrite, the export is refused and the existing file keeps its text
    // "precious".
    EXPECT_EQ (s.exportArchiveTo (files, precious, false).getErrorMessage(), "An archive of this name already exists");
    EXPECT_EQ (precious.loadFileAsString(), "precious");
    EXPECT_FALSE (s.statusText.startsWith ("Exported"));
    ASSERT_TRUE (s.exportArchiveTo (files, precious, true).wasOk());
    EXPECT_GT (juce::ZipFile (precious).getNumEntries(), 0);

    // Nothing went through the temporary folder, and cancelling writes nothing, anywhere.
    const auto before = w.snapshot();
    // An empty File stands for a cancelled chooser: the call succeeds and the snapshot shows
    // nothing written.
    ASSERT_TRUE (s.exportArchiveTo (files, {}, false).wasOk());
    EXPECT_EQ (w.snapshot(), before);
    // No zip in the temporary folder shows that the archive was written straight to its
    // destination.
    EXPECT_TRUE (GlobalSettings().getTempFolder().findChildFiles (juce::File::findFiles, true, "*.zip").isEmpty());

    // The chooser opens where the last export went.
    EXPECT_EQ (s.getExportStartFolder(), w.incoming);

    // "All Presets" is the browser's list, not a bank, so it cannot be exported; the Favorites
    // list is empty in this test, so it has nothing to export.
    s.selectedBank = "All Presets";
    EXPECT_EQ (s.collectExportFiles (files).getErrorMessage(), "Select a bank to export");
    s.selectedBank = "Favorites";
    EXPECT_EQ (s.collectExportFiles (files).getErrorMessage(), "No presets to export");
}

// One top folder names the bank ("Drums"). Loose entries or two top folders fall back to the
// archive's name without ".zip". Names such as ".", "~" and " ~" end in "Imported Presets", as
// does "All Categories". Blanks around a folder name are dropped, so "  Kit  " gives "Kit".
TEST (PresetArchives, BankNamesComeFromTheTopFolderOrTheArchiveName)
{
    const struct { const char* archive; juce::StringArray entries; const char* bank; } cases[] = {
        { "Anything.zip", { "Drums/a.olp", "Drums/Sub/b.olp" }, "Drums" },
        { "Loose Kit.zip", { "a.olp", "Drums/b.olp" }, "Loose Kit" },
        { "Two Tops.zip", { "A/a.olp", "B/b.olp" }, "Two Tops" },
        { "..zip", { "a.olp" }, "Imported Presets" },
        { "~.zip", { "a.olp" }, "Imported Presets" },
        { " ~.zip", { "a.olp" }, "Imported Presets" },
        { "Named.zip", { " ~/a.olp", "ok.olp" }, "Named" },
        { "All Categories.zip", { "a.olp" }, "Imported Presets" },
        { "Blanks.zip", { "  Kit  /a.olp" }, "Kit" },
    };

    // A unique folder per run keeps archives from other runs out of the way.
    const auto zips = tumbalo::test::createUniqueTemporaryFolder ("tumbalo-zips");
    // One Python run writes every case's archive, so the interpreter starts only once.
    juce::String script = "import zipfile\n";

    for (const auto& c : cases)
        script << tumbalo::test::zipScript (tumbalo::test::childNamed (zips, c.archive), c.entries);

    ASSERT_TRUE (runPython (script));

    for (const auto& c : cases)
    {
        ArchiveWorld w;
        const auto archive = tumbalo::test::childNamed (zips, c.archive);
        // childNamed is used for names such as "..zip" and "~.zip", and the assertion checks that
        // each really sits inside the zips folder and was not read as a path.
        ASSERT_EQ (archive.getParentDirectory(), zips) << c.archive;
        // Taken before the import, so it can be compared with the state after the bank's folder
        // appears.
        const auto before = w.outsideBank (c.bank);

        ASSERT_TRUE (w.import (archive).wasOk()) << c.archive;
        EXPECT_TRUE (w.root.getChildFile (c.bank).isDirectory()) << c.archive;
        EXPECT_EQ (w.outsideBank (c.bank), before) << c.archive;
        // A successful import selects the bank it made.
        EXPECT_EQ (w.store->selectedBank, c.bank);
    }
}

// In Hostile only Good/kept.olp (once) and Good/Sub/deep.olp (its doubled "/" collapsed) land;
// dot-dot paths, a drive letter, "~", a .corvel- folder, a hidden name and a .txt are dropped. In
// Windows, "/B//Kick.olp" and "\B\\Sub//Ride.olp" begin at a separator and are left out.
TEST (PresetArchives, EntryNamesAreReadAsPathsAndNeverLeaveTheBank)
{
    // Hostile names are dropped; "\\" reads as a separator (archives made on Windows), and doubled
    // separators vanish; a path that begins at "/" is left out (and said, see below), not moved into
    // the bank.
    const struct { const char* archive; juce::StringArray entries; const char* bank; juce::StringArray files; } cases[] = {
        { "Hostile.zip", { "../evil.olp", "../../Outside/evil.olp", "/../evil.olp", "C:/evil.olp", "\\..\\evil.olp",
                           "Good\\..\\..\\evil.olp", "~/evil.olp", "./x/../../evil.olp", ".corvel-Hostile.backup/x.olp",
                           "Good/../../evil.olp", "Good/.hidden.olp", "Good/kept.olp", "Good/kept.olp", "Good/readme.txt",
                           "Good//Sub/deep.olp" },
          "Good", { "Good/Sub/deep.olp", "Good/kept.olp" } },
        { "Windows.zip", { "/B//Kick.olp", "B\\Snare.olp", "B/Sub\\Hat.olp", "\\B\\\\Sub//Ride.olp" },
          "B", { "B/Snare.olp", "B/Sub/Hat.olp" } },
    };

    for (const auto& c : cases)
    {
        ArchiveWorld w;
        const auto archive = w.incoming.getChildFile (c.archive);
        // writeZip stores each name exactly as given, duplicates and backslashes included.
        ASSERT_TRUE (writeZip (archive, c.entries));
        const auto before = w.outsideBank (c.bank);

        ASSERT_TRUE (w.import (archive).wasOk()) << c.archive;
        EXPECT_EQ (w.outsideBank (c.bank), before) << c.archive;

        juce::StringArray found;
        // Links are not followed, so a link placed in the bank cannot pull files from elsewhere
        // into the count.
        for (const auto& file : w.root.getChildFile (c.bank).findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no))
            found.add (file.getRelativePathFrom (w.root));
        found.sort (false);
        EXPECT_EQ (found, c.files) << c.archive;
    }
}

// Each archive is refused with its own message, and the snapshot shows nothing written. The Bomb
// entry of 64 MiB of zeros deflates to a small file but is judged by its unpacked size. Many has
// 20001 entries. In OnlyEvil the reported name shows the Windows separator read as "/": "C:\x.olp"
// becomes "C:/x.olp", refused for its colon.
TEST (PresetArchives, ArchivesWithNothingSafeAreRefusedWithoutTouchingTheDisk)
{
    const struct { const char* name; juce::String script; const char* error; } cases[] = {
        { "Empty.zip", "import zipfile\nzipfile.ZipFile(P, 'w').close()\n", "Preset archive is empty" },
        { "NotZip.zip", "open(P, 'w').write('this is no zip file' * 100)\n", "Preset archive is damaged or is not a zip archive" },
        { "CutOff.zip", "import zipfile\nz = zipfile.ZipFile(P, 'w')\nz.writestr('B/a.olp', 'a' * 5000)\nz.writestr('B/b.olp', 'b' * 5000)\nz.close()\n"
                        "d = open(P, 'rb').read()\nopen(P, 'wb').write(d[:len(d) // 2])\n", "Preset archive is damaged or is not a zip archive" },
        { "OnlyEvil.zip", "import zipfile\nz = zipfile.ZipFile(P, 'w')\nz.writestr('../x.olp', 'a')\nz.writestr('/../x.olp', 'a')\nz.writestr('C:\\\\x.olp', 'a')\nz.close()\n",
          "No preset in the archive can be imported: \"../x.olp\" is left out, as folder names cannot begin with a dot; "
          "\"/../x.olp\" is left out, as folder names cannot begin with a dot; "
          "\"C:/x.olp\" is left out, as folder names cannot contain any of / \\ : * ? \" < > |" },
        { "Link.zip", "import zipfile\nz = zipfile.ZipFile(P, 'w')\ni = zipfile.ZipInfo('B/link.olp')\ni.external_attr = 0o120777 << 16\n"
                      "z.writestr(i, '/etc/passwd')\nz.close()\n",
          "No preset in the archive can be imported: \"B/link.olp\" is left out, as it is a symbolic link" },
        { "Bomb.zip", "import zipfile\nz = zipfile.ZipFile(P, 'w', zipfile.ZIP_DEFLATED)\nz.writestr('B/ok.olp', 'x')\n"
                      "z.writestr('B/bomb.olp', b'\\0' * (64 * 1024 * 1024))\nz.close()\n", "Preset archive holds a preset that is too large" },
        { "Many.zip", "import zipfile\nz = zipfile.ZipFile(P, 'w')\nfor i in range(20001): z.writestr('B/%d.olp' % i, '')\nz.close()\n",
          "Preset archive has too many entries" },
    };

    const auto zips = tumbalo::test::createUniqueTemporaryFolder ("tumbalo-zips");
    juce::String script;

    for (const auto& c : cases)
        script << "P = " << pythonString (zips.getChildFile (c.name).getFullPathName()) << "\n" << c.script;

    ASSERT_TRUE (runPython (script));

    for (const auto& c : cases)
    {
        ArchiveWorld w;
        const auto archive = zips.getChildFile (c.name);
        const auto before = w.snapshot();
        // Through the world's import helper, the check is where each refusal surfaces, so nothing
        // reaches importPresetArchive.
        EXPECT_EQ (w.import (archive).getErrorMessage(), c.error) << c.name;
        EXPECT_EQ (w.snapshot(), before) << c.name;
    }
}

// Lying sets bytes 24 to 27 after the central directory signature, the entry's uncompressed size
// in the zip format, to 10 while the entry holds 1000. Cut keeps only the first 200 bytes and then
// the central directory, which still points into the lost data. Both name the existing User bank,
// so a failure must leave that bank untouched.
TEST (PresetArchives, DamagedArchivesFailAndKeepTheOldBank)
{
    const struct { const char* name; juce::String script; } cases[] = {
        // A header that claims fewer bytes than the entry holds.
        { "Lying.zip", "import zipfile\nz = zipfile.ZipFile(P, 'w')\nz.writestr('User/a.olp', 'x' * 1000)\nz.close()\n"
                       "d = bytearray(open(P, 'rb').read())\nc = d.index(b'PK\\x01\\x02')\nd[c+24:c+28] = (10).to_bytes(4, 'little')\n"
                       "open(P, 'wb').write(d)\n" },
        // Cut off inside the compressed data, after the directory was copied to the end again.
        { "Cut.zip", "import zipfile\nz = zipfile.ZipFile(P, 'w', zipfile.ZIP_DEFLATED)\nimport os\n"
                     "z.writestr('User/a.olp', os.urandom(20000))\nz.close()\n"
                     "d = open(P, 'rb').read()\nc = d.index(b'PK\\x01\\x02')\nopen(P, 'wb').write(d[:200] + d[c:])\n" },
    };

    const auto zips = tumbalo::test::createUniqueTemporaryFolder ("tumbalo-zips");
    juce::String script;

    for (const auto& c : cases)
        script << "P = " << pythonString (zips.getChildFile (c.name).getFullPathName()) << "\n" << c.script;

    ASSERT_TRUE (runPython (script));

    for (const auto& c : cases)
    {
        ArchiveWorld w;
        const auto archive = zips.getChildFile (c.name);
        const auto before = w.snapshot();
        const auto result = w.import (archive);
        // A damaged archive must fail, and the snapshot shows that the old User bank survived the
        // attempt.
        EXPECT_TRUE (result.failed()) << c.name;
        EXPECT_EQ (w.snapshot(), before) << c.name << ": " << result.getErrorMessage();
    }
}

TEST (PresetArchives, AnExistingBankIsReplacedOnlyWhenAgreed)
{
    ArchiveWorld w;
    auto& s = *w.store;
    const auto archive = w.incoming.getChildFile ("Other.zip");
    const auto favourites = w.incoming.getChildFile ("Fav.zip");
    ASSERT_TRUE (runPython ("import zipfile\n" + tumbalo::test::zipScript (archive, { "Other/New.olp" })
                            + tumbalo::test::zipScript (favourites, { "Favorites/a.olp" })));
    const auto before = w.snapshot();

    // Other already exists, so the question comes up, and Cancel leaves the snapshot as it was.
    ASSERT_TRUE (w.import (archive, false).wasOk());   // the question was answered with Cancel
    EXPECT_EQ (w.snapshot(), before);

    const auto info = s.inspectPresetArchive (archive, s.getImportRoot());
    // Called directly without agreeing to replace, the import refuses rather than overwrite the
    // existing bank.
    EXPECT_EQ (s.importPresetArchive (archive, info, false).getErrorMessage(), "Preset bank already exists");
    EXPECT_EQ (w.snapshot(), before);

    // A name the browser keeps for its own list is no bank an archive may bring.
    EXPECT_EQ (w.import (favourites).getErrorMessage(), "Preset archive's bank \"Favorites\" cannot be imported: bank names cannot be "
                                                        "\"Favorites\" in any letter case, as the browser's own list has that name");
    EXPECT_EQ (w.snapshot(), before);

    // A forged ArchiveInfo cannot point the import anywhere but a bank folder in the root.
    auto forged = info;
    // A folder outside the root, then ".." pointing at the root's parent: the import refuses both,
    // whatever the inspection said.
    forged.bankFolder = w.outside;
    EXPECT_TRUE (s.importPresetArchive (archive, forged, true).failed());
    forged.bankName = "..";
    forged.bankFolder = w.root.getChildFile ("..");
    EXPECT_TRUE (s.importPresetArchive (archive, forged, true).failed());
    EXPECT_EQ (w.snapshot(), before);
}

// Patterns exists on disk but is excluded from the scan, so no archive may bring or replace a bank
// of that name in any letter case. patterns.zip holds only a loose entry, so its bank comes from
// the archive's name, "patterns".
TEST (PresetArchives, OnlyBankFoldersTheScanShowsCanBeReplaced)
{
    ArchiveWorld w;
    auto& s = *w.store;
    w.root.getChildFile ("Patterns").createDirectory();
    w.root.getChildFile ("Patterns/Groove.ptr").replaceWithText ("pattern");
    // Excluding the folder and rescanning makes Patterns a folder the lists leave out.
    s.setExcludedFolders ({ "Patterns" }, false);
    w.scan();

    const auto patterns = w.incoming.getChildFile ("Patterns.zip");
    const auto lower = w.incoming.getChildFile ("patterns.zip");
    ASSERT_TRUE (runPython ("import zipfile\n" + tumbalo::test::zipScript (patterns, { "Patterns/a.olp" })
                            + tumbalo::test::zipScript (lower, { "a.olp" })));
    const auto before = w.snapshot();

    const juce::String why = "bank names cannot be \"Patterns\" in any letter case, as the browser leaves folders of that name out of its lists";
    EXPECT_EQ (w.import (patterns).getErrorMessage(), "Preset archive's bank \"Patterns\" cannot be imported: " + why);
    EXPECT_EQ (w.import (lower).getErrorMessage(), "Preset archive's bank \"patterns\" cannot be imported: " + why);

    // A direct import with the archive's own inspection, past the check, is refused too.
    auto forged = s.inspectPresetArchive (patterns, s.getImportRoot());
    EXPECT_TRUE (s.importPresetArchive (patterns, forged, true).failed());
    EXPECT_EQ (w.snapshot(), before);

    // New Bank follows the same rule, so "PATTERNS" is refused in the same words, capitalised as a
    // sentence.
    EXPECT_EQ (s.createBank ("PATTERNS").getErrorMessage(),
               "Bank names cannot be \"Patterns\" in any letter case, as the browser leaves folders of that name out of its lists");
    EXPECT_EQ (w.snapshot(), before);
}

namespace
{
/** With the root unusable, every step of an import says so first, in the words New Bank uses for
    the same root: the check the window makes before its chooser, the check after the choice (the
    lists still show the root's old banks), and the import itself; nothing is written. */
void expectRootRefusal (ArchiveWorld& w, const char* what, const juce::String& words)
{
    // Runs the three import steps, then checks that each gave New Bank's message and that the
    // snapshot did not change.
    auto& s = *w.store;
    const auto archive = w.incoming.getChildFile ("Other.zip");
    ASSERT_TRUE (tumbalo::test::writeOnePresetZip (archive, "Other/New.olp")) << what;
    const auto before = w.snapshot();

    juce::File importRoot;
    EXPECT_EQ (s.checkImportRoot (importRoot).getErrorMessage(), words) << what;
    // A failed root check leaves the out-parameter as an empty File.
    EXPECT_EQ (importRoot, juce::File()) << what;

    const auto info = s.inspectPresetArchive (archive, s.getImportRoot());
    bool replace = false;
    EXPECT_EQ (s.checkImport (info, replace).getErrorMessage(), words) << what;
    EXPECT_EQ (s.importPresetArchive (archive, info, true).getErrorMessage(), words) << what;
    EXPECT_EQ (w.snapshot(), before) << what;
}
} // namespace

TEST (PresetArchives, ImportWithAnUnusableRootSaysWhatNewBankSaysBeforeAnythingElse)
{
    // Every case's message starts with the root's full path in quotes.
    const auto quotedRoot = [] (ArchiveWorld& w) { return "The presets folder \"" + w.root.getFullPathName() + "\""; };
    const struct
    {
        const char* what;
        std::function<void (ArchiveWorld&)> breakRoot;
        std::function<juce::String (ArchiveWorld&)> words;
    } cases[] = {
        { "root replaced by a file", [] (auto& w) { w.root.deleteRecursively(); w.root.replaceWithText ("not a folder"); },
          [&] (auto& w) { return quotedRoot (w) + " is not a folder"; } },
        { "root a looping link", [] (auto& w) { w.root.deleteRecursively(); EXPECT_TRUE (w.root.getSiblingFile ("Presets").createSymbolicLink (w.root, true)); },
          [&] (auto& w) { return quotedRoot (w) + " is a symbolic link that leads nowhere"; } },
        { "root a link to a place that cannot be made",
          [] (auto& w)
          {
              // The root is deleted and a file named blocker is put where a folder would be
              // needed.
              w.root.deleteRecursively();
              w.world.getChildFile ("blocker").replaceWithText ("a file where a folder would be");
              // The link's target lies under a file, so making it fails with the system's "Not a
              // directory".
              EXPECT_TRUE (w.world.getChildFile ("blocker/Presets").createSymbolicLink (w.root, true));
          },
          [&] (auto& w)
          {
              // The message names the link's target and ends with the system's reason for not
              // making it.
              return quotedRoot (w) + " is a symbolic link to \"" + w.world.getChildFile ("blocker/Presets").getFullPathName()
                     + "\", which does not exist and cannot be made: Not a directory";
          } },
    };

    for (const auto& c : cases)
    {
        ArchiveWorld w;
        c.breakRoot (w);
        // New Bank's message for the broken root is the reference; the import must say the same
        // thing.
        EXPECT_EQ (w.store->createBank ("Fresh").getErrorMessage(), c.words (w)) << c.what;
        expectRootRefusal (w, c.what, c.words (w));
    }

    ArchiveWorld w;
    // The root still exists, but the store treats it as not editable.
    w.store->roots.getReference (0).editable = false;
    expectRootRefusal (w, "no editable root", "No editable preset root");
}

// A root that is simply gone is made again, by Import as by New Bank.
TEST (PresetArchives, ImportMakesAPresetsFolderThatIsGoneAsNewBankDoes)
{
    // Deleting the root leaves nothing in the way, so the import makes it again as New Bank would
    // and puts the bank inside.
    ArchiveWorld w;
    w.root.deleteRecursively();
    const auto archive = w.incoming.getChildFile ("Other.zip");
    ASSERT_TRUE (tumbalo::test::writeOnePresetZip (archive, "Fresh/New.olp"));

    // The streamed message runs a second import only to explain a failure.
    EXPECT_TRUE (w.import (archive).wasOk()) << w.import (archive).getErrorMessage();
    EXPECT_TRUE (w.root.getChildFile ("Fresh/New.olp").existsAsFile());
}

TEST (PresetArchives, ImportIntoAReadOnlyRootSaysWhatNewBankSaysWithTheCause)
{
    ArchiveWorld w;
    // UnwritableFolder makes the root read-only for the test; works is false when the account can
    // write there anyway.
    tumbalo::test::UnwritableFolder readOnly (w.root);

    if (! readOnly.works)
        GTEST_SKIP() << "this account can write into any folder";

    const auto words = w.store->createBank ("Fresh").getErrorMessage();
    EXPECT_TRUE (words.startsWith ("The presets folder \"" + w.root.getFullPathName() + "\" cannot be written: ")) << words;
    // Which system error text appears depends on the platform, so either is accepted.
    EXPECT_TRUE (words.contains ("Operation not permitted") || words.contains ("Permission denied")) << words;
    expectRootRefusal (w, "read-only root", words);
}

TEST (PresetArchives, AnArchivesBankFollowsTheNewBankRuleAndARefusalSaysWhichAndWhy)
{
    const auto ownList = [] (const char* name)
    {
        return juce::String ("bank names cannot be \"") + name + "\" in any letter case, as the browser's own list has that name";
    };
    const auto refused = [] (const juce::String& bank, const juce::String& why)
    {
        return juce::String ("Preset archive's bank \"") + bank + "\" cannot be imported: " + why;
    };

    const struct { const char* archive; juce::StringArray entries; juce::String message; } cases[] = {
        { "a.zip", { "ALL PRESETS/a.olp" }, refused ("ALL PRESETS", ownList ("All Presets")) },
        { "b.zip", { "favorites/a.olp" }, refused ("favorites", ownList ("Favorites")) },
        { "c.zip", { "Favorites/a.olp" }, refused ("Favorites", ownList ("Favorites")) },
        { "d.zip", { "PATTERNS/a.olp" },
          refused ("PATTERNS", "bank names cannot be \"Patterns\" in any letter case, as the browser leaves folders of that name out of its lists") },
        // A second bank that differs from an existing one only in letter case.
        { "e.zip", { "user/a.olp", "user/Pads/b.olp" }, refused ("user", "bank \"User\" already exists, and the two would differ only in letter case") },
        { "f.zip", { "OTHER/a.olp" }, refused ("OTHER", "bank \"Other\" already exists, and the two would differ only in letter case") },
        // Named after the archive: the same rule.
        { "favorites.zip", { "a.olp" }, refused ("favorites", ownList ("Favorites")) },
        { "All presets.zip", { "a.olp", "Kit/b.olp" }, refused ("All presets", ownList ("All Presets")) },
        // Names that only look like those: no-break spaces are blanks (an invisible character is
        // refused in every part of an entry's path, see below).
        { "g.zip", { utf8 ("All\u00a0Presets/a.olp") }, refused (utf8 ("All\u00a0Presets"), ownList ("All Presets")) },
        { "h.zip", { utf8 ("patterns\u00a0/a.olp") },
          refused ("patterns", "bank names cannot be \"Patterns\" in any letter case, as the browser leaves folders of that name out of its lists") },
    };

    const auto zips = tumbalo::test::createUniqueTemporaryFolder ("tumbalo-zips");
    juce::String script = "import zipfile\n";

    for (const auto& c : cases)
        script << tumbalo::test::zipScript (zips.getChildFile (c.archive), c.entries);

    ASSERT_TRUE (runPython (script));

    for (const auto& c : cases)
    {
        ArchiveWorld w;
        auto& s = *w.store;
        // Patterns is excluded in each world, so the case for that name meets the exclusion rule.
        s.setExcludedFolders ({ "Patterns" }, false);
        const auto archive = zips.getChildFile (c.archive);
        const auto before = w.snapshot();

        EXPECT_EQ (w.import (archive).getErrorMessage(), c.message) << c.archive;

        // The import itself refuses too, even when called past the check.
        const auto info = s.inspectPresetArchive (archive, s.getImportRoot());
        // importPresetArchive checks the bank name again on its own, so calling it without the
        // check still gives the same refusal.
        EXPECT_EQ (s.importPresetArchive (archive, info, true).getErrorMessage(), c.message) << c.archive;
        // The rescan is finished before the snapshot, so nothing still pending could change it
        // afterwards.
        s.finishScanNow();
        EXPECT_EQ (w.snapshot(), before) << c.archive;
    }
}

// Empty presets and refused folders are left out and named in the status line, while the other
// presets still import. A .txt entry is ignored without mention. The status names three entries
// left out and counts the rest: Many has five empties, so it ends "and 2 more". An archive with
// only empty presets is refused and writes nothing.
TEST (PresetArchives, EmptyAndRefusedPresetEntriesAreLeftOutAndSaidWhileTheRestImports)
{
    // G holds a minimal preset as a Python string literal; a preset written with it is not empty.
    const juce::String good = "'<Tumbalo_SETTINGS Version=\"1\"/>'";
    const auto empty = [] (const char* entry) { return juce::String ("\"") + entry + "\" is left out, as it is empty"; };

    const struct { const char* name; juce::String entries; const char* error; juce::String status; juce::StringArray files; } cases[] = {
        { "Mixed.zip", "('Kit/a.olp', G), ('Kit/empty.olp', ''), ('Kit/Sub/zero.olp', ''), ('Kit/~x/b.olp', G), ('Kit/notes.txt', '')",
          nullptr,
          "Imported 1 presets; " + empty ("Kit/empty.olp") + "; " + empty ("Kit/Sub/zero.olp")
              + "; \"Kit/~x/b.olp\" is left out, as folder names cannot begin with \"~\"",
          { "Kit/a.olp" } },
        { "Many.zip", "('Kit/a.olp', G), ('Kit/1.olp', ''), ('Kit/2.olp', ''), ('Kit/3.olp', ''), ('Kit/4.olp', ''), ('Kit/5.olp', '')",
          nullptr,
          "Imported 1 presets; " + empty ("Kit/1.olp") + "; " + empty ("Kit/2.olp") + "; " + empty ("Kit/3.olp") + "; and 2 more",
          { "Kit/a.olp" } },
        { "Whole.zip", "('Kit/a.olp', G), ('Kit/b.olp', G)", nullptr, "Imported 2 presets", { "Kit/a.olp", "Kit/b.olp" } },
        { "OnlyEmpty.zip", "('Kit/empty.olp', '')", "No preset in the archive can be imported: \"Kit/empty.olp\" is left out, as it is empty",
          {}, {} },
    };

    const auto zips = tumbalo::test::createUniqueTemporaryFolder ("tumbalo-zips");
    juce::String script = "import zipfile\nG = " + good + "\n";

    for (const auto& c : cases)
        script << "z = zipfile.ZipFile(" << pythonString (zips.getChildFile (c.name).getFullPathName()) << ", 'w')\n"
               << "for n, d in [" << c.entries << "]: z.writestr(n, d)\nz.close()\n";

    ASSERT_TRUE (runPython (script));

    for (const auto& c : cases)
    {
        ArchiveWorld w;
        const auto before = w.snapshot();
        const auto result = w.import (zips.getChildFile (c.name));

        // The refused case checks only its message and the untouched snapshot.
        if (c.error != nullptr)
        {
            EXPECT_EQ (result.getErrorMessage(), c.error) << c.name;
            EXPECT_EQ (w.snapshot(), before) << c.name;
            continue;
        }

        ASSERT_TRUE (result.wasOk()) << c.name << ": " << result.getErrorMessage();
        // importStatus holds the status from before the rescan, which is where the left-out
        // entries are named.
        EXPECT_EQ (w.importStatus, c.status) << c.name;

        juce::StringArray found;
        for (const auto& file : w.root.getChildFile ("Kit").findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no))
            found.add (file.getRelativePathFrom (w.root));
        found.sort (false);
        EXPECT_EQ (found, c.files) << c.name;
    }
}

namespace
{
// Builds the sentence the store uses for one entry left out, for example "\"Kit/a.olp\" is left
// out, as an earlier entry has the same name".
juce::String leftOutAs (const juce::String& entry, const juce::String& why)
{
    return "\"" + entry + "\" is left out, as " + why;
}
} // namespace

TEST (PresetArchives, EveryNameTheSaveWindowTakesComesBackAndEveryEntryLeftOutIsNamed)
{
    // The preset's own name is judged as the save window judges it, without its ".olp": up to 200
    // bytes of UTF-8, whatever the script. Every entry named as a preset that is not unpacked is
    // named with its reason, the second of two entries of one name and a path from "/" included.
    const auto a = [] (int count) { return juce::String::repeatedString ("a", count); };
    // Each é is two bytes in UTF-8: 100 × 2 = 200 bytes, the limit.
    const auto accented = juce::String::repeatedString (utf8 ("\xc3\xa9"), 100);          // 200 bytes
    // Each € is three bytes: 66 × 3 = 198, plus "ab" makes 200.
    const auto euros = juce::String::repeatedString (utf8 ("\xe2\x82\xac"), 66) + "ab";  // 200 bytes
    // Each face is four bytes: 50 × 4 = 200.
    const auto faces = juce::String::repeatedString (utf8 ("\xf0\x9f\x98\x80"), 50);    // 200 bytes
    const juce::String tooLong = "preset names cannot be longer than 200 bytes (letters with accents and other scripts take two to four bytes each)";
    const juce::String invisible = "preset names cannot contain invisible characters (zero-width spaces, joiners, direction marks, soft hyphens, fillers or other format characters)";

    // Lengths: a(200) and each 200-byte name pass, and one more byte fails; "B.OLP" counts as a
    // preset, 200 bytes. Clashes: Kit\a.olp is reported as "Kit/a.olp" while "Kit//a.olp" is
    // reported as written, and "\Kit\c.olp" is reported from "/" as absolute. A preset blocks a
    // folder of its name and a folder blocks a later preset. The zero-width space is refused in a
    // preset name and, with "folder" in place of "preset", in a folder name.
    const struct { const char* archive; juce::StringArray entries; juce::StringArray files; juce::StringArray leftOut; } cases[] = {
        { "Lengths.zip",
          { "Kit/" + a (197) + ".olp", "Kit/" + a (198) + ".olp", "Kit/" + a (199) + ".olp", "Kit/" + a (200) + ".olp",
            "Kit/" + a (201) + ".olp", "Kit/" + accented + ".olp", "Kit/" + accented + "a.olp", "Kit/" + euros + ".olp",
            "Kit/" + euros + "c.olp", "Kit/" + faces + ".olp", "Kit/" + faces + "a.olp", "Kit/" + a (199) + "B.OLP" },
          { "Kit/" + a (197) + ".olp", "Kit/" + a (198) + ".olp", "Kit/" + a (199) + ".olp", "Kit/" + a (200) + ".olp",
            "Kit/" + accented + ".olp", "Kit/" + euros + ".olp", "Kit/" + faces + ".olp", "Kit/" + a (199) + "B.OLP" },
          { leftOutAs ("Kit/" + a (201) + ".olp", tooLong), leftOutAs ("Kit/" + accented + "a.olp", tooLong),
            leftOutAs ("Kit/" + euros + "c.olp", tooLong), leftOutAs ("Kit/" + faces + "a.olp", tooLong) } },
        { "Clashes.zip",
          { "Kit/a.olp", "Kit/a.olp", "Kit\\a.olp", "Kit//a.olp", "/Kit/b.olp", "\\Kit\\c.olp", "Kit/d.olp", "Kit/d.olp/e.olp",
            "Kit/f.olp/g.olp", "Kit/f.olp", utf8 ("Kit/Ki\u200bck.olp"), utf8 ("Favo\u200brites/a.olp"), "Kit/h.olp" },
          { "Kit/a.olp", "Kit/d.olp", "Kit/f.olp/g.olp", "Kit/h.olp" },
          { leftOutAs ("Kit/a.olp", "an earlier entry has the same name"), leftOutAs ("Kit/a.olp", "an earlier entry has the same name"),
            leftOutAs ("Kit//a.olp", "an earlier entry has the same name"),
            leftOutAs ("/Kit/b.olp", "its path is absolute rather than inside the archive"),
            leftOutAs ("/Kit/c.olp", "its path is absolute rather than inside the archive"),
            leftOutAs ("Kit/d.olp/e.olp", "an earlier entry is a preset where one of its folders would be"),
            leftOutAs ("Kit/f.olp", "an earlier entry has a folder of that name"),
            leftOutAs (utf8 ("Kit/Ki\u200bck.olp"), invisible),
            leftOutAs (utf8 ("Favo\u200brites/a.olp"), "folder" + invisible.fromFirstOccurrenceOf ("preset", false, false)) } },
    };

    const auto zips = tumbalo::test::createUniqueTemporaryFolder ("tumbalo-zips");
    // Python's zipfile warns when a name is written twice, which Clashes does on purpose.
    juce::String script = "import zipfile, warnings\nwarnings.simplefilter('ignore')\n";

    for (const auto& c : cases)
        script << tumbalo::test::zipScript (zips.getChildFile (c.archive), c.entries);

    ASSERT_TRUE (runPython (script));

    for (const auto& c : cases)
    {
        ArchiveWorld w;
        auto& s = *w.store;
        const auto archive = zips.getChildFile (c.archive);

        // Said before anything is unpacked (the window's question names them), and again after.
        const auto info = s.inspectPresetArchive (archive, s.getImportRoot());
        EXPECT_EQ (info.leftOut, c.leftOut) << c.archive;
        EXPECT_EQ (info.presetCount, c.files.size()) << c.archive;

        ASSERT_TRUE (w.import (archive).wasOk()) << c.archive;
        // The status after the import repeats the same list, in the form
        // PresetArchiveEntries::describe gives it.
        EXPECT_EQ (w.importStatus, "Imported " + juce::String (c.files.size()) + " presets; "
                                       + corvel::PresetArchiveEntries::describe (c.leftOut)) << c.archive;

        juce::StringArray found;
        for (const auto& file : w.root.getChildFile ("Kit").findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no))
            found.add (file.getRelativePathFrom (w.root));
        found.sort (false);
        // c.files is not listed in sorted order, so it is sorted like found before the comparison.
        auto expected = c.files;
        expected.sort (false);
        EXPECT_EQ (found, expected) << c.archive;
    }
}

// Presets named with exactly 200 bytes, in ASCII and in two-byte letters, survive an export and an
// import over their own bank, with their content and metadata.
TEST (PresetArchives, ABankWithA200ByteNameExportedAndImportedOverItselfKeepsEveryPreset)
{
    ArchiveWorld w;
    auto& s = *w.store;
    const auto longName = juce::String::repeatedString ("n", 200);
    // The second argument is the rating and the third the tags, as readPresetMetadata reads them
    // back below.
    const auto longFile = w.addPreset ("Long/" + longName + ".olp", 3, "long");
    const auto accentedFile = w.addPreset ("Long/Pads/" + juce::String::repeatedString (utf8 ("\xc3\xa9"), 100) + ".olp", 4);
    w.addPreset ("Long/Short.olp");
    w.scan();
    s.selectedBank = "Long";
    s.updateLists();

    juce::Array<juce::File> files;
    ASSERT_TRUE (s.collectExportFiles (files).wasOk());
    ASSERT_EQ (files.size(), 3);
    const auto exported = w.incoming.getChildFile ("Long.zip");
    // writePresetArchive writes to the given file directly, without the export's naming or
    // overwrite check.
    ASSERT_TRUE (s.writePresetArchive (files, exported).wasOk());

    // Changed on disk since the export: the import must bring back the exported presets.
    const auto exportedText = longFile.loadFileAsString();
    // The files are changed after the export, so the comparison below shows that the archive's
    // copies came back.
    ASSERT_TRUE (longFile.replaceWithText ("changed"));
    ASSERT_TRUE (accentedFile.replaceWithText ("changed"));

    const auto info = s.inspectPresetArchive (exported, s.getImportRoot());
    EXPECT_TRUE (info.leftOut.isEmpty()) << info.leftOut.joinIntoString ("\n");
    // With nothing left out, the question is one sentence, with no list appended.
    EXPECT_EQ (corvel::PresetArchiveEntries::replaceQuestion (info.bankName, info.leftOut),
               "Bank \"Long\" already exists. Replace it with the imported bank?");
    bool replace = false;
    ASSERT_TRUE (s.checkImport (info, replace).wasOk());
    EXPECT_TRUE (replace);
    // Three presets in, none left out: the replacement keeps every preset of the bank.
    ASSERT_TRUE (s.importPresetArchive (exported, info, true).wasOk());
    EXPECT_EQ (s.statusText, "Imported 3 presets");
    s.finishScanNow();

    // The content read before the change is back, so the import wrote the archive's copy over the
    // changed file.
    EXPECT_EQ (longFile.loadFileAsString(), exportedText);
    EXPECT_EQ (PresetStore::readPresetMetadata (longFile).tags, "long");
    EXPECT_EQ (PresetStore::readPresetMetadata (accentedFile).rating, 4);
}

// When the import would replace an existing bank, the question lists what the archive leaves out,
// because the bank would be replaced without those presets.
TEST (PresetArchives, TheQuestionBeforeReplacingABankNamesWhatTheImportLeavesOut)
{
    ArchiveWorld w;
    auto& s = *w.store;
    const auto archive = w.incoming.getChildFile ("User.zip");
    // A duplicate, a path from "/" and a 201-byte name: one of each reason the question must name.
    ASSERT_TRUE (writeZip (archive, { "User/Lead.olp", "User/Lead.olp", "/User/Pads/Soft.olp", "User/" + juce::String::repeatedString ("x", 201) + ".olp" }));

    const auto info = s.inspectPresetArchive (archive, s.getImportRoot());
    bool replace = false;
    ASSERT_TRUE (s.checkImport (info, replace).wasOk());
    ASSERT_TRUE (replace);
    EXPECT_EQ (corvel::PresetArchiveEntries::replaceQuestion (info.bankName, info.leftOut),
               "Bank \"User\" already exists. Replace it with the imported bank?\n\nNot every preset of the archive can be imported, "
               "and the bank would be replaced without these: "
               + leftOutAs ("User/Lead.olp", "an earlier entry has the same name") + "; "
               + leftOutAs ("/User/Pads/Soft.olp", "its path is absolute rather than inside the archive") + "; "
               + leftOutAs ("User/" + juce::String::repeatedString ("x", 201) + ".olp",
                            "preset names cannot be longer than 200 bytes (letters with accents and other scripts take two to four bytes each)")
               + ".");

    // Nine left out: the question names eight and counts the rest.
    juce::StringArray many { "User/Kept.olp" };
    // Nine absolute paths, /User/0.olp to /User/8.olp, besides one preset that imports.
    for (int i = 0; i < 9; ++i)
        many.add ("/User/" + juce::String (i) + ".olp");
    const auto manyArchive = w.incoming.getChildFile ("Many.zip");
    ASSERT_TRUE (writeZip (manyArchive, many));
    const auto manyInfo = s.inspectPresetArchive (manyArchive, s.getImportRoot());
    ASSERT_EQ (manyInfo.leftOut.size(), 9);
    // The eighth named entry is /User/7.olp, and /User/8.olp is only counted, hence "and 1 more.".
    EXPECT_TRUE (corvel::PresetArchiveEntries::replaceQuestion ("User", manyInfo.leftOut)
                     .endsWith (leftOutAs ("/User/7.olp", "its path is absolute rather than inside the archive") + "; and 1 more."));
}
