#pragma once

#include "engine/ClapSound.h"

/**
    Decodes a take held as a WAV file in memory straight into the caller's float channels, giving
    exactly the samples JUCE's WAV reader gives, without the reader's block-by-block copies through
    its own buffers. At start-up every instance of a process waits for the sixty embedded takes, and
    this is most of that wait.

    Only the plain layout the embedded takes are made in is handled: integer PCM of 16 or 24 bits,
    one or two channels, one data chunk lying wholly within the bytes, and a reader of those bytes
    that agrees on all of it. Anything else is refused (false, nothing written), and the caller
    reads the take through JUCE as before.

    Threads: any; it keeps no state.
*/
class WavTakeDecoder
{
public:
    /** Fills take (as ClapSound::decodeTakeInto does) from the WAV bytes that reader reads, into the
        zeroed channels the caller keeps alive as long as the take. */
    static bool decodeTakeInto (const void* wavBytes,
                                size_t numBytes,
                                const juce::AudioFormatReader& reader,
                                const OrlindeCorvel::ClapSound::TakeLayout& layout,
                                float* const* channels,
                                OrlindeCorvel::ClapSound::DecodedTake& take);
};
