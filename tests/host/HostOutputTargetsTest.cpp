// Every output of tumbalo-render (--out, --save-state, --screenshot) against every kind of thing
// that may lie at its name: a plain file is replaced atomically, a link is written through to the
// file it names and stays a link, a FIFO or a device is written into and stays what it is, and a
// folder that cannot take the file fails the run with the old file untouched.

#include "HostTestSupport.h"
#include "RealEditorWindow.h"
#include "TestPaths.h"
#include "TestSupport.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <linux/fs.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tumbalo::host;
using tumbalo::test::namesIn;

namespace
{
/** Reads everything written into a FIFO, from before the writer opens it until it closes it; a
    writer that never comes leaves it empty, and the test never hangs. */
class FifoReader
{
public:
    explicit FifoReader (const juce::File& fifo)
        : fd (::open (fifo.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)),
          thread ([this] { run(); })
    {
    }

    ~FifoReader() { finish(); }

    /** After the writer is gone: all it wrote. */
    juce::MemoryBlock finish()
    {
        stop = true;
        if (thread.joinable())
            thread.join();
        if (fd >= 0)
            ::close (fd);
        fd = -1;
        return received;
    }

    bool isOpen() const noexcept { return fd >= 0; }

private:
    void run()
    {
        // Linux reports the FIFO readable only once a writer has come: until then poll waits, and
        // the end of the writer's run ends the wait.
        while (fd >= 0)
        {
            pollfd p { fd, POLLIN, 0 };
            if (::poll (&p, 1, 100) > 0)
            {
                char buffer[65536];
                const auto got = ::read (fd, buffer, sizeof (buffer));
                if (got > 0)
                    received.append (buffer, (size_t) got);
                else if (got == 0 || (errno != EAGAIN && errno != EINTR))
                    return;
            }
            else if (stop)
            {
                return;
            }
        }
    }

    int fd = -1;
    std::atomic<bool> stop { false };
    juce::MemoryBlock received;
    std::thread thread;
};

struct Output
{
    const char* option;
    const char* extension;
    /** Whether these bytes are a whole output of this kind. */
    std::function<bool (const juce::File&)> isWhole;
};

const Output outputs[] {
    { "--out", "wav", [] (const juce::File& f) { const auto wav = readWavSummary (f); return wav.readable && wav.lengthInSamples == 4410; } },
    { "--save-state", "bin", [] (const juce::File& f)
      {
          juce::MemoryBlock chunk;
          return f.loadFileAsData (chunk) && juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize()) != nullptr;
      } },
    { "--screenshot", "png", [] (const juce::File& f)
      {
          const auto image = juce::ImageFileFormat::loadFrom (f);
          return image.isValid() && std::abs ((double) image.getWidth() / image.getHeight() - 915.0 / 585.0) < 0.01;
      } },
};

constexpr const char* otherContent = "old content";

struct Target
{
    const char* name;
    // Makes what lies at the output's name; "other" is a plain file beside it holding otherContent.
    std::function<bool (const juce::File& name, const juce::File& other)> make;
    const char* kindAfter;    // what lies at the name afterwards
    bool succeeds;
    bool fifo;
    bool readOnlyFolder;
    // Where the output's bytes must be afterwards (the name, or the file a link names); none for
    // a device or a failure.
    std::function<juce::File (const juce::File& name, const juce::File& other)> written;
};

const Target targets[] {
    { "PlainFile", [] (const juce::File& n, const juce::File&) { return n.replaceWithText (otherContent); }, "file", true, false, false,
      [] (const juce::File& n, const juce::File&) { return n; } },
    { "MissingFile", [] (const juce::File&, const juce::File&) { return true; }, "file", true, false, false,
      [] (const juce::File& n, const juce::File&) { return n; } },
    { "LinkToAFile", [] (const juce::File& n, const juce::File& o) { return o.createSymbolicLink (n, false); }, "link", true, false, false,
      [] (const juce::File&, const juce::File& o) { return o; } },
    { "DanglingLink", [] (const juce::File& n, const juce::File& o) { return o.getSiblingFile ("named.data").createSymbolicLink (n, false); },
      "link", true, false, false, [] (const juce::File&, const juce::File& o) { return o.getSiblingFile ("named.data"); } },
    { "LinkToTheNullDevice", [] (const juce::File& n, const juce::File&) { return juce::File ("/dev/null").createSymbolicLink (n, false); },
      "link", true, false, false, nullptr },
    { "FifoWithAReader", [] (const juce::File& n, const juce::File&) { return ::mkfifo (n.getFullPathName().toRawUTF8(), 0600) == 0; },
      "fifo", true, true, false, nullptr },
    { "FileInAReadOnlyFolder", [] (const juce::File& n, const juce::File&) { return n.replaceWithText (otherContent); }, "file", false, false,
      true, nullptr },
};

using Param = std::tuple<int, int>;

class ToolOutputTargets : public ::testing::TestWithParam<Param>
{
};
} // namespace

TEST_P (ToolOutputTargets, ReplaceOnlyPlainFilesAndWriteThroughLinksFifosAndDevices)
{
    const auto& output = outputs[std::get<0> (GetParam())];
    const auto& target = targets[std::get<1> (GetParam())];
    if (juce::String (output.option) == "--screenshot" && RealEditorWindow::missingTools (false).isNotEmpty())
        GTEST_FAIL() << RealEditorWindow::missingTools (false);

    TemporaryFolder temp;
    const auto folder = temp.getFile ("outputs");
    ASSERT_TRUE (folder.createDirectory().wasOk());
    const auto name = folder.getChildFile (juce::String ("output.") + output.extension);
    const auto other = folder.getChildFile (juce::String ("other.") + output.extension);
    ASSERT_TRUE (other.replaceWithText (otherContent));
    ASSERT_TRUE (target.make (name, other));

    juce::StringArray arguments { "--plugin", getVst2Deliverable().getFullPathName(), "--stopped", output.option, name.getFullPathName() };
    if (juce::String (output.option) == "--screenshot")
        arguments.addArray ({ "--editor", "input" });   // the tool's input is empty: it closes at once
    else
        arguments.addArray ({ "--seconds", "0.1" });

    // A root user's writes pass every folder's permissions: the tool runs without that power here.
    juce::StringArray launcher;
    if (target.readOnlyFolder)
    {
        ASSERT_EQ (::chmod (folder.getFullPathName().toRawUTF8(), 0555), 0);
        if (::geteuid() == 0)
            launcher = { "/usr/bin/setpriv", "--bounding-set", "-dac_override,-dac_read_search", "--" };
    }

    std::unique_ptr<FifoReader> reader;
    if (target.fifo)
    {
        reader = std::make_unique<FifoReader> (name);
        ASSERT_TRUE (reader->isOpen());
    }

    const auto run = runTool (arguments, launcher);
    ::chmod (folder.getFullPathName().toRawUTF8(), 0755);

    EXPECT_EQ (run.exitCode, target.succeeds ? 0 : 1) << run.out << run.err;
    EXPECT_EQ (tumbalo::test::kindOfFile (name), juce::String (target.kindAfter));
    EXPECT_EQ (tumbalo::test::kindOfFile (juce::File ("/dev/null")), "device");

    if (target.succeeds && target.written != nullptr)
    {
        EXPECT_TRUE (output.isWhole (target.written (name, other))) << target.written (name, other).getFullPathName();
    }
    else if (! target.succeeds)
    {
        EXPECT_TRUE (run.err.contains ("Cannot write " + folder.getFullPathName())) << run.err;
        EXPECT_EQ (name.loadFileAsString(), otherContent);
    }

    if (reader != nullptr)
    {
        const auto received = reader->finish();
        const auto copy = temp.getFile (juce::String ("received.") + output.extension);
        ASSERT_TRUE (copy.replaceWithData (received.getData(), received.getSize()));
        EXPECT_TRUE (output.isWhole (copy)) << received.getSize() << " bytes came through the FIFO";
    }

    // A link's own file is written only when the link names it; nothing else changed or stayed.
    if (juce::String (target.name) != "LinkToAFile")
    {
        EXPECT_EQ (other.loadFileAsString(), otherContent);
    }
    for (const auto& entry : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
        EXPECT_TRUE (entry == name || entry == other || entry.getFileName() == "named.data"
                     || entry.getFileName() == juce::String ("output-first-frame.png"))
            << "left behind: " << entry.getFullPathName();
}

INSTANTIATE_TEST_SUITE_P (OutputsAndTargets, ToolOutputTargets,
                          ::testing::Combine (::testing::Range (0, (int) std::size (outputs)), ::testing::Range (0, (int) std::size (targets))),
                          [] (const ::testing::TestParamInfo<Param>& param)
                          {
                              const juce::String option (outputs[std::get<0> (param.param)].option);
                              return (option.substring (2).removeCharacters ("-") + "_" + targets[std::get<1> (param.param)].name).toStdString();
                          });

namespace
{
std::string bytesOf (const juce::File& file)
{
    return file.getFullPathName().toStdString();
}


/** A name given to --out, and the file that must hold the audio afterwards, as bytes below the
    test's folder; the name is joined as text, so that no juce::File reads it on the way. */
struct NameCase
{
    const char* name;
    std::string given;
    std::string writtenAs;
};

const NameCase nameCases[] {
    { "NotUtf8", "d/x\x80y.wav", "d/x\x80y.wav" },
    { "Latin1", "d/caf\xe9.wav", "d/caf\xe9.wav" },
    { "Bytes241", "d/" + std::string (237, 'n') + ".wav", "d/" + std::string (237, 'n') + ".wav" },
    { "Bytes255", "d/" + std::string (251, 'n') + ".wav", "d/" + std::string (251, 'n') + ".wav" },
    { "DotDotAfterALinkedFolder", "LINK/../up.wav", "real/up.wav" },
};

using NameAndFormat = std::tuple<int, int>;

class ToolOutputNames : public ::testing::TestWithParam<NameAndFormat>
{
};
} // namespace

// The file written is the one named, byte for byte, as the kernel reads the name; the files that
// other readings of it would name (d/x, d/caf<TAB>.wav, ./up.wav) stay as they were.
TEST_P (ToolOutputNames, WriteTheFileTheNameGivesAndNoOther)
{
    const auto& c = nameCases[std::get<0> (GetParam())];
    TemporaryFolder temp;
    const auto folder = bytesOf (temp.folder);
    for (const auto* sub : { "d", "real/deep" })
        ASSERT_TRUE (temp.folder.getChildFile (sub).createDirectory().wasOk());
    ASSERT_EQ (::symlink ("real/deep", (folder + "/LINK").c_str()), 0);
    for (const auto* decoy : { "d/x", "d/caf\t.wav", "up.wav" })
        ASSERT_TRUE (temp.folder.getChildFile (decoy).replaceWithText (otherContent));

    const auto deliverable = std::get<1> (GetParam()) == 0 ? getVst2Deliverable() : getClapDeliverable();
    const auto run = runToolWithBytes ({ "--plugin", bytesOf (deliverable), "--stopped", "--seconds", "0.1", "--out", folder + "/" + c.given });

    EXPECT_EQ (run.exitCode, 0) << run.out << run.err;
    struct stat info {};
    ASSERT_EQ (::stat ((folder + "/" + c.writtenAs).c_str(), &info), 0) << "nothing at the name given";
    const auto copy = temp.getFile ("copy.wav");
    {
        juce::FileOutputStream stream (copy);
        const auto fd = ::open ((folder + "/" + c.writtenAs).c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE (fd, 0);
        char buffer[65536];
        for (ssize_t got; (got = ::read (fd, buffer, sizeof (buffer))) > 0;)
            stream.write (buffer, (size_t) got);
        ::close (fd);
    }
    EXPECT_TRUE (outputs[0].isWhole (copy));
    for (const auto* decoy : { "d/x", "d/caf\t.wav", "up.wav" })
        EXPECT_EQ (temp.getFile (decoy).loadFileAsString(), otherContent) << decoy;
    // The two decoys in d, the folder in real, and the output.
    EXPECT_EQ (namesIn (temp.getFile ("d")).size() + namesIn (temp.getFile ("real")).size(), 4)
        << "left behind: " << namesIn (temp.getFile ("d")).joinIntoString (" ") << " / " << namesIn (temp.getFile ("real")).joinIntoString (" ");
}

INSTANTIATE_TEST_SUITE_P (NamesAndFormats, ToolOutputNames,
                          ::testing::Combine (::testing::Range (0, (int) std::size (nameCases)), ::testing::Values (0, 1)),
                          [] (const ::testing::TestParamInfo<NameAndFormat>& param)
                          {
                              return std::string (nameCases[std::get<0> (param.param)].name) + (std::get<1> (param.param) == 0 ? "_VST2" : "_CLAP");
                          });

// An input's name is read through JUCE, which cannot keep one that is not UTF-8: it is refused,
// before anything loads, rather than read as another file's.
TEST (ToolInputNames, ANameThatIsNotUtf8IsRefusedBeforeThePluginLoads)
{
    TemporaryFolder temp;
    const auto folder = bytesOf (temp.folder);
    for (const std::string option : { "--midi", "--load-state", "--state-xml" })
    {
        const auto run = runToolWithBytes ({ "--plugin", TUMBALO_NOT_A_PLUGIN_PATH, option, folder + "/in\x80.bin", "--out", folder + "/o.wav" });
        EXPECT_EQ (run.exitCode, 2) << option << ": " << run.err;
        EXPECT_TRUE (run.err.contains (juce::String (option) + " " + temp.folder.getFullPathName() + "/in\\x80.bin: the name is not UTF-8"))
            << run.err;
        EXPECT_FALSE (run.err.contains ("plug-in")) << "the plug-in was loaded first: " << run.err;
    }
    EXPECT_EQ (namesIn (temp.folder).size(), 0);
}

namespace
{
/** Whether the bytes are one whole RIFF file and nothing else: its own length says where it ends. */
bool isOneRiffFileAlone (const juce::MemoryBlock& bytes)
{
    if (bytes.getSize() < 12 || std::memcmp (bytes.getData(), "RIFF", 4) != 0)
        return false;
    const auto* data = static_cast<const unsigned char*> (bytes.getData());
    const auto length = (juce::uint64) data[4] | ((juce::uint64) data[5] << 8) | ((juce::uint64) data[6] << 16) | ((juce::uint64) data[7] << 24);
    return length + 8 == bytes.getSize();
}

using EditorAndFormat = std::tuple<bool, int>;

class ToolWritingToItsStandardOutput : public ::testing::TestWithParam<EditorAndFormat>
{
};
} // namespace

// --out /dev/stdout into a pipe: the pipe gets the WAV file and nothing else; what the tool says
// of its work ("Rendered", "Host edits", the editor's lines) goes to its standard error.
TEST_P (ToolWritingToItsStandardOutput, KeepsItsOwnLinesOutOfTheAudio)
{
    const auto withEditor = std::get<0> (GetParam());
    if (withEditor && RealEditorWindow::missingTools (false).isNotEmpty())
        GTEST_FAIL() << RealEditorWindow::missingTools (false);

    TemporaryFolder temp;
    const auto received = temp.getFile ("received.wav");
    const auto deliverable = std::get<1> (GetParam()) == 0 ? getVst2Deliverable() : getClapDeliverable();
    juce::StringArray arguments { "--plugin", deliverable.getFullPathName(), "--stopped", "--seconds", "0.1", "--out", "/dev/stdout" };
    if (withEditor)
        arguments.addArray ({ "--editor", "input" });   // the tool's input is empty: it closes at once

    // The tool's standard output is a pipe into cat, which keeps what comes through.
    const auto run = runTool (arguments, { "/bin/bash", "-c", "set -o pipefail; \"$0\" \"$@\" | cat > " + received.getFullPathName().quoted ('\'') });

    EXPECT_EQ (run.exitCode, 0) << run.out << run.err;
    juce::MemoryBlock bytes;
    ASSERT_TRUE (received.loadFileAsData (bytes));
    EXPECT_TRUE (isOneRiffFileAlone (bytes)) << bytes.getSize() << " bytes came through: " << bytes.toString().substring (0, 200);
    EXPECT_TRUE (readWavSummary (received).readable);
    EXPECT_TRUE (run.err.contains ("Rendered ")) << run.err;
    EXPECT_TRUE (run.err.contains ("Host edits: ")) << run.err;
    if (withEditor)
    {
        EXPECT_TRUE (run.err.contains ("Editor opened: ")) << run.err;
    }
}

INSTANTIATE_TEST_SUITE_P (EditorsAndFormats, ToolWritingToItsStandardOutput, ::testing::Combine (::testing::Bool(), ::testing::Values (0, 1)),
                          [] (const ::testing::TestParamInfo<EditorAndFormat>& param)
                          {
                              return std::string (std::get<0> (param.param) ? "WithTheEditor" : "Render")
                                     + (std::get<1> (param.param) == 0 ? "_VST2" : "_CLAP");
                          });

namespace
{
/**
    A folder where a file may be made but the file at the output's name may not be replaced: the
    kernel refuses the rename at the end. The tool must find that out before the plug-in loads,
    say why, and leave nothing in the folder (in an append-only one nothing made could be removed).
*/
struct Unreplaceable
{
    const char* name;
    // Makes the folder and the old file in it; an empty text, or why this machine cannot.
    std::function<juce::String (const juce::File& folder, const juce::File& file)> make;
    std::function<void (const juce::File& folder)> undo;
    const char* reason;
};

int setFolderFlag (const juce::File& folder, int flag, bool on)
{
    const auto fd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int flags = 0;
    const auto set = fd >= 0 && ::ioctl (fd, FS_IOC_GETFLAGS, &flags) == 0
                     && ::ioctl (fd, FS_IOC_SETFLAGS, (flags = on ? (flags | flag) : (flags & ~flag), &flags)) == 0;
    const auto error = set ? 0 : errno;
    if (fd >= 0)
        ::close (fd);
    return error;
}

// Users that are neither the test's nor root.
constexpr uid_t folderOwner = 65534, fileOwner = 65533;

const Unreplaceable unreplaceables[] {
    { "AnotherUsersFileInAStickyFolder",
      [] (const juce::File& folder, const juce::File& file)
      {
          if (::geteuid() != 0)
              return juce::String ("only root may give a file to another user");
          const auto made = file.replaceWithText (otherContent) && ::chmod (file.getFullPathName().toRawUTF8(), 0666) == 0
                            && ::chown (file.getFullPathName().toRawUTF8(), fileOwner, fileOwner) == 0
                            && ::chmod (folder.getFullPathName().toRawUTF8(), 01777) == 0
                            && ::chown (folder.getFullPathName().toRawUTF8(), folderOwner, folderOwner) == 0;
          return made ? juce::String() : juce::String ("cannot give the files away: ") + juce::String (std::strerror (errno));
      },
      [] (const juce::File& folder) { ::chmod (folder.getFullPathName().toRawUTF8(), 0755); },
      ": Operation not permitted (the folder " },
    { "AppendOnlyFolder",
      [] (const juce::File& folder, const juce::File& file)
      {
          if (! file.replaceWithText (otherContent))
              return juce::String ("cannot make the old file");
          if (const auto error = setFolderFlag (folder, FS_APPEND_FL, true); error != 0)
              return juce::String ("this file system or user cannot make a folder append-only (chattr +a needs CAP_LINUX_IMMUTABLE): ")
                     + juce::String (std::strerror (error));
          return juce::String();
      },
      [] (const juce::File& folder) { setFolderFlag (folder, FS_APPEND_FL, false); }, ": Operation not permitted (the folder " },
};

using UnreplaceableAndOutput = std::tuple<int, int>;

class ToolWithAnUnreplaceableOutput : public ::testing::TestWithParam<UnreplaceableAndOutput>
{
};
} // namespace

TEST_P (ToolWithAnUnreplaceableOutput, RefusesItBeforeThePluginLoadsAndLeavesNothing)
{
    const auto& c = unreplaceables[std::get<0> (GetParam())];
    const auto& output = outputs[std::get<1> (GetParam())];
    TemporaryFolder temp;
    const auto folder = temp.getFile ("outputs");
    ASSERT_TRUE (folder.createDirectory().wasOk());
    const auto file = folder.getChildFile (juce::String ("output.") + output.extension);
    if (const auto why = c.make (folder, file); why.isNotEmpty())
    {
        c.undo (folder);
        GTEST_SKIP() << why;
    }

    juce::StringArray arguments { "--plugin", TUMBALO_NOT_A_PLUGIN_PATH, output.option, file.getFullPathName() };
    if (juce::String (output.option) == "--screenshot")
        arguments.addArray ({ "--editor", "input" });
    // Root may replace anyone's file (CAP_FOWNER): the tool runs without that power.
    const auto run = runTool (arguments, ::geteuid() == 0 ? juce::StringArray { "/usr/bin/setpriv", "--bounding-set", "-fowner", "--" }
                                                          : juce::StringArray());
    c.undo (folder);

    EXPECT_EQ (run.exitCode, 1) << run.out << run.err;
    EXPECT_TRUE (run.err.contains ("Cannot write " + file.getFullPathName() + c.reason + folder.getFullPathName())) << run.err;
    EXPECT_FALSE (run.err.contains ("plug-in")) << "the plug-in was loaded first: " << run.err;
    EXPECT_EQ (file.loadFileAsString(), otherContent);
    EXPECT_EQ (namesIn (folder).joinIntoString (" "), file.getFileName()) << "left behind";
}

INSTANTIATE_TEST_SUITE_P (FoldersAndOutputs, ToolWithAnUnreplaceableOutput,
                          ::testing::Combine (::testing::Range (0, (int) std::size (unreplaceables)), ::testing::Range (0, (int) std::size (outputs))),
                          [] (const ::testing::TestParamInfo<UnreplaceableAndOutput>& param)
                          {
                              return (juce::String (unreplaceables[std::get<0> (param.param)].name) + "_"
                                      + juce::String (outputs[std::get<1> (param.param)].option).substring (2).removeCharacters ("-"))
                                  .toStdString();
                          });
