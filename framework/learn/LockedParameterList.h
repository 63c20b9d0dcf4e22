#pragma once

#include <juce_core/juce_core.h>

namespace corvel
{
/**
    The plug-in's list of locked parameters, as the controls' lock choices reach it: the names
    (blanks included, as getName (50) gives them) of the parameters that presets leave alone.

    Threads: implementations say which; the framework calls these on the message thread.
*/
class LockedParameterList
{
public:
    virtual ~LockedParameterList() = default;

    virtual juce::StringArray getLockedParameters() const = 0;
    virtual void setLockedParameters (const juce::StringArray& names) = 0;
};
} // namespace corvel
