#include "RenderJob.h"

#include "EditorSession.h"
#include "MidiSchedule.h"
#include "OutputFile.h"
#include "PluginInfo.h"
#include "RenderSession.h"
#include "StateFile.h"
#include "X11HostSupport.h"

#include "framework/files/LinkFollower.h"

#include <cmath>
#include <ostream>
#include <thread>

#include <pthread.h>
#include <unistd.h>

namespace
{
int findParameterIndex (const HostedPlugin& plugin, const juce::String& id)
{
    for (int i = 0; i < plugin.getNumParameters(); ++i)
        if (plugin.getParameterInfo (i).id == id)
            return i;
    return -1;
}
} // namespace

RenderJob::RenderJob (const RenderOptions& renderOptions, std::ostream& outStream, std::ostream& errStream)
    : options (renderOptions), out (outStream), err (errStream), statusOut (&outStream)
{
}

HostedPlugin::HostOptions RenderJob::hostOptions() const
{
    HostedPlugin::HostOptions hostOptions;
    hostOptions.renderThreadIsAudioThread = options.renderThreadIsAudioThread;
    return hostOptions;
}

RenderJob::ExitStatus RenderJob::fail (ExitStatus status, const juce::String& message)
{
    err << "tumbalo-render: " << message << describeDelivered() << std::endl;
    return status;
}

juce::String RenderJob::describeDelivered() const
{
    // Said once any output is whole: a script must know which of its files are new.
    juce::StringArray written;
    bool anyWhole = false;
    for (const auto& [option, output] : namedOutputs())
        if (output != nullptr)
        {
            anyWhole = anyWhole || output->isPending() || output->wasDelivered();
            if (output->wasDelivered())
                written.add (juce::String (option) + " " + LinkFollower::printable (output->getTarget()));
        }

    if (! anyWhole)
        return {};
    return written.isEmpty() ? juce::String (" (no output was written)") : " (written all the same: " + written.joinIntoString (", ") + ")";
}

std::vector<std::pair<const char*, OutputFile*>> RenderJob::namedOutputs() const
{
    return { { "--out", outOutput.get() },
             { "--save-state", stateOutput.get() },
             { "--screenshot", screenshotOutput.get() },
             { "--screenshot's first picture", firstFrameOutput.get() } };
}

juce::Result RenderJob::deliverOutputs()
{
    // Devices and FIFOs first: a copy into them is what may still fail; a rename rarely does.
    for (const auto directly : { true, false })
        for (const auto& [option, output] : namedOutputs())
            if (output != nullptr && output->isWrittenDirectly() == directly)
                if (auto delivered = output->deliver(); delivered.failed())
                    return delivered;
    return juce::Result::ok();
}

RenderJob::ExitStatus RenderJob::openOutputs()
{
    struct Named
    {
        const char* option;
        std::string file;
        std::unique_ptr<OutputFile>* output;
        juce::int64 expectedSize;
    };
    // A WAV file's samples, at least, are known before the render (24-bit); the rest is not.
    const auto audioBytes = options.editorUntilInput ? 0 : options.getTotalSamples() * options.numChannels * 3;
    std::vector<Named> given;
    for (const auto& named : { Named { "--out", options.outFile, &outOutput, audioBytes }, Named { "--save-state", options.saveStateFile, &stateOutput, 0 },
                               Named { "--screenshot", options.screenshotFile, &screenshotOutput, 0 },
                               Named { "--screenshot's first picture", options.getFirstFrameFile(), &firstFrameOutput, 0 } })
        if (! named.file.empty())
            given.push_back (named);

    // An output over an input would destroy what the run reads (the plug-in itself, say).
    for (const auto& [inputOption, input] : { std::pair<const char*, juce::File> { "--plugin", options.plugin }, { "--midi", options.midiFile },
                                              { "--load-state", options.loadStateFile }, { "--state-xml", options.stateXmlFile } })
    {
        if (input == juce::File())
            continue;
        const auto inputIdentity = OutputFile::identity (input.getFullPathName().toStdString());
        for (const auto& named : given)
            if (! inputIdentity.empty() && inputIdentity == OutputFile::identity (named.file))
                return fail (badArguments, juce::String (named.option) + " " + LinkFollower::printable (named.file) + " is the file "
                                               + inputOption + " reads (" + input.getFullPathName() + "): an output never replaces an input");
    }

    // Two outputs into one file would leave only the last one's, however they were named.
    for (size_t i = 0; i < given.size(); ++i)
        for (size_t j = i + 1; j < given.size(); ++j)
            if (const auto identity = OutputFile::identity (given[i].file); ! identity.empty() && identity == OutputFile::identity (given[j].file))
                return fail (badArguments, juce::String (given[i].option) + " and " + given[j].option + " name the same file ("
                                               + LinkFollower::printable (given[i].file) + ", " + LinkFollower::printable (given[j].file)
                                               + "): each output needs a file of its own");

    // Every output that cannot be written fails now, not after the render and the editor's time.
    for (auto& named : given)
    {
        *named.output = std::make_unique<OutputFile> (named.file);
        (*named.output)->setExpectedSize (named.expectedSize);
        if (auto opened = (*named.output)->open (options.readerWaitSeconds); opened.failed())
            return fail (failed, opened.getErrorMessage());

        // Every output reaches its target at the end, together, or none does.
        (*named.output)->holdBack();

        // What the tool says of its work is no part of an output that is its standard output.
        if (OutputFile::isOpenAt (named.file, STDOUT_FILENO))
            statusOut = &err;
    }

    return succeeded;
}

RenderJob::ExitStatus RenderJob::run()
{
    juce::String error;

    // A baseline opens no X connection; an editor needs one, and is never promised without it.
    if (options.showsEditor() && ! options.editorBaseline)
        if (const auto why = X11HostSupport::whyNoDisplay(); why.isNotEmpty())
            return fail (failed, "--editor needs an X display: " + why);

    if (const auto opened = openOutputs(); opened != succeeded)
        return opened;

    auto plugin = HostedPlugin::load (options.plugin, error, hostOptions());
    if (plugin == nullptr)
        return fail (failed, error);

    if (options.infoOnly)
    {
        out << PluginInfo::describe (*plugin) << std::flush;
        return succeeded;
    }

    return render (*plugin);
}

RenderJob::ExitStatus RenderJob::render (HostedPlugin& plugin)
{
    std::vector<std::pair<int, double>> parameterValues;
    for (const auto& setting : options.parameters)
    {
        const auto index = findParameterIndex (plugin, setting.id);
        if (index < 0)
            return fail (badArguments, "--param " + setting.id + "=" + juce::String (setting.value) + ": the plug-in has no parameter with ID "
                                           + setting.id.quoted() + " (it has " + juce::String (plugin.getNumParameters()) + "; see --info)");
        parameterValues.emplace_back (index, setting.value);
    }

    std::vector<std::pair<int, double>> editorParameterValues;
    for (const auto& setting : options.editorParameters)
    {
        const auto index = findParameterIndex (plugin, setting.id);
        if (index < 0)
            return fail (badArguments, "--editor-param " + setting.id + ": the plug-in has no parameter with ID " + setting.id.quoted());
        editorParameterValues.emplace_back (index, setting.value);
    }

    MidiSchedule schedule;
    for (const auto& note : options.notes)
        schedule.addNote (note.startSample, note.noteNumber, note.lengthInSamples);

    if (options.midiFile != juce::File())
        if (auto result = schedule.addMidiFile (options.midiFile, options.sampleRate); result.failed())
            return fail (failed, result.getErrorMessage());

    juce::MemoryBlock state;
    if (options.loadStateFile != juce::File())
        if (auto result = StateFile::readChunk (options.loadStateFile, state); result.failed())
            return fail (failed, result.getErrorMessage());

    if (options.stateXmlFile != juce::File())
        if (auto result = StateFile::readXmlAsChunk (options.stateXmlFile, state); result.failed())
            return fail (failed, result.getErrorMessage());

    if (! plugin.prepare (options.sampleRate, options.blockSize, options.numChannels))
        return fail (failed, "The plug-in refused " + juce::String (options.numChannels) + " output channel(s) at "
                                 + juce::String (options.sampleRate) + " Hz with blocks of " + juce::String (options.blockSize));

    if (! state.isEmpty() && ! plugin.loadState (state))
        return fail (failed, "The plug-in refused the state from "
                                 + (options.loadStateFile != juce::File() ? options.loadStateFile : options.stateXmlFile).getFullPathName());

    for (const auto& [index, value] : parameterValues)
        plugin.setParameter (index, value);

    // The other instances get the same set-up as the first, and are released and destroyed
    // before it.
    std::vector<std::unique_ptr<HostedPlugin>> others;
    for (int i = 1; i < options.instances; ++i)
    {
        juce::String error;
        auto other = HostedPlugin::load (options.plugin, error, hostOptions());
        if (other == nullptr)
            return fail (failed, "Instance " + juce::String (i + 1) + ": " + error);

        if (! other->prepare (options.sampleRate, options.blockSize, options.numChannels)
            || (! state.isEmpty() && ! other->loadState (state)))
            return fail (failed, "Instance " + juce::String (i + 1) + " refused the set-up the first one took");

        for (const auto& [index, value] : parameterValues)
            other->setParameter (index, value);

        others.push_back (std::move (other));
    }

    for (auto& other : others)
        otherInstances.push_back (other.get());

    const auto result = play (plugin, schedule, editorParameterValues);

    for (auto& other : others)
        other->release();
    otherInstances.clear();
    others.clear();

    if (result != succeeded)
        return result;

    const auto edits = plugin.getEditReports();
    *statusOut << "Host edits: " << edits.values << " values, " << edits.gestureBegins << " gesture begins, "
        << edits.gestureEnds << " gesture ends" << std::endl;

    if (! options.saveStateFile.empty())
    {
        const auto savedState = plugin.saveState();
        if (savedState.isEmpty())
            err << "tumbalo-render: warning: the plug-in saved an empty state" << std::endl;

        if (auto saved = StateFile::write (*stateOutput, savedState); saved.failed())
            return fail (failed, saved.getErrorMessage());
    }

    if (auto delivered = deliverOutputs(); delivered.failed())
        return fail (failed, delivered.getErrorMessage());

    if (! options.outFile.empty())
        *statusOut << "Rendered " << renderedSamples << " samples (" << options.numChannels << " channel(s), " << options.sampleRate
            << " Hz) to " << LinkFollower::printable (options.outFile) << std::endl;

    plugin.release();
    return succeeded;
}

RenderJob::ExitStatus RenderJob::play (HostedPlugin& plugin, const MidiSchedule& schedule,
                                       const std::vector<std::pair<int, double>>& editorParameterValues)
{
    if (options.showsEditor())
    {
        // As in a host: the audio thread plays in real time while the message thread runs the
        // editor's window.
        std::atomic<bool> renderFinished { false }, stopRender { false };
        RenderProgress progress;
        juce::Result renderResult = juce::Result::ok();
        std::thread audio ([&]
        {
            // Named, so that measurements can tell the audio work from the editor's.
            pthread_setname_np (pthread_self(), "tumbalo-audio");
            renderResult = renderToFile (plugin, schedule, &stopRender, &progress);
            renderFinished = true;

            // A baseline's message loop has nothing to watch and no timer of its own: it sleeps
            // until this ends it, so that it costs what a host's idle loop costs.
            if (options.editorBaseline)
                juce::MessageManager::getInstance()->stopDispatchLoop();
        });

        EditorSession session (plugin, options, *statusOut, renderFinished, stopRender, progress);
        session.setHostChanges (editorParameterValues);
        session.setScreenshotOutputs (screenshotOutput.get(), firstFrameOutput.get());
        const auto editorResult = session.run();
        audio.join();

        *statusOut << "X errors: " << X11HostSupport::getErrorCount();
        if (X11HostSupport::getErrorCount() > 0)
            *statusOut << " (the first: " << X11HostSupport::describeFirstError() << ")";
        *statusOut << std::endl;
        if (editorResult.failed())
            return fail (failed, editorResult.getErrorMessage());
        if (renderResult.failed())
            return fail (failed, renderResult.getErrorMessage());
    }
    else if (auto result = renderToFile (plugin, schedule); result.failed())
    {
        return fail (failed, result.getErrorMessage());
    }

    return succeeded;
}

juce::Result RenderJob::renderToFile (HostedPlugin& plugin, const MidiSchedule& schedule, const std::atomic<bool>* stopFlag,
                                      RenderProgress* progress)
{
    const TransportClock clock (options.sampleRate, options.bpm, options.numerator, options.denominator, options.playing);
    RenderSession session (plugin, schedule, clock, options.blockSize, options.numChannels);
    session.playInRealTime (options.showsEditor());
    session.setStopFlag (stopFlag);
    session.setProgress (progress);
    session.setOtherInstances (otherInstances);
    // An editor driven from outside ends the render as it goes (EditorSession); this is only the bound.
    const auto totalSamples = options.editorUntilInput ? (juce::int64) std::llround (RenderOptions::maximumSeconds * options.sampleRate)
                                                       : options.getTotalSamples();

    if (options.outFile.empty())
        return session.render (totalSamples, nullptr);

    // Written whole before it reaches the target: a failed render leaves an existing file untouched.
    auto& output = *outOutput;
    auto stream = output.createStream();
    if (stream == nullptr)
        return output.getStatus();

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), options.sampleRate,
                                                                          (unsigned int) options.numChannels, 24, {}, 0));
    if (writer == nullptr)
        return output.getStatus().failed() ? output.getStatus()
                                            : juce::Result::fail ("Cannot make a 24-bit WAV writer for " + LinkFollower::printable (options.outFile));
    stream.release(); // the writer owns it now

    // A write that failed is told by its cause, not by the render that it stopped.
    if (auto result = session.render (totalSamples, writer.get()); result.failed())
        return output.getStatus().failed() ? output.getStatus() : result;

    writer.reset(); // completes the header

    // Whole and checked now; it reaches its target with the other outputs (deliverOutputs).
    if (auto committed = output.commit(); committed.failed())
        return committed;

    renderedSamples = session.getRenderedSamples();
    return juce::Result::ok();
}
