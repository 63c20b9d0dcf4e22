#pragma once

#include "wrappers/clap/ClapAbi.h"

#include <juce_core/juce_core.h>

/**
    Moves the processor's state chunk through the host's streams, and decides whether an incoming
    chunk may be handed to the processor at all.

    Hosts may move fewer bytes per call than asked, so both directions loop. A stream that makes no
    progress, reports an error or claims more bytes than asked for ends the transfer with failure.

    Threads: main thread (state save and load); the functions keep no state.
*/
namespace ClapStateTransfer
{
/** The largest state accepted from a host; far above any real chunk, low enough to stay safe. */
constexpr size_t maximumStateBytes = 64u * 1024u * 1024u;

bool writeAll (const clapabi::OStream* stream, const void* data, size_t numBytes) noexcept;

/** Reads until the end of the stream. False on a read error or when the stream is too large. */
bool readAll (const clapabi::IStream* stream, juce::MemoryBlock& destination, size_t maximumBytes = maximumStateBytes);

/**
    True when `incoming` may be applied to a processor whose own state is `current`.

    An empty chunk never is. When the processor's own state is JUCE binary XML (copyXmlToBinary),
    the incoming chunk must be too, with the same root tag: a truncated chunk or another plug-in's
    state is refused before the processor sees it, so nothing changes. A processor with any other
    state format decides for itself.
*/
bool isAcceptable (const juce::MemoryBlock& incoming, const juce::MemoryBlock& current);
} // namespace ClapStateTransfer
