#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/**
    What a parameter offers besides juce::AudioProcessorParameter::getValueForText, which must give
    some value for any text: whether a text names a value at all. A host that asks to convert a
    typed text learns from it that the text was unreadable, instead of receiving the present value.

    Threads: as getValueForText (message thread, or the host's display thread).
*/
class TextReadingParameter
{
public:
    virtual ~TextReadingParameter() = default;

    /** The normalised value the text names, or nothing when it names none. */
    virtual std::optional<float> readValueText (const juce::String& text) const = 0;
};
