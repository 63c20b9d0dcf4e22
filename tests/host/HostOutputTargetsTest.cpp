// Every output of tumbalo-render (--out, --save-state, --screenshot) against every kind of thing
// that may lie at its name: a plain file is replaced atomically, a link is written through to the
// file it names and stays a link, a FIFO or a device is written into and stays what it is, and a
// folder that cannot take the file fails the run with the old file untouched.

#include "HostTestSupport.h"
#include "RealEditorWindow.h"
#include "TestSupport.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tumbalo::host;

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

constexpr const char* oldContent = "old content";

struct Target
{
    const char* name;
    // Makes what lies at the output's name; "other" is a plain file beside it holding oldContent.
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
    { "PlainFile", [] (const juce::File& n, const juce::File&) { return n.replaceWithText (oldContent); }, "file", true, false, false,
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
    { "FileInAReadOnlyFolder", [] (const juce::File& n, const juce::File&) { return n.replaceWithText (oldContent); }, "file", false, false,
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
    ASSERT_TRUE (other.replaceWithText (oldContent));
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
        EXPECT_EQ (name.loadFileAsString(), oldContent);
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
        EXPECT_EQ (other.loadFileAsString(), oldContent);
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
