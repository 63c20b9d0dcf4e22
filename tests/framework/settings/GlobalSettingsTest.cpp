/*
 * Tests GlobalSettings, which finds a vendor data folder under XDG_DATA_HOME or HOME, keeps
 * product and vendor settings as the attributes of one XML root each, and saves by merging the
 * keys an owner changed into what the file holds then. Each fixture test runs in a fresh data
 * folder that the fixture deletes afterwards, and ScopedEnvironment swaps environment variables
 * for one scope. The tests cover folder layout and link resolution, when values are loaded and
 * saved, merges between owners, the exact written format, how values are parsed, and damaged files
 * and failed writes. The last two tests call the static text decoder and document parser directly,
 * without the fixture.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "framework/settings/GlobalSettings.h"

#include <csignal>
#include <functional>
#include <cstdlib>
#include <optional>
#include <sys/resource.h>
#include <unistd.h>

namespace
{
// Sets or clears an environment variable for one scope and puts the old value back afterwards.
class ScopedEnvironment
{
public:
    // The old value is read before anything changes, so the destructor can restore it. An unset
    // variable leaves previous empty, and restoring it then unsets the variable again.
    ScopedEnvironment (const char* variableName, std::optional<juce::String> value) : name (variableName)
    {
        if (const char* old = std::getenv (name))
            previous = juce::String::fromUTF8 (old);

        apply (value);
    }

    // Restoring in the destructor puts the environment back even when an ASSERT returns early from
    // the test body.
    ~ScopedEnvironment() { apply (previous); }

private:
    // An engaged optional sets the variable (overwrite flag 1) even when it holds an empty string;
    // only nullopt unsets it. The tests rely on this to tell an empty XDG_DATA_HOME from an unset
    // one.
    void apply (const std::optional<juce::String>& value)
    {
        if (value.has_value())
            ::setenv (name, value->toRawUTF8(), 1);
        else
            ::unsetenv (name);
    }

    // Only the pointer is kept, so the name must outlive this object; every caller here passes a
    // string literal.
    const char* name;
    std::optional<juce::String> previous;
};

class GlobalSettingsTest : public ::testing::Test
{
protected:
    // Every test starts in its own empty data folder, so no file written by one test reaches
    // another.
    void SetUp() override { dataHome = tumbalo::test::useFreshDataFolder(); }
    void TearDown() override { dataHome.deleteRecursively(); }

    // A new GlobalSettings is built on each call, so the path follows the environment at the
    // moment of the call.
    juce::File productFile() const { return juce::File (GlobalSettings().getProductSettingsFile()); }
    juce::File vendorFile() const { return juce::File (GlobalSettings().getVendorSettingsFile()); }

    // The raw bytes are compared, not text, so damaged or non-UTF-8 content is compared exactly.
    static juce::MemoryBlock bytesOf (const juce::File& file)
    {
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        return bytes;
    }

    juce::File dataHome;
};

// Expected text is written with "\n" and converted here, because the saved files end their lines
// with "\r\n".
juce::String withLineEnds (const juce::String& text)
{
    return text.replace ("\n", "\r\n");
}
} // namespace

// XDG_DATA_HOME is used only when it holds an absolute path. A relative, blank, empty or unset
// value falls back to HOME/.local/share. Whichever folder is chosen must also be created.
TEST_F (GlobalSettingsTest, MakerFolderComesFromAnAbsoluteXdgDataHomeElseFromHome)
{
    const auto xdg = dataHome.getChildFile ("xdg");
    const auto home = dataHome.getChildFile ("home");

    struct Case
    {
        const char* name;
        std::optional<juce::String> xdgValue;
        juce::File expected;
    };

    const Case cases[] = {
        { "absolute XDG_DATA_HOME", xdg.getFullPathName(), xdg.getChildFile ("Orlinde") },
        { "relative XDG_DATA_HOME is ignored", juce::String ("relative/data"), home.getChildFile (".local/share/Orlinde") },
        { "XDG_DATA_HOME of blanks is ignored", juce::String ("   "), home.getChildFile (".local/share/Orlinde") },
        { "empty XDG_DATA_HOME is ignored", juce::String(), home.getChildFile (".local/share/Orlinde") },
        { "XDG_DATA_HOME unset", std::nullopt, home.getChildFile (".local/share/Orlinde") },
    };

    for (const auto& c : cases)
    {
        // HOME is set on every iteration so the fallback path is known. Both scoped variables are
        // restored at the end of each iteration, in reverse order.
        const ScopedEnvironment homeVariable ("HOME", home.getFullPathName());
        const ScopedEnvironment xdgVariable ("XDG_DATA_HOME", c.xdgValue);

        const auto folder = GlobalSettings().getVendorFolder();
        EXPECT_EQ (folder, c.expected) << c.name;
        EXPECT_TRUE (folder.isDirectory()) << c.name;
    }

    // The relative value "relative/data" must not be resolved against the working directory and
    // created there.
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("relative").exists());
}

TEST_F (GlobalSettingsTest, FoldersAndFilesFollowTheLayoutAndFoldersAreCreated)
{
    const GlobalSettings settings;
    // The fixture's folder acts as the data home, so the vendor folder is its direct child.
    const auto maker = dataHome.getChildFile ("Orlinde");

    EXPECT_EQ (settings.productName, "Tumbalo");
    EXPECT_EQ (settings.vendorName, "Orlinde");

    const std::pair<juce::File, juce::File> folders[] = {
        { settings.getVendorFolder(), maker },
        { settings.getPresetsFolder(), maker.getChildFile ("Presets/Tumbalo") },
        { settings.getPatternsFolder(), maker.getChildFile ("Presets/Tumbalo/Patterns") },
        { settings.getSettingsFolder(), maker.getChildFile ("Settings") },
        { settings.getTempFolder(), maker.getChildFile ("Temp") },
        { settings.getNewsFolder(), maker.getChildFile ("Temp/News") },
    };

    // Each folder must match the layout and also exist, which means each getter creates the folder
    // it returns.
    for (const auto& [actual, expected] : folders)
    {
        EXPECT_EQ (actual, expected);
        EXPECT_TRUE (expected.isDirectory()) << expected.getFullPathName();
    }

    // The file getters return full path strings, so they are compared with getFullPathName rather
    // than with File objects.
    EXPECT_EQ (settings.getProductSettingsFile(), maker.getChildFile ("Settings/Tumbalo.ols").getFullPathName());
    EXPECT_EQ (settings.getVendorSettingsFile(), maker.getChildFile ("Settings/Orlinde.ols").getFullPathName());
    EXPECT_EQ (settings.getMidiLearnFile(), maker.getChildFile ("Settings/Tumbalo.oml").getFullPathName());
    EXPECT_EQ (settings.getNotificationsCacheFile(), maker.getChildFile ("Temp/News/Tumbalo.oln").getFullPathName());
}

TEST_F (GlobalSettingsTest, LinkedFoldersAreReadAndWrittenInTheLinkTarget)
{
    const auto makerTarget = dataHome.getChildFile ("elsewhere/maker");
    const auto settingsTarget = dataHome.getChildFile ("elsewhere/settings");
    ASSERT_TRUE (makerTarget.createDirectory());
    ASSERT_TRUE (settingsTarget.createDirectory());
    // JUCE's createSymbolicLink is called on the target and given the link to create. Here the
    // vendor folder's name becomes a link to makerTarget, and Settings inside it becomes a link to
    // settingsTarget.
    ASSERT_TRUE (makerTarget.createSymbolicLink (dataHome.getChildFile ("Orlinde"), true));
    ASSERT_TRUE (settingsTarget.createSymbolicLink (makerTarget.getChildFile ("Settings"), true));

    GlobalSettings settings;
    EXPECT_EQ (settings.getVendorFolder(), makerTarget);
    EXPECT_EQ (settings.getSettingsFolder(), settingsTarget);

    settings.setProductInt ("BassDrumNote", 36, true);
    // A second, fresh owner reads 36 back. This proves the save landed where the next load looks,
    // through both links.
    EXPECT_EQ (GlobalSettings().getProductInt ("BassDrumNote", 60), 36);
    EXPECT_TRUE (settingsTarget.getChildFile ("Tumbalo.ols").existsAsFile());
}

TEST_F (GlobalSettingsTest, AFirstStartWritesNoFileAndEveryGetterAnswersItsDefault)
{
    GlobalSettings settings;

    EXPECT_EQ (settings.getProductInt ("BassDrumNote", 60), 60);
    EXPECT_FALSE (settings.getProductBool ("StartWithKey", false));
    EXPECT_TRUE (settings.getProductBool ("ArpReset", true));
    EXPECT_EQ (settings.getProductDouble ("WindowSize", 1.0), 1.0);
    EXPECT_EQ (settings.getProductString ("Name", "fallback"), "fallback");
    EXPECT_TRUE (settings.getVendorBool ("OL-pn1", true));
    EXPECT_EQ (settings.getVendorInt ("Missing", -3), -3);

    // With no file on disk, loading still yields a root with each document's default tag.
    EXPECT_EQ (settings.loadProductSettings()->getTagName(), "Tumbalo_GLOBAL_SETTINGS");
    EXPECT_EQ (settings.loadVendorSettings()->getTagName(), "ORLINDE_GLOBAL_SETTINGS");

    // Saving with nothing set has nothing to store: no empty file that is not even XML.
    EXPECT_TRUE (settings.saveProductSettings());
    // A save with no keys set reports success but creates no file, unlike the damaged-file case
    // further down, which reports failure.
    EXPECT_TRUE (settings.saveVendorSettings());

    for (const auto& file : { productFile(), vendorFile() })
        EXPECT_FALSE (file.exists()) << file.getFullPathName();

    // The settings folder itself exists, because the getters create it, but it holds nothing.
    EXPECT_EQ (tumbalo::test::namesIn (productFile().getParentDirectory()), juce::StringArray());
}

TEST_F (GlobalSettingsTest, SaveNowWritesAtOnceAndAnUnsavedSetWritesNothing)
{
    {
        // Both sets pass saveNow false and the owner is then destroyed. The size checks below, 0
        // for a missing file, show that destruction saves nothing.
        GlobalSettings settings;
        settings.setProductInt ("BassDrumNote", 36, false);
        settings.setVendorInt ("OL-LHMouse", 1, false);
    }

    EXPECT_EQ (productFile().getSize(), 0);
    EXPECT_EQ (vendorFile().getSize(), 0);

    GlobalSettings writer;
    writer.setProductInt ("BassDrumNote", 36, true);
    writer.setVendorInt ("OL-LHMouse", 1, true);

    // The reader is built after the writer's immediate saves, so its first get sees both values.
    // The vendor int 1 reads back as bool true.
    GlobalSettings reader;
    EXPECT_EQ (reader.getProductInt ("BassDrumNote", 60), 36);
    EXPECT_TRUE (reader.getVendorBool ("OL-LHMouse", false));
}

TEST_F (GlobalSettingsTest, GettersDoNotReloadButLoadDoes)
{
    GlobalSettings reader;
    EXPECT_EQ (reader.getProductInt ("StartNote", 72), 72);

    // A separate owner saves 50 while reader still holds the content it loaded on its first get.
    GlobalSettings().setProductInt ("StartNote", 50, true);

    EXPECT_EQ (reader.getProductInt ("StartNote", 72), 72);
    // Only an explicit load refreshes the reader's cached content, so the next get answers 50
    // instead of 72.
    reader.loadProductSettings();
    EXPECT_EQ (reader.getProductInt ("StartNote", 72), 50);
}

// Trace: the file starts with Shared=1, and both owners load it. first saves FirstKey=10 and
// Shared=2. second sets SecondKey=20 and sets Shared to 1, which it already held, so only
// SecondKey counts as its change. The file ends with Shared=2, FirstKey=10 and SecondKey=20.
TEST_F (GlobalSettingsTest, ASaveWritesOnlyTheKeysItsOwnerChangedOverWhatTheFileHoldsThen)
{
    GlobalSettings().setProductInt ("Shared", 1, true);

    // Two owners that read the file at the same time.
    GlobalSettings first, second;
    first.loadProductSettings();
    second.loadProductSettings();

    first.setProductInt ("FirstKey", 10, false);
    first.setProductInt ("Shared", 2, false);
    ASSERT_TRUE (first.saveProductSettings());

    // The second sets its own key, and a key to the value it already held: only its change is written.
    second.setProductInt ("SecondKey", 20, false);
    second.setProductInt ("Shared", 1, false);
    ASSERT_TRUE (second.saveProductSettings());

    GlobalSettings reader;
    EXPECT_EQ (reader.getProductInt ("FirstKey", 0), 10);
    EXPECT_EQ (reader.getProductInt ("SecondKey", 0), 20);
    // Shared stays 2 because second's Shared=1 matched what second had loaded and so was not
    // written.
    EXPECT_EQ (reader.getProductInt ("Shared", 0), 2);

    // After its save the second answers what the file holds; a key it changes again is written again.
    EXPECT_EQ (second.getProductInt ("FirstKey", 0), 10);
    // After its save, second's view holds Shared=2, so 3 is a change and overwrites it. FirstKey
    // is kept by the merge.
    second.setProductInt ("Shared", 3, true);
    reader.loadProductSettings();
    EXPECT_EQ (reader.getProductInt ("Shared", 0), 3);
    EXPECT_EQ (reader.getProductInt ("FirstKey", 0), 10);
}

// A value set again is compared with what the owner saw last, the merged file included: the
// user's repeated choice is stored over another owner's newer one, not mistaken for no change.
TEST_F (GlobalSettingsTest, AValueChosenAgainIsStoredOverAnotherOwnersNewerOne)
{
    struct Case
    {
        const char* name;
        std::function<void (GlobalSettings& first, GlobalSettings& second)> act;
    };

    // In both cases first's final choice of "/x" must end up in the file, above second's "/y". In
    // the second case, first's save of Other merges "/y" into first's view, so setting "/x"
    // differs from that view and is saved later.
    const Case cases[] = {
        { "saved at once, as an export folder is (A /x, B /y, A /x)",
          [] (GlobalSettings& first, GlobalSettings& second)
          {
              first.setProductString ("ExportFolder", "/x", true);
              second.setProductString ("ExportFolder", "/y", true);
              first.setProductString ("ExportFolder", "/x", true);
          } },
        { "set for a later save after a merge brought the other's value",
          [] (GlobalSettings& first, GlobalSettings& second)
          {
              first.setProductString ("ExportFolder", "/x", true);
              second.setProductString ("ExportFolder", "/y", true);
              first.setProductString ("Other", "1", true);   // merges /y in
              first.setProductString ("ExportFolder", "/x", false);
              first.saveProductSettings();
          } },
    };

    for (const auto& c : cases)
    {
        // The file is deleted and both owners are rebuilt for each case, so the second case does
        // not start from the first case's "/x".
        productFile().deleteFile();
        GlobalSettings first, second;
        c.act (first, second);

        EXPECT_EQ (first.getProductString ("ExportFolder", {}), "/x") << c.name;
        EXPECT_EQ (GlobalSettings().getProductString ("ExportFolder", {}), "/x") << c.name;
    }
}

// "~/.local/share" a link to another disk, and the maker folder in it a relative link "../orlinde":
// the ".." is taken in the real folder, as the kernel takes it, never dropped as text.
TEST_F (GlobalSettingsTest, DataFoldersAreResolvedThroughTheirLinksAsTheKernelDoes)
{
    struct Case
    {
        const char* name;
        bool throughHome;
    };

    for (const auto& c : { Case { "XDG_DATA_HOME", false }, Case { "HOME", true } })
    {
        const auto world = dataHome.getChildFile (c.name);
        const auto disk = world.getChildFile ("disk/share");
        const auto home = world.getChildFile ("home");
        // In the HOME case the linked folder is HOME/.local/share. Otherwise it is a separate
        // "data" folder passed through XDG_DATA_HOME.
        const auto share = c.throughHome ? home.getChildFile (".local/share") : world.getChildFile ("data");
        ASSERT_TRUE (disk.createDirectory());
        ASSERT_TRUE (share.getParentDirectory().createDirectory());
        // share becomes a link to the real folder disk, which lies on a different path.
        ASSERT_TRUE (disk.createSymbolicLink (share, true));
        // POSIX symlink stores the text "../orlinde" unchanged, which the test needs so that ".."
        // is resolved relative to the link's real folder. Trace: the link lives inside disk
        // ("disk/share"), so ".." is "disk" and the target is "disk/orlinde", which is realMaker.
        ASSERT_EQ (::symlink ("../orlinde", share.getChildFile ("Orlinde").getFullPathName().toRawUTF8()), 0);
        const auto realMaker = disk.getSiblingFile ("orlinde");

        // With XDG_DATA_HOME unset, the HOME fallback is the path under test.
        const ScopedEnvironment xdg ("XDG_DATA_HOME", c.throughHome ? std::optional<juce::String>() : share.getFullPathName());
        const ScopedEnvironment homeVariable ("HOME", home.getFullPathName());

        GlobalSettings settings;
        // realMaker does not exist beforehand, so matching it and then writing into it shows the
        // folder is created at the resolved target.
        EXPECT_EQ (settings.getVendorFolder(), realMaker) << c.name;
        EXPECT_EQ (settings.getSettingsFolder(), realMaker.getChildFile ("Settings")) << c.name;
        EXPECT_EQ (settings.getPresetsFolder(), realMaker.getChildFile ("Presets/Tumbalo")) << c.name;

        settings.setProductInt ("BassDrumNote", 36, true);
        EXPECT_TRUE (realMaker.getChildFile ("Settings/Tumbalo.ols").existsAsFile()) << c.name;
        // Nothing beside the link's name, where dropping ".." as text would lead.
        EXPECT_FALSE (share.getSiblingFile ("orlinde").exists()) << c.name;
    }
}

TEST_F (GlobalSettingsTest, FilesAreWrittenInTheExactFormat)
{
    GlobalSettings settings;
    // Keys are written in the order they were set, not sorted. Doubles keep at least one decimal
    // ("1.0"), and "&" is escaped as "&amp;".
    settings.setProductInt ("StartWithKey", 1, false);
    settings.setProductDouble ("WindowSize", 1.0, false);
    settings.setProductDouble ("Brightness", -0.25, false);
    settings.setProductString ("Label", "a & b", false);
    settings.setProductDouble ("Contrast", 0.5, false);
    ASSERT_TRUE (settings.saveProductSettings());

    settings.setVendorInt ("OL-DarkMode", 0, false);
    ASSERT_TRUE (settings.saveVendorSettings());

    // The attribute that does not fit on the first line wraps onto a second line. That line is
    // indented by the width of "<" plus the tag name and one space, so it lines up under the first
    // attribute.
    EXPECT_EQ (productFile().loadFileAsString(),
               withLineEnds ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n"
                             "<Tumbalo_GLOBAL_SETTINGS StartWithKey=\"1\" WindowSize=\"1.0\" Brightness=\"-0.25\" Label=\"a &amp; b\"\n"
                             "                         Contrast=\"0.5\"/>\n"));

    EXPECT_EQ (vendorFile().loadFileAsString(),
               withLineEnds ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n"
                             "<ORLINDE_GLOBAL_SETTINGS OL-DarkMode=\"0\"/>\n"));
}

TEST_F (GlobalSettingsTest, ValuesRoundTripThroughTheFile)
{
    {
        GlobalSettings writer;
        writer.setProductInt ("BassDrumNote", 35, false);
        writer.setProductInt ("DetectNoteOff", 1, false);
        writer.setProductDouble ("WindowSize", 1.75, false);
        writer.setProductDouble ("Contrast", -0.5, false);
        // The quote and angle brackets are escaped on write and restored on read. The int 1
        // written for DetectNoteOff reads back as bool true.
        writer.setProductString ("Text", "x\"<y>", false);
        ASSERT_TRUE (writer.saveProductSettings());
    }

    GlobalSettings reader;
    EXPECT_EQ (reader.getProductInt ("BassDrumNote", 0), 35);
    EXPECT_TRUE (reader.getProductBool ("DetectNoteOff", false));
    EXPECT_EQ (reader.getProductDouble ("WindowSize", 0), 1.75);
    EXPECT_EQ (reader.getProductDouble ("Contrast", 0), -0.5);
    EXPECT_EQ (reader.getProductString ("Text", {}), "x\"<y>");
}

TEST_F (GlobalSettingsTest, ValuesAreReadByTheFormatsRules)
{
    // Trace of the rules: "yes", "  true" and "Y" read as true, while "2" and "0" read as false.
    // "12abc" yields 12 from its leading digits. A value with no number yields 0, not the default;
    // only an absent key yields the default.
    ASSERT_TRUE (productFile().replaceWithText (
        "<Tumbalo_GLOBAL_SETTINGS Yes=\"yes\" Two=\"2\" SpacedTrue=\"  true\" Upper=\"Y\" Zero=\"0\" "
        "Number=\"12abc\" NoNumber=\"abc\" Real=\"2.5x\" NoReal=\"x\"/>"));

    GlobalSettings settings;
    EXPECT_TRUE (settings.getProductBool ("Yes", false));
    EXPECT_FALSE (settings.getProductBool ("Two", true));
    EXPECT_TRUE (settings.getProductBool ("SpacedTrue", false));
    EXPECT_TRUE (settings.getProductBool ("Upper", false));
    EXPECT_FALSE (settings.getProductBool ("Zero", true));
    EXPECT_TRUE (settings.getProductBool ("Absent", true));
    EXPECT_EQ (settings.getProductInt ("Number", -1), 12);
    EXPECT_EQ (settings.getProductInt ("NoNumber", -1), 0);
    EXPECT_EQ (settings.getProductDouble ("Real", -1), 2.5);
    EXPECT_EQ (settings.getProductDouble ("NoReal", -1), 0.0);
}

TEST_F (GlobalSettingsTest, LoadSortsAttributesAndNewKeysFollowInTheOrderSet)
{
    // Loading sorts the attributes (b, A, c becomes A, b, c). A new key such as Aa is then
    // appended at the end, while the existing key b keeps its place and takes the value 5.
    ASSERT_TRUE (productFile().replaceWithText ("<Tumbalo_GLOBAL_SETTINGS b=\"2\" A=\"1\" c=\"3\"/>"));

    GlobalSettings settings;
    settings.loadProductSettings();
    settings.setProductInt ("Aa", 4, false);
    settings.setProductInt ("b", 5, false);
    ASSERT_TRUE (settings.saveProductSettings());

    const auto written = juce::parseXML (productFile());
    ASSERT_NE (written, nullptr);
    ASSERT_EQ (written->getNumAttributes(), 4);

    const juce::String expected[] = { "A", "b", "c", "Aa" };

    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (written->getAttributeName (i), expected[i]);

    EXPECT_EQ (written->getIntAttribute ("b"), 5);

    // The next load sorts the new key in.
    GlobalSettings reader;
    // A fresh load sorts Aa in between A and b, at index 1.
    EXPECT_EQ (reader.loadProductSettings()->getAttributeName (1), "Aa");
}

TEST_F (GlobalSettingsTest, AForeignRootTagIsKeptAndChildrenAreDroppedAtTheNextSave)
{
    // The root tag is not the product's own, yet its attributes are read and saved. The child
    // element and the text are dropped when the file is rewritten.
    ASSERT_TRUE (productFile().replaceWithText ("<Other X=\"7\"><Child Y=\"1\"/>text</Other>"));

    GlobalSettings settings;
    EXPECT_EQ (settings.getProductInt ("X", 0), 7);
    settings.setProductInt ("Z", 1, true);

    const auto saved = juce::parseXML (productFile());
    ASSERT_NE (saved, nullptr);
    EXPECT_EQ (saved->getTagName(), "Other");
    EXPECT_EQ (saved->getNumChildElements(), 0);
    EXPECT_EQ (saved->getIntAttribute ("X"), 7);
}

TEST_F (GlobalSettingsTest, AnUnreadableFileYieldsAnEmptyRootAndIsNeverReplacedByIt)
{
    // The inputs are malformed, cut-off or unclosed documents, a document type declaring an
    // entity, and a byte sequence that is not valid text.
    const std::string damaged[] = {
        "not xml at all",
        "<Tumbalo_GLOBAL_SETTINGS BassDrumNote=\"36\" StartNote=",
        "<Tumbalo_GLOBAL_SETTINGS BassDrumNote=\"36\"",
        "<Tumbalo_GLOBAL_SETTINGS BassDrumNote=\"36\"><Child/>",
        "<?xml version=\"1.0\"?>\n<!DOCTYPE x [<!ENTITY e \"&e;&e;\">]>\n<Tumbalo_GLOBAL_SETTINGS A=\"&e;\"/>",
        std::string ("\xff\xfe\x00<\x01\x80", 6),
    };

    for (const auto& content : damaged)
    {
        // replaceWithData writes the exact size given, so the zero byte in the last input reaches
        // the file.
        ASSERT_TRUE (productFile().replaceWithData (content.data(), content.size()));
        const auto original = bytesOf (productFile());

        {
            GlobalSettings settings;
            auto* root = settings.loadProductSettings();
            EXPECT_EQ (root->getTagName(), "Tumbalo_GLOBAL_SETTINGS") << content;
            EXPECT_EQ (root->getNumAttributes(), 0) << content;
            EXPECT_EQ (settings.getProductInt ("BassDrumNote", 60), 60) << content;

            // Unlike a missing file, a damaged file is not overwritten by an empty root: the save
            // reports failure. The bytes are compared after the owner is destroyed, so a write on
            // destruction would also show up.
            EXPECT_FALSE (settings.saveProductSettings()) << content;
        }

        EXPECT_EQ (bytesOf (productFile()), original) << content;
    }
}

TEST_F (GlobalSettingsTest, SavingSetValuesOverADamagedFileKeepsACopyOfIt)
{
    const auto damagedCopy = productFile().getSiblingFile ("Tumbalo.ols.damaged");

    for (int round = 0; round < 2; ++round)
    {
        // Each round writes a cut-off start tag ending in "30" or "31", so the two damaged
        // contents can be told apart.
        const auto content = "<Tumbalo_GLOBAL_SETTINGS BassDrumNote=\"3" + juce::String (round);
        ASSERT_TRUE (productFile().replaceWithText (content));

        GlobalSettings settings;
        settings.loadProductSettings();
        // Setting a value and saving over a damaged file succeeds and first keeps a copy of the
        // damaged content.
        settings.setProductInt ("StartNote", 50 + round, true);

        EXPECT_EQ (GlobalSettings().getProductInt ("StartNote", 0), 50 + round);

        // A second damaged file never replaces the first one's copy.
        const auto copy = round == 0 ? damagedCopy : productFile().getSiblingFile ("Tumbalo.ols2.damaged");
        // Round 0 creates the .damaged copy. In round 1 that name is taken, so the copy goes to a
        // name with "2" inserted after the file's own name.
        EXPECT_EQ (copy.loadFileAsString(), content) << round;
    }

    // The first copy still holds round 0's content ending in "30".
    EXPECT_EQ (damagedCopy.loadFileAsString(), "<Tumbalo_GLOBAL_SETTINGS BassDrumNote=\"30");
}

TEST_F (GlobalSettingsTest, AFailedWriteReportsFailureAndLeavesTheOldFileIntact)
{
    GlobalSettings settings;
    settings.setProductInt ("BassDrumNote", 36, true);
    settings.setVendorInt ("OL-LHMouse", 1, true);
    const auto oldProduct = bytesOf (productFile());
    const auto oldVendor = bytesOf (vendorFile());

    // Each value is 4000 characters, far above the 1024-byte limit set below, so both saves must
    // be cut short.
    settings.setProductString ("Long", juce::String::repeatedString ("x", 4000), false);
    settings.setVendorString ("Long", juce::String::repeatedString ("y", 4000), false);

    // A file-size limit makes the kernel cut the write short, as a full disk would.
    rlimit previous {};
    ASSERT_EQ (::getrlimit (RLIMIT_FSIZE, &previous), 0);
    // SIGXFSZ is ignored so that exceeding the limit makes the write fail instead of killing the
    // test process. The old handler is kept so it can be put back.
    const auto previousSignal = std::signal (SIGXFSZ, SIG_IGN);
    rlimit limited = previous;
    limited.rlim_cur = 1024;
    ASSERT_EQ (::setrlimit (RLIMIT_FSIZE, &limited), 0);

    const bool productSaved = settings.saveProductSettings();
    const bool vendorSaved = settings.saveVendorSettings();

    ::setrlimit (RLIMIT_FSIZE, &previous);
    std::signal (SIGXFSZ, previousSignal);

    EXPECT_FALSE (productSaved);
    EXPECT_FALSE (vendorSaved);
    EXPECT_EQ (bytesOf (productFile()), oldProduct);
    EXPECT_EQ (bytesOf (vendorFile()), oldVendor);

    // Nothing is left behind beside the settings files.
    EXPECT_EQ (settings.getSettingsFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories
                                                                   | juce::File::ignoreHiddenFiles, "*"),
               2);
    // The pattern ".*" counts dotted names that ignoreHiddenFiles left out of the count above, so
    // no hidden work file from the failed saves is left either.
    EXPECT_EQ (settings.getSettingsFolder().getNumberOfChildFiles (juce::File::findFiles, ".*"), 0);

    // The Long value set before the failed save is still pending, and it is written now that the
    // limit is gone.
    EXPECT_TRUE (settings.saveProductSettings());
    EXPECT_EQ (GlobalSettings().getProductString ("Long", {}).length(), 4000);
}

// decodeText accepts well-formed UTF-8 and text marked with a byte-order mark, and drops the mark.
// It refuses broken sequences and any zero byte.
TEST (GlobalSettingsText, OnlyWellFormedTextBecomesAString)
{
    struct Case { const char* name; std::string bytes; bool accepted; const char* text; };
    const Case cases[] = {
        { "empty", "", true, "" },
        { "plain UTF-8", "<A b=\"\xc3\xa9\"/>", true, "<A b=\"\xc3\xa9\"/>" },
        { "UTF-8 with its mark", "\xef\xbb\xbf<A/>", true, "<A/>" },
        { "UTF-16 with its mark", std::string ("\xff\xfe<\0A\0/\0>\0", 10), true, "<A/>" },
        { "cut off inside a sequence", "<A b=\"\xf0", false, "" },
        { "a stray continuation byte", "<A \x80/>", false, "" },
        { "bytes that are never UTF-8", "<A b=\"\xff\xfe\"/>", false, "" },
        { "a zero byte", std::string ("<A/>\0<B/>", 9), false, "" },
    };

    for (const auto& c : cases)
    {
        juce::String text ("left over");
        // text starts as "left over", so a refused input shows that the output is cleared
        // (expected empty) rather than left untouched.
        EXPECT_EQ (GlobalSettings::decodeText (c.bytes.data(), c.bytes.size(), text), c.accepted) << c.name;
        EXPECT_EQ (text, juce::String::fromUTF8 (c.text)) << c.name;
    }
}

TEST (GlobalSettingsText, DocumentsThatJucesParserMishandlesAreRefused)
{
    struct Case { const char* name; const char* text; bool parsed; };
    // Numeric references must have digits and a semicolon, and must name a code point other than
    // NUL or a surrogate, no higher than 10FFFF. Control characters such as 4 and 19 are accepted
    // because JUCE writes them that way. Unknown names, bare ampersands and document types are
    // refused.
    const Case cases[] = {
        { "a plain document", "<A b=\"1\"/>", true },
        { "with its declaration", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<A b=\"1\"><C/></A>", true },
        { "cut off in the start tag", "<A b=\"1\"", false },
        { "a document type", "<!DOCTYPE A [<!ENTITY e \"x\">]><A/>", false },
        // JUCE's parser loops forever on this one.
        { "an instruction before text in an element", "<A><?x y?>text</A>", false },
        { "a second declaration", "<?xml version=\"1.0\"?><?xml version=\"1.0\"?><A/>", false },
        { "a declaration that never ends", "<?xml version=\"1.0\" <A/>", false },
        // The hexadecimal reader steps past the end of the text on this one.
        { "a reference cut short", "<A>x &#x0#d <B/> &#x", false },
        { "a reference to NUL", "<A b=\"&#x0;\"/>", false },
        { "a reference to NUL in text", "<A>&#0;</A>", false },
        { "a reference to a surrogate", "<A b=\"&#xD800;\"/>", false },
        { "a reference past the last code point", "<A b=\"&#x110000;\"/>", false },
        { "a reference to a control character, as JUCE writes it", "<A b=\"&#4;&#19;\"/>", true },
        { "a reference with no digits", "<A b=\"&#x;\"/>", false },
        { "a reference without its semicolon", "<A b=\"&#65 \"/>", false },
        { "allowed references", "<A b=\"&#65;&#x20AC;&#X1F600;&#9;&#xA;&#128512;\">&#x10FFFF;&amp;&LT;&quot;&apos;&gt;</A>", true },
        // JUCE reads an unknown name up to the next ';' and parses it as markup of its own, where the
        // reference the ';' cut short runs past the end of its buffer.
        { "an unknown entity that swallows a reference", "<A>&<B>x&#xA0c;</A>", false },
        { "an unknown entity", "<A b=\"&nbsp;\"/>", false },
        { "an ampersand on its own", "<A>fish & chips</A>", false },
        { "an ampersand at the end of a value", "<A b=\"fish &\"/>", false },
    };

    // A non-null result means the text was parsed; a refused document yields null.
    for (const auto& c : cases)
        EXPECT_EQ (GlobalSettings::parseDocumentText (c.text) != nullptr, c.parsed) << c.name;
}
