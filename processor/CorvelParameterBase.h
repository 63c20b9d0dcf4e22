#pragma once

#include "framework/host/TextReadingParameter.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace OrlindeCorvel
{
/**
    The framework's host parameter: a normalised value 0..1 in an atomic, its ID the parameter's
    index as decimal text.

    Only the plain value kind (0) is implemented; no parameter of the product uses another kind.

    Threads: setValue may run on the host's audio thread, the message thread or the thread that
    calls prepareToPlay; value is atomic and every store is sequentially consistent. defaultValue is
    written once on the message thread (by the initial preset) and read by the host from any thread.
*/
class CorvelParameterBase : public juce::AudioProcessorParameterWithID,
                            public TextReadingParameter
{
public:
    enum ValueKind : int
    {
        plain = 0
    };

    CorvelParameterBase (int index,
                         const juce::String& name,
                         int valueKind,
                         const juce::StringArray& choices,
                         float defaultValue,
                         juce::Range<float> range,
                         bool isMeta,
                         bool isAutomatable,
                         bool isDiscrete);

    ~CorvelParameterBase() override;

    float getValue() const override;

    /** Stores 0 for values of at most 0.000001, else the value. */
    void setValue (float newValue) override;

    float getDefaultValue() const override;
    int getNumSteps() const override;
    bool isDiscrete() const override;
    bool isAutomatable() const override;
    bool isMetaParameter() const override;

    /** The value the text names; unreadable text keeps the present value. */
    float getValueForText (const juce::String& text) const override;

    const juce::String& getParameterName() const noexcept { return parameterName; }
    int getParameterIndex() const noexcept { return parameterIndex; }

    std::atomic<float> defaultValue;
    std::atomic<float> value;
    const int valueKind;
    const juce::Range<float> valueRange;
    const juce::StringArray choices;
    const bool meta, automatable, discrete;

protected:
    const juce::String parameterName;
    const int parameterIndex;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CorvelParameterBase)
};
} // namespace OrlindeCorvel
