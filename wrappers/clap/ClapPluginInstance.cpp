#include "wrappers/clap/ClapPluginInstance.h"

#include "wrappers/clap/ClapTrampoline.h"

#include "wrappers/clap/ClapEventTranslator.h"
#include "wrappers/clap/ClapStateTransfer.h"

namespace
{
const clapabi::Plugin pluginTemplate {
    nullptr,
    nullptr,
    [] (const clapabi::Plugin* p) { return callInstance<&ClapPluginInstance::init> (p); },
    [] (const clapabi::Plugin* p) { callInstance<&ClapPluginInstance::destroy> (p); },
    [] (const clapabi::Plugin* p, double rate, uint32_t minFrames, uint32_t maxFrames) { return callInstance<&ClapPluginInstance::activate> (p, rate, minFrames, maxFrames); },
    [] (const clapabi::Plugin* p) { callInstance<&ClapPluginInstance::deactivate> (p); },
    [] (const clapabi::Plugin* p) { return callInstance<&ClapPluginInstance::startProcessing> (p); },
    [] (const clapabi::Plugin* p) { callInstance<&ClapPluginInstance::stopProcessing> (p); },
    [] (const clapabi::Plugin* p) { callInstance<&ClapPluginInstance::reset> (p); },
    // An unknown plug-in pointer gives 0, which is the error status.
    [] (const clapabi::Plugin* p, const clapabi::Process* process) { return callInstance<&ClapPluginInstance::process> (p, process); },
    [] (const clapabi::Plugin* p, const char* id) { return callInstance<&ClapPluginInstance::getExtension> (p, id); },
    [] (const clapabi::Plugin* p) { callInstance<&ClapPluginInstance::onMainThread> (p); },
};
} // namespace

//==============================================================================
const clapabi::Plugin* ClapPluginInstance::create (const clapabi::Host* host, const clapabi::PluginDescriptor& descriptor, Environment environment)
{
    if (host == nullptr || host->getExtension == nullptr || host->requestCallback == nullptr
        || host->requestProcess == nullptr || host->requestRestart == nullptr || ! clapabi::isCompatible (host->clapVersion))
        return nullptr;

    if (! environment.createProcessor)
        return nullptr;

    auto* instance = new ClapPluginInstance (host, descriptor, std::move (environment));
    return &instance->plugin;
}

ClapPluginInstance* ClapPluginInstance::from (const clapabi::Plugin* plugin) noexcept
{
    return plugin != nullptr ? static_cast<ClapPluginInstance*> (plugin->pluginData) : nullptr;
}

ClapPluginInstance::ClapPluginInstance (const clapabi::Host* h, const clapabi::PluginDescriptor& descriptor, Environment env)
    : host (h), environment (std::move (env))
{
    plugin = pluginTemplate;
    plugin.desc = &descriptor;
    plugin.pluginData = this;
}

ClapPluginInstance::~ClapPluginInstance() = default;

template <typename Extension>
const Extension* ClapPluginInstance::hostExtension (const char* id) const
{
    return static_cast<const Extension*> (host->getExtension (host, id));
}

//==============================================================================
bool ClapPluginInstance::isMainThread() const
{
    if (hostThreadCheck != nullptr && hostThreadCheck->isMainThread != nullptr)
        return hostThreadCheck->isMainThread (host);

    return std::this_thread::get_id() == mainThreadId;
}

bool ClapPluginInstance::isAudioThread() const
{
    // Without the host's word there is no telling an audio thread from any other.
    if (hostThreadCheck != nullptr && hostThreadCheck->isAudioThread != nullptr)
        return hostThreadCheck->isAudioThread (host);

    return true;
}

bool ClapPluginInstance::refuse (const char* call, const char* reason) const
{
    return report (clapabi::logHostMisbehaving, call, reason);
}

bool ClapPluginInstance::report (int32_t severity, const char* call, const char* reason) const
{
    if (hostLog != nullptr && hostLog->log != nullptr)
        hostLog->log (host, severity, (juce::String ("Tumbalo refused ") + call + ": " + reason).toRawUTF8());

    return false;
}

bool ClapPluginInstance::readyOnMainThread (const char* call) const
{
    if (! initialised)
        return refuse (call, "the plug-in is not initialised");

    if (! isMainThread())
        return refuse (call, "called outside the main thread");

    return true;
}

void ClapPluginInstance::runOnMessageThread (std::function<void()> work)
{
    auto* messageManager = juce::MessageManager::getInstance();

    if (messageManager->isThisTheMessageThread())
    {
        work();
        return;
    }

    messageManager->callFunctionOnMessageThread ([] (void* w) -> void*
                                                 {
                                                     (*static_cast<std::function<void()>*> (w))();
                                                     return nullptr;
                                                 },
                                                 &work);
}

//==============================================================================
bool ClapPluginInstance::init()
{
    if (initialised)
        return refuse ("init", "the plug-in is already initialised");

    mainThreadId = std::this_thread::get_id();

    hostThreadCheck = hostExtension<clapabi::HostThreadCheck> (clapabi::ids::threadCheck);
    hostParams = hostExtension<clapabi::HostParams> (clapabi::ids::params);
    hostState = hostExtension<clapabi::HostState> (clapabi::ids::state);
    hostLatency = hostExtension<clapabi::HostLatency> (clapabi::ids::latency);
    hostGui = hostExtension<clapabi::HostGui> (clapabi::ids::gui);
    hostLog = hostExtension<clapabi::HostLog> (clapabi::ids::log);
    hostTimers = hostExtension<clapabi::HostTimerSupport> (clapabi::ids::timerSupport);
    hostFds = hostExtension<clapabi::HostPosixFdSupport> (clapabi::ids::posixFdSupport);

    if (! isMainThread())
        return refuse ("init", "called outside the main thread");

    if (environment.acquireMessageLoop)
    {
        messageLoop = environment.acquireMessageLoop();
        messageLoop->attach (this, { host, hostTimers, hostFds });
    }

    runOnMessageThread ([this] { processor = environment.createProcessor(); });

    if (processor == nullptr)
    {
        if (messageLoop != nullptr)
            messageLoop->detach (this);

        messageLoop.reset();
        return false;
    }

    // The main output starts as stereo; a host picks mono through the audio ports configurations.
    if (processor->getTotalNumOutputChannels() != 2)
        processor->setChannelLayoutOfBus (false, 0, juce::AudioChannelSet::stereo());

    parameters = std::make_unique<ClapParameterBridge> (*processor, static_cast<ClapParameterBridge::Owner&> (*this));
    processor->setPlayHead (&transport);
    initialised = true;
    return true;
}

void ClapPluginInstance::destroy()
{
    if (initialised && ! isMainThread())
    {
        refuse ("destroy", "called outside the main thread");
        return;
    }

    if (editor != nullptr)
        runOnMessageThread ([this] { editor.reset(); });

    // The host should have deactivated first; a clean stop costs less than a leaked instance.
    processing = false;

    if (active)
    {
        const juce::ScopedLock lock (processor->getCallbackLock());
        processor->releaseResources();
        active = false;
    }

    if (processor != nullptr)
    {
        runOnMessageThread ([this]
        {
            parameters.reset();
            processor->setPlayHead (nullptr);
            processor.reset();
        });
    }

    // Last of all: releasing the loop may shut JUCE down.
    if (messageLoop != nullptr)
        messageLoop->detach (this);

    messageLoop.reset();
    delete this;
}

bool ClapPluginInstance::activate (double sampleRate, uint32_t minFrames, uint32_t maxFrames)
{
    if (! readyOnMainThread ("activate"))
        return false;

    if (active)
        return refuse ("activate", "the plug-in is already active");

    if (! std::isfinite (sampleRate) || sampleRate <= 0.0 || maxFrames == 0 || minFrames > maxFrames)
        return refuse ("activate", "the sample rate or block sizes are out of range");

    preparedBlockSize = (int) juce::jmin ((uint32_t) largestPreparedBlock, maxFrames);
    preparedSampleRate = sampleRate;

    transport.prepare (sampleRate);
    translator.reset();
    ClapEventTranslator::prepare (midi);
    scratch.setSize (2, preparedBlockSize, false, true, true);

    const auto latencyBefore = processor->getLatencySamples();

    {
        const juce::ScopedLock lock (processor->getCallbackLock());
        processor->setRateAndBufferSizeDetails (sampleRate, preparedBlockSize);
        processor->prepareToPlay (sampleRate, preparedBlockSize);
    }

    // Activation is the one time the host may hear of a new latency; a change reported while
    // preparing needs no restart afterwards.
    if ((pendingMainThreadWork.fetch_and (~(uint32_t) latencyChanged) & latencyChanged) != 0
        || processor->getLatencySamples() != latencyBefore)
    {
        if (hostLatency != nullptr && hostLatency->changed != nullptr)
            hostLatency->changed (host);
    }

    active = true;
    return true;
}

void ClapPluginInstance::deactivate()
{
    if (! readyOnMainThread ("deactivate"))
        return;

    if (! active)
    {
        refuse ("deactivate", "the plug-in is not active");
        return;
    }

    processing = false;

    const juce::ScopedLock lock (processor->getCallbackLock());
    processor->releaseResources();
    active = false;
}

bool ClapPluginInstance::startProcessing()
{
    if (! active || processing || ! isAudioThread())
        return false;

    processing = true;
    return true;
}

void ClapPluginInstance::stopProcessing()
{
    if (processing && isAudioThread())
        processing = false;
}

void ClapPluginInstance::reset()
{
    if (! active || ! isAudioThread())
        return;

    const juce::ScopedLock lock (processor->getCallbackLock());
    processor->reset();
    translator.reset();
}

//==============================================================================
void ClapPluginInstance::BlockEvents::startBlock (const clapabi::EventTransport* blockTransport) noexcept
{
    transport = blockTransport;
    transportSince = 0;
    rangeStart = 0;
}

void ClapPluginInstance::BlockEvents::applyParamValue (const clapabi::EventParamValue& event) noexcept
{
    instance.parameters->applyParamValue (event);
}

void ClapPluginInstance::BlockEvents::transportChanged (const clapabi::EventTransport& event) noexcept
{
    latest = event;
    transport = &latest;
    transportSince = rangeStart;
}

void ClapPluginInstance::BlockEvents::chokeNotes (int channel, int key) noexcept
{
    if (instance.environment.chokeNotes)
    {
        instance.environment.chokeNotes (*instance.processor, channel, key);
        return;
    }

    // Without a way to cut voices, a choke releases the notes: never as a controller message, which
    // the processor could take for a learned controller.
    const int firstChannel = channel < 0 ? 0 : channel, lastChannel = channel < 0 ? 15 : channel;
    const int firstKey = key < 0 ? 0 : key, lastKey = key < 0 ? 127 : key;

    for (int c = firstChannel; c <= lastChannel; ++c)
        for (int k = firstKey; k <= lastKey; ++k)
            ClapEventTranslator::addNoteOff (instance.midi, 0, c, k);
}

//==============================================================================
int32_t ClapPluginInstance::process (const clapabi::Process* p)
{
    if (p == nullptr || ! active || ! processing || ! isAudioThread())
        return clapabi::processError;

    juce::ScopedNoDenormals noDenormals;
    const juce::ScopedLock lock (processor->getCallbackLock());
    const ClapParameterBridge::ScopedRendering rendering (*parameters);

    const auto frames = p->framesCount;
    blockEvents.startBlock (p->transport);
    uint32_t nextEvent = 0;

    if (frames == 0)
    {
        midi.clear();
        translator.translate (p->inEvents, 0, {}, midi, blockEvents);
    }

    for (uint32_t start = 0; start < frames;)
    {
        const auto limit = start + juce::jmin ((uint32_t) preparedBlockSize, frames - start);

        midi.clear();
        blockEvents.startRange (start);
        const auto consumed = translator.translate (p->inEvents, nextEvent, { start, limit, limit >= frames }, midi, blockEvents);
        nextEvent = consumed.nextEvent;

        transport.update (blockEvents.transport, blockEvents.transportAge (start));
        renderRange (*p, start, (int) (consumed.endSample - start));
        start = consumed.endSample;
    }

    midi.clear();
    flushRequested = false;
    parameters->drainTo (p->outEvents);
    return clapabi::processContinue;
}

void ClapPluginInstance::renderInto (juce::AudioBuffer<float>& buffer) noexcept
{
    if (processor->isSuspended())
    {
        buffer.clear();
        return;
    }

    processor->processBlock (buffer, midi);
}

void ClapPluginInstance::renderRange (const clapabi::Process& p, uint32_t start, int numSamples) noexcept
{
    const auto needed = juce::jlimit (0, 2, processor->getTotalNumOutputChannels());
    const auto* out = p.audioOutputsCount > 0 ? p.audioOutputs : nullptr;

    const auto hostChannels = out != nullptr ? (int) out->channelCount : 0;
    bool direct = out != nullptr && out->data32 != nullptr && hostChannels == needed && needed > 0;

    for (int c = 0; direct && c < needed; ++c)
        direct = out->data32[c] != nullptr;

    if (direct)
    {
        float* channels[2] = {};
        for (int c = 0; c < needed; ++c)
            channels[c] = out->data32[c] + start;

        hostView.setDataToReferTo (channels, needed, numSamples);
        renderInto (hostView);
    }
    else
    {
        // Wrong channel count, 64-bit buffers or no buffer at all: render aside, then copy what fits.
        scratch.setSize (juce::jmax (1, needed), numSamples, false, false, true);
        scratch.clear();

        if (needed > 0)
            renderInto (scratch);

        for (int c = 0; out != nullptr && c < hostChannels; ++c)
        {
            const auto* source = scratch.getReadPointer (needed > 0 ? juce::jmin (c, needed - 1) : 0);

            if (out->data32 != nullptr && out->data32[c] != nullptr)
                juce::FloatVectorOperations::copy (out->data32[c] + start, source, numSamples);
            else if (out->data64 != nullptr && out->data64[c] != nullptr)
                for (int i = 0; i < numSamples; ++i)
                    out->data64[c][start + (uint32_t) i] = (double) source[i];
        }
    }

    // Ports we never declared stay silent.
    for (uint32_t port = 1; port < p.audioOutputsCount; ++port)
    {
        const auto& extra = p.audioOutputs[port];
        for (uint32_t c = 0; c < extra.channelCount; ++c)
            if (extra.data32 != nullptr && extra.data32[c] != nullptr)
                juce::FloatVectorOperations::clear (extra.data32[c] + start, numSamples);
    }
}

//==============================================================================
void ClapPluginInstance::flushParams (const clapabi::InputEvents* in, const clapabi::OutputEvents* out)
{
    if (! initialised)
        return;

    if (active ? ! isAudioThread() : ! isMainThread())
    {
        refuse ("params.flush", "called on the wrong thread");
        return;
    }

    const juce::ScopedLock lock (processor->getCallbackLock());
    const ClapParameterBridge::ScopedRendering rendering (*parameters);
    ClapEventTranslator::applyParamValues (in, *parameters);
    flushRequested = false;
    parameters->drainTo (out);
}

void ClapPluginInstance::parametersNeedFlush()
{
    if (flushRequested.exchange (true))
        return;

    if (hostParams != nullptr && hostParams->requestFlush != nullptr)
        hostParams->requestFlush (host);
    else
        host->requestProcess (host);
}

void ClapPluginInstance::processorChanged (const juce::AudioProcessorListener::ChangeDetails& details)
{
    uint32_t work = 0;
    work |= details.parameterInfoChanged ? (uint32_t) rescanParameterInfo : 0u;
    work |= details.nonParameterStateChanged ? (uint32_t) markStateDirty : 0u;
    work |= details.latencyChanged ? (uint32_t) latencyChanged : 0u;

    if (work != 0)
    {
        pendingMainThreadWork.fetch_or (work);
        host->requestCallback (host);
    }
}

void ClapPluginInstance::onMainThread()
{
    if (! initialised || ! isMainThread())
        return;

    const auto work = pendingMainThreadWork.exchange (0);

    if ((work & rescanParameterInfo) != 0 && hostParams != nullptr && hostParams->rescan != nullptr)
        hostParams->rescan (host, clapabi::paramRescanInfo | clapabi::paramRescanText);

    if ((work & markStateDirty) != 0 && hostState != nullptr && hostState->markDirty != nullptr)
        hostState->markDirty (host);

    // The host may hear of a new latency only while it activates the plug-in: an active one asks
    // for a restart; an inactive one reports it at its next activation, where the host reads it.
    if ((work & latencyChanged) != 0)
    {
        if (active)
            host->requestRestart (host);
        else
            pendingMainThreadWork.fetch_or (latencyChanged);
    }
}

//==============================================================================
bool ClapPluginInstance::saveState (const clapabi::OStream* stream)
{
    if (! readyOnMainThread ("state.save"))
        return false;

    juce::MemoryBlock chunk;
    runOnMessageThread ([this, &chunk] { processor->getStateInformation (chunk); });
    return ClapStateTransfer::writeAll (stream, chunk.getData(), chunk.getSize());
}

bool ClapPluginInstance::loadState (const clapabi::IStream* stream)
{
    if (! readyOnMainThread ("state.load"))
        return false;

    juce::MemoryBlock incoming;
    if (! ClapStateTransfer::readAll (stream, incoming))
        return report (clapabi::logError, "state.load", "the stream could not be read");

    bool applied = false;

    runOnMessageThread ([this, &incoming, &applied]
    {
        juce::MemoryBlock current;
        processor->getStateInformation (current);

        if (! ClapStateTransfer::isAcceptable (incoming, current))
            return;

        // The host knows the state it is restoring: the parameter changes are not reported back.
        parameters->setReportingSuspended (true);
        processor->setStateInformation (incoming.getData(), (int) incoming.getSize());
        parameters->setReportingSuspended (false);
        applied = true;
    });

    // A damaged or foreign state is the data's fault, not the host's.
    if (! applied)
        return report (clapabi::logError, "state.load", "the state is empty, truncated or not this plug-in's");

    if (hostParams != nullptr && hostParams->rescan != nullptr)
        hostParams->rescan (host, clapabi::paramRescanValues);

    return true;
}

uint32_t ClapPluginInstance::latency() const
{
    if (! initialised)
        return 0;

    return (uint32_t) juce::jmax (0, processor->getLatencySamples());
}

uint32_t ClapPluginInstance::tail() const
{
    if (! initialised)
        return 0;

    const auto seconds = processor->getTailLengthSeconds();
    if (! (seconds > 0.0))
        return 0;

    const auto samples = seconds * (preparedSampleRate > 0.0 ? preparedSampleRate : 44100.0);
    return samples >= (double) INT32_MAX ? (uint32_t) INT32_MAX : (uint32_t) std::ceil (samples);
}

//==============================================================================
void ClapPluginInstance::onTimer (clapabi::ClapId timerId)
{
    if (initialised && messageLoop != nullptr && isMainThread())
        messageLoop->onTimer (this, timerId);
}

void ClapPluginInstance::onFd (int fd, uint32_t flags)
{
    if (initialised && messageLoop != nullptr && isMainThread())
        messageLoop->onFd (this, fd, flags);
}
