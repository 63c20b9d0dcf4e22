#pragma once

#include "processor/CorvelParameterBase.h"
#include "processor/TumbaloAudioProcessor.h"

/**
    One of the product's 28 host parameters. setValue pushes the parameter's effect into the sound
    engine at once: the voices' gain, pan and pitch, the mute flags, the master-gain, drive and
    reverb ramps and the bypass switch. getText and getValueForText convert between the normalised
    value and the texts the host and the knobs show ("-6.0dB", "30L", "+2.5st", "50%", "mute").

    Threads: setValue runs on the host's audio thread (CLAP parameter events, learned controllers),
    the message thread (editor, state, presets) and the thread that calls prepareToPlay. It takes no
    lock and allocates nothing: every target it writes is an atomic hand-over that the audio thread
    takes into its ramps at the next block. getText and getValueForText allocate strings and belong
    to the message thread (or the host's display thread).
*/
class TumbaloAudioProcessor::CorvelParameter final : public OrlindeCorvel::CorvelParameterBase
{
public:
    enum class Effect
    {
        volume,
        pan,
        pitch,
        mute,
        drive,
        reverb,
        masterGain,
        bypass,
        none
    };

    /** The parameter at index 0..27 of the table, with its name and default. */
    CorvelParameter (TumbaloAudioProcessor* owner, int index);

    /** A parameter with any name; the effect is chosen by the name, as in the table. */
    CorvelParameter (TumbaloAudioProcessor* owner, int index, const juce::String& name, float defaultValue);

    void setValue (float newValue) override;
    juce::String getText (float normalisedValue, int maximumStringLength) const override;
    std::optional<float> readValueText (const juce::String& text) const override;

    /** True for the two-state parameters (the mutes and "Bypass"): their texts name only two
        states, so hosts must offer them as switches, not as continuous controls whose in-between
        values no text could express. */
    bool isBoolean() const override;

    /** The table: names and defaults in parameter-ID order. */
    static juce::String nameForIndex (int index);
    static float defaultForIndex (int index);

    /** (x / 0.71) squared up to 0.71, then linear to 2.0 at 1. */
    static float masterGainForValue (float normalisedValue) noexcept;

    TumbaloAudioProcessor* owner = nullptr;
    const Effect effect;
    const int instrument;

private:
    template <typename VoiceFunction>
    void forEachVoice (VoiceFunction&& function) const noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CorvelParameter)
};
