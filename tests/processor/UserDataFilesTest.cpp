// The user's own data files (both settings files, the MIDI-learn map, the favourites, a pattern and
// the exported MIDI file), each written by the product's own action against everything that may
// lie at its name: a link (through up to 40 links, each ".." taken as the system takes it) is
// written through and stays a link, the file it names keeps its permission bits; a folder, a FIFO,
// a device, a loop or a link into a missing folder is refused, saying which; another user's file
// is left as it is; and a write that the system refuses (permission, a read-only or full file
// system) fails with the system's cause and names the place at fault, leaves the old file as it
// was, and the settings-like files tell the user once.

#include <gtest/gtest.h>

#include "FileConditions.h"
#include "TestSupport.h"
#include "framework/settings/GlobalSettings.h"
#include "presets/PresetStore.h"
#include "processor/TumbaloAudioProcessor.h"

#include <functional>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
using tumbalo::test::kindOfFile;

constexpr const char* oldContent = "old content of the user's file";

/** One processor for a whole suite: its file getters follow XDG_DATA_HOME at every call, so
    every case gets a data folder of its own. Each suite lets it go when it ends (SharedProcessor),
    while JUCE still runs: a processor left for the program's exit would stop its threads and
    timers after JUCE has shut down. */
std::unique_ptr<TumbaloAudioProcessor> processorOfTheSuite;

TumbaloAudioProcessor& sharedProcessor()
{
    if (processorOfTheSuite == nullptr)
    {
        tumbalo::test::useFreshDataFolder();
        processorOfTheSuite = std::make_unique<TumbaloAudioProcessor>();
    }
    return *processorOfTheSuite;
}

template <typename Base>
class SharedProcessor : public Base
{
public:
    static void TearDownTestSuite() { processorOfTheSuite.reset(); }
};

struct Case;

/** The data folder of one case, with a "dotfiles" folder beside it where the user keeps real files. */
struct World
{
    World()
    {
        data = tumbalo::test::useFreshDataFolder();
        dotfiles = data.getSiblingFile (data.getFileName() + "-dotfiles");
        dotfiles.createDirectory();
    }

    ~World()
    {
        store.reset();
        ::chmod (dotfiles.getFullPathName().toRawUTF8(), 0755);
        dotfiles.deleteRecursively();
        data.deleteRecursively();
    }

    TumbaloAudioProcessor& processor = sharedProcessor();
    juce::File data, dotfiles, presetsRoot;
    std::unique_ptr<corvel::PresetStore> store;
    GlobalSettings settings;
};

struct Kind
{
    const char* name;
    /** The file's name in the data folder. */
    std::function<juce::File (World&)> nameOf;
    /** Whatever the kind needs before the file's name is prepared. */
    std::function<void (World&)> prepare;
    /** The product's own action that writes the file. */
    std::function<juce::Result (World&)> write;
    /** Whether these bytes are what the action writes. */
    std::function<bool (const juce::String&)> isWritten;
    /** Whether a failure is passed to the open window (the settings-like files). */
    bool toldThroughSettings;
};

/** A presets folder with User/Lead.olp and Other/Pad.olp and a store that lists both; with
    bothFavourites, both are favourites (stored, as a scan reads them from the file; the case then
    puts its own file in that place, while the store still holds both). */
void makePresetStore (World& w, bool bothFavourites)
{
    w.presetsRoot = w.data.getChildFile ("PresetRoot");
    for (const auto* name : { "User/Lead.olp", "Other/Pad.olp" })
    {
        w.presetsRoot.getChildFile (name).getParentDirectory().createDirectory();
        w.presetsRoot.getChildFile (name).replaceWithText ("<Tumbalo_SETTINGS Version=\"1\"/>");
    }
    w.store = std::make_unique<corvel::PresetStore> (w.settings);
    w.store->roots.add ({ w.presetsRoot, {}, "Factory", false, true });
    w.store->defaultPresetFolder = w.presetsRoot.getFullPathName();
    if (bothFavourites)
        w.store->favorites = { w.store->getPresetKey (w.presetsRoot.getChildFile ("User/Lead.olp")),
                               w.store->getPresetKey (w.presetsRoot.getChildFile ("Other/Pad.olp")) };
    if (bothFavourites)
    {
        EXPECT_TRUE (w.store->saveFavorites().wasOk());
    }
    w.store->rescanPresets();
    w.store->finishScanNow();
    w.store->selectedBank = "All Presets";
    w.store->updateLists();
}

/** A preset act that rewrites the favourites, then what must follow it: whether it worked or not,
    the favourites and every star are what the file holds (what the next opening shows). */
juce::Result favouritesAct (World& w, const std::function<juce::Result (corvel::PresetStore&, const juce::File& lead)>& act)
{
    auto& store = *w.store;
    const auto result = act (store, w.presetsRoot.getChildFile ("User/Lead.olp"));
    store.finishScanNow();

    corvel::PresetStore reader (w.settings);
    reader.loadFavorites();
    EXPECT_EQ (store.favorites, reader.favorites) << "the favourites in memory";
    for (const auto& preset : store.presets)
        EXPECT_EQ (preset.favourite, store.favorites.contains (preset.key)) << "the star of " << preset.key;
    return result;
}

juce::Result moveLeadToOther (corvel::PresetStore& store, const juce::File& lead)
{
    for (int row = 0; row < store.visibleRows.size(); ++row)
        if (store.getPresetAtRow (row)->file == lead)
            store.selectRow (row);

    juce::File preset;
    std::vector<corvel::PresetStore::MoveMenuBank> menu;
    if (const auto built = store.buildMoveMenu (preset, menu); built.failed())
        return built;
    for (const auto& bank : menu)
        if (bank.bank == "Other")
            return store.movePreset (preset, bank.id != 0 ? bank.id : bank.items.front().id);
    return juce::Result::fail ("no move target");
}

juce::Result importOverUser (corvel::PresetStore& store, const juce::File& lead)
{
    const auto archive = lead.getParentDirectory().getParentDirectory().getSiblingFile ("User.zip");
    {
        juce::ZipFile::Builder builder;
        juce::MemoryOutputStream preset;
        preset << "<Tumbalo_SETTINGS Version=\"1\"/>";
        builder.addEntry (new juce::MemoryInputStream (preset.getMemoryBlock(), true), 0, "User/New.olp", juce::Time::getCurrentTime());
        juce::FileOutputStream out (archive);
        out.setPosition (0);
        out.truncate();
        if (! out.openedOk() || ! builder.writeToStream (out, nullptr))
            return juce::Result::fail ("the archive could not be made");
    }
    const auto info = store.inspectPresetArchive (archive, store.getImportRoot());
    bool replace = false;
    if (const auto checked = store.checkImport (info, replace); checked.failed())
        return checked;
    return store.importPresetArchive (archive, info, replace);
}

juce::Result saveBrightness (World& w)
{
    w.processor.brightness = 0.2f;
    w.processor.saveGlobalSettings();
    return w.processor.settings.getLastProductSaveResult();
}

juce::Result saveVendorValue (World& w)
{
    w.settings.loadVendorSettings();
    w.settings.setVendorInt ("OL-LeftHandedMouse", 1, false);
    w.settings.saveVendorSettings();
    return w.settings.getLastVendorSaveResult();
}

const Kind kinds[] {
    { "ProductSettings", [] (World& w) { return juce::File (w.settings.getProductSettingsFile()); }, nullptr, saveBrightness,
      [] (const juce::String& text) { return text.contains ("Brightness=\"0.2"); }, true },
    { "VendorSettings", [] (World& w) { return juce::File (w.settings.getVendorSettingsFile()); }, nullptr, saveVendorValue,
      [] (const juce::String& text) { return text.contains ("OL-LeftHandedMouse=\"1\""); }, true },
    { "MidiLearnMap", [] (World& w) { return w.processor.midiLearnFile(); }, nullptr,
      [] (World& w)
      {
          w.processor.midiLearn.assign (3, 7);
          return w.processor.midiLearn.saveToFile (w.processor.midiLearnFile());
      },
      [] (const juce::String& text) { return text.contains ("_MidiLearn") && text.contains ("=\"7\""); }, true },
    { "Favourites", [] (World& w) { return w.store->getFavoritesFile(); }, [] (World& w) { makePresetStore (w, false); },
      [] (World& w)
      {
          const auto result = w.store->toggleFavourite (0);
          // The star shows what is stored: lit only when the file took it.
          EXPECT_EQ (w.store->presets[w.store->visibleRows[0]].favourite, result.wasOk()) << "the star";
          return result;
      },
      [] (const juce::String& text) { return text.contains ("OrlindePresetFavorites") && text.contains ("Lead"); }, false },
    // The presets' own acts that change a favourite's key or drop it store the favourites too.
    { "FavouritesAfterRename", [] (World& w) { return w.store->getFavoritesFile(); }, [] (World& w) { makePresetStore (w, true); },
      [] (World& w) { return favouritesAct (w, [] (auto& store, auto& lead) { return store.renamePreset (lead, "Renamed"); }); },
      [] (const juce::String& text) { return text.contains ("User/Renamed.olp") && ! text.contains ("Lead") && text.contains ("Pad"); }, false },
    { "FavouritesAfterDelete", [] (World& w) { return w.store->getFavoritesFile(); }, [] (World& w) { makePresetStore (w, true); },
      [] (World& w) { return favouritesAct (w, [] (auto& store, auto& lead) { return store.deletePreset (lead); }); },
      [] (const juce::String& text) { return ! text.contains ("Lead") && text.contains ("Pad"); }, false },
    { "FavouritesAfterMove", [] (World& w) { return w.store->getFavoritesFile(); }, [] (World& w) { makePresetStore (w, true); },
      [] (World& w) { return favouritesAct (w, moveLeadToOther); },
      [] (const juce::String& text) { return text.contains ("Other/Lead.olp") && ! text.contains ("User/") && text.contains ("Pad"); }, false },
    { "FavouritesAfterBankDelete", [] (World& w) { return w.store->getFavoritesFile(); }, [] (World& w) { makePresetStore (w, true); },
      [] (World& w)
      {
          return favouritesAct (w, [] (corvel::PresetStore& store, const juce::File&)
          {
              juce::File folder;
              if (const auto found = store.findFolderToDelete ("User", {}, folder); found.failed())
                  return found;
              return store.deletePresetFolder (folder, true);
          });
      },
      [] (const juce::String& text) { return ! text.contains ("Lead") && text.contains ("Pad"); }, false },
    { "FavouritesAfterImport", [] (World& w) { return w.store->getFavoritesFile(); }, [] (World& w) { makePresetStore (w, true); },
      [] (World& w) { return favouritesAct (w, importOverUser); },
      [] (const juce::String& text) { return ! text.contains ("Lead") && text.contains ("Pad"); }, false },
    { "Pattern", [] (World& w) { return w.processor.getPatternFile ("Mine"); }, nullptr,
      [] (World& w) { return w.processor.savePatternFile (w.processor.getPatternFile ("Mine")); },
      [] (const juce::String& text) { return text.contains ("SequencerSteps="); }, false },
    { "ExportedMidiFile", [] (World& w) { return w.processor.getMidiExportFile(); }, nullptr,
      [] (World& w) { return w.processor.exportPatternToMidiFile(); },
      [] (const juce::String& text) { return text.startsWith ("MThd"); }, false },
};

/** What a case made at the file's name, and what must follow. */
struct Made
{
    bool ok = false;
    juce::String skip;              // why this machine cannot make the case
    juce::File writtenTo;           // where the bytes must land (success), or the old file (failure)
    juce::String mustName;          // the place at fault, which a failure's message names
};

struct Condition
{
    const char* name;
    std::function<Made (World&, const juce::File& name, tumbalo::test::PrivateMounts&)> make;
    const char* kindAfter;
    const char* cause;              // empty: the write succeeds
};

bool link (const juce::File& name, const juce::String& target)
{
    return ::symlink (target.toRawUTF8(), name.getFullPathName().toRawUTF8()) == 0;
}

bool writeOld (const juce::File& file, mode_t mode = 0640)
{
    return file.replaceWithText (oldContent) && ::chmod (file.getFullPathName().toRawUTF8(), mode) == 0;
}

Made made (bool ok, const juce::File& writtenTo = {})
{
    return { ok, {}, writtenTo, {} };
}

/** A small file system at dotfiles/mount holding the old file, the name linked to it. */
Made linkIntoMount (World& w, const juce::File& name, tumbalo::test::PrivateMounts& mounts, bool readOnly)
{
    if (! mounts.works)
        return { false, mounts.whyNot, {}, {} };

    const auto mount = w.dotfiles.getChildFile ("mount");
    if (! mounts.mountSmallFileSystem (mount, 64))
        return { false, "a tmpfs cannot be mounted here", {}, {} };

    const auto real = mount.getChildFile ("real");
    if (! writeOld (real) || ! link (name, real.getFullPathName()))
        return {};

    if (readOnly ? ! mounts.makeReadOnly (mount) : ! tumbalo::test::PrivateMounts::fill (mount))
        return { false, readOnly ? "a tmpfs cannot be made read-only here" : "the tmpfs cannot be filled", {}, {} };

    return made (true, real);
}

/** A chain of count links ending at dotfiles/real: the name, then dotfiles/chain1 ... chain<count-1>,
    each relative to the one before. */
Made chainOfLinks (World& w, const juce::File& name, int count)
{
    const auto real = w.dotfiles.getChildFile ("real");
    bool ok = writeOld (real) && link (name, w.dotfiles.getChildFile ("chain1").getFullPathName());
    for (int i = 1; i < count; ++i)
        ok = ok && link (w.dotfiles.getChildFile ("chain" + juce::String (i)), i + 1 < count ? "chain" + juce::String (i + 1) : juce::String ("real"));
    return made (ok, real);
}

const Condition conditions[] {
    { "PlainFile", [] (World&, const juce::File& n, auto&) { return made (writeOld (n), n); }, "file", "" },
    { "LinkToAFile", [] (World& w, const juce::File& n, auto&)
      {
          const auto real = w.dotfiles.getChildFile ("real");
          return made (writeOld (real) && link (n, real.getFullPathName()), real);
      }, "link", "" },
    { "LinkToALink", [] (World& w, const juce::File& n, auto&)
      {
          // The second link is relative, read from its own folder.
          const auto real = w.dotfiles.getChildFile ("real"), middle = w.dotfiles.getChildFile ("middle");
          return made (writeOld (real) && link (middle, "real") && link (n, middle.getFullPathName()), real);
      }, "link", "" },
    { "DanglingLink", [] (World& w, const juce::File& n, auto&)
      {
          const auto real = w.dotfiles.getChildFile ("not-yet");
          return made (link (n, real.getFullPathName()), real);
      }, "link", "" },
    { "LinkIntoAMissingFolder", [] (World& w, const juce::File& n, auto&)
      { return made (link (n, w.dotfiles.getChildFile ("gone/real").getFullPathName())); }, "link", "symbolic link into the missing folder" },
    { "LinkLoop", [] (World&, const juce::File& n, auto&) { return made (link (n, n.getFullPathName())); }, "link", "loops" },
    { "Folder", [] (World&, const juce::File& n, auto&) { return made (n.createDirectory().wasOk()); }, "folder", "it is a folder" },
    { "Fifo", [] (World&, const juce::File& n, auto&) { return made (::mkfifo (n.getFullPathName().toRawUTF8(), 0600) == 0); }, "fifo", "it is a FIFO" },
    { "LinkToADevice", [] (World&, const juce::File& n, auto&) { return made (link (n, "/dev/null")); }, "link", "it is a device" },
    { "ReadOnlyFile", [] (World& w, const juce::File& n, auto&)
      {
          const auto real = w.dotfiles.getChildFile ("real");
          return made (writeOld (real, 0444) && link (n, real.getFullPathName()), real);
      }, "link", "Permission denied" },
    { "ReadOnlyFolder", [] (World& w, const juce::File& n, auto&)
      {
          const auto real = w.dotfiles.getChildFile ("real");
          auto m = made (writeOld (real) && link (n, real.getFullPathName()) && ::chmod (w.dotfiles.getFullPathName().toRawUTF8(), 0555) == 0, real);
          m.mustName = "its folder \"" + w.dotfiles.getFullPathName() + "\"";
          return m;
      }, "link", "Permission denied" },
    // The name links to DOTS/../real, DOTS being a link to dotfiles/inner: the kernel reads ".." in
    // DOTS's target, so the file is dotfiles/real, not a file beside DOTS.
    { "DotDotAfterALinkedFolder", [] (World& w, const juce::File& n, auto&)
      {
          const auto real = w.dotfiles.getChildFile ("real"), inner = w.dotfiles.getChildFile ("inner");
          const auto dots = n.getSiblingFile ("DOTS");
          return made (writeOld (real) && inner.createDirectory().wasOk() && link (dots, inner.getFullPathName())
                           && link (n, "DOTS/../real") && writeOld (n.getSiblingFile ("real")),
                       real);
      }, "link", "" },
    { "AbsoluteThenRelativeLinkWithDotDot", [] (World& w, const juce::File& n, auto&)
      {
          const auto real = w.dotfiles.getChildFile ("real"), middle = w.dotfiles.getChildFile ("sub/middle");
          return made (writeOld (real) && middle.getParentDirectory().createDirectory().wasOk() && link (middle, "../real")
                           && link (n, middle.getFullPathName()),
                       real);
      }, "link", "" },
    { "FortyLinksInARow", [] (World& w, const juce::File& n, auto&) { return chainOfLinks (w, n, 40); }, "link", "" },
    { "FortyOneLinksInARow", [] (World& w, const juce::File& n, auto&) { return chainOfLinks (w, n, 41); }, "link", "loops" },
    // A writable file of another user: replacing it would make it this user's own.
    { "AnotherUsersWritableFile", [] (World& w, const juce::File& n, auto&)
      {
          if (::geteuid() != 0)
              return Made { false, "only root can give a file to another user", {}, {} };
          const auto real = w.dotfiles.getChildFile ("real");
          auto m = made (writeOld (real, 0666) && ::chown (real.getFullPathName().toRawUTF8(), 65534, 65534) == 0
                             && link (n, real.getFullPathName()),
                         real);
          m.mustName = "\"" + real.getFullPathName() + "\"";
          return m;
      }, "link", "belongs to another user" },
    { "ReadOnlyFileSystem", [] (World& w, const juce::File& n, auto& m) { return linkIntoMount (w, n, m, true); }, "link", "Read-only file system" },
    { "FullFileSystem", [] (World& w, const juce::File& n, auto& m) { return linkIntoMount (w, n, m, false); }, "link", "No space left on device" },
};

class UserDataFiles : public SharedProcessor<testing::TestWithParam<std::tuple<int, int>>>
{
};

class UserDataFilesTelling : public SharedProcessor<testing::Test>
{
};

/** Collects what the open window would be told, while it lives. */
struct ToldMessages
{
    ToldMessages()
    {
        GlobalSettings::addWriteFailureListener (this, [this] (const juce::String& m, const std::function<void()>& seen)
                                                 {
                                                     messages.add (m);
                                                     seen();
                                                 });
    }
    ~ToldMessages() { GlobalSettings::removeWriteFailureListener (this); }
    juce::StringArray messages;
};

/** The hidden names in folder: every work file of a write (ours and the preset store's) is one. */
juce::StringArray leftovers (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false, ".*", juce::File::FollowSymlinks::no))
        names.add (f.getFileName());
    return names;
}
} // namespace

TEST_P (UserDataFiles, AreWrittenThroughLinksAndEveryRefusalOrFailureSaysWhy)
{
    const auto& kind = kinds[std::get<0> (GetParam())];
    const auto& condition = conditions[std::get<1> (GetParam())];

    World w;
    if (kind.prepare)
        kind.prepare (w);

    const auto name = kind.nameOf (w);
    ASSERT_NE (name, juce::File());
    ASSERT_TRUE (name.getParentDirectory().createDirectory().wasOk());
    name.deleteRecursively();

    tumbalo::test::PrivateMounts mounts;
    const auto before = condition.make (w, name, mounts);
    if (before.skip.isNotEmpty())
        GTEST_SKIP() << before.skip;
    ASSERT_TRUE (before.ok) << "the case could not be made";

    const auto succeeds = juce::String (condition.cause).isEmpty();
    juce::Result result = juce::Result::ok();
    ToldMessages told;
    {
        // Root would pass every permission bit: this thread writes as the user would.
        tumbalo::test::WithoutPermissionOverride asAUser;
        result = kind.write (w);

        // Once per failure, not once per try.
        if (! succeeds)
            kind.write (w);
    }
    ::chmod (w.dotfiles.getFullPathName().toRawUTF8(), 0755);

    EXPECT_EQ (kindOfFile (name), juce::String (condition.kindAfter));

    if (succeeds)
    {
        EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();
        EXPECT_TRUE (kind.isWritten (before.writtenTo.loadFileAsString())) << before.writtenTo.loadFileAsString();
        EXPECT_TRUE (told.messages.isEmpty()) << told.messages.joinIntoString ("\n");

        // The file that was there keeps its bits (a new one gets the usual ones).
        if (juce::String (condition.name) != "DanglingLink")
        {
            struct stat info {};
            ASSERT_EQ (::stat (before.writtenTo.getFullPathName().toRawUTF8(), &info), 0);
            EXPECT_EQ (info.st_mode & 07777, (mode_t) 0640) << "the permission bits";
        }
    }
    else
    {
        EXPECT_TRUE (result.failed());
        EXPECT_TRUE (result.getErrorMessage().contains (condition.cause)) << result.getErrorMessage();

        if (before.writtenTo != juce::File())
        {
            EXPECT_EQ (before.writtenTo.loadFileAsString(), oldContent);
        }

        if (before.mustName.isNotEmpty())
        {
            EXPECT_TRUE (result.getErrorMessage().contains (before.mustName)) << result.getErrorMessage();
        }

        if (kind.toldThroughSettings)
        {
            ASSERT_EQ (told.messages.size(), 1) << told.messages.joinIntoString ("\n");
            EXPECT_TRUE (told.messages[0].contains (condition.cause)) << told.messages[0];
            EXPECT_TRUE (told.messages[0].contains (name.getFileName())) << told.messages[0];
        }
    }

    EXPECT_TRUE (leftovers (name.getParentDirectory()).isEmpty()) << leftovers (name.getParentDirectory()).joinIntoString (", ");
    if (before.writtenTo != juce::File())
    {
        EXPECT_TRUE (leftovers (before.writtenTo.getParentDirectory()).isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P (
    KindsAndTargets, UserDataFiles,
    testing::Combine (testing::Range (0, (int) std::size (kinds)), testing::Range (0, (int) std::size (conditions))),
    [] (const testing::TestParamInfo<std::tuple<int, int>>& param)
    {
        return std::string (kinds[std::get<0> (param.param)].name) + "_" + conditions[std::get<1> (param.param)].name;
    });

// A failure episode ends with the next write that works: the same file failing again is told again.
TEST_F (UserDataFilesTelling, ASettingsFileThatFailsAgainAfterWorkingIsToldAgain)
{
    World w;
    const juce::File name (w.settings.getVendorSettingsFile());
    const auto real = w.dotfiles.getChildFile ("real");
    ASSERT_TRUE (writeOld (real) && link (name, real.getFullPathName()));

    ToldMessages told;
    tumbalo::test::WithoutPermissionOverride asAUser;
    const auto dotfiles = w.dotfiles.getFullPathName().toRawUTF8();

    for (const auto& [folderMode, expectedTold] : { std::pair { 0555, 1 }, { 0555, 1 }, { 0755, 1 }, { 0555, 2 } })
    {
        ::chmod (dotfiles, (mode_t) folderMode);
        saveVendorValue (w);
        EXPECT_EQ (told.messages.size(), expectedTold) << std::oct << folderMode;
    }

    ::chmod (dotfiles, 0755);
    EXPECT_TRUE (told.messages[1].contains ("Permission denied"));
}
