#include "processor/EmbeddedTakes.h"

#include <algorithm>
#include <mutex>

#include <sys/mman.h>

namespace
{
/** One block of samples and the takes that refer to it. */
struct Block
{
    explicit Block (size_t numFloats) : bytes (numFloats * sizeof (float))
    {
        if (bytes == 0)
            return;

        // Faulted in by the kernel in one go, and already zero.
        auto* mapped = ::mmap (nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
        if (mapped != MAP_FAILED)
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
        ClapSound::decodeTakeInto (*requests[missing[m]].reader, layout, channels, take);

        // Owns the whole block: it lives as long as any of its takes is played.
        std::shared_ptr<const DecodedTake> shared (block, &take);
        const auto* bytes = requests[missing[m]].embeddedBytes;

        auto entry = std::find_if (entries.begin(), entries.end(), [&] (const Entry& e) { return e.bytes == bytes; });
        if (entry != entries.end())
            entry->take = shared;
        else
            entries.push_back ({ bytes, shared });

        result[missing[m]] = std::move (shared);
    }

    return result;
}
