// What tumbalo-render refuses, and that it says why: an output that is one of its inputs, a state
// the plug-in does not take, a folder given as an input, an editor without an X display, an option
// the chosen format cannot honour, an append-only output file. Its outputs reach their files
// together, or none does and it says so.

#include "FileConditions.h"
#include "HostTestSupport.h"
#include "TestPaths.h"
#include "TestSupport.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstring>

#include <unistd.h>

extern char** environ;

using namespace tumbalo::host;

namespace
{
constexpr const char* oldContent = "old content";

juce::MemoryBlock contentOf (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    return data;
}

juce::StringArray shortRun (const juce::File& plugin, const juce::StringArray& more)
{
    juce::StringArray arguments { "--plugin", plugin.getFullPathName(), "--seconds", "0.1" };
    arguments.addArray (more);
    return arguments;
}
} // namespace

// Through a link too: by device and inode, before anything is loaded or read, with nothing written.
TEST_P (HostDeliverable, ToolRefusesAnOutputThatIsOneOfItsInputsAndLeavesTheInputAsItWas)
{
    TemporaryFolder temp;
    const auto plugin = temp.getFile (deliverable().getFileName());
    ASSERT_TRUE (deliverable().copyFileTo (plugin));

    const auto midi = temp.getFile ("in.mid");
    {
        juce::MidiMessageSequence track;
        track.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100), 0.0);
        track.addEvent (juce::MidiMessage::noteOff (1, 36), 96.0);
        juce::MidiFile file;
        file.setTicksPerQuarterNote (96);
        file.addTrack (track);
        juce::FileOutputStream stream (midi);
        ASSERT_TRUE (stream.openedOk() && file.writeTo (stream));
    }
    const auto state = temp.getFile ("state.bin");
    const auto saved = runTool (shortRun (plugin, { "--save-state", state.getFullPathName() }));
    ASSERT_EQ (saved.exitCode, 0) << saved.err;
    const auto xml = temp.getFile ("state.xml");
    ASSERT_TRUE (xml.replaceWithText ("<Tumbalo_SETTINGS/>"));
    const auto link = temp.getFile ("link.wav");
    ASSERT_TRUE (link.getFullPathName().isNotEmpty() && ::symlink (midi.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()) == 0);

    struct Case
    {
        const char* inputOption;
        juce::File input;
        const char* outputOption;
        juce::File output;
    };
    const Case cases[] {
        { "--plugin", plugin, "--out", plugin },
        { "--plugin", plugin, "--save-state", plugin },
        { "--midi", midi, "--out", midi },
        { "--midi", midi, "--out", link },
        { "--load-state", state, "--save-state", state },
        { "--load-state", state, "--out", state },
        { "--state-xml", xml, "--out", xml },
    };

    for (const auto& c : cases)
    {
        const auto before = contentOf (c.input);
        juce::StringArray more;
        if (juce::String (c.inputOption) != "--plugin")
            more.addArray ({ c.inputOption, c.input.getFullPathName() });
        more.addArray ({ c.outputOption, c.output.getFullPathName() });

        const auto run = runTool (shortRun (plugin, more));
        const auto what = juce::String (c.inputOption) + " " + c.input.getFileName() + " " + c.outputOption + " " + c.output.getFileName();
        EXPECT_EQ (run.exitCode, 2) << what << ": " << run.err;
        EXPECT_TRUE (run.err.contains (juce::String (c.outputOption) + " ")) << what << ": " << run.err;
        EXPECT_TRUE (run.err.contains ("is the file " + juce::String (c.inputOption) + " reads")) << what << ": " << run.err;
        EXPECT_TRUE (contentOf (c.input) == before) << what << ": the input was changed";
    }
    EXPECT_EQ (tumbalo::test::kindOfFile (link), "link");
}

// effSetChunk has no answer of its own: the VST2 deliverable says so when asked, as the CLAP one
// refuses the state, and the tool fails instead of rendering the default sound.
TEST_P (HostDeliverable, ToolFailsWhenThePluginRefusesTheState)
{
    TemporaryFolder temp;
    juce::MemoryBlock foreign, noise (4096);
    juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("SOMETHING_ELSE"), foreign);
    juce::Random (3).fillBitsRandomly (noise.getData(), noise.getSize());
    juce::MemoryBlock taken;
    juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("Tumbalo_SETTINGS"), taken);

    struct Case
    {
        const char* name;
        const juce::MemoryBlock* state;
        bool refused;
    };
    for (const auto& c : { Case { "another product's", &foreign, true }, Case { "random bytes", &noise, true }, Case { "ours", &taken, false } })
    {
        const auto stateFile = temp.getFile ("state.bin");
        const auto out = temp.getFile ("out.wav");
        out.deleteFile();
        ASSERT_TRUE (stateFile.replaceWithData (c.state->getData(), c.state->getSize()));

        const auto run = runTool (shortRun (deliverable(), { "--load-state", stateFile.getFullPathName(), "--out", out.getFullPathName() }));
        if (c.refused)
        {
            EXPECT_EQ (run.exitCode, 1) << c.name << ": " << run.err;
            EXPECT_TRUE (run.err.contains ("refused the state from " + stateFile.getFullPathName())) << c.name << ": " << run.err;
            EXPECT_FALSE (out.exists()) << c.name;
        }
        else
        {
            EXPECT_EQ (run.exitCode, 0) << c.name << ": " << run.err;
            EXPECT_TRUE (out.existsAsFile()) << c.name;
        }
    }
}

TEST_P (HostDeliverable, ToolSaysThatAFolderGivenAsAnInputIsAFolder)
{
    TemporaryFolder temp;
    const auto folder = temp.getFile ("given.bin");
    ASSERT_TRUE (folder.createDirectory().wasOk());
    const auto pluginFolder = temp.getFile ("Given" + deliverable().getFileExtension());
    ASSERT_TRUE (pluginFolder.createDirectory().wasOk());

    for (const auto* option : { "--midi", "--load-state", "--state-xml", "--plugin" })
    {
        const auto isPlugin = juce::String (option) == "--plugin";
        const auto run = runTool (shortRun (isPlugin ? pluginFolder : deliverable(), isPlugin ? juce::StringArray { "--out", temp.getFile ("o.wav").getFullPathName() }
                                                                                             : juce::StringArray { option, folder.getFullPathName(), "--out",
                                                                                                                   temp.getFile ("o.wav").getFullPathName() }));
        EXPECT_EQ (run.exitCode, 1) << option << ": " << run.err;
        EXPECT_TRUE (run.err.contains ((isPlugin ? pluginFolder : folder).getFullPathName() + " is a folder")) << option << ": " << run.err;
        EXPECT_FALSE (temp.getFile ("o.wav").exists()) << option;
    }
}

// Without a display no editor can open: the tool says that, before anything is loaded, and reports
// no X errors of a connection it never had.
TEST_P (HostDeliverable, ToolAskedForAnEditorWithoutAnXDisplaySaysThereIsNone)
{
    struct Case
    {
        const char* display;   // null: DISPLAY unset
        const char* cause;
    };
    for (const auto& c : { Case { nullptr, "DISPLAY is not set" }, Case { ":4093", "DISPLAY=\":4093\"" } })
    {
        std::vector<std::string> variables;
        for (auto** variable = environ; *variable != nullptr; ++variable)
            if (std::strncmp (*variable, "DISPLAY=", 8) != 0)
                variables.emplace_back (*variable);
        if (c.display != nullptr)
            variables.push_back (std::string ("DISPLAY=") + c.display);
        auto environment = tumbalo::test::pointersTo (variables);

        const auto run = runProgram ({ TUMBALO_RENDER_PATH, "--plugin", deliverable().getFullPathName().toStdString(), "--editor", "1", "--seconds", "0.1" },
                                     environment.data());
        EXPECT_EQ (run.exitCode, 1) << c.cause << ": " << run.err;
        EXPECT_TRUE (run.err.contains ("--editor needs an X display: there is none")) << run.err;
        EXPECT_TRUE (run.err.contains (c.cause)) << run.err;
        EXPECT_FALSE ((run.out + run.err).contains ("X errors")) << run.out << run.err;
    }
}

// The VST2 hosting agrees to every resize request the editor makes: a decline it cannot honour is
// a bad argument, refused before anything is written.
TEST (ToolHostResize, DecliningWithTheVst2DeliverableIsABadArgument)
{
    TemporaryFolder temp;
    const auto out = temp.getFile ("o.wav");
    const auto run = runTool ({ "--plugin", getVst2Deliverable().getFullPathName(), "--editor", "1", "--host-resize", "decline", "--out",
                                out.getFullPathName() });
    EXPECT_EQ (run.exitCode, 2) << run.err;
    EXPECT_TRUE (run.err.contains ("--host-resize decline works with CLAP only")) << run.err;
    EXPECT_FALSE (out.exists());
}

// An output that fails as it reaches its target (a full device) comes first: the other output is
// kept from its file, and the message says that nothing was written.
TEST_P (HostDeliverable, ToolWritesEveryOutputOrNoneAndSaysWhich)
{
    struct Case
    {
        const char* failing;
        const char* kept;
        const char* keptName;
    };
    for (const auto& c : { Case { "--save-state", "--out", "out.wav" }, Case { "--out", "--save-state", "state.bin" } })
    {
        TemporaryFolder temp;
        const auto kept = temp.getFile (c.keptName);
        ASSERT_TRUE (kept.replaceWithText (oldContent));

        const auto run = runTool (shortRun (deliverable(), { c.failing, "/dev/full", c.kept, kept.getFullPathName() }));
        EXPECT_EQ (run.exitCode, 1) << c.failing << ": " << run.err;
        EXPECT_TRUE (run.err.contains ("No space left on device")) << run.err;
        EXPECT_TRUE (run.err.contains ("(no output was written)")) << run.err;
        EXPECT_EQ (kept.loadFileAsString(), oldContent) << c.kept << " was written although " << c.failing << " failed";
        EXPECT_EQ (tumbalo::test::namesIn (temp.folder).joinIntoString (", "), c.keptName) << "left behind";
    }
}

// A file that may only be added to (chattr +a) is refused by name, not only by the system's words.
TEST_P (HostDeliverable, ToolSaysThatAnAppendOnlyOutputFileIsAppendOnly)
{
    TemporaryFolder temp;
    const auto out = temp.getFile ("out.wav");
    ASSERT_TRUE (out.replaceWithText (oldContent));
    if (tumbalo::test::setInodeFlag (out.getFullPathName(), FS_APPEND_FL, true) != 0)
        GTEST_SKIP() << "this file system or account cannot make a file append-only (chattr +a needs CAP_LINUX_IMMUTABLE)";

    const auto run = runTool (shortRun (deliverable(), { "--out", out.getFullPathName() }));
    tumbalo::test::setInodeFlag (out.getFullPathName(), FS_APPEND_FL, false);

    EXPECT_EQ (run.exitCode, 1) << run.err;
    EXPECT_TRUE (run.err.contains ("Operation not permitted (the file is append-only")) << run.err;
    EXPECT_EQ (out.loadFileAsString(), oldContent);
    EXPECT_EQ (tumbalo::test::namesIn (temp.folder).joinIntoString (", "), "out.wav") << "left behind";
}
