/*
 * Provides the helpers shared by the host tests. It lists the built deliverables, loads them
 * through HostedPlugin and drives them block by block against a playing transport. It also spawns
 * tumbalo-render with its output captured to temporary files, and parses the info text, WAV files
 * and edit reports the tool produces. Before any test runs, a global gtest environment prepares
 * the process for hosting editors and installs a logger that drops JUCE's messages; it removes the
 * logger at teardown. The parameterised HostDeliverable fixture is instantiated here once per
 * deliverable.
 */
#include "HostTestSupport.h"
#include "TestPaths.h"

#include "TestSupport.h"

#include "tools/render/TransportClock.h"
#include "tools/render/X11HostSupport.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

// The process's own environment, handed unchanged to the spawned tool by runToolWithBytes.
extern char** environ;

namespace tumbalo::host
{
namespace
{
// JUCE's VST2 host narrates every load; the test logs keep only what the tests say.
// The process is also made ready to host a plug-in's editor, as tumbalo-render's main does.
struct SilentLogger final : juce::Logger
{
    void logMessage (const juce::String&) override {}
};

struct HostProcessEnvironment final : ::testing::Environment
{
    void SetUp() override
    {
        X11HostSupport::prepareProcess();
        juce::Logger::setCurrentLogger (&logger);
    }
    void TearDown() override { juce::Logger::setCurrentLogger (nullptr); }
    SilentLogger logger;
};

// Registered during static initialisation, so SetUp runs before the first test in any file of the
// binary.
[[maybe_unused]] auto* const silenceEnvironment = ::testing::AddGlobalTestEnvironment (new HostProcessEnvironment());
} // namespace

std::vector<juce::File> getDeliverables()
{
    std::vector<juce::File> files;
    // The build lists deliverable paths in one string, separated by "|".
    for (const auto& path : juce::StringArray::fromTokens (TUMBALO_HOST_DELIVERABLES, "|", ""))
        files.emplace_back (path);
    return files;
}

juce::File getVst2Deliverable()
{
    for (const auto& file : getDeliverables())
        if (formatOf (file) == "VST2")
            return file;
    // An empty File when no deliverable ends in anything but .clap.
    return {};
}

juce::File getClapDeliverable()
{
    for (const auto& file : getDeliverables())
        if (formatOf (file) == "CLAP")
            return file;
    return {};
}

juce::String formatOf (const juce::File& deliverable)
{
    // Only the extension decides: every file not ending in .clap, an empty File included, counts
    // as VST2.
    return deliverable.hasFileExtension (".clap") ? "CLAP" : "VST2";
}

std::unique_ptr<HostedPlugin> load (const juce::File& deliverable)
{
    juce::String error;
    auto plugin = HostedPlugin::load (deliverable, error);
    if (plugin == nullptr)
        ADD_FAILURE() << "cannot load " << deliverable.getFullPathName() << ": " << error;
    return plugin;
}

juce::int64 processAndCountNonFinite (HostedPlugin& plugin, double sampleRate, int blockSize, int numChannels,
                                      juce::int64 numSamples, const juce::MidiBuffer& firstBlockMidi)
{
    const TransportClock clock (sampleRate, 120.0, 4, 4, true);
    juce::AudioBuffer<float> buffer (numChannels, blockSize);
    juce::MidiBuffer midi;
    juce::int64 nonFinite = 0;

    for (juce::int64 position = 0; position < numSamples; position += blockSize)
    {
        // The last block is shortened: 1000 samples in blocks of 256 give blocks of 256, 256, 256
        // and 232.
        const auto length = (int) juce::jmin ((juce::int64) blockSize, numSamples - position);
        // Aliases the first length samples of buffer's channels, so nothing is allocated per
        // block; clearing it gives the plug-in silent input each time.
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), numChannels, length);
        block.clear();
        midi.clear();
        if (position == 0)
            midi.addEvents (firstBlockMidi, 0, length, 0);

        plugin.process (block, midi, clock.at (position));

        for (int channel = 0; channel < numChannels; ++channel)
            for (int i = 0; i < length; ++i)
                if (! std::isfinite (block.getSample (channel, i)))
                    ++nonFinite;
    }

    return nonFinite;
}

ToolRun runTool (const juce::StringArray& arguments, const juce::StringArray& launcher)
{
    std::vector<std::string> bytes;
    for (const auto& argument : arguments)
        bytes.push_back (argument.toStdString());
    return runToolWithBytes (bytes, launcher);
}

ToolRun runToolWithBytes (const std::vector<std::string>& arguments, const juce::StringArray& launcher)
{
    std::vector<std::string> argv;
    for (const auto& part : launcher)
        argv.push_back (part.toStdString());
    argv.push_back (TUMBALO_RENDER_PATH);
    argv.insert (argv.end(), arguments.begin(), arguments.end());
    return runProgram (std::move (argv), environ);
}

ToolRun runProgram (std::vector<std::string> storage, char** environment)
{
    TemporaryFolder temp;
    const auto outFile = temp.getFile ("stdout.txt");
    const auto errFile = temp.getFile ("stderr.txt");

    auto argv = tumbalo::test::pointersTo (storage);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    // No input: an editor kept open until the input ends (--editor input) closes at once.
    posix_spawn_file_actions_addopen (&actions, 0, "/dev/null", O_RDONLY, 0);
    // Output goes to files in the temporary folder and is read back after the child exits, before
    // the folder is deleted on return.
    posix_spawn_file_actions_addopen (&actions, 1, outFile.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen (&actions, 2, errFile.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

    ToolRun run;
    pid_t pid = 0;
    // posix_spawn does not search PATH, so argv[0] must be a path to the program itself.
    const auto spawned = posix_spawn (&pid, argv[0], &actions, nullptr, argv.data(), environment);
    posix_spawn_file_actions_destroy (&actions);
    if (spawned != 0)
    {
        // exitCode keeps ToolRun's default of -1 to mark a program that never started.
        run.err = "cannot start " + juce::String (storage.front());
        return run;
    }

    int status = 0;
    // Retries when a signal interrupts the wait, so the status always belongs to the finished
    // child.
    while (waitpid (pid, &status, 0) < 0 && errno == EINTR) {}

    // A child killed by SIGSEGV (11) reports 139.
    run.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
    run.out = outFile.loadFileAsString();
    run.err = errFile.loadFileAsString();
    return run;
}

InfoRecords parseInfo (const juce::String& text)
{
    InfoRecords records;
    // Trimming the end keeps a final newline from yielding an empty line that would count as
    // malformed.
    for (const auto& line : juce::StringArray::fromLines (text.trimEnd()))
    {
        const auto fields = juce::StringArray::fromTokens (line, "\t", "");
        // A repeated key is appended to keys again, and its later value replaces the earlier one
        // in values.
        if (fields.size() == 2 && fields[0] != "parameter")
        {
            records.keys.push_back (fields[0]);
            records.values[fields[0]] = fields[1];
        }
        else if (fields.size() == 4 && fields[0] == "parameter")
        {
            juce::StringArray parameter (fields);
            // Drops the "parameter" tag, leaving ID, name and default.
            parameter.remove (0);
            records.parameters.push_back (parameter);
        }
        else
            records.malformedLines.add (line);
    }
    return records;
}

WavSummary readWavSummary (const juce::File& file)
{
    WavSummary summary;
    if (! file.existsAsFile())
        return summary;

    juce::WavAudioFormat wav;
    // The reader owns the stream and deletes it.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    if (reader == nullptr)
        return summary;

    // Readable from here on, even if the sample read below fails and peak stays 0.
    summary.readable = true;
    summary.sampleRate = reader->sampleRate;
    summary.numChannels = (int) reader->numChannels;
    summary.bitsPerSample = (int) reader->bitsPerSample;
    summary.lengthInSamples = reader->lengthInSamples;

    juce::AudioBuffer<float> samples ((int) reader->numChannels, (int) reader->lengthInSamples);
    if (reader->read (&samples, 0, (int) reader->lengthInSamples, 0, true, true))
        for (int channel = 0; channel < samples.getNumChannels(); ++channel)
            summary.peak = juce::jmax (summary.peak, samples.getMagnitude (channel, 0, samples.getNumSamples()));

    return summary;
}

TemporaryFolder::TemporaryFolder()
    : folder (tumbalo::test::createUniqueTemporaryFolder ("tumbalo-host-test"))
{
}

TemporaryFolder::~TemporaryFolder()
{
    // Removes the folder and everything the test wrote in it.
    folder.deleteRecursively();
}

std::string DeliverableName::operator() (const ::testing::TestParamInfo<juce::File>& info) const
{
    return formatOf (info.param).toStdString();
}

HostedPlugin::EditReports reportedEdits (const juce::String& output)
{
    // Stays -1 each unless a well-formed report line is found.
    HostedPlugin::EditReports edits { -1, -1, -1 };
    for (const auto& line : juce::StringArray::fromLines (output))
    {
        if (! line.startsWith ("Host edits: "))
            continue;

        const auto numbers = juce::StringArray::fromTokens (line.fromFirstOccurrenceOf (": ", false, false), ",", "");
        // A report with other than three comma-separated numbers is ignored; each valid later line
        // replaces the earlier one, so the last one wins.
        if (numbers.size() == 3)
            edits = { numbers[0].trim().getIntValue(), numbers[1].trim().getIntValue(), numbers[2].trim().getIntValue() };
    }
    return edits;
}
} // namespace tumbalo::host

// Every TEST_P of HostDeliverable, in every file of this folder, runs once per deliverable.
INSTANTIATE_TEST_SUITE_P (Deliverables, HostDeliverable, ::testing::ValuesIn (tumbalo::host::getDeliverables()),
                          tumbalo::host::DeliverableName());
