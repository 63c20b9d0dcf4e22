// The state a CLAP host streams back through clap.state's load, in pieces of whatever sizes the
// host likes. The first four bytes of an input pick the piece sizes; the rest is the stream.
#include "tests/fuzz/FuzzSupport.h"

#include "processor/TumbaloAudioProcessor.h"
#include "wrappers/clap/ClapAbiExtensions.h"
#include "wrappers/clap/ClapDescriptor.h"
#include "wrappers/clap/ClapPluginInstance.h"

#include <cstring>

using namespace tumbalo::fuzz;

namespace
{
// Feeds the fuzz input to the plug-in in uneven pieces, with each read call stepping pattern once
// to pick the next piece size.
struct PiecewiseStream
{
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t position = 0;
    uint32_t pattern = 0;

    // Copies at most wanted bytes and returns the count copied; it returns 0 once the input is
    // used up, which ends the stream.
    int64_t read (void* buffer, uint64_t wanted)
    {
        if (position >= size)
            return 0;

        // 1 to 4096 bytes a call, from a sequence the input chose; some hosts move a byte at a time.
        pattern = pattern * 1664525u + 1013904223u;
        // Takes bits 20 and up of the stepped value, mod 4096, plus one: a remainder of 0 gives 1
        // byte, and 4095 gives 4096.
        const auto piece = (uint64_t) ((pattern >> 20) % 4096u) + 1u;
        // The smallest of the request, the piece and what is left: with wanted 8192, piece 100 and
        // 50 bytes left, 50 are copied.
        const auto count = (size_t) std::min<uint64_t> ({ wanted, piece, (uint64_t) (size - position) });
        std::memcpy (buffer, data + position, count);
        position += count;
        return (int64_t) count;
    }
};

// Every extension request gets null, so the plug-in must load state without any host extension.
const void* noHostExtension (const clapabi::Host*, const char*) { return nullptr; }
void nothing (const clapabi::Host*) {}

const clapabi::Host host { clapabi::ourVersion, nullptr, "fuzz", "Tumbalo", "", "1.0",
                           noHostExtension, nothing, nothing, nothing };

// Made once in LLVMFuzzerInitialize and reused by every input.
const clapabi::Plugin* plugin = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    initialise();

    ClapPluginInstance::Environment environment;
    environment.createProcessor = [] { return std::make_unique<TumbaloAudioProcessor>(); };
    plugin = ClapPluginInstance::create (&host, ClapDescriptor::get(), environment);
    // init must succeed before getExtension and load are called on the plug-in.
    require (plugin != nullptr && plugin->init (plugin), "the plug-in did not start");

    auto& processor = *ClapPluginInstance::from (plugin)->getProcessor();
    // Stereo out at 48 kHz in blocks of 512, the same set-up as sharedProcessor, so
    // requireSoundProcessor's 512-sample buffer fits.
    processor.setPlayConfigDetails (0, 2, 48000.0, 512);
    processor.prepareToPlay (48000.0, 512);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    PiecewiseStream source;

    // With fewer than four bytes the source stays empty and the first read returns 0, so load sees
    // an empty stream.
    if (size >= 4)
    {
        // The first four bytes seed pattern, so the same input always splits the stream the same
        // way.
        std::memcpy (&source.pattern, data, 4);
        source.data = data + 4;
        source.size = size - 4;
    }

    // ctx carries the source, and the callback hands each read on to it.
    const clapabi::IStream stream { &source, [] (const clapabi::IStream* s, void* buffer, uint64_t wanted)
                                    {
                                        return static_cast<PiecewiseStream*> (s->ctx)->read (buffer, wanted);
                                    } };

    const auto* state = static_cast<const clapabi::PluginState*> (plugin->getExtension (plugin, clapabi::ids::state));
    require (state != nullptr, "the plug-in has no state extension");
    state->load (plugin, &stream);

    auto& processor = *dynamic_cast<TumbaloAudioProcessor*> (ClapPluginInstance::from (plugin)->getProcessor());
    requireSoundProcessor (processor);
    requireOutsideUntouched();
    return 0;
}
