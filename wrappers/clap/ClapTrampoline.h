#pragma once

#include "wrappers/clap/ClapPluginInstance.h"

#include <type_traits>
#include <utility>

/**
    Forwards a C callback that the host made with a plug-in pointer to the instance behind it; a
    pointer that is not ours gives the result type's empty value.
*/
template <auto Method, typename... Args>
auto callInstance (const clapabi::Plugin* plugin, Args... args)
{
    using Result = decltype ((std::declval<ClapPluginInstance&>().*Method) (args...));

    if (auto* instance = ClapPluginInstance::from (plugin))
        return (instance->*Method) (args...);

    if constexpr (! std::is_void_v<Result>)
        return Result {};
}
