/*
 * Turns each parameter index into a name and a default, with four controls per instrument followed
 * by four globals, and resolves that name to an effect and an instrument. setValue clamps to 0..1,
 * stores the value and pushes it to its target: every voice of the instrument's synth, the muted
 * flag, a ramp target or bypass. It then runs the base setValue and notifies shownState last.
 * getText turns a normalised value into display text for each effect. readValueText parses typed
 * text back and uses nearestValueShowing so that the value it returns displays exactly the text
 * that was typed.
 */
#include "processor/CorvelParameter.h"

#include "engine/ClapSynth.h"
#include "engine/ClapVoice.h"
#include "engine/Instrument.h"

#include <cmath>

using Effect = TumbaloAudioProcessor::CorvelParameter::Effect;

namespace
{
constexpr int paramsPerInstrument = 4;
// Indexes below this are instrument parameters: index / 4 picks the instrument and index % 4 the
// control, so index 6 is the second instrument's Pitch.
constexpr int firstGlobalParameter = numInstruments * paramsPerInstrument;
// A parameter name is the instrument name followed by one of these suffixes, and resolveEffect
// matches that exact concatenation.
const char* const instrumentControls[paramsPerInstrument] = { " Volume", " Pan", " Pitch", " Mute" };
const char* const globalNames[] = { "Drive", "Reverb", "Master Gain", "Bypass" };
constexpr float instrumentDefaults[paramsPerInstrument] = { 1.0f, 0.5f, 0.5f, 0.0f };
// 0.71 is the knee where masterGainForValue gives a gain of exactly 1, since 0.71 * 1.4084507 is
// 1.
constexpr float globalDefaults[] = { 0.0f, 0.0f, 0.71f, 0.0f };

// instrument is -1 for globals and for unmatched names.
struct Resolved
{
    Effect effect;
    int instrument;
};

// A linear search by name; a name matching nothing gives Effect::none, so setValue for it only
// stores the value.
Resolved resolveEffect (const juce::String& name)
{
    constexpr Effect instrumentEffects[paramsPerInstrument] = { Effect::volume, Effect::pan, Effect::pitch, Effect::mute };

    for (int control = 0; control < paramsPerInstrument; ++control)
        for (int k = 0; k < numInstruments; ++k)
            if (name == juce::String (instrumentNames()[(size_t) k]) + instrumentControls[control])
                return { instrumentEffects[control], k };

    constexpr Effect globalEffects[] = { Effect::drive, Effect::reverb, Effect::masterGain, Effect::bypass };

    for (int i = 0; i < 4; ++i)
        if (name == globalNames[i])
            return { globalEffects[i], -1 };

    return { Effect::none, -1 };
}

//==============================================================================
// The numbers each text shows, and the texts made from them.

float volumeDecibels (float v) noexcept
{
    // The shown level is that of the gain v squared: v = 0.5 gives g = 0.25, about -12.0 dB, and v
    // = 0 is floored at -100.
    const float g = v * v;
    const float d = g > 0.0f ? 20.0f * std::log10 (g) : -100.0f;
    return d < -100.0f ? -100.0f : d;
}

double masterGainDecibels (float v) noexcept
{
    double d;

    // Two segments: up to 0.71 the gain is (v / 0.71) squared, and above it the gain rises
    // linearly from 1 to 2 at v = 1, which is +6.02 dB.
    if ((double) v <= 0.71)
    {
        const float p = v * 1.4084507f;
        const double g = (double) p * (double) p;
        d = g > 0.0 ? 20.0 * std::log10 (g) : -100.0;
    }
    else
    {
        const float g = 1.0f + (v - 0.71f) * 3.4482756f;
        d = g > 0.0f ? (double) (20.0f * std::log10 (g)) : -100.0;
    }

    return d < -100.0 ? -100.0 : d;
}

// The cast truncates toward zero, so v = 0.5 shows 0 ("Center") and a float just under 30 shows
// 29.
int panPosition (float v) noexcept { return (int) (v * 200.0f - 100.0f); }
float pitchSemitones (float v) noexcept { return 24.0f * v - 12.0f; }
int percent (float v) noexcept { return (int) (v * 100.0f); }

juce::String decibelText (double d)
{
    juce::String text (d, 1);

    // The -100 floor is displayed as "-inf dB".
    if (text.contains ("-100"))
        text = "-inf ";

    return text + "dB";
}

juce::String panText (int n)
{
    if (n > 0)
        return juce::String (n) + "R";

    if (n < 0)
        return juce::String (-n) + "L";

    return "Center";
}

juce::String pitchText (float p)
{
    // Only a strictly positive value gets "+"; for example 5.0 shows "+5.0st".
    return (p > 0.0f ? "+" : "") + juce::String (p, 1) + "st";
}

juce::String percentText (int n)
{
    return juce::String (n) + "%";
}

//==============================================================================
// Typed text back into values. A typed number is first turned into its exact normalised value;
// where float rounding would make that value display a neighbouring text (0.65 shows "29R"),
// the nearest value that displays the typed text is taken instead.

template <typename Shows>
float nearestValueShowing (float exact, Shows&& showsTypedText)
{
    // The value is clamped first, so an out-of-range typed number is searched for from the nearest
    // end.
    exact = juce::jlimit (0.0f, 1.0f, exact);

    if (showsTypedText (exact))
        return exact;

    auto up = exact, down = exact;

    // Moves outward one float step at a time on each side, for up to 1024 steps. The upper side is
    // tested first, so ties go to the higher value; if nothing matches, the clamped exact value is
    // kept.
    for (int i = 0; i < 1024; ++i)
    {
        up = std::nextafter (up, 2.0f);
        down = std::nextafter (down, -1.0f);

        if (up <= 1.0f && showsTypedText (up))
            return up;

        if (down >= 0.0f && showsTypedText (down))
            return down;
    }

    return exact;
}

bool hasNumber (const juce::String& text)
{
    // getDoubleValue reads text with no digits as 0, so callers check this first rather than treat
    // a word as zero.
    return text.containsAnyOf ("0123456789");
}

bool isMinusInfinity (const juce::String& text)
{
    return text.contains ("inf");
}
} // namespace

//==============================================================================
TumbaloAudioProcessor::CorvelParameter::CorvelParameter (TumbaloAudioProcessor* ownerToUse, int index)
    : CorvelParameter (ownerToUse, index, nameForIndex (index), defaultForIndex (index))
{
}

// Effect and instrument both come from the name, so a name that resolveEffect does not know gives
// a parameter with no effect.
TumbaloAudioProcessor::CorvelParameter::CorvelParameter (TumbaloAudioProcessor* ownerToUse, int index,
                                                         const juce::String& parameterNameToUse, float defaultValueToUse)
    : CorvelParameterBase (index, parameterNameToUse, plain, {}, defaultValueToUse, { 0.0f, 1.0f }, false, true, false),
      owner (ownerToUse),
      effect (resolveEffect (parameterNameToUse).effect),
      instrument (resolveEffect (parameterNameToUse).instrument)
{
}

// An index past the four globals gets an empty name.
juce::String TumbaloAudioProcessor::CorvelParameter::nameForIndex (int index)
{
    if (juce::isPositiveAndBelow (index, firstGlobalParameter))
        return juce::String (instrumentNames()[(size_t) (index / paramsPerInstrument)])
               + instrumentControls[index % paramsPerInstrument];

    if (juce::isPositiveAndBelow (index - firstGlobalParameter, 4))
        return globalNames[index - firstGlobalParameter];

    return {};
}

float TumbaloAudioProcessor::CorvelParameter::defaultForIndex (int index)
{
    if (juce::isPositiveAndBelow (index, firstGlobalParameter))
        return instrumentDefaults[index % paramsPerInstrument];

    if (juce::isPositiveAndBelow (index - firstGlobalParameter, 4))
        return globalDefaults[index - firstGlobalParameter];

    return 0.0f;
}

// The gain curve behind masterGainDecibels: 0 gives 0, 0.71 gives 1 and 1 gives 2.
float TumbaloAudioProcessor::CorvelParameter::masterGainForValue (float x) noexcept
{
    if ((double) x <= 0.71)
    {
        const float p = x * 1.4084507f;
        return (float) ((double) p * (double) p);
    }

    return 1.0f + (x - 0.71f) * 3.4482756f;
}

template <typename VoiceFunction>
void TumbaloAudioProcessor::CorvelParameter::forEachVoice (VoiceFunction&& function) const noexcept
{
    // Global parameters have instrument -1 and so reach no voice here; voices returned as null are
    // skipped.
    if (owner == nullptr || ! juce::isPositiveAndBelow (instrument, numInstruments))
        return;

    if (auto* synth = owner->synths[(size_t) instrument].get())
        for (int i = 0; i < synth->getNumClapVoices(); ++i)
            if (auto* voice = synth->getClapVoice (i))
                function (*voice);
}

void TumbaloAudioProcessor::CorvelParameter::setValue (float x)
{
    // NaN counts as out of range too.
    if (! (x >= 0.0f))
        x = 0.0f;
    else if (x > 1.0f)
        x = 1.0f;

    // Stored before the effects are applied and before the base class hears of the change.
    value.store (x);

    if (owner != nullptr)
    {
        switch (effect)
        {
            case Effect::volume:
                // The same squared curve that volumeDecibels displays.
                forEachVoice ([gain = x * x] (OrlindeCorvel::ClapVoice& voice) { voice.setGain (gain); });
                break;

            case Effect::pan:
                forEachVoice ([x] (OrlindeCorvel::ClapVoice& voice) { voice.setPan (x); });
                break;

            case Effect::pitch:
                forEachVoice ([x] (OrlindeCorvel::ClapVoice& voice) { voice.setPitch (x); });
                break;

            case Effect::mute:
                if (juce::isPositiveAndBelow (instrument, numInstruments))
                    owner->instrumentMuted[(size_t) instrument] = x > 0.5f;
                break;

            case Effect::drive:
                // Drive and reverb also follow a squared curve; drive is scaled further by the
                // owner's driveScale.
                owner->driveRamp.requestTarget (x * x * owner->driveScale);
                break;

            case Effect::reverb:
                owner->reverbAmountRamp.requestTarget (x * x);
                break;

            case Effect::masterGain:
                owner->masterGainRamp.requestTarget (masterGainForValue (x));
                break;

            case Effect::bypass:
                // At exactly 0.5 bypass is on, matching getText, which shows "off" only below 0.5.
                owner->setBypass (x >= 0.5f);
                break;

            case Effect::none:
                break;
        }
    }

    // Runs after every target above is updated, so nothing reacting to the base notification sees
    // a stale state.
    CorvelParameterBase::setValue (x);

    // Last, once everything the value changes is in place for an editor that wakes to it.
    if (owner != nullptr)
        owner->shownState.notify();
}

// Only the value is used; the maximum-length argument is ignored.
juce::String TumbaloAudioProcessor::CorvelParameter::getText (float v, int) const
{
    switch (effect)
    {
        case Effect::volume:     return decibelText ((double) volumeDecibels (v));
        case Effect::masterGain: return decibelText (masterGainDecibels (v));
        case Effect::pan:        return panText (panPosition (v));
        case Effect::pitch:      return pitchText (pitchSemitones (v));
        case Effect::drive:
        case Effect::reverb:     return percentText (percent (v));
        case Effect::mute:       return v > 0.5f ? "mute" : "on";
        case Effect::bypass:     return v < 0.5f ? "off" : "on";
        case Effect::none:       break;
    }

    // A parameter with no effect shows its raw value to two decimals.
    return juce::String (v, 2);
}

bool TumbaloAudioProcessor::CorvelParameter::isBoolean() const
{
    return effect == Effect::mute || effect == Effect::bypass;
}

std::optional<float> TumbaloAudioProcessor::CorvelParameter::readValueText (const juce::String& typed) const
{
    // Trimmed and lowercased, so "MUTE" and " 30R " are accepted; getDoubleValue reads the leading
    // number.
    const auto text = typed.trim().toLowerCase();
    const auto number = text.getDoubleValue();

    switch (effect)
    {
        case Effect::mute:
            if (text == "mute")
                return 1.0f;
            if (text == "on")
                return 0.0f;
            break;

        case Effect::bypass:
            if (text == "on")
                return 1.0f;
            if (text == "off")
                return 0.0f;
            break;

        case Effect::pan:
        {
            // Any text starting with "c" means centre.
            if (text.startsWith ("c"))
                return 0.5f;

            if (! hasNumber (text))
                break;

            // A trailing "l" makes the amount a left position and a trailing "r" a right one; with
            // neither, the signed number is used, so "-30" and "30L" both give 0.35.
            auto n = std::abs (number);
            if (text.endsWith ("l"))
                n = -n;
            else if (! text.endsWith ("r"))
                n = number;

            n = juce::jlimit (-100.0, 100.0, n);
            // Fractions are truncated the way the display truncates, so "30.7R" looks for the text
            // "30R".
            const auto expected = panText ((int) n);
            return nearestValueShowing ((float) ((n + 100.0) / 200.0),
                                        [this, &expected] (float v) { return getText (v, 0) == expected; });
        }

        case Effect::pitch:
        {
            if (! hasNumber (text))
                break;

            const auto p = (float) juce::jlimit (-12.0, 12.0, number);
            // "+0.0st" shows a small rise, "-0.0st" a small fall: the typed sign is kept.
            const auto expected = (p == 0.0f && text.startsWith ("+")) ? juce::String ("+0.0st")
                                                                       : pitchText (text.startsWith ("-") ? -std::abs (p) : p);
            // For example "+5" expects "+5.0st" and starts from 17 / 24; "+0" looks for the
            // nearest value above centre that shows "+0.0st".
            return nearestValueShowing ((p + 12.0f) / 24.0f,
                                        [this, &expected] (float v) { return getText (v, 0) == expected; });
        }

        case Effect::drive:
        case Effect::reverb:
        {
            if (! hasNumber (text))
                break;

            const auto n = juce::jlimit (0.0, 100.0, number);
            const auto expected = percentText ((int) n);
            return nearestValueShowing ((float) (n / 100.0),
                                        [this, &expected] (float v) { return getText (v, 0) == expected; });
        }

        case Effect::volume:
        {
            if (isMinusInfinity (text))
                return 0.0f;

            if (! hasNumber (text))
                break;

            // The text shows 20 log10 (v squared).
            const auto d = juce::jlimit (-100.0, 0.0, number);
            if (d <= -100.0)
                return 0.0f;

            const auto expected = decibelText (d);
            // Because the text shows 40 log10 v, the exact value is 10^(d / 40); -12 dB gives
            // about 0.501.
            return nearestValueShowing ((float) std::pow (10.0, d / 40.0),
                                        [this, &expected] (float v) { return getText (v, 0) == expected; });
        }

        case Effect::masterGain:
        {
            if (isMinusInfinity (text))
                return 0.0f;

            if (! hasNumber (text))
                break;

            // The cap is 20 log10 2, about 6.02 dB, which is the gain at v = 1.
            const auto d = juce::jlimit (-100.0, 20.0 * std::log10 (2.0), number);
            if (d <= -100.0)
                return 0.0f;

            const auto gain = std::pow (10.0, d / 20.0);
            // The inverse of masterGainForValue: 0 dB gives 0.71 and +6.02 dB gives 1.0.
            const auto exact = gain <= 1.0 ? std::sqrt (gain) * 0.71 : 0.71 + (gain - 1.0) / 3.4482756;
            const auto expected = decibelText (d);
            return nearestValueShowing ((float) exact,
                                        [this, &expected] (float v) { return getText (v, 0) == expected; });
        }

        case Effect::none:
            break;
    }

    // A bare number is taken as the normalised value; anything else names no value.
    if (hasNumber (text))
        return juce::jlimit (0.0f, 1.0f, (float) number);

    return std::nullopt;
}
