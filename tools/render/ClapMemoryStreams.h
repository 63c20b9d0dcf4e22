#pragma once

#include "wrappers/clap/ClapAbi.h"

#include <juce_core/juce_core.h>

#include <limits>

/**
    Host-side streams over memory for a plug-in's state. Each can be limited to a number of bytes per
    call, as some hosts are, and made to fail, to see how a plug-in copes.

    Threads: used on the host's main thread during state.save and state.load.
*/
class ClapMemoryOutputStream
{
public:
    explicit ClapMemoryOutputStream (size_t maximumBytesPerCall = std::numeric_limits<size_t>::max());

    void failAfter (size_t bytes) noexcept { failingAfter = bytes; }

    const clapabi::OStream* get() const noexcept { return &stream; }
    const juce::MemoryBlock& getData() const noexcept { return data; }
    int getNumCalls() const noexcept { return calls; }

private:
    clapabi::OStream stream {};
    juce::MemoryBlock data;
    size_t maximumPerCall;
    size_t failingAfter = std::numeric_limits<size_t>::max();
    int calls = 0;
};

class ClapMemoryInputStream
{
public:
    explicit ClapMemoryInputStream (juce::MemoryBlock content, size_t maximumBytesPerCall = std::numeric_limits<size_t>::max());

    /** From this byte on every read reports an error. */
    void failAt (size_t byte) noexcept { failingAt = byte; }

    const clapabi::IStream* get() const noexcept { return &stream; }
    int getNumCalls() const noexcept { return calls; }

private:
    clapabi::IStream stream {};
    juce::MemoryBlock data;
    size_t position = 0;
    size_t maximumPerCall;
    size_t failingAt = std::numeric_limits<size_t>::max();
    int calls = 0;
};
