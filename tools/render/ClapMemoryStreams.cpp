/*
 * Memory streams whose write and read callbacks, handed to a plug-in as CLAP streams, count every
 * call, cap each transfer at a set size and return -1 once their set failure point is reached.
 */
#include "ClapMemoryStreams.h"

ClapMemoryOutputStream::ClapMemoryOutputStream (size_t maximumBytesPerCall)
    : maximumPerCall (maximumBytesPerCall)
{
    // The callbacks capture nothing, so ctx is how they find this object; a copy's stream would
    // still point at the original.
    stream.ctx = this;
    stream.write = [] (const clapabi::OStream* s, const void* buffer, uint64_t size) -> int64_t
    {
        auto& self = *static_cast<ClapMemoryOutputStream*> (s->ctx);
        ++self.calls;

        // Checked before appending, so one call can carry the data past failingAfter; only the
        // next call fails.
        if (buffer == nullptr || self.data.getSize() >= self.failingAfter)
            return -1;

        const auto n = (size_t) std::min<uint64_t> (size, self.maximumPerCall);
        self.data.append (buffer, n);
        return (int64_t) n;
    };
}

ClapMemoryInputStream::ClapMemoryInputStream (juce::MemoryBlock content, size_t maximumBytesPerCall)
    : data (std::move (content)), maximumPerCall (maximumBytesPerCall)
{
    stream.ctx = this;
    stream.read = [] (const clapabi::IStream* s, void* buffer, uint64_t size) -> int64_t
    {
        auto& self = *static_cast<ClapMemoryInputStream*> (s->ctx);
        ++self.calls;

        if (buffer == nullptr || self.position >= self.failingAt)
            return -1;

        // Capped so reads stop exactly at failingAt: with 10 bytes, failAt (6) and 4 per call,
        // reads return 4, then 2, then -1; at the data's end they return 0.
        const auto n = (size_t) std::min<uint64_t> ({ (uint64_t) size, (uint64_t) self.maximumPerCall,
                                                      (uint64_t) (self.data.getSize() - self.position),
                                                      (uint64_t) (self.failingAt - self.position) });
        self.data.copyTo (buffer, (int) self.position, n);
        self.position += n;
        return (int64_t) n;
    };
}
