#pragma once

#include "engine/ClapSound.h"

#include <memory>
#include <vector>

/**
    The takes embedded in the plug-in, decoded once per process and shared by the sounds of every
    instance: a song with many instances, or a host scanning plug-ins, pays for one decode and one
    copy of the samples. Takes are decoded when an instance first asks for them and kept until the
    library is unloaded, so an instance made after the last one went (a host scanning plug-ins
    makes and deletes one first) decodes nothing either.

    The takes decoded together share one block of memory mapped in one go: touching the pages of
    sixty separate allocations one at a time costs more than decoding them.

    Threads: any (processors are normally built on the message thread, but hosts may build them on
    several threads at once). A mutex serialises the look-up and the decoding, so instances made at
    the same time share one decode.
*/
class EmbeddedTakes
{
public:
    using DecodedTake = OrlindeCorvel::ClapSound::DecodedTake;

    struct Request
    {
        const void* embeddedBytes;        // the plug-in's own embedded WAV bytes (they live as long as the process)
        size_t embeddedSize;
        juce::AudioFormatReader* reader;  // a reader of exactly those bytes
    };

    /** The decoded take of each request, in order. maxLengthSeconds must be the same on every call. */
    static std::vector<std::shared_ptr<const DecodedTake>> obtain (const std::vector<Request>& requests, double maxLengthSeconds);
};
