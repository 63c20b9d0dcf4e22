#include "processor/EmbeddedTakes.h"

#include "processor/WavTakeDecoder.h"

#include <algorithm>
#include <mutex>

#include <sys/mman.h>
#include <unistd.h>

namespace
{
constexpr size_t hugePageSize = size_t (2) << 20;

/** Zeroed memory for the samples, mapped for the fewest page faults: every whole 2 MiB of it on
    huge pages where the kernel offers them, and all of it faulted in by one call. Writing the
    samples into freshly faulted 4 KiB pages one by one costs more than decoding them. */
void* mapZeroedMemory (size_t bytes)
{
    const auto pageSize = (size_t) ::sysconf (_SC_PAGESIZE);
    const auto reserved = bytes + hugePageSize;

    auto* mapped = static_cast<char*> (::mmap (nullptr, reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    if (mapped == MAP_FAILED)
        return nullptr;

    // Keep a 2 MiB aligned start and as many pages as the samples need; give the rest back.
    auto* start = reinterpret_cast<char*> ((reinterpret_cast<uintptr_t> (mapped) + hugePageSize - 1) & ~(uintptr_t) (hugePageSize - 1));
    const auto kept = (bytes + pageSize - 1) & ~(pageSize - 1);

    if (start > mapped)
        ::munmap (mapped, (size_t) (start - mapped));
    if (auto* end = start + kept; end < mapped + reserved)
        ::munmap (end, (size_t) (mapped + reserved - end));

    // Only the whole huge pages are asked for, so the samples take no more memory than they need.
    if (const auto whole = bytes & ~(hugePageSize - 1); whole > 0)
        ::madvise (start, whole, MADV_HUGEPAGE);

   #ifdef MADV_POPULATE_WRITE
    ::madvise (start, kept, MADV_POPULATE_WRITE); // older kernels refuse it, and the pages fault in as written
   #endif

    return start;
}

/** One block of samples and the takes that refer to it. */
struct Block
{
    explicit Block (size_t numFloats)
        : bytes ((numFloats * sizeof (float) + (size_t) ::sysconf (_SC_PAGESIZE) - 1) & ~((size_t) ::sysconf (_SC_PAGESIZE) - 1))
    {
        if (bytes == 0)
            return;

        if (auto* mapped = mapZeroedMemory (bytes))
        {
            memory = static_cast<float*> (mapped);
            isMapped = true;
        }
        else
        {
            fallback.calloc (numFloats);
            memory = fallback.get();
        }
    }

    ~Block()
    {
        if (isMapped)
            ::munmap (memory, bytes);
    }

    size_t bytes;
    float* memory = nullptr;
    bool isMapped = false;
    juce::HeapBlock<float> fallback;
    std::vector<EmbeddedTakes::DecodedTake> takes;

    JUCE_DECLARE_NON_COPYABLE (Block)
};

struct Entry
{
    const void* bytes;
    std::shared_ptr<const EmbeddedTakes::DecodedTake> take;
};
} // namespace

std::vector<std::shared_ptr<const EmbeddedTakes::DecodedTake>> EmbeddedTakes::obtain (const std::vector<Request>& requests,
                                                                                    double maxLengthSeconds)
{
    using OrlindeCorvel::ClapSound;

    // Made on first use and kept until the library is unloaded: hosts that scan plug-ins, and
    // tumbalo-render's VST2 loader, make and delete an instance before the one they keep.
    static std::mutex mutex;
    static std::vector<Entry> entries;

    const std::lock_guard<std::mutex> lock (mutex);

    std::vector<std::shared_ptr<const DecodedTake>> result (requests.size());
    std::vector<size_t> missing;
    std::vector<ClapSound::TakeLayout> layouts;
    size_t numFloats = 0;

    for (size_t i = 0; i < requests.size(); ++i)
    {
        const auto& request = requests[i];
        if (request.reader == nullptr)
            continue;

        auto entry = std::find_if (entries.begin(), entries.end(), [&] (const Entry& e) { return e.bytes == request.embeddedBytes; });
        if (entry != entries.end())
            result[i] = entry->take;

        if (result[i] == nullptr)
        {
            missing.push_back (i);
            layouts.push_back (ClapSound::layoutOf (*request.reader, maxLengthSeconds));
            numFloats += (size_t) layouts.back().numChannels * (size_t) layouts.back().numSamples;
        }
    }

    if (missing.empty())
        return result;

    auto block = std::make_shared<Block> (numFloats);
    block->takes.resize (missing.size()); // never resized again: the takes' addresses stay put

    auto* next = block->memory;
    for (size_t m = 0; m < missing.size(); ++m)
    {
        const auto& layout = layouts[m];
        float* channels[2] = {};
        for (int channel = 0; channel < layout.numChannels; ++channel)
        {
            channels[channel] = next;
            next += layout.numSamples;
        }

        auto& take = block->takes[m];
        const auto& request = requests[missing[m]];
        if (! WavTakeDecoder::decodeTakeInto (request.embeddedBytes, request.embeddedSize, *request.reader, layout, channels, take))
            ClapSound::decodeTakeInto (*request.reader, layout, channels, take);

        // Owns the whole block: it lives as long as any of its takes is played.
        std::shared_ptr<const DecodedTake> shared (block, &take);
        const auto* bytes = request.embeddedBytes;

        auto entry = std::find_if (entries.begin(), entries.end(), [&] (const Entry& e) { return e.bytes == bytes; });
        if (entry != entries.end())
            entry->take = shared;
        else
            entries.push_back ({ bytes, shared });

        result[missing[m]] = std::move (shared);
    }

    return result;
}
