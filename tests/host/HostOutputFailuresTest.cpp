// What tumbalo-render does when an output cannot be kept: a full disk, a read-only file system or
// folder, a read-only file, a FIFO that nobody reads, the same file named twice, a stop by a signal.
// Every such run fails with the system's reason (or refuses before the plug-in loads), the old
// file stays as it was, and no work file is left behind. A file that is replaced keeps its
// permission bits.

#include "HostTestSupport.h"
#include "RealEditorWindow.h"
#include "TestPaths.h"
#include "TestSupport.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <csignal>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tumbalo::host;
using tumbalo::test::namesIn;

namespace
{
constexpr const char* oldContent = "old content";

struct OutputKind
{
    const char* option;
    const char* extension;
};

const OutputKind outputKinds[] { { "--out", "wav" }, { "--save-state", "bin" }, { "--screenshot", "png" } };

juce::File deliverableAt (int index)
{
    return index == 0 ? getVst2Deliverable() : getClapDeliverable();
}

/** The arguments of a short run that writes this output to target. */
juce::StringArray argumentsFor (const OutputKind& kind, const juce::File& deliverable, const juce::File& target)
{
    juce::StringArray arguments { "--plugin", deliverable.getFullPathName(), "--stopped", kind.option, target.getFullPathName() };
    if (juce::String (kind.option) == "--screenshot")
        arguments.addArray ({ "--editor", "input" });   // the tool's input is empty: it closes at once
    else
        arguments.addArray ({ "--seconds", "0.1" });
    return arguments;
}

bool isWhole (const OutputKind& kind, const juce::File& file)
{
    const juce::String option (kind.option);
    if (option == "--out")
    {
        const auto wav = readWavSummary (file);
        return wav.readable && wav.lengthInSamples == 4410;
    }
    if (option == "--save-state")
    {
        juce::MemoryBlock chunk;
        return file.loadFileAsData (chunk) && juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize()) != nullptr;
    }
    return juce::ImageFileFormat::loadFrom (file).isValid();
}

mode_t modeOf (const juce::File& file)
{
    struct stat info {};
    return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

/** Every name in folder, hidden ones included, but those allowed. */
juce::StringArray othersIn (const juce::File& folder, const juce::StringArray& allowed)
{
    auto others = namesIn (folder);
    others.strings.removeIf ([&allowed] (const juce::String& name) { return allowed.contains (name); });
    return others;
}

/** A root user's writes pass every permission: the tool then runs without that power. */
juce::StringArray withoutOverridePower()
{
    if (::geteuid() != 0)
        return {};
    return { "/usr/bin/setpriv", "--bounding-set", "-dac_override,-dac_read_search", "--" };
}

/**
    Runs the tool on a small file system of its own (a tmpfs in a mount namespace of the tool's
    own), made from the files in seed, with freeKiB left free (or made read-only for -1). What the
    file system holds afterwards, but the filler that took its room, is copied into after.
*/
class SmallDisk
{
public:
    explicit SmallDisk (const TemporaryFolder& temp)
        : disk (temp.getFile ("disk")), seed (temp.getFile ("seed")), after (temp.getFile ("after"))
    {
        disk.createDirectory();
        seed.createDirectory();
        after.createDirectory();
    }

    /** Why this machine cannot give the tool a file system of its own; empty when it can. */
    static juce::String whyNot()
    {
        if (::geteuid() != 0)
            return "only root may mount the small file system of this test";
        if (! juce::File ("/usr/bin/unshare").existsAsFile())
            return "there is no /usr/bin/unshare to give the tool a mount namespace of its own";
        return {};
    }

    juce::StringArray launcher (int freeKiB) const
    {
        // The namespace is made private by the script rather than by unshare, which would fail
        // with the same code as the tool where / is no mount point (a chroot, some containers).
        static const char* const script = R"sh(disk=$1; seed=$2; after=$3; free=$4; shift 4
mount --make-rprivate / || { echo "tumbalo-test: the tool's mount namespace cannot be made private (is / a mount point?)" >&2; exit 97; }
mount -t tmpfs -o size=1m,mode=0755 tumbalo-test "$disk" || { echo "tumbalo-test: cannot mount" >&2; exit 97; }
cp -a "$seed/." "$disk/" || exit 98
if [ "$free" -ge 0 ]; then
    available=$(df -k --output=avail "$disk" | tail -n 1)
    dd if=/dev/zero of="$disk/filler" bs=1k count=$((available - free)) 2>/dev/null
    [ "$(df -k --output=avail "$disk" | tail -n 1)" -le "$free" ] || { echo "tumbalo-test: cannot fill the disk" >&2; exit 98; }
else
    mount -o remount,ro "$disk" || exit 98
fi
"$@"
status=$?
rm -f "$disk/filler" 2>/dev/null
cp -a "$disk/." "$after/" || exit 98
exit $status)sh";
        return { "/usr/bin/unshare", "--mount", "--propagation", "unchanged", "/bin/sh", "-c", script, "sh", disk.getFullPathName(),
                 seed.getFullPathName(), after.getFullPathName(), juce::String (freeKiB) };
    }

    const juce::File disk, seed, after;
};

void expectOldFileAsItWas (const juce::File& file, mode_t mode)
{
    EXPECT_EQ (tumbalo::test::kindOfFile (file), "file") << file.getFullPathName();
    EXPECT_EQ (file.loadFileAsString(), oldContent) << file.getFullPathName();
    EXPECT_EQ (modeOf (file), mode) << file.getFullPathName();
}

using KindAndFormat = std::tuple<int, int>;

std::string nameOf (const ::testing::TestParamInfo<KindAndFormat>& info)
{
    return (juce::String (outputKinds[std::get<0> (info.param)].option).substring (2).removeCharacters ("-") + "_"
            + (std::get<1> (info.param) == 0 ? "VST2" : "CLAP"))
        .toStdString();
}

class ToolOnAFullDisk : public ::testing::TestWithParam<KindAndFormat>
{
};
} // namespace

// The disk has 4 KiB left: each output is larger, so its write stops part-way.
TEST_P (ToolOnAFullDisk, FailsWithTheCauseAndLeavesTheOldFileAsItWas)
{
    const auto& kind = outputKinds[std::get<0> (GetParam())];
    if (const auto why = SmallDisk::whyNot(); why.isNotEmpty())
        GTEST_SKIP() << why.toStdString();
    if (juce::String (kind.option) == "--screenshot" && RealEditorWindow::missingTools (false).isNotEmpty())
        GTEST_FAIL() << RealEditorWindow::missingTools (false);

    TemporaryFolder temp;
    SmallDisk disk (temp);
    const auto name = juce::String ("output.") + kind.extension;
    ASSERT_TRUE (disk.seed.getChildFile (name).replaceWithText (oldContent));
    ASSERT_EQ (::chmod (disk.seed.getChildFile (name).getFullPathName().toRawUTF8(), 0640), 0);

    const auto run = runTool (argumentsFor (kind, deliverableAt (std::get<1> (GetParam())), disk.disk.getChildFile (name)), disk.launcher (4));
    if (run.exitCode == 97)
        GTEST_SKIP() << "this machine gives the tool no file system of its own: " << run.err;
    ASSERT_NE (run.exitCode, 98) << run.err;

    EXPECT_EQ (run.exitCode, 1) << run.out << run.err;
    EXPECT_TRUE (run.err.contains ("Cannot write " + disk.disk.getFullPathName() + "/")) << run.err;
    EXPECT_TRUE (run.err.contains (": No space left on device")) << run.err;
    expectOldFileAsItWas (disk.after.getChildFile (name), 0640);
    EXPECT_EQ (othersIn (disk.after, { name }).joinIntoString (", "), "") << "left behind";
}

INSTANTIATE_TEST_SUITE_P (OutputsAndFormats, ToolOnAFullDisk,
                          ::testing::Combine (::testing::Range (0, (int) std::size (outputKinds)), ::testing::Values (0, 1)), nameOf);

namespace
{
/** What is wrong with the temporary folder where a FIFO's or a device's output waits. */
struct Staging
{
    const char* name;
    int freeKiB;             // -2: the folder is missing; -1: read-only; else on a disk with this left
    const char* cause;
};

const Staging stagings[] { { "Missing", -2, "No such file or directory" }, { "ReadOnly", -1, "Permission denied" },
                           { "Full", 4, "No space left on device" } };

using StagingAndTarget = std::tuple<int, bool>;

class ToolStagingAnOutput : public ::testing::TestWithParam<StagingAndTarget>
{
};
} // namespace

// A FIFO's or a device's output is made whole in the temporary folder first; a folder that cannot
// hold it is found before the plug-in loads (which then never loads) and named with the cause,
// and the FIFO is never opened for a render that could not be kept.
TEST_P (ToolStagingAnOutput, FindsATemporaryFolderThatCannotHoldItBeforeThePluginLoads)
{
    const auto& staging = stagings[std::get<0> (GetParam())];
    const auto toFifo = std::get<1> (GetParam());
    if (const auto why = SmallDisk::whyNot(); staging.freeKiB >= 0 && why.isNotEmpty())
        GTEST_SKIP() << why.toStdString();

    TemporaryFolder temp;
    SmallDisk disk (temp);
    const auto fifo = temp.getFile ("output.wav");
    ASSERT_TRUE (! toFifo || ::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600) == 0);
    const auto target = toFifo ? fifo : juce::File ("/dev/null");

    const auto folder = staging.freeKiB == -2 ? temp.getFile ("missing") : staging.freeKiB == -1 ? temp.getFile ("read-only") : disk.disk;
    juce::StringArray launcher;
    if (staging.freeKiB == -1)
    {
        ASSERT_TRUE (folder.createDirectory().wasOk());
        ASSERT_EQ (::chmod (folder.getFullPathName().toRawUTF8(), 0555), 0);
        launcher = withoutOverridePower();
    }
    else if (staging.freeKiB >= 0)
    {
        launcher = disk.launcher (staging.freeKiB);
    }
    launcher.addArray ({ "/usr/bin/env", "TMPDIR=" + folder.getFullPathName() });

    auto arguments = argumentsFor (outputKinds[0], juce::File (TUMBALO_NOT_A_PLUGIN_PATH), target);
    arguments.addArray ({ "--reader-wait", "0" });
    const auto run = runTool (arguments, launcher);
    if (run.exitCode == 97)
        GTEST_SKIP() << "this machine gives the tool no file system of its own: " << run.err;
    ASSERT_NE (run.exitCode, 98) << run.err;

    EXPECT_EQ (run.exitCode, 1) << run.out << run.err;
    EXPECT_TRUE (run.err.contains ("Cannot write " + target.getFullPathName() + ": the temporary folder " + folder.getFullPathName()
                                   + " ($TMPDIR), where the output waits before it goes there, failed: " + staging.cause))
        << run.err;
    EXPECT_FALSE (run.err.contains ("plug-in")) << "the plug-in was loaded first: " << run.err;
    EXPECT_FALSE (run.err.contains ("no program opened the FIFO")) << "the FIFO was opened first: " << run.err;
    if (staging.freeKiB >= -1)
    {
        EXPECT_EQ (othersIn (staging.freeKiB >= 0 ? disk.after : folder, {}).joinIntoString (", "), "") << "left behind";
    }
    ::chmod (folder.getFullPathName().toRawUTF8(), 0755);
}

INSTANTIATE_TEST_SUITE_P (FoldersAndTargets, ToolStagingAnOutput,
                          ::testing::Combine (::testing::Range (0, (int) std::size (stagings)), ::testing::Bool()),
                          [] (const ::testing::TestParamInfo<StagingAndTarget>& param)
                          {
                              return std::string (stagings[std::get<0> (param.param)].name) + (std::get<1> (param.param) ? "_Fifo" : "_Device");
                          });

namespace
{
/**
    A target the tool cannot write, found out before the plug-in loads: the deliverable given is a
    library that is no plug-in, so a run that tried to load it says so instead.
*/
struct Unwritable
{
    const char* name;
    // Makes the target at name (in folder); false when it cannot.
    std::function<bool (const juce::File& folder, const juce::File& name)> make;
    bool withoutOverride;        // run without root's power over permissions
    int readOnlyDisk;            // 1: the target lies on a file system mounted read-only
    juce::StringArray extraArguments;
    const char* reason;          // what follows "Cannot write <target>"; %FOLDER% stands for the target's folder
    const char* kindAfter;
};

const Unwritable unwritables[] {
    { "FolderWithoutWritePermission",
      [] (const juce::File& folder, const juce::File& name)
      { return name.replaceWithText (oldContent) && ::chmod (folder.getFullPathName().toRawUTF8(), 0555) == 0; },
      true, 0, {}, ": its folder \"%FOLDER%\" does not let a file be made there: Permission denied", "file" },
    { "ReadOnlyFile",
      [] (const juce::File&, const juce::File& name) { return name.replaceWithText (oldContent) && ::chmod (name.getFullPathName().toRawUTF8(), 0444) == 0; },
      true, 0, {}, ": Permission denied", "file" },
    { "ReadOnlyFileSystem", [] (const juce::File&, const juce::File& name) { return name.replaceWithText (oldContent); }, false, 1, {},
      ": Read-only file system", "file" },
    { "FifoWithoutAReader", [] (const juce::File&, const juce::File& name) { return ::mkfifo (name.getFullPathName().toRawUTF8(), 0600) == 0; },
      false, 0, { "--reader-wait", "0" }, ": no program opened the FIFO for reading within ", "fifo" },
};

using UnwritableAndKind = std::tuple<int, int>;

class ToolWithAnUnwritableOutput : public ::testing::TestWithParam<UnwritableAndKind>
{
};
} // namespace

TEST_P (ToolWithAnUnwritableOutput, RefusesItBeforeThePluginLoads)
{
    const auto& unwritable = unwritables[std::get<0> (GetParam())];
    const auto& kind = outputKinds[std::get<1> (GetParam())];
    if (const auto why = SmallDisk::whyNot(); unwritable.readOnlyDisk != 0 && why.isNotEmpty())
    {
        GTEST_SKIP() << why.toStdString();
    }

    TemporaryFolder temp;
    SmallDisk disk (temp);
    const auto folder = unwritable.readOnlyDisk != 0 ? disk.seed : temp.getFile ("outputs");
    ASSERT_TRUE (folder.createDirectory().wasOk());
    const auto name = juce::String ("output.") + kind.extension;
    ASSERT_TRUE (unwritable.make (folder, folder.getChildFile (name)));
    const auto modeBefore = modeOf (folder.getChildFile (name));

    // The target as the tool sees it: on the small disk, or where it was made.
    const auto target = (unwritable.readOnlyDisk != 0 ? disk.disk : folder).getChildFile (name);
    auto arguments = argumentsFor (kind, juce::File (TUMBALO_NOT_A_PLUGIN_PATH), target);
    arguments.addArray (unwritable.extraArguments);
    const auto launcher = unwritable.readOnlyDisk != 0 ? disk.launcher (-1) : unwritable.withoutOverride ? withoutOverridePower() : juce::StringArray();

    const auto run = runTool (arguments, launcher);
    ::chmod (folder.getFullPathName().toRawUTF8(), 0755);
    if (run.exitCode == 97)
        GTEST_SKIP() << "this machine gives the tool no file system of its own: " << run.err;
    ASSERT_NE (run.exitCode, 98) << run.err;

    EXPECT_EQ (run.exitCode, 1) << run.out << run.err;
    EXPECT_TRUE (run.err.contains ("Cannot write " + target.getFullPathName()
                                   + juce::String (unwritable.reason).replace ("%FOLDER%", target.getParentDirectory().getFullPathName())))
        << run.err;
    EXPECT_FALSE (run.err.contains ("plug-in")) << "the plug-in was loaded first: " << run.err;

    const auto after = (unwritable.readOnlyDisk != 0 ? disk.after : folder).getChildFile (name);
    EXPECT_EQ (tumbalo::test::kindOfFile (after), juce::String (unwritable.kindAfter));
    if (juce::String (unwritable.kindAfter) == "file")
        expectOldFileAsItWas (after, modeBefore);
    EXPECT_EQ (othersIn (after.getParentDirectory(), { name }).joinIntoString (", "), "") << "left behind";
}

INSTANTIATE_TEST_SUITE_P (TargetsAndOutputs, ToolWithAnUnwritableOutput,
                          ::testing::Combine (::testing::Range (0, (int) std::size (unwritables)), ::testing::Range (0, (int) std::size (outputKinds))),
                          [] (const ::testing::TestParamInfo<UnwritableAndKind>& param)
                          {
                              return (juce::String (unwritables[std::get<0> (param.param)].name) + "_"
                                      + juce::String (outputKinds[std::get<1> (param.param)].option).substring (2).removeCharacters ("-"))
                                  .toStdString();
                          });

TEST (ToolOutputs, TheSameFileNamedByTwoOutputsIsRefusedBeforeThePluginLoads)
{
    TemporaryFolder temp;
    const auto folder = temp.getFile ("outputs");
    ASSERT_TRUE (folder.createDirectory().wasOk());
    const auto file = folder.getChildFile ("output.png");
    ASSERT_TRUE (file.replaceWithText (oldContent));
    ASSERT_TRUE (file.createSymbolicLink (folder.getChildFile ("link.png"), false));
    const auto plugin = juce::String (TUMBALO_NOT_A_PLUGIN_PATH);

    struct Case
    {
        juce::StringArray arguments;
        const char* message;
    };
    const Case cases[] {
        { { "--out", file.getFullPathName(), "--save-state", file.getFullPathName() }, "--out and --save-state name the same file" },
        { { "--out", file.getFullPathName(), "--save-state", folder.getChildFile ("link.png").getFullPathName() },
          "--out and --save-state name the same file" },
        { { "--save-state", file.getFullPathName(), "--screenshot", folder.getChildFile ("link.png").getFullPathName(), "--editor", "input" },
          "--save-state and --screenshot name the same file" },
        { { "--out", folder.getChildFile ("link.png").getFullPathName(), "--screenshot", file.getFullPathName(), "--editor", "input" },
          "--out and --screenshot name the same file" },
        { { "--out", folder.getChildFile ("output-first-frame.png").getFullPathName(), "--screenshot", file.getFullPathName(), "--editor", "input" },
          "--out and --screenshot's first picture name the same file" },
    };

    for (const auto& c : cases)
    {
        juce::StringArray arguments { "--plugin", plugin };
        arguments.addArray (c.arguments);

        const auto run = runTool (arguments);
        EXPECT_EQ (run.exitCode, 2) << arguments.joinIntoString (" ") << "\n" << run.err;
        EXPECT_TRUE (run.err.contains (c.message)) << run.err;
        EXPECT_FALSE (run.err.contains ("plug-in")) << "the plug-in was loaded first: " << run.err;
        expectOldFileAsItWas (file, modeOf (file));
        EXPECT_EQ (othersIn (folder, { "output.png", "link.png" }).joinIntoString (", "), "") << "left behind";
    }
}

namespace
{
/** What a file's permission bits are before the tool replaces it (none: there is no file yet),
    and whether only root may replace it. */
struct ModeCase
{
    const char* name;
    int modeBefore;   // -1: no file yet
    bool rootOnly;
};

const ModeCase modeCases[] { { "Mode0640", 0640, false }, { "Mode0600", 0600, false }, { "ReadOnly0444ReplacedByRoot", 0444, true },
                             { "NewFileTakesTheUmask", -1, false } };

using ModeKindAndFormat = std::tuple<int, int, int>;

class ToolReplacingAFile : public ::testing::TestWithParam<ModeKindAndFormat>
{
};
} // namespace

TEST_P (ToolReplacingAFile, KeepsItsPermissionBits)
{
    const auto& modeCase = modeCases[std::get<0> (GetParam())];
    const auto& kind = outputKinds[std::get<1> (GetParam())];
    if (modeCase.rootOnly && ::geteuid() != 0)
        GTEST_SKIP() << "only root may replace a read-only file; the refusal for others is ToolWithAnUnwritableOutput.ReadOnlyFile";

    TemporaryFolder temp;
    const auto file = temp.getFile (juce::String ("output.") + kind.extension);
    mode_t expected = 0;
    if (modeCase.modeBefore >= 0)
    {
        ASSERT_TRUE (file.replaceWithText (oldContent));
        ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), (mode_t) modeCase.modeBefore), 0);
        expected = (mode_t) modeCase.modeBefore;
    }
    else
    {
        const auto mask = ::umask (022);
        ::umask (mask);
        expected = 0666 & ~mask;
    }

    const auto run = runTool (argumentsFor (kind, deliverableAt (std::get<2> (GetParam())), file));
    EXPECT_EQ (run.exitCode, 0) << run.out << run.err;
    EXPECT_TRUE (isWhole (kind, file)) << file.getFullPathName();
    EXPECT_EQ (modeOf (file), expected) << juce::String::formatted ("0%o", (unsigned int) modeOf (file));
    EXPECT_EQ (othersIn (temp.folder, { file.getFileName() }).joinIntoString (", "), "") << "left behind";
}

// The screenshot goes the same way as these two; they are the outputs the plug-in makes.
INSTANTIATE_TEST_SUITE_P (ModesOutputsAndFormats, ToolReplacingAFile,
                          ::testing::Combine (::testing::Range (0, (int) std::size (modeCases)), ::testing::Values (0, 1), ::testing::Values (0, 1)),
                          [] (const ::testing::TestParamInfo<ModeKindAndFormat>& param)
                          {
                              return (juce::String (modeCases[std::get<0> (param.param)].name) + "_"
                                      + juce::String (outputKinds[std::get<1> (param.param)].option).substring (2).removeCharacters ("-") + "_"
                                      + (std::get<2> (param.param) == 0 ? "VST2" : "CLAP"))
                                  .toStdString();
                          });

namespace
{
using SignalAndFormat = std::tuple<int, int>;

class ToolStoppedBySignal : public ::testing::TestWithParam<SignalAndFormat>
{
};

// Whether the process holds a work file open in folder, named or not (an unnamed one shows in
// /proc as "FOLDER/#INODE (deleted)"), other than the target itself.
bool holdsWorkFile (pid_t pid, const juce::File& givenFolder, const juce::File& target)
{
    // The kernel names what is open by its real place.
    char real[PATH_MAX] {};
    const juce::File folder (::realpath (givenFolder.getFullPathName().toRawUTF8(), real) != nullptr ? juce::String::fromUTF8 (real) : givenFolder.getFullPathName());
    for (const auto& entry : juce::File ("/proc/" + juce::String (pid) + "/fd").findChildFiles (juce::File::findFiles, false))
    {
        char link[PATH_MAX] {};
        const auto length = ::readlink (entry.getFullPathName().toRawUTF8(), link, sizeof (link) - 1);
        const auto opened = length > 0 ? juce::String::fromUTF8 (link, (int) length) : juce::String();
        if (opened.startsWith (folder.getFullPathName() + "/") && opened != folder.getChildFile (target.getFileName()).getFullPathName())
            return true;
    }
    return false;
}
} // namespace

// The render plays in real time beside the editor until the tool's input ends: the signal comes
// while its work file is open. A signal it may take removes a named work file; one it cannot
// (SIGKILL, as a crash) finds no name to leave behind.
TEST_P (ToolStoppedBySignal, LeavesNoWorkFileAndEndsByTheSignal)
{
    const auto signal = std::get<0> (GetParam());
    if (RealEditorWindow::missingTools (false).isNotEmpty())
        GTEST_FAIL() << RealEditorWindow::missingTools (false);

    TemporaryFolder temp;
    const auto folder = temp.getFile ("outputs");
    ASSERT_TRUE (folder.createDirectory().wasOk());
    const auto target = folder.getChildFile ("output.wav");
    ASSERT_TRUE (target.replaceWithText (oldContent));
    const auto modeBefore = modeOf (target);

    int input[2] {};
    ASSERT_EQ (::pipe2 (input, O_CLOEXEC), 0);
    const auto errFile = temp.getFile ("stderr.txt");
    std::vector<std::string> storage { TUMBALO_RENDER_PATH, "--plugin", deliverableAt (std::get<1> (GetParam())).getFullPathName().toStdString(),
                                       "--out", target.getFullPathName().toStdString(), "--editor", "input" };
    auto argv = tumbalo::test::pointersTo (storage);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_adddup2 (&actions, input[0], 0);
    posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen (&actions, 2, errFile.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const auto spawned = posix_spawn (&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy (&actions);
    ::close (input[0]);
    ASSERT_EQ (spawned, 0);

    // Give-up bounds that only a hang reaches.
    const auto waitFor = [pid] (const std::function<bool()>& condition, int& status)
    {
        const auto giveUpAt = std::chrono::steady_clock::now() + std::chrono::milliseconds (tumbalo::test::giveUpMs());
        while (std::chrono::steady_clock::now() < giveUpAt)
        {
            if (condition())
                return true;
            if (::waitpid (pid, &status, WNOHANG) == pid)
                return false;
            std::this_thread::sleep_for (std::chrono::milliseconds (20));
        }
        return false;
    };

    int status = -1;
    const auto workFileSeen = waitFor ([&] { return holdsWorkFile (pid, folder, target); }, status);
    bool ended = false;
    if (workFileSeen)
    {
        ::kill (pid, signal);
        ended = waitFor ([&] { return ::waitpid (pid, &status, WNOHANG) == pid; }, status);
    }

    // Whatever happened, the tool ends with its input.
    ::close (input[1]);
    if (! ended && status == -1)
        while (::waitpid (pid, &status, 0) < 0 && errno == EINTR) {}

    ASSERT_TRUE (workFileSeen) << "the tool ended before its render began: " << errFile.loadFileAsString();
    EXPECT_TRUE (ended) << "the signal did not end the tool";
    EXPECT_TRUE (WIFSIGNALED (status) && WTERMSIG (status) == signal) << "status " << status << ": " << errFile.loadFileAsString();
    expectOldFileAsItWas (target, modeBefore);
    EXPECT_EQ (othersIn (folder, { "output.wav" }).joinIntoString (", "), "") << "left behind";
}

INSTANTIATE_TEST_SUITE_P (SignalsAndFormats, ToolStoppedBySignal, ::testing::Combine (::testing::Values (SIGINT, SIGTERM, SIGKILL), ::testing::Values (0, 1)),
                          [] (const ::testing::TestParamInfo<SignalAndFormat>& param)
                          {
                              const auto signal = std::get<0> (param.param);
                              return std::string (signal == SIGINT ? "SIGINT_" : signal == SIGTERM ? "SIGTERM_" : "SIGKILL_")
                                     + (std::get<1> (param.param) == 0 ? "VST2" : "CLAP");
                          });
