// The presets' writes (Save, New Bank, Import) against everything that may lie where they write: a
// link is refused by the presets' link rule and says so; anything else that is in the way, and every
// failure the system reports (no permission, a read-only or full file system), is named in the
// message, and nothing is left behind.

#include "FileConditions.h"
#include "PresetLinkLayout.h"
#include "PresetTestSupport.h"
#include "processor/TumbaloAudioProcessor.h"

#include <functional>

#include <sys/stat.h>

namespace
{
TumbaloAudioProcessor& sharedProcessor()
{
    static auto processor = std::make_unique<TumbaloAudioProcessor>();
    return *processor;
}

/** Every entry below folder, links and FIFOs by their kind (never opened or followed), plain files by
    their content. */
std::map<juce::String, juce::String> listing (const juce::File& folder)
{
    std::map<juce::String, juce::String> result;
    for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, true, "*", juce::File::FollowSymlinks::no))
    {
        const auto kind = tumbalo::test::kindOfFile (f);
        result[f.getRelativePathFrom (folder)] = kind == "file" ? f.loadFileAsString() : kind;
    }
    return result;
}

struct Op
{
    const char* name;
    /** Where the operation writes, below the root. */
    const char* place;
    std::function<juce::Result (tumbalo::test::PresetWorld&)> run;
};

const Op ops[] {
    { "SavePreset", "User/Mine.olp", [] (auto& w) { return sharedProcessor().savePresetToFile (w.root.getChildFile ("User/Mine.olp")); } },
    { "NewBank", "Fresh", [] (auto& w) { return w.store->createBank ("Fresh"); } },
    { "Import", "Other", [] (auto& w)
      {
          const auto archive = w.world.getChildFile ("Other.zip");
          EXPECT_TRUE (tumbalo::test::writeOnePresetZip (archive, "Other/New.olp"));
          const auto info = w.store->inspectPresetArchive (archive, w.store->getImportRoot());
          bool replace = false;
          if (const auto checked = w.store->checkImport (info, replace); checked.failed())
              return checked;
          return w.store->importPresetArchive (archive, info, replace);
      } },
};

enum class Mount { none, readOnly, full };

struct Condition
{
    const char* name;
    /** Makes what lies at the place (or around it); "outside" is a plain file outside the root. */
    std::function<bool (const juce::File& place, const juce::File& outside)> make;
    Mount mount;
    bool readOnlyFolder;
    /** What each operation's message must contain, in ops' order. */
    const char* causes[3];
};

bool link (const juce::File& name, const juce::File& target)
{
    return ::symlink (target.getFullPathName().toRawUTF8(), name.getFullPathName().toRawUTF8()) == 0;
}

const Condition conditions[] {
    { "LinkToAFile", [] (auto& p, auto& o) { return link (p, o); }, Mount::none, false,
      { "could not be written: it is a symbolic link", "is a symbolic link that leads outside the presets folder",
        "is a symbolic link that leads outside the presets folder" } },
    { "LinkToALink", [] (auto& p, auto& o) { return link (o.getSiblingFile ("middle"), o) && link (p, o.getSiblingFile ("middle")); },
      Mount::none, false,
      { "could not be written: it is a symbolic link", "is a symbolic link that leads outside the presets folder",
        "is a symbolic link that leads outside the presets folder" } },
    { "DanglingLink", [] (auto& p, auto& o) { return link (p, o.getSiblingFile ("gone")); }, Mount::none, false,
      { "could not be written: it is a symbolic link", "is a symbolic link that leads nowhere", "is a symbolic link that leads nowhere" } },
    // Something of the other kind: a folder where a preset file goes, a bank's place taken (by a
    // folder for New Bank; by a file for Import, which would replace a bank folder it found).
    { "OtherKind", [] (auto& p, auto&) { return p.getFileName() == "Other" ? p.replaceWithText ("a file") : p.createDirectory().wasOk(); },
      Mount::none, false,
      { "a folder named \"Mine.olp\" is in the way", "Preset location already exists", "already exists and cannot be overwritten" } },
    { "Fifo", [] (auto& p, auto&) { return ::mkfifo (p.getFullPathName().toRawUTF8(), 0600) == 0; }, Mount::none, false,
      { "could not be written: it is a FIFO", "Preset location already exists", "already exists and cannot be overwritten" } },
    { "ReadOnlyFolder", [] (auto&, auto&) { return true; }, Mount::none, true,
      { "could not be written: Permission denied", "cannot be written: Permission denied", "cannot be written: Permission denied" } },
    { "ReadOnlyFileSystem", [] (auto&, auto&) { return true; }, Mount::readOnly, false,
      { "could not be written: Read-only file system", "cannot be written: Read-only file system", "cannot be written: Read-only file system" } },
    { "FullFileSystem", [] (auto&, auto&) { return true; }, Mount::full, false,
      { "could not be written: No space left on device", "Could not create preset location: No space left on device",
        "Could not finish imported preset: No space left on device" } },
};

class PresetStoreFailureCauses : public testing::TestWithParam<std::tuple<int, int>>
{
};
} // namespace

TEST_P (PresetStoreFailureCauses, EveryFailedWriteNamesItsCauseAndLeavesNothingBehind)
{
    const auto opIndex = std::get<0> (GetParam());
    const auto& op = ops[opIndex];
    const auto& condition = conditions[std::get<1> (GetParam())];

    tumbalo::test::PresetWorld w;
    const auto outside = w.outside.getChildFile ("keep.txt");
    const auto place = w.root.getChildFile (op.place);
    // The folder the operation writes into: a small file system of its own where one is asked for.
    const auto folder = place.getParentDirectory();

    tumbalo::test::PrivateMounts mounts;
    if (condition.mount != Mount::none)
    {
        if (! mounts.works)
            GTEST_SKIP() << mounts.whyNot;
        // A full one has no free entry either, so that not even a bank's folder can be made there.
        ASSERT_TRUE (mounts.mountSmallFileSystem (folder, 64, condition.mount == Mount::full ? 64 : 0));
        if (condition.mount == Mount::full && opIndex != 1)
        {
            ASSERT_TRUE (tumbalo::test::PrivateMounts::fill (folder));
        }
        if (condition.mount == Mount::full && opIndex == 1)
        {
            ASSERT_TRUE (tumbalo::test::PrivateMounts::fillEntries (folder));
        }
        if (condition.mount == Mount::readOnly)
        {
            ASSERT_TRUE (mounts.makeReadOnly (folder));
        }
    }
    else
    {
        ASSERT_TRUE (folder.createDirectory().wasOk());
        ASSERT_TRUE (condition.make (place, outside));
    }
    w.scan();

    const auto before = listing (w.root), outsideBefore = listing (w.outside);
    juce::Result result = juce::Result::ok();
    {
        if (condition.readOnlyFolder)
        {
            ASSERT_EQ (::chmod (folder.getFullPathName().toRawUTF8(), 0555), 0);
        }

        // Root would pass every permission bit: this thread writes as the user would.
        tumbalo::test::WithoutPermissionOverride asAUser;
        result = op.run (w);
    }
    ::chmod (folder.getFullPathName().toRawUTF8(), 0755);

    EXPECT_TRUE (result.failed());
    EXPECT_TRUE (result.getErrorMessage().contains (condition.causes[opIndex])) << result.getErrorMessage();
    EXPECT_EQ (listing (w.root), before);
    EXPECT_EQ (listing (w.outside), outsideBefore);
    EXPECT_EQ (outside.loadFileAsString(), "outside");
}

INSTANTIATE_TEST_SUITE_P (
    OpsAndTargets, PresetStoreFailureCauses,
    testing::Combine (testing::Range (0, (int) std::size (ops)), testing::Range (0, (int) std::size (conditions))),
    [] (const testing::TestParamInfo<std::tuple<int, int>>& param)
    {
        return std::string (ops[std::get<0> (param.param)].name) + "_" + conditions[std::get<1> (param.param)].name;
    });

// An archive entry that holds fewer bytes than it declares is named as damaged, and nothing stays.
TEST (PresetStoreFailureCausesImport, ADamagedArchiveEntryIsNamed)
{
    tumbalo::test::PresetWorld w;
    w.scan();
    const auto archive = w.world.getChildFile ("Other.zip");

    // One stored (uncompressed) entry whose declared size, in both headers, is larger than its data.
    const juce::String content = "<Tumbalo_SETTINGS Version=\"1\"/>";
    ASSERT_TRUE (tumbalo::test::runPython ("import zipfile, struct\n"
                                           "with zipfile.ZipFile(r'" + archive.getFullPathName() + "', 'w', zipfile.ZIP_STORED) as z:\n"
                                           "    z.writestr('Other/New.olp', '" + content + "')\n"
                                           "data = bytearray(open(r'" + archive.getFullPathName() + "', 'rb').read())\n"
                                           "n = " + juce::String (content.length()) + "\n"
                                           "local = data.find(b'PK\\x03\\x04'); central = data.find(b'PK\\x01\\x02')\n"
                                           "struct.pack_into('<I', data, local + 22, n + 10)\n"
                                           "struct.pack_into('<I', data, central + 24, n + 10)\n"
                                           "open(r'" + archive.getFullPathName() + "', 'wb').write(data)\n"));

    const auto before = listing (w.root);
    const auto info = w.store->inspectPresetArchive (archive, w.store->getImportRoot());
    bool replace = false;
    auto result = w.store->checkImport (info, replace);
    if (result.wasOk())
        result = w.store->importPresetArchive (archive, info, replace);

    EXPECT_EQ (result.getErrorMessage(), "Could not finish imported preset: the archive's entry \"Other/New.olp\" is damaged");
    EXPECT_EQ (listing (w.root), before);
}
