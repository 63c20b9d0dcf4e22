#pragma once

#include <juce_core/juce_core.h>

namespace tumbalo::test
{
/** Points XDG_DATA_HOME at a new, empty temporary folder and returns it. */
juce::File useFreshDataFolder();
} // namespace tumbalo::test
