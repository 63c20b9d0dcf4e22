#include "wrappers/clap/ClapPluginInstance.h"

#include "wrappers/clap/ClapStateTransfer.h"

#include <cmath>
#include <cstdint>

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

    if ((work & rescanRestoredValues) != 0 && parameters->hostMissesValues()
        && hostParams != nullptr && hostParams->rescan != nullptr)
    {
        hostParams->rescan (host, clapabi::paramRescanValues);
        parameters->noteHostKnowsEveryValue();
    }

    if ((work & markStateDirty) != 0 && hostState != nullptr && hostState->markDirty != nullptr)
        hostState->markDirty (host);

    if ((work & reportForeignAudioThread) != 0 && hostLog != nullptr && hostLog->log != nullptr)
        hostLog->log (host, clapabi::logHostMisbehaving,
                      "Tumbalo: audio work came on a thread the host's thread-check does not call an audio thread; "
                      "it is done all the same");

    // The editor went with the host's window: the host is to destroy it, as after closing it.
    if ((work & reportEditorLost) != 0 && hostGui != nullptr && hostGui->closed != nullptr)
        hostGui->closed (host, true);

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

    // The host knows the state it restores, and many set or read its values themselves right
    // after; a rescan then would only show them values they have, and some hosts mark a project
    // changed for any value a rescan shows them, so every reopened project would be "modified".
    // The rescan waits for the main thread's next turn and is made only if a restored value is
    // still news to the host by then.
    pendingMainThreadWork.fetch_or (rescanRestoredValues);
    host->requestCallback (host);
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
