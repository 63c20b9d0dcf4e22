/*
 * Loads the first plug-in of a CLAP library and drives it through the CLAP lifecycle. load creates
 * and initialises the plug-in with its own ClapHost, and the constructor caches its extensions and
 * parameter list. prepare activates it and starts processing. process turns each block's MIDI,
 * queued parameter changes and transport into CLAP events and calls the plug-in; release and the
 * destructor undo these steps in reverse. Parameter changes are either queued under pendingLock
 * while active or flushed at once through params while inactive. Events the plug-in sends back are
 * counted as edit reports after each block or flush.
 */
#include "ClapHostedPlugin.h"

#include "ClapMemoryStreams.h"
#include "wrappers/clap/ClapParameterIds.h"

std::unique_ptr<HostedPlugin> loadClapPlugin (const juce::File& file, juce::String& error, const HostedPlugin::HostOptions& options)
{
    ClapHost::Options hostOptions;
    // Only renderThreadIsAudioThread is carried over; the other ClapHost options keep their
    // defaults.
    hostOptions.scopedThreadsAreAudioThreads = options.renderThreadIsAudioThread;
    return ClapHostedPlugin::load (file, error, hostOptions);
}

std::unique_ptr<ClapHostedPlugin> ClapHostedPlugin::load (const juce::File& file, juce::String& error, ClapHost::Options options)
{
    auto library = ClapLibrary::open (file, error);
    if (library == nullptr)
        return {};

    const auto& factory = library->factory();
    // Only the first plug-in the factory lists is used. On this and every later failure, the
    // returned-empty path destroys library, which deinitialises and unloads it.
    if (factory.getPluginCount (&factory) < 1)
    {
        error = "The library offers no plug-in";
        return {};
    }

    const auto* descriptor = factory.getPluginDescriptor (&factory, 0);
    if (descriptor == nullptr || descriptor->id == nullptr)
    {
        error = "The library's plug-in has no descriptor";
        return {};
    }

    // The host is made before the plug-in because createPlugin needs its struct. It is
    // heap-allocated so the hostData pointer stays valid when ownership moves into the new object.
    auto host = std::make_unique<ClapHost> (options);
    const auto* plugin = factory.createPlugin (&factory, host->get(), descriptor->id);
    if (plugin == nullptr)
    {
        error = "The factory did not create the plug-in";
        return {};
    }

    // The target is set before init, so pumped callbacks and timers are routed to this instance
    // from the start.
    host->setPlugin (plugin);

    if (! plugin->init (plugin))
    {
        // A plug-in whose init failed is destroyed here, because no object will own it. The host
        // is then freed before the library unloads, by reverse declaration order.
        plugin->destroy (plugin);
        error = "The plug-in's init failed";
        return {};
    }

    return std::unique_ptr<ClapHostedPlugin> (new ClapHostedPlugin (std::move (library), std::move (host), plugin));
}

ClapHostedPlugin::ClapHostedPlugin (std::unique_ptr<ClapLibrary> l, std::unique_ptr<ClapHost> h, const clapabi::Plugin* p)
    : library (std::move (l)), host (std::move (h)), plugin (p)
{
    // Extensions are queried once, and any of them may be null. With no params, parameterInfos
    // stays empty, so the index checks in the parameter methods never reach a null params.
    params = extension<clapabi::PluginParams> (clapabi::ids::params);
    state = extension<clapabi::PluginState> (clapabi::ids::state);
    portsConfig = extension<clapabi::PluginAudioPortsConfig> (clapabi::ids::audioPortsConfig);
    gui = extension<clapabi::PluginGui> (clapabi::ids::gui);

    if (params != nullptr)
    {
        const auto count = params->count (plugin);
        for (uint32_t i = 0; i < count; ++i)
        {
            clapabi::ParamInfo info {};
            // A parameter whose info cannot be read is skipped, so the indices used here can
            // differ from the plug-in's own.
            if (params->getInfo (plugin, i, &info))
                parameterInfos.push_back (info);
        }
    }
}

ClapHostedPlugin::~ClapHostedPlugin()
{
    // A host closes the editor before it deactivates and destroys the plug-in.
    closeEditor();
    release();
    // The plug-in is detached from the host before destroy, so a later pump cannot call into a
    // destroyed instance.
    host->setPlugin (nullptr);
    plugin->destroy (plugin);
}

template <typename Extension>
const Extension* ClapHostedPlugin::extension (const char* id) const
{
    return static_cast<const Extension*> (plugin->getExtension (plugin, id));
}

HostedPlugin::Identity ClapHostedPlugin::getIdentity() const
{
    const auto& d = *plugin->desc;
    return { "CLAP", d.name, d.vendor, d.id, d.version };
}

int ClapHostedPlugin::getNumParameters() const
{
    return (int) parameterInfos.size();
}

HostedPlugin::ParameterInfo ClapHostedPlugin::getParameterInfo (int index) const
{
    if (! juce::isPositiveAndBelow (index, getNumParameters()))
        return {};

    const auto& info = parameterInfos[(size_t) index];

    // The CLAP id is a hash of the parameter ID; the IDs are the indices as text.
    const auto byIndex = juce::String (index);
    // If hashing the index text gives the CLAP id, the index text is the ID. Otherwise the numeric
    // CLAP id is returned as text.
    const auto id = ClapParameterIds::forParameterId (byIndex) == info.id ? byIndex : juce::String (info.id);
    return { id, juce::String::fromUTF8 (info.name), info.defaultValue };
}

void ClapHostedPlugin::setParameter (int index, double normalisedValue)
{
    if (! juce::isPositiveAndBelow (index, getNumParameters()))
        return;

    const auto id = parameterInfos[(size_t) index].id;

    // While the plug-in is active, a change waits for the next process block. The lock orders
    // calls from other threads against process taking the queue.
    if (active)
    {
        const std::lock_guard<std::mutex> guard (pendingLock);
        pendingChanges.emplace_back (id, normalisedValue);
        return;
    }

    // An inactive plug-in takes parameter changes through a flush on the main thread.
    inputEvents.clear();
    // The change is the only event, at time 0. The output list is cleared so countEditReports sees
    // only what this flush sent back.
    inputEvents.addParamValue (0, id, normalisedValue);
    outputEvents.clear();
    params->flush (plugin, inputEvents.get(), outputEvents.get());
    countEditReports();
}

void ClapHostedPlugin::countEditReports() noexcept
{
    for (size_t i = 0; i < outputEvents.size(); ++i)
    {
        // Only core-space events count. A value, gesture begin or gesture end adds one to its
        // counter; other types are ignored.
        const auto& event = outputEvents[i];
        if (event.spaceId != clapabi::coreEventSpaceId)
            continue;

        if (event.type == clapabi::eventParamValue)
            ++reportedValues;
        else if (event.type == clapabi::eventParamGestureBegin)
            ++reportedGestureBegins;
        else if (event.type == clapabi::eventParamGestureEnd)
            ++reportedGestureEnds;
    }
}

HostedPlugin::EditReports ClapHostedPlugin::getEditReports() const
{
    return { reportedValues.load(), reportedGestureBegins.load(), reportedGestureEnds.load() };
}

double ClapHostedPlugin::getParameter (int index) const
{
    double value = 0.0;
    // An out-of-range index reads as 0.0. A failed getValue also leaves 0.0, because value is
    // initialised first.
    if (juce::isPositiveAndBelow (index, getNumParameters()))
        params->getValue (plugin, parameterInfos[(size_t) index].id, &value);

    return value;
}

bool ClapHostedPlugin::selectOutputConfiguration (int numOutputChannels)
{
    // A host offers only the output layouts the plug-in lists; without the list, stereo is all
    // that can be assumed.
    if (portsConfig == nullptr)
        return numOutputChannels == 2;

    for (uint32_t i = 0, n = portsConfig->count (plugin); i < n; ++i)
    {
        clapabi::AudioPortsConfig config {};
        // The first listed configuration whose main output has the requested channel count is
        // chosen, and the select result is returned. With no match, the method fails and so does
        // prepare.
        if (portsConfig->get (plugin, i, &config) && config.hasMainOutput
            && config.mainOutputChannelCount == (uint32_t) numOutputChannels)
            return portsConfig->select (plugin, config.id);
    }

    return false;
}

bool ClapHostedPlugin::prepare (double newSampleRate, int maximumBlockSize, int numOutputChannels)
{
    // prepare always starts from the inactive state, so preparing twice deactivates the first
    // activation before making the new one.
    release();

    if (! selectOutputConfiguration (numOutputChannels))
        return false;

    // The minimum frame count is 1 and the maximum is at least 1, so a zero or negative block size
    // still activates with a maximum of 1.
    if (! plugin->activate (plugin, newSampleRate, 1, (uint32_t) juce::jmax (1, maximumBlockSize)))
        return false;

    {
        // start_processing is an audio-thread call, so the scope marks this thread for its
        // duration. If it fails, the activation is undone and the plug-in is left inactive.
        const ClapHost::AudioThreadScope audioThread;
        if (! plugin->startProcessing (plugin))
        {
            plugin->deactivate (plugin);
            return false;
        }
    }

    // active is set last, so setParameter starts queueing only once processing has started.
    // steadyTime restarts at 0 on each prepare.
    sampleRate = newSampleRate;
    steadyTime = 0;
    active = true;
    return true;
}

clapabi::EventTransport ClapHostedPlugin::makeTransportEvent (const Transport& t, double rate)
{
    // Beat positions become fixed-point values: beats (1.5) is 1.5 × beatTimeFactor, rounded to
    // the nearest integer.
    const auto beats = [] (double value) { return (clapabi::BeatTime) std::llround (value * (double) clapabi::beatTimeFactor); };

    clapabi::EventTransport event {};
    event.header = { (uint32_t) sizeof (event), 0, clapabi::coreEventSpaceId, clapabi::eventTransport, 0 };
    event.flags = clapabi::transportHasTempo | clapabi::transportHasBeatsTimeline | clapabi::transportHasSecondsTimeline
                | clapabi::transportHasTimeSignature | (t.playing ? (uint32_t) clapabi::transportIsPlaying : 0u);
    event.songPosBeats = beats (t.ppqPosition);
    // Seconds come from samples and the rate: sample 88200 at 44100 Hz is 2 seconds, scaled by
    // secTimeFactor.
    event.songPosSeconds = (clapabi::SecTime) std::llround ((double) t.samplePosition / rate * (double) clapabi::secTimeFactor);
    event.tempo = t.bpm;
    event.barStart = beats (t.ppqPositionOfLastBarStart);

    // A bar is 4 × numerator / denominator quarter beats, so 6/8 gives 3. A zero or negative
    // denominator falls back to 4.
    const auto barLength = t.denominator > 0 ? 4.0 * t.numerator / t.denominator : 4.0;
    // The bar start divided by the bar length is rounded to the nearest integer: a bar start at 12
    // beats in 4/4 gives bar 3, counting from 0. A non-positive bar length gives bar 0.
    event.barNumber = barLength > 0.0 ? (int32_t) std::floor (t.ppqPositionOfLastBarStart / barLength + 0.5) : 0;
    // Negative signature parts are clamped to 0 before the narrowing cast.
    event.timeSigNumerator = (uint16_t) juce::jmax (0, t.numerator);
    event.timeSigDenominator = (uint16_t) juce::jmax (0, t.denominator);
    return event;
}

void ClapHostedPlugin::process (juce::AudioBuffer<float>& output, const juce::MidiBuffer& midi, const Transport& t)
{
    const auto numSamples = output.getNumSamples();

    // A plug-in that is not active is never called; the block is silence.
    if (! active)
    {
        output.clear();
        return;
    }

    inputEvents.clear();

    {
        const std::lock_guard<std::mutex> guard (pendingLock);
        // The swap takes every queued change in one short locked step. pendingChanges gets back
        // the previous block's emptied vector, so its capacity is reused.
        blockChanges.swap (pendingChanges);
    }

    // Queued changes go in at time 0, ahead of the MIDI, and the list keeps same-time events in
    // the order they were added.
    for (const auto& change : blockChanges)
        inputEvents.addParamValue (0, change.first, change.second);

    blockChanges.clear();

    for (const auto metadata : midi)
    {
        const auto message = metadata.getMessage();
        // Positions are clamped into the block: with 512 samples, 600 becomes 511 and a negative
        // position becomes 0.
        const auto time = (uint32_t) juce::jlimit (0, juce::jmax (0, numSamples - 1), metadata.samplePosition);

        if (message.isNoteOn())
            inputEvents.addNote (clapabi::eventNoteOn, time, message.getNoteNumber(), message.getFloatVelocity(), message.getChannel() - 1);
        else if (message.isNoteOff())
            inputEvents.addNote (clapabi::eventNoteOff, time, message.getNoteNumber(), message.getFloatVelocity(), message.getChannel() - 1);
        else if (message.getRawDataSize() <= 3 && ! message.isSysEx())
        {
            const auto* raw = message.getRawData();
            const auto size = message.getRawDataSize();
            inputEvents.addMidi (time, raw[0], size > 1 ? raw[1] : 0, size > 2 ? raw[2] : 0);
        }
    }

    const auto transportEvent = makeTransportEvent (t, sampleRate);

    clapabi::AudioBuffer audioOut {};
    // The plug-in writes straight into the output buffer; the cast only adapts the pointer type.
    // There is one output port and no audio input.
    audioOut.data32 = const_cast<float**> (output.getArrayOfWritePointers());
    audioOut.channelCount = (uint32_t) output.getNumChannels();

    clapabi::Process block {};
    block.steadyTime = steadyTime;
    block.framesCount = (uint32_t) numSamples;
    block.transport = &transportEvent;
    block.audioOutputs = &audioOut;
    block.audioOutputsCount = 1;
    block.inEvents = inputEvents.get();
    block.outEvents = outputEvents.get();

    // The list is cleared before the call, so the counts taken afterwards cover only this block.
    outputEvents.clear();
    {
        const ClapHost::AudioThreadScope audioThread;
        // On a process error the block is silenced rather than left with whatever the plug-in
        // wrote.
        if (plugin->process (plugin, &block) == clapabi::processError)
            output.clear();
    }

    countEditReports();

    // steadyTime advances by each block's length, so it counts samples since prepare.
    steadyTime += numSamples;
}

void ClapHostedPlugin::release()
{
    if (! active)
        return;

    {
        // stop_processing runs under the audio-thread scope, like start_processing. deactivate
        // then runs outside it, as a main-thread call.
        const ClapHost::AudioThreadScope audioThread;
        plugin->stopProcessing (plugin);
    }

    plugin->deactivate (plugin);
    active = false;
}

juce::MemoryBlock ClapHostedPlugin::saveState()
{
    ClapMemoryOutputStream stream;
    // A missing state extension or a failed save both give an empty block.
    if (state == nullptr || ! state->save (plugin, stream.get()))
        return {};

    return stream.getData();
}

bool ClapHostedPlugin::loadState (const juce::MemoryBlock& chunk)
{
    ClapMemoryInputStream stream (chunk);
    return state != nullptr && state->load (plugin, stream.get());
}

bool ClapHostedPlugin::openEditor (juce::String& error)
{
    // Opening again keeps the existing window and reports success.
    if (editorWindow != nullptr)
        return true;

    if (gui == nullptr)
    {
        error = "the plug-in has no gui extension";
        return false;
    }

    // The scale is whatever setEditorHost last set, or 0.0 before any call.
    editorWindow = ClapEditorWindow::open (*plugin, *gui, editorHostScale, error);
    return editorWindow != nullptr;
}

void ClapHostedPlugin::closeEditor()
{
    editorWindow.reset();
}

juce::Rectangle<int> ClapHostedPlugin::getEditorBounds() const
{
    return editorWindow != nullptr ? editorWindow->getBounds() : juce::Rectangle<int>();
}

juce::uint64 ClapHostedPlugin::getEditorWindowId() const
{
    return editorWindow != nullptr ? editorWindow->getWindowId() : 0;
}

bool ClapHostedPlugin::setEditorHost (double scale, bool acceptResize, juce::String&)
{
    // The scale takes effect at the next openEditor. The resize answer applies at once to later
    // requests.
    editorHostScale = scale;
    host->setResizeAnswer (acceptResize);
    return true;
}

juce::StringArray ClapHostedPlugin::takeEditorResizeRequests()
{
    juce::StringArray requests;
    for (const auto& request : host->takeResizeRequests())
        requests.add (juce::String (request.width) + "x" + juce::String (request.height) + (request.accepted ? " accepted" : " declined"));
    return requests;
}

bool ClapHostedPlugin::followEditorSize()
{
    const auto accepted = host->takeAcceptedResize();
    // The pending accepted size is taken even with no window open, and is then dropped. Each side
    // is capped at 32768 before narrowing to int.
    return editorWindow != nullptr && accepted.has_value()
        && editorWindow->followSize ((int) juce::jmin (accepted->first, 1u << 15), (int) juce::jmin (accepted->second, 1u << 15));
}
