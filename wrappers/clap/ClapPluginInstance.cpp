/*
 * Connects a JUCE AudioProcessor to the CLAP plug-in interface and carries it through its
 * lifecycle. create checks the host and allocates an instance whose Plugin record, copied from
 * pluginTemplate, points back to it, so each host call reaches a member through callInstance. init
 * (main thread) collects host extensions, attaches the optional message loop, builds the processor
 * on the message thread and then the parameter bridge and play head. activate prepares under the
 * processor's callback lock, startProcessing and stopProcessing only toggle a flag, deactivate
 * releases resources, and destroy tears everything down and deletes the instance. Work noticed on
 * other threads is left as pendingMainThreadWork bits plus a host requestCallback.
 */
#include "wrappers/clap/ClapPluginInstance.h"

#include "wrappers/clap/ClapTrampoline.h"

#include "wrappers/clap/ClapEventTranslator.h"

namespace
{
// The two leading nulls stay null only in the template; the constructor fills desc and pluginData
// on each instance's copy.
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
    // Each of these four host calls is used here or in the extensions, so a host lacking one, or
    // with an incompatible version, gets nullptr and no instance.
    if (host == nullptr || host->getExtension == nullptr || host->requestCallback == nullptr
        || host->requestProcess == nullptr || host->requestRestart == nullptr || ! clapabi::isCompatible (host->clapVersion))
        return nullptr;

    if (! environment.createProcessor)
        return nullptr;

    // The instance owns itself: nothing else deletes it, and destroy ends with delete this.
    auto* instance = new ClapPluginInstance (host, descriptor, std::move (environment));
    return &instance->plugin;
}

ClapPluginInstance* ClapPluginInstance::from (const clapabi::Plugin* plugin) noexcept
{
    // pluginData is set to the instance in the constructor, so this cast is exact for records made
    // by create.
    return plugin != nullptr ? static_cast<ClapPluginInstance*> (plugin->pluginData) : nullptr;
}

ClapPluginInstance::ClapPluginInstance (const clapabi::Host* h, const clapabi::PluginDescriptor& descriptor, Environment env)
    : host (h), environment (std::move (env))
{
    // The template is copied before the two per-instance fields are patched, so later assignments
    // override its nulls.
    plugin = pluginTemplate;
    plugin.desc = &descriptor;
    plugin.pluginData = this;
}

ClapPluginInstance::~ClapPluginInstance() = default;

template <typename Extension>
const Extension* ClapPluginInstance::hostExtension (const char* id) const
{
    // The host returns null for an extension it lacks; every use here tests the pointer and the
    // needed function before calling.
    return static_cast<const Extension*> (host->getExtension (host, id));
}

//==============================================================================
bool ClapPluginInstance::isMainThread() const
{
    // The host's own answer wins when offered; otherwise the id recorded in init is compared.
    // Before init that id is default-constructed and matches no thread, so the answer is false.
    if (hostThreadCheck != nullptr && hostThreadCheck->isMainThread != nullptr)
        return hostThreadCheck->isMainThread (host);

    return std::this_thread::get_id() == mainThreadId;
}

void ClapPluginInstance::checkAudioThread() noexcept
{
    // The host's thread-check is its own debugging aid, not a gate: some hosts render an offline
    // export on a thread they do not call an audio thread, and refusing that work would export
    // silence. A host that says so hears of it once, from the main thread (no logging here).
    if (foreignAudioThreadNoted.load (std::memory_order_relaxed)
        || hostThreadCheck == nullptr || hostThreadCheck->isAudioThread == nullptr
        || hostThreadCheck->isAudioThread (host))
        return;

    // The relaxed load above only skips work; exchange makes sure that when two threads race past
    // it, just one posts the report.
    if (! foreignAudioThreadNoted.exchange (true))
    {
        pendingMainThreadWork.fetch_or (reportForeignAudioThread);
        host->requestCallback (host);
    }
}

bool ClapPluginInstance::refuse (const char* call, const char* reason) const
{
    // Always false, so a caller can write "return refuse (...)" and log and fail in one step.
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
    // Initialisation is checked before the thread, so a call before init logs that reason even
    // when it also comes from a wrong thread.
    if (! initialised)
        return refuse (call, "the plug-in is not initialised");

    if (! isMainThread())
        return refuse (call, "called outside the main thread");

    return true;
}

void ClapPluginInstance::runOnMessageThread (std::function<void()> work)
{
    auto* messageManager = juce::MessageManager::getInstance();

    // On the message thread the work runs directly. Otherwise JUCE's callFunctionOnMessageThread
    // blocks until it is done, which keeps locals captured by reference valid and makes passing
    // &work as a raw pointer workable.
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
    // A second init is refused and changes nothing, since every field below is still set from the
    // first.
    if (initialised)
        return refuse ("init", "the plug-in is already initialised");

    // Recorded before the check at 662, so when the host offers no thread-check that check
    // compares this thread with itself and always passes.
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

    // The message loop is optional; without acquireMessageLoop the processor relies on whatever
    // message thread JUCE already has.
    if (environment.acquireMessageLoop)
    {
        messageLoop = environment.acquireMessageLoop();
        messageLoop->attach (this, { host, hostTimers, hostFds });
    }

    // JUCE objects are built on the message thread; runOnMessageThread blocks, so processor is set
    // when the next line reads it.
    runOnMessageThread ([this] { processor = environment.createProcessor(); });

    // On failure only the loop is undone; initialised stays false, so every later main-thread call
    // is refused.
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

    // The bridge reaches back to this instance only through the Owner interface, for flush
    // requests and processor changes.
    parameters = std::make_unique<ClapParameterBridge> (*processor, static_cast<ClapParameterBridge::Owner&> (*this));
    processor->setPlayHead (&transport);
    // Set last, so a partly built instance never passes readyOnMainThread.
    initialised = true;
    return true;
}

void ClapPluginInstance::destroy()
{
    // Before init no thread was recorded, so destroy is then accepted from any thread.
    if (initialised && ! isMainThread())
    {
        refuse ("destroy", "called outside the main thread");
        return;
    }

    if (editor != nullptr)
        runOnMessageThread ([this] { editor.reset(); });

    // The host should have deactivated first; a clean stop costs less than a leaked instance.
    processing = false;

    // Releasing under the callback lock keeps it from overlapping a render still holding that
    // lock.
    if (active)
    {
        const juce::ScopedLock lock (processor->getCallbackLock());
        processor->releaseResources();
        active = false;
    }

    if (processor != nullptr)
    {
        // The bridge keeps a reference to the processor, so it is reset before the processor; both
        // go on the message thread where JUCE objects live.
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
    // Nothing may touch a member after this line.
    delete this;
}

bool ClapPluginInstance::activate (double sampleRate, uint32_t minFrames, uint32_t maxFrames)
{
    if (! readyOnMainThread ("activate"))
        return false;

    if (active)
        return refuse ("activate", "the plug-in is already active");

    // For example a NaN or zero rate, maxFrames 0, or minFrames 64 with maxFrames 32 are all
    // refused before anything is prepared.
    if (! std::isfinite (sampleRate) || sampleRate <= 0.0 || maxFrames == 0 || minFrames > maxFrames)
        return refuse ("activate", "the sample rate or block sizes are out of range");

    // The smaller of the host's maximum and largestPreparedBlock: a maxFrames smaller than that
    // cap is used as it is.
    preparedBlockSize = (int) juce::jmin ((uint32_t) largestPreparedBlock, maxFrames);
    preparedSampleRate = sampleRate;

    transport.prepare (sampleRate);
    translator.reset();
    ClapEventTranslator::prepare (midi);
    // Two channels, contents not kept, extra space cleared, memory reused when already large
    // enough.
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

    // Set only after preparation, so a failed argument check leaves the instance inactive.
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

    // Processing is cleared first, as a host must stop processing before it can deactivate.
    processing = false;

    const juce::ScopedLock lock (processor->getCallbackLock());
    processor->releaseResources();
    active = false;
}

bool ClapPluginInstance::startProcessing()
{
    checkAudioThread();

    // Starting needs an active instance; a second start while processing returns false without a
    // log.
    if (! active || processing)
        return false;

    processing = true;
    return true;
}

void ClapPluginInstance::stopProcessing()
{
    checkAudioThread();
    // Stopping is unconditional, so it is harmless when not processing.
    processing = false;
}

void ClapPluginInstance::reset()
{
    checkAudioThread();

    // Inactive instances have nothing prepared; reset is then a no-op, and otherwise runs under
    // the callback lock with the event translator's state cleared too.
    if (! active)
        return;

    const juce::ScopedLock lock (processor->getCallbackLock());
    processor->reset();
    translator.reset();
}
