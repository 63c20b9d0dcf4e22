#include "processor/CorvelParameterBase.h"

namespace OrlindeCorvel
{
CorvelParameterBase::CorvelParameterBase (int index,
                                          const juce::String& parameterNameToUse,
                                          int kind,
                                          const juce::StringArray& choiceList,
                                          float defaultValueToUse,
                                          juce::Range<float> range,
                                          bool isMeta,
                                          bool isAutomatable,
                                          bool isDiscrete)
    : juce::AudioProcessorParameterWithID (juce::ParameterID (juce::String (index), 1), parameterNameToUse),
      defaultValue (defaultValueToUse),
      value (defaultValueToUse),
      valueKind (kind),
      valueRange (range),
      choices (choiceList),
      meta (isMeta),
      automatable (isAutomatable),
      discrete (isDiscrete),
      parameterName (parameterNameToUse),
      parameterIndex (index)
{
}

CorvelParameterBase::~CorvelParameterBase() = default;

float CorvelParameterBase::getValue() const
{
    return value.load();
}

void CorvelParameterBase::setValue (float newValue)
{
    value.store (newValue <= 0.000001f ? 0.0f : newValue);
}

float CorvelParameterBase::getDefaultValue() const
{
    return defaultValue.load();
}

int CorvelParameterBase::getNumSteps() const
{
    return juce::AudioProcessor::getDefaultNumParameterSteps();
}

bool CorvelParameterBase::isDiscrete() const
{
    return discrete;
}

bool CorvelParameterBase::isAutomatable() const
{
    return automatable;
}

bool CorvelParameterBase::isMetaParameter() const
{
    return meta;
}

float CorvelParameterBase::getValueForText (const juce::String& text) const
{
    return readValueText (text).value_or (getValue());
}

} // namespace OrlindeCorvel
