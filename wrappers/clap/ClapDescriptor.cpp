#include "wrappers/clap/ClapDescriptor.h"

namespace ClapDescriptor
{
namespace
{
// Hosts sort and filter by these: what it is, what kind, and its main output format.
const char* const features[] = {
    clapabi::ids::featureInstrument,
    clapabi::ids::featureDrumMachine,
    clapabi::ids::featureSampler,
    clapabi::ids::featureStereo,
    clapabi::ids::featureMono,
    nullptr,
};

// Blank rather than null: some hosts print these fields without checking.
const clapabi::PluginDescriptor descriptor {
    clapabi::ourVersion,
    pluginId,
    "Tumbalo",
    "Orlinde",
    "https://orlinde.invalid",
    "",
    "",
    "1.7.0",
    "Sample-based rhythm instrument with a step sequencer",
    features,
};
} // namespace

const clapabi::PluginDescriptor& get() noexcept
{
    return descriptor;
}
} // namespace ClapDescriptor
