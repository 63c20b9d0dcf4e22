/*
 * Renders each host block through the processor. process takes the callback lock and walks the
 * block in parts no longer than preparedBlockSize. For each part, the translator fills midi and
 * reports parameter values, chokes and transport changes through BlockEvents, and chooses where
 * the part ends. Each part gets the transport advanced to its first sample. It is rendered in
 * place when the host's first port matches, and otherwise into scratch and copied. The bridge's
 * pending output events are drained at the end, and flushParams runs the same parameter path
 * without audio.
 */
#include "wrappers/clap/ClapPluginInstance.h"

void ClapPluginInstance::BlockEvents::startBlock (const clapabi::EventTransport* blockTransport) noexcept
{
    transport = blockTransport;
    // The block's transport counts as given at sample 0, so a part starting at sample s sees it as
    // s samples old until a transport event replaces it.
    transportSince = 0;
    rangeStart = 0;
}

void ClapPluginInstance::BlockEvents::applyParamValue (const clapabi::EventParamValue& event) noexcept
{
    instance.parameters->applyParamValue (event);
}

void ClapPluginInstance::BlockEvents::transportChanged (const clapabi::EventTransport& event) noexcept
{
    // Kept in latest so that transport can keep pointing at it for the later parts of the block.
    latest = event;
    transport = &latest;
    // A transport event dates from the start of the part being translated: given in the part from
    // 256 and read for the part from 512, it is advanced by 256 samples.
    transportSince = rangeStart;
}

void ClapPluginInstance::BlockEvents::chokeNotes (int channel, int key) noexcept
{
    if (instance.environment.chokeNotes)
    {
        instance.environment.chokeNotes (*instance.processor, channel, key);
        // Returns so that cut voices are not also released by note-offs.
        return;
    }

    // Without a way to cut voices, a choke releases the notes: never as a controller message, which
    // the processor could take for a learned controller.
    const int firstChannel = channel < 0 ? 0 : channel, lastChannel = channel < 0 ? 15 : channel;
    const int firstKey = key < 0 ? 0 : key, lastKey = key < 0 ? 127 : key;

    // With channel and key both -1 this adds 16 × 128 = 2048 note-offs, all at position 0 of the
    // part's midi buffer.
    for (int c = firstChannel; c <= lastChannel; ++c)
        for (int k = firstKey; k <= lastKey; ++k)
            ClapEventTranslator::addNoteOff (instance.midi, 0, c, k);
}

//==============================================================================
int32_t ClapPluginInstance::process (const clapabi::Process* p)
{
    // Runs before any refusal, so a foreign rendering thread is noted even when the block itself
    // is rejected.
    checkAudioThread();

    if (p == nullptr || ! active || ! processing)
        return clapabi::processError;

    juce::ScopedNoDenormals noDenormals;
    // Held for the whole block, across every part and the final drain.
    const juce::ScopedLock lock (processor->getCallbackLock());

    // A deactivation may have come in between: its resources are gone.
    if (! active || ! processing)
        return clapabi::processError;
    const ClapParameterBridge::ScopedRendering rendering (*parameters);

    const auto frames = p->framesCount;
    blockEvents.startBlock (p->transport);
    uint32_t nextEvent = 0;

    // An empty block still hands its input events, parameter changes among them, to the translator
    // with an empty range; nothing is rendered.
    if (frames == 0)
    {
        midi.clear();
        translator.translate (p->inEvents, 0, {}, midi, blockEvents);
    }

    for (uint32_t start = 0; start < frames;)
    {
        // With 8192 prepared and 20000 frames, the parts end at most at 8192, 16384 and 20000; the
        // translator may end one sooner.
        const auto limit = start + juce::jmin ((uint32_t) preparedBlockSize, frames - start);

        midi.clear();
        blockEvents.startRange (start);
        // nextEvent lets each part resume where the previous one stopped in the same input list;
        // the flag marks the part that reaches the block's end.
        const auto consumed = translator.translate (p->inEvents, nextEvent, { start, limit, limit >= frames }, midi, blockEvents);
        nextEvent = consumed.nextEvent;

        transport.update (blockEvents.transport, blockEvents.transportAge (start));
        // Only up to the end sample the translator chose, which may be before limit; the loop goes
        // on from there.
        renderRange (*p, start, (int) (consumed.endSample - start));
        start = consumed.endSample;
    }

    midi.clear();
    // Cleared before draining so that a later parameter change makes parametersNeedFlush ask the
    // host again.
    flushRequested = false;
    parameters->drainTo (p->outEvents);
    return clapabi::processContinue;
}

void ClapPluginInstance::renderInto (juce::AudioBuffer<float>& buffer) noexcept
{
    // A suspended processor gives silence and never sees this part's MIDI.
    if (processor->isSuspended())
    {
        buffer.clear();
        return;
    }

    processor->processBlock (buffer, midi);
}

void ClapPluginInstance::renderRange (const clapabi::Process& p, uint32_t start, int numSamples) noexcept
{
    // At most two channels are rendered; a processor without outputs gives 0, and then only the
    // silent path runs.
    const auto needed = juce::jlimit (0, 2, processor->getTotalNumOutputChannels());
    const auto* out = p.audioOutputsCount > 0 ? p.audioOutputs : nullptr;

    const auto hostChannels = out != nullptr ? (int) out->channelCount : 0;
    // Rendering in place needs 32-bit data on the first port, exactly needed channels, and every
    // one of them non-null.
    bool direct = out != nullptr && out->data32 != nullptr && hostChannels == needed && needed > 0;

    for (int c = 0; direct && c < needed; ++c)
        direct = out->data32[c] != nullptr;

    if (direct)
    {
        float* channels[2] = {};
        for (int c = 0; c < needed; ++c)
            channels[c] = out->data32[c] + start;

        // hostView borrows the host's pointers offset by start, so the processor writes straight
        // into the host's buffer.
        hostView.setDataToReferTo (channels, needed, numSamples);
        renderInto (hostView);
    }
    else
    {
        // Wrong channel count, 64-bit buffers or no buffer at all: render aside, then copy what fits.
        scratch.setSize (juce::jmax (1, needed), numSamples, false, false, true);
        // Cleared so that with needed 0 the host channels receive silence.
        scratch.clear();

        if (needed > 0)
            renderInto (scratch);

        for (int c = 0; out != nullptr && c < hostChannels; ++c)
        {
            // Extra host channels repeat the last rendered one: a mono processor on a stereo port
            // feeds both from channel 0.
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

    // An active plug-in takes the flush as audio work, on whatever thread the host renders.
    if (active)
        checkAudioThread();
    else if (! isMainThread())
    {
        refuse ("params.flush", "called outside the main thread while inactive");
        return;
    }

    // The same lock as process, so a flush and a block never overlap.
    const juce::ScopedLock lock (processor->getCallbackLock());
    const ClapParameterBridge::ScopedRendering rendering (*parameters);
    ClapEventTranslator::applyParamValues (in, *parameters);
    flushRequested = false;
    parameters->drainTo (out);
}
