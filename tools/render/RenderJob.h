#pragma once

#include "HostedPlugin.h"
#include "RenderOptions.h"

#include "OutputFile.h"

#include <atomic>
#include <iosfwd>
#include <memory>
#include <vector>

/**
    One run of tumbalo-render for checked options: load the deliverable, then either describe it
    (--info) or prepare it, restore state, set parameters, render to the WAV file and save the state.
    No output names an input. Every output is made whole first and reaches its target only once
    all of them are: a failure leaves every target as it was, or says which were written.

    Messages for the user go to out (results) and err (problems); the return value is the tool's
    exit status. What the tool says of its work ("Rendered ...", "Host edits ...", the editor's
    lines) goes to err instead when an output is the tool's standard output, so that it stays out
    of the file (--out /dev/stdout | another program); --info's description stays on out.

    Threads: message thread; rendering happens on it too, except while the editor is shown
    (--editor): then a thread of its own plays the render in real time, as a host's audio thread does.
*/
class RenderJob
{
public:
    enum ExitStatus
    {
        succeeded = 0,
        failed = 1,
        badArguments = 2
    };

    RenderJob (const RenderOptions& options, std::ostream& out, std::ostream& err);

    ExitStatus run();

private:
    /** Says what failed, and which outputs were written all the same (or that none was) once any
        of them was whole. */
    ExitStatus fail (ExitStatus status, const juce::String& message);
    juce::String describeDelivered() const;
    std::vector<std::pair<const char*, OutputFile*>> namedOutputs() const;
    /** Every output that is whole into its target, devices and FIFOs first. */
    juce::Result deliverOutputs();
    /** Before the plug-in loads: every output named twice is refused, every one opened (checked). */
    ExitStatus openOutputs();
    HostedPlugin::HostOptions hostOptions() const;
    ExitStatus render (HostedPlugin& plugin);
    /** Plays the prepared instances: in real time beside the editor's window, or as fast as it goes. */
    ExitStatus play (HostedPlugin& plugin, const class MidiSchedule& schedule,
                     const std::vector<std::pair<int, double>>& editorParameterValues);
    juce::Result renderToFile (HostedPlugin& plugin, const class MidiSchedule& schedule, const std::atomic<bool>* stopFlag = nullptr,
                               struct RenderProgress* progress = nullptr);

    const RenderOptions& options;
    std::ostream& out;
    std::ostream& err;
    // Where what the tool says of its work goes: out, or err when an output is standard output.
    std::ostream* statusOut;
    // The instances after the first (--instances), while render runs.
    std::vector<HostedPlugin*> otherInstances;
    // The outputs given, opened before the plug-in loads and delivered together at the end.
    std::unique_ptr<OutputFile> outOutput, stateOutput, screenshotOutput, firstFrameOutput;
    juce::int64 renderedSamples = 0;
};
