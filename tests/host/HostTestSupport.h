#pragma once

#include "tools/render/HostedPlugin.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace tumbalo::host
{
/** Every deliverable built in this tree: Tumbalo.so, and Tumbalo.clap once its target exists. */
std::vector<juce::File> getDeliverables();
juce::File getVst2Deliverable();
juce::File getClapDeliverable();   // a non-existent file while the CLAP target is not built

/** "VST2" or "CLAP", from the file ending. */
juce::String formatOf (const juce::File& deliverable);

/** Loads through the hosting classes; on failure the test fails with the host's reason. */
std::unique_ptr<HostedPlugin> load (const juce::File& deliverable);

/** Processes numSamples in blocks of blockSize with a playing transport at 120 bpm, and says
    how many output samples were not finite numbers. */
juce::int64 processAndCountNonFinite (HostedPlugin& plugin, double sampleRate, int blockSize, int numChannels,
                                      juce::int64 numSamples, const juce::MidiBuffer& firstBlockMidi = {});

struct ToolRun
{
    int exitCode = -1;
    juce::String out;
    juce::String err;
};

/** Runs the built tumbalo-render with these arguments and waits for it; with a launcher (an absolute
    program path and its arguments), through that program. */
ToolRun runTool (const juce::StringArray& arguments, const juce::StringArray& launcher = {});

/** The same with arguments of any bytes (a file name need not be UTF-8, a juce::String is). */
ToolRun runToolWithBytes (const std::vector<std::string>& arguments, const juce::StringArray& launcher = {});

/** Runs a program (argv[0] its path) with no input and the given environment, waits for it, and
    collects what it wrote; a crash is reported as 128 + the signal, as a shell does. */
ToolRun runProgram (std::vector<std::string> argv, char** environment);

/** The records of `tumbalo-render --info`: the header values by key, and the parameter lines. */
struct InfoRecords
{
    std::vector<juce::String> keys;          // in the order printed
    std::map<juce::String, juce::String> values;
    std::vector<juce::StringArray> parameters; // ID, name, default
    juce::StringArray malformedLines;
};

InfoRecords parseInfo (const juce::String& text);

struct WavSummary
{
    bool readable = false;
    double sampleRate = 0.0;
    int numChannels = 0;
    int bitsPerSample = 0;
    juce::int64 lengthInSamples = 0;
    float peak = 0.0f;   // the largest magnitude of any sample
};

WavSummary readWavSummary (const juce::File& file);

/** A fresh folder under the temporary folder, removed with its contents afterwards. */
struct TemporaryFolder
{
    TemporaryFolder();
    ~TemporaryFolder();
    juce::File getFile (const juce::String& name) const { return folder.getChildFile (name); }

    juce::File folder;
};

/** Puts the process's data folder back when it goes, so that what a test stores there (settings, a
    window size) reaches no later test of the same process. */
struct KeepDataFolder
{
    ~KeepDataFolder() { ::setenv ("XDG_DATA_HOME", saved.toRawUTF8(), 1); }
    const juce::String saved = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});
};

/** A host's report of the plug-in's edits, the last line "Host edits: V values, B gesture begins,
    E gesture ends" (tumbalo-render and the bare host both print it); -1 each when there is none. */
HostedPlugin::EditReports reportedEdits (const juce::String& output);

/** Names a parameterised test after the format of its deliverable. */
struct DeliverableName
{
    std::string operator() (const ::testing::TestParamInfo<juce::File>& info) const;
};
} // namespace tumbalo::host

namespace juce
{
/** Failure messages name a deliverable by its path. */
inline void PrintTo (const File& file, std::ostream* stream)
{
    *stream << file.getFullPathName();
}
} // namespace juce

/** The fixture of every test that runs once per deliverable. */
class HostDeliverable : public ::testing::TestWithParam<juce::File>
{
protected:
    juce::File deliverable() const { return GetParam(); }
    juce::String format() const { return tumbalo::host::formatOf (GetParam()); }
};
