#pragma once

#include "wrappers/clap/ClapAbi.h"

/** The one plug-in this library offers, as the factory describes it to hosts. Constant data. */
namespace ClapDescriptor
{
constexpr const char* pluginId = "com.Orlinde.Tumbalo";

const clapabi::PluginDescriptor& get() noexcept;
} // namespace ClapDescriptor
