#include <gtest/gtest.h>

#include "engine/ClapVoice.h"
#include "processor/CorvelParameter.h"
#include "processor/TumbaloAudioProcessor.h"

#include <cmath>

namespace
{
struct TableRow
{
    int id;
    const char* name;
    float defaultValue;
};

const TableRow table[] = {
    { 0, "Bass Drum Volume", 1.0f }, { 1, "Bass Drum Pan", 0.5f }, { 2, "Bass Drum Pitch", 0.5f }, { 3, "Bass Drum Mute", 0.0f },
    { 4, "Conga Low Volume", 1.0f }, { 5, "Conga Low Pan", 0.5f }, { 6, "Conga Low Pitch", 0.5f }, { 7, "Conga Low Mute", 0.0f },
    { 8, "Conga High Volume", 1.0f }, { 9, "Conga High Pan", 0.5f }, { 10, "Conga High Pitch", 0.5f }, { 11, "Conga High Mute", 0.0f },
    { 12, "Bongo Volume", 1.0f }, { 13, "Bongo Pan", 0.5f }, { 14, "Bongo Pitch", 0.5f }, { 15, "Bongo Mute", 0.0f },
    { 16, "Claves Volume", 1.0f }, { 17, "Claves Pan", 0.5f }, { 18, "Claves Pitch", 0.5f }, { 19, "Claves Mute", 0.0f },
    { 20, "Maracas Volume", 1.0f }, { 21, "Maracas Pan", 0.5f }, { 22, "Maracas Pitch", 0.5f }, { 23, "Maracas Mute", 0.0f },
    { 24, "Drive", 0.0f }, { 25, "Reverb", 0.0f }, { 26, "Master Gain", 0.71f }, { 27, "Bypass", 0.0f },
};

TumbaloAudioProcessor::CorvelParameter& param (TumbaloAudioProcessor& p, int id)
{
    return *p.params[(size_t) id];
}

OrlindeCorvel::ClapVoice& voice (TumbaloAudioProcessor& p, int instrument, int index)
{
    return *p.synths[(size_t) instrument]->getClapVoice (index);
}
} // namespace

TEST (Parameters, TwentyEightParametersWithTheirIdsNamesAndDefaults)
{
    TumbaloAudioProcessor processor;
    ASSERT_EQ (processor.getParameters().size(), 28);

    for (const auto& row : table)
    {
        auto& p = param (processor, row.id);
        EXPECT_EQ (processor.getParameters()[row.id], &p);
        EXPECT_EQ (p.getParameterID(), juce::String (row.id));
        EXPECT_EQ (p.getName (100), row.name);
        EXPECT_EQ (p.getDefaultValue(), row.defaultValue) << row.name;
        EXPECT_EQ (p.getValue(), row.defaultValue) << row.name;
        EXPECT_TRUE (p.isAutomatable());
        EXPECT_FALSE (p.isMetaParameter());
        EXPECT_FALSE (p.isDiscrete());
        // The mutes and the bypass are switches: their texts name only two states.
        const auto twoState = juce::String (row.name).endsWith ("Mute") || juce::String (row.name) == "Bypass";
        EXPECT_EQ (p.isBoolean(), twoState) << row.name;
        EXPECT_EQ (p.getNumSteps(), juce::AudioProcessor::getDefaultNumParameterSteps());
        EXPECT_EQ (p.getLabel(), "");
        EXPECT_EQ (p.owner, &processor);
    }
}

TEST (Parameters, ValuesAreClampedAndTinyValuesStoredAsZero)
{
    TumbaloAudioProcessor processor;
    auto& drive = param (processor, 24);

    const std::pair<float, float> cases[] = {
        { 1.5f, 1.0f }, { -0.2f, 0.0f }, { 0.0000005f, 0.0f }, { 0.000001f, 0.0f }, { 0.0000011f, 0.0000011f },
        { 0.5f, 0.5f }, { std::nanf (""), 0.0f },
    };

    for (const auto& [in, stored] : cases)
    {
        drive.setValue (in);
        EXPECT_EQ (drive.getValue(), stored) << in;
    }
}

TEST (Parameters, TextsFollowEachFormat)
{
    TumbaloAudioProcessor processor;

    struct Case { int id; float value; const char* text; };
    const Case cases[] = {
        { 0, 1.0f, "0.0dB" }, { 0, 0.5f, "-12.0dB" }, { 0, 0.0f, "-inf dB" }, { 0, 0.001f, "-inf dB" },
        { 0, 0.7079458f, "-6.0dB" },
        { 1, 0.65f, "30R" }, { 1, 0.25f, "50L" }, { 1, 0.5f, "Center" }, { 1, 0.501f, "Center" }, { 1, 0.499f, "Center" },
        { 1, 0.0f, "100L" }, { 1, 1.0f, "100R" },
        { 2, 1.0f, "+12.0st" }, { 2, 0.5f, "0.0st" }, { 2, 0.0f, "-12.0st" }, { 2, 0.499f, "-0.0st" },
        { 2, 0.6041667f, "+2.5st" },
        { 3, 0.5f, "on" }, { 3, 0.51f, "mute" }, { 3, 1.0f, "mute" }, { 3, 0.0f, "on" },
        { 24, 0.5f, "50%" }, { 24, 1.0f, "100%" }, { 25, 0.0f, "0%" }, { 25, 0.999f, "99%" },
        { 26, 0.71f, "0.0dB" }, { 26, 1.0f, "6.0dB" }, { 26, 0.355f, "-12.0dB" }, { 26, 0.0f, "-inf dB" },
        { 27, 0.5f, "on" }, { 27, 0.49f, "off" }, { 27, 1.0f, "on" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (param (processor, c.id).getText (c.value, 3), c.text) << table[c.id].name << " at " << c.value;
}

TEST (Parameters, EveryTextReadsBackToAValueWithTheSameText)
{
    TumbaloAudioProcessor processor;
    const float values[] = { 0.0f, 0.001f, 0.1f, 0.25f, 0.3f, 0.333f, 0.355f, 0.5f, 0.501f, 0.65f, 0.7f,
                             0.71f, 0.72f, 0.8f, 0.9f, 0.99f, 1.0f };

    for (const auto& row : table)
    {
        auto& p = param (processor, row.id);
        for (const auto v : values)
        {
            const auto text = p.getText (v, 0);
            const auto back = p.getValueForText (text);
            EXPECT_GE (back, 0.0f);
            EXPECT_LE (back, 1.0f);
            EXPECT_EQ (p.getText (back, 0), text) << row.name << " at " << v;
        }
    }
}

TEST (Parameters, TypedTextsGiveTheirValues)
{
    TumbaloAudioProcessor processor;

    struct Case { int id; const char* typed; float value; float tolerance; };
    const Case cases[] = {
        { 0, "-6.0dB", 0.7079458f, 1e-4f }, { 0, "-6 dB", 0.7079458f, 1e-4f }, { 0, "0.0dB", 1.0f, 0.0f },
        { 0, "-inf dB", 0.0f, 0.0f }, { 0, "+3dB", 1.0f, 0.0f }, { 0, "-200dB", 0.0f, 0.0f },
        { 1, "30L", 0.35f, 1e-6f }, { 1, "30R", 0.65f, 1e-6f }, { 1, "Center", 0.5f, 0.0f }, { 1, "centre", 0.5f, 0.0f },
        { 1, "100L", 0.0f, 0.0f }, { 1, "250R", 1.0f, 0.0f }, { 1, "-20", 0.4f, 1e-6f },
        { 2, "+2.5st", 0.6041667f, 1e-6f }, { 2, "+0.0st", 0.5f, 1e-6f }, { 2, "-0.0st", 0.5f, 1e-6f }, { 2, "-12st", 0.0f, 0.0f }, { 2, "0st", 0.5f, 0.0f }, { 2, "7", 19.0f / 24.0f, 1e-6f },
        { 3, "mute", 1.0f, 0.0f }, { 3, "on", 0.0f, 0.0f },
        { 24, "50%", 0.5f, 1e-6f }, { 24, "29%", 0.29f, 1e-6f }, { 25, "100%", 1.0f, 0.0f }, { 25, "150%", 1.0f, 0.0f },
        { 26, "0.0dB", 0.71f, 1e-6f }, { 26, "6.0dB", 0.998626f, 1e-5f }, { 26, "+7dB", 1.0f, 0.0f }, { 26, "-12.0dB", 0.3557f, 1e-3f }, { 26, "-inf dB", 0.0f, 0.0f },
        { 27, "on", 1.0f, 0.0f }, { 27, "off", 0.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        auto& p = param (processor, c.id);
        const auto value = p.getValueForText (c.typed);
        EXPECT_NEAR (value, c.value, c.tolerance) << table[c.id].name << " '" << c.typed << "'";
    }

    // Texts that show a value read back to a value showing the same text.
    EXPECT_EQ (param (processor, 1).getText (param (processor, 1).getValueForText ("30R"), 0), "30R");
    EXPECT_EQ (param (processor, 24).getText (param (processor, 24).getValueForText ("29%"), 0), "29%");
    EXPECT_EQ (param (processor, 2).getText (param (processor, 2).getValueForText ("+0.0st"), 0), "+0.0st");
    EXPECT_EQ (param (processor, 2).getText (param (processor, 2).getValueForText ("-0.0st"), 0), "-0.0st");
}

TEST (Parameters, UnreadableTextKeepsThePresentValue)
{
    TumbaloAudioProcessor processor;
    param (processor, 25).setValue (0.3f);
    EXPECT_EQ (param (processor, 25).getValueForText ("loud"), 0.3f);
    EXPECT_EQ (param (processor, 1).getValueForText (""), 0.5f);
}

TEST (Parameters, VolumePanAndPitchReachEveryVoiceOfTheirInstrument)
{
    TumbaloAudioProcessor processor;

    param (processor, 8).setValue (0.5f);   // Conga High Volume
    param (processor, 9).setValue (0.25f);  // Conga High Pan
    param (processor, 10).setValue (0.75f); // Conga High Pitch

    for (int v = 0; v < 2; ++v)
    {
        auto& conga = voice (processor, 2, v);
        EXPECT_EQ (conga.gainRamp.getRequestedTarget(), 0.25f);
        EXPECT_EQ (conga.panRamp.getRequestedTarget(), 0.5f);
        EXPECT_EQ (conga.pitchOffset.load(), 6.0f);
        EXPECT_TRUE (conga.pitchChangePending.load());

        auto& bongo = voice (processor, 3, v);
        EXPECT_EQ (bongo.gainRamp.getRequestedTarget(), 1.0f);
        EXPECT_EQ (bongo.panRamp.getRequestedTarget(), 1.0f);
        EXPECT_EQ (bongo.pitchOffset.load(), 0.0f);
    }

    // The same volume again does not restart the voices' gain ramps.
    EXPECT_FALSE (voice (processor, 2, 0).gainRamp.requestTarget (0.25f));
}

TEST (Parameters, MuteIsOnOnlyAboveOneHalfAndBypassFromOneHalf)
{
    TumbaloAudioProcessor processor;

    const std::tuple<float, bool, bool> cases[] = {
        { 0.0f, false, false }, { 0.49f, false, false }, { 0.5f, false, true }, { 0.51f, true, true }, { 1.0f, true, true },
    };

    for (const auto& [value, muted, bypassed] : cases)
    {
        param (processor, 19).setValue (value);
        param (processor, 27).setValue (value);
        EXPECT_EQ (processor.instrumentMuted[4].load(), muted) << value;
        EXPECT_EQ (processor.bypassed.load(), bypassed) << value;
        EXPECT_FALSE (processor.instrumentMuted[3].load());
    }
}

TEST (Parameters, DriveAndReverbAreSquaredIntoTheirRamps)
{
    TumbaloAudioProcessor processor;

    for (const float x : { 0.0f, 0.25f, 0.5f, 1.0f })
    {
        param (processor, 24).setValue (x);
        param (processor, 25).setValue (x);
        EXPECT_EQ (processor.driveRamp.getRequestedTarget(), x * x * 24.0f) << x;
        EXPECT_EQ (processor.reverbAmountRamp.getRequestedTarget(), x * x) << x;
    }
}

TEST (Parameters, MasterGainRisesAsASquareToUnityThenLinearlyToTwo)
{
    TumbaloAudioProcessor processor;
    auto& master = param (processor, 26);

    struct Case { float x; float gain; float tolerance; };
    const Case cases[] = {
        { 0.0f, 0.0f, 0.0f }, { 0.355f, 0.25f, 1e-6f }, { 0.71f, 1.0f, 0.0f }, { 1.0f, 2.0f, 1e-6f },
        { 0.855f, 1.5f, 1e-6f },
    };

    for (const auto& c : cases)
    {
        master.setValue (c.x);
        EXPECT_NEAR (processor.masterGainRamp.getRequestedTarget(), c.gain, c.tolerance) << c.x;
        EXPECT_EQ (processor.masterGainRamp.getRequestedTarget(), TumbaloAudioProcessor::CorvelParameter::masterGainForValue (c.x));
    }

    // The two pieces meet without a step and the curve never falls.
    float previous = -1.0f;
    for (int i = 0; i <= 1000; ++i)
    {
        const auto g = TumbaloAudioProcessor::CorvelParameter::masterGainForValue ((float) i / 1000.0f);
        EXPECT_GE (g, previous) << i;
        previous = g;
    }
}
