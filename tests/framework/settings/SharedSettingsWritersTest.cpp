// Several processes share the user's settings files: each save is a read, a merge and a rename
// under the folder's lock, so two writers never undo each other's keys, a writer stuck holding the
// lock stops a save only for a bounded while (and with a message), and a writer that dies frees it.

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "framework/settings/GlobalSettings.h"
#include "framework/files/UserDataLock.h"

#include <cstdio>
#include <functional>

#include <poll.h>
#include <unistd.h>

namespace
{
using tumbalo::test::ForkedWriters;

constexpr int savesPerWriter = 150;

struct Document
{
    const char* name;
    std::function<juce::File (const GlobalSettings&)> file;
    std::function<void (GlobalSettings&, const juce::String&, int)> setAndSave;
    std::function<int (GlobalSettings&, const juce::String&)> get;
    std::function<juce::Result (GlobalSettings&)> lastSave;
    std::function<void (GlobalSettings&)> save;
};

const Document documents[] = {
    { "ProductSettings", [] (const GlobalSettings& s) { return juce::File (s.getProductSettingsFile()); },
      [] (GlobalSettings& s, const juce::String& key, int value) { s.setProductInt (key, value, true); },
      [] (GlobalSettings& s, const juce::String& key) { return s.getProductInt (key, -1); },
      [] (GlobalSettings& s) { return s.getLastProductSaveResult(); },
      [] (GlobalSettings& s) { s.saveProductSettings(); } },
    { "VendorSettings", [] (const GlobalSettings& s) { return juce::File (s.getVendorSettingsFile()); },
      [] (GlobalSettings& s, const juce::String& key, int value) { s.setVendorInt (key, value, true); },
      [] (GlobalSettings& s, const juce::String& key) { return s.getVendorInt (key, -1); },
      [] (GlobalSettings& s) { return s.getLastVendorSaveResult(); },
      [] (GlobalSettings& s) { s.saveVendorSettings(); } },
};

class SharedSettingsWriters : public testing::TestWithParam<Document>
{
protected:
    void SetUp() override { dataHome = tumbalo::test::useFreshDataFolder(); }
    void TearDown() override { dataHome.deleteRecursively(); }

    juce::File dataHome;
};

// Each writer stores a new key of its own with every save; a save that merged into content the
// other had already replaced would drop the other's latest key for good. Two writers saving without
// pause may make one wait past the lock's bound: that save is refused and its key stays for the
// next save, so each writer ends with one more save, as a user's next change would make.
TEST_P (SharedSettingsWriters, TwoProcessesSavingAtOnceLoseNoKey)
{
    const auto& document = GetParam();
    ForkedWriters writers;

    for (const juce::String writer : { "A", "B" })
    {
        writers.start ([&document, writer]
                       {
                           GlobalSettings settings;
                           int failures = 0;

                           for (int i = 0; i < savesPerWriter; ++i)
                           {
                               document.setAndSave (settings, writer + juce::String (i), i);
                               failures += document.lastSave (settings).failed() ? 1 : 0;
                           }

                           for (int retry = 0; retry < 10 && document.lastSave (settings).failed(); ++retry)
                               document.save (settings);

                           if (const auto last = document.lastSave (settings); last.failed())
                               std::fprintf (stderr, "writer %s: %s\n", writer.toRawUTF8(), last.getErrorMessage().toRawUTF8());

                           // Refused saves are allowed while they stay rare.
                           return document.lastSave (settings).wasOk() && failures < savesPerWriter / 10 ? 0 : 1;
                       });
    }

    writers.release();
    EXPECT_EQ (writers.finish (tumbalo::test::giveUpMs (120000)), std::vector<int> ({ 0, 0 }));

    GlobalSettings reader;
    int lost = 0;

    for (const juce::String writer : { "A", "B" })
        for (int i = 0; i < savesPerWriter; ++i)
            lost += document.get (reader, writer + juce::String (i)) == i ? 0 : 1;

    EXPECT_EQ (lost, 0) << "keys of " << 2 * savesPerWriter << " saves undone by the other writer";

    // The lock leaves nothing beside the user's file: no lock file, no work file.
    const auto file = document.file (reader);
    EXPECT_EQ (tumbalo::test::namesIn (file.getParentDirectory()), juce::StringArray (file.getFileName()));
}

// A writer that holds the lock and does not let go (stopped in a debugger): a save gives up after
// its bound with a message and changes nothing; once that writer's process is gone, saves work.
TEST_P (SharedSettingsWriters, AStuckWriterStopsASaveWithAMessageAndItsDeathFreesTheFolder)
{
    const auto& document = GetParam();
    const auto file = document.file (GlobalSettings());
    GlobalSettings first;
    document.setAndSave (first, "Before", 1);
    const auto before = file.loadFileAsString();

    int held[2] {};
    ASSERT_EQ (::pipe (held), 0);
    ForkedWriters stuck;
    stuck.start ([&file, &held]
                 {
                     const UserDataLock lock (file);
                     (void) ::write (held[1], lock.isHeld() ? "y" : "n", 1);
                     ::pause();   // until the test kills it
                     return 0;
                 });
    stuck.release();

    pollfd ready { held[0], POLLIN, 0 };
    ASSERT_EQ (::poll (&ready, 1, tumbalo::test::giveUpMs (30000)), 1);
    char answer = 0;
    ASSERT_EQ (::read (held[0], &answer, 1), 1);
    ASSERT_EQ (answer, 'y');

    GlobalSettings settings;
    document.setAndSave (settings, "After", 2);
    const auto result = document.lastSave (settings);
    EXPECT_TRUE (result.failed());
    EXPECT_TRUE (result.getErrorMessage().contains ("another writer has held its folder")) << result.getErrorMessage();
    EXPECT_TRUE (result.getErrorMessage().contains (file.getParentDirectory().getFullPathName())) << result.getErrorMessage();
    EXPECT_EQ (file.loadFileAsString(), before);

    // Killed, as a crash would end it: the kernel drops its lock.
    stuck.finish (0);
    ::close (held[0]);
    ::close (held[1]);

    document.setAndSave (settings, "After", 2);
    EXPECT_TRUE (document.lastSave (settings).wasOk()) << document.lastSave (settings).getErrorMessage();
    GlobalSettings reader;
    EXPECT_EQ (document.get (reader, "After"), 2);
    EXPECT_EQ (document.get (reader, "Before"), 1);
}

INSTANTIATE_TEST_SUITE_P (Documents, SharedSettingsWriters, testing::ValuesIn (documents),
                          [] (const testing::TestParamInfo<Document>& param) { return std::string (param.param.name); });
} // namespace
