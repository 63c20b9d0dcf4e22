#pragma once

#include <cstddef>
#include <string_view>

namespace corvel
{
/**
    The names of the threads the plug-in starts, as profilers, top and gdb show them.

    Linux keeps a thread name of at most 15 bytes; a longer one is refused whole, and the thread
    then goes on under the name of the thread that started it (the host's, most often), which hides
    our work among the host's. Every name is checked against that limit here, at compile time.
*/
struct ThreadNames
{
    /** The longest name Linux keeps (16 bytes with the terminating zero). */
    static constexpr std::size_t maxLength = 15;

    /** JUCE's message loop inside the plug-in, for a host that does not drive it (both formats). */
    static constexpr const char* messageLoop = "Tumbalo Message";
    /** The image store's re-rendering pass and its helpers, one per core. */
    static constexpr const char* imageStore = "Tumbalo Images";
    /** The preset browser's library scan. */
    static constexpr const char* presetScanner = "Preset Scanner";
    /** The preset drop-down's background listing. */
    static constexpr const char* presetListing = "Preset Listing";
    /** The notifications fetch. */
    static constexpr const char* notifications = "OrlindePN";

    static constexpr bool fits (const char* name) { return std::string_view (name).size() <= maxLength; }
};

static_assert (ThreadNames::fits (ThreadNames::messageLoop) && ThreadNames::fits (ThreadNames::imageStore)
                   && ThreadNames::fits (ThreadNames::presetScanner) && ThreadNames::fits (ThreadNames::presetListing)
                   && ThreadNames::fits (ThreadNames::notifications),
               "Linux refuses a thread name longer than 15 bytes");
} // namespace corvel
