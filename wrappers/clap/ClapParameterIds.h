#pragma once

#include "wrappers/clap/ClapAbi.h"

#include <juce_core/juce_core.h>

/**
    The CLAP identifier of a parameter: the 31-multiplier hash of its parameter ID string, taken over
    the string's UTF-8 bytes and wrapped to 32 bits (h = h * 31 + c), which for our ASCII IDs is the
    same number Java's String.hashCode gives. Hosts store automation by this number, so it must
    never change for an existing ID.
*/
namespace ClapParameterIds
{
constexpr clapabi::ClapId hashOf (const char* text) noexcept
{
    uint32_t h = 0;
    for (; *text != 0; ++text)
        h = h * 31u + (uint32_t) (unsigned char) *text;
    return h;
}

inline clapabi::ClapId forParameterId (const juce::String& parameterId) noexcept
{
    return hashOf (parameterId.toRawUTF8());
}
} // namespace ClapParameterIds
