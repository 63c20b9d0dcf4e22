/*
 * Checks what a host sees of each deliverable: its identity, its parameters and their defaults,
 * and what the tool's --info mode prints. The raw VST2 effect, opened directly rather than through
 * the host loader, serves as the reference for parameter count, names and order. The
 * HostDeliverable tests run once per deliverable format. The Vst2Effect tests ask the VST2 library
 * alone for its fixed answers and output pin properties.
 */
#include "HostTestSupport.h"
#include "RawVst2Effect.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wcpp"
#include <pluginterfaces/vst2.x/aeffectx.h>
#pragma GCC diagnostic pop

using namespace tumbalo::host;

namespace
{
// The identity fields that differ between formats; name and vendor are the same for both and are
// checked directly.
struct ExpectedIdentity
{
    const char* format;
    const char* id;
    const char* version;
};

// Any format other than "CLAP" gets the VST2 values, so an unexpected format string fails against
// the VST2 expectations rather than being skipped.
ExpectedIdentity expectedIdentityOf (const juce::String& format)
{
    if (format == "CLAP")
        return { "CLAP", "com.Orlinde.Tumbalo", "1.7.0" };
    // The id is the same four characters that Vst2Effect.AnswersTheFixedHostQuestions packs into
    // the unique id. The version is the hex text of the integer version that test expects.
    return { "VST2", "tb88", "0x10700" };
}
} // namespace

TEST_P (HostDeliverable, ReportsTheProductIdentity)
{
    auto plugin = load (deliverable());
    ASSERT_NE (plugin, nullptr);

    const auto identity = plugin->getIdentity();
    const auto expected = expectedIdentityOf (format());
    EXPECT_EQ (identity.format, expected.format);
    EXPECT_EQ (identity.name, "Tumbalo");
    EXPECT_EQ (identity.vendor, "Orlinde");
    EXPECT_EQ (identity.id, expected.id);
    EXPECT_EQ (identity.version, expected.version);
}

// The plain VST2 effect is the reference: every host sees the same parameters in the same order.
TEST_P (HostDeliverable, ParametersAreThoseOfTheVst2EffectInIdOrder)
{
    // The reference is opened without the loader under test, so a fault in the loader cannot shape
    // both sides of the comparison.
    const RawVst2Effect reference (getVst2Deliverable());
    ASSERT_TRUE (reference.isOpen()) << reference.getError();

    auto plugin = load (deliverable());
    ASSERT_NE (plugin, nullptr);
    ASSERT_EQ (plugin->getNumParameters(), reference.getNumParameters());

    // The id must be the index as decimal text, so parameter 7 has id "7". Names are compared
    // index by index, so the same names in another order fail.
    for (int i = 0; i < plugin->getNumParameters(); ++i)
    {
        const auto info = plugin->getParameterInfo (i);
        EXPECT_EQ (info.id, juce::String (i)) << "parameter " << i;
        EXPECT_EQ (info.name, reference.getParameterName (i)) << "parameter " << i;
        EXPECT_GE (info.defaultValue, 0.0) << info.name;
        EXPECT_LE (info.defaultValue, 1.0) << info.name;
    }
}

// What every host sees, in either format: 28 parameters, their IDs the indices as text, with the
// product's names and defaults.
TEST_P (HostDeliverable, ParametersHaveTheProductsIdsNamesAndDefaults)
{
    struct Row
    {
        const char* name;
        double defaultValue;
    };

    // Row i is parameter i: six instruments with four parameters each give 24 rows, and four
    // global parameters make 28.
    const Row table[] = {
        { "Bass Drum Volume", 1.0 }, { "Bass Drum Pan", 0.5 }, { "Bass Drum Pitch", 0.5 }, { "Bass Drum Mute", 0.0 },
        { "Conga Low Volume", 1.0 }, { "Conga Low Pan", 0.5 }, { "Conga Low Pitch", 0.5 }, { "Conga Low Mute", 0.0 },
        { "Conga High Volume", 1.0 }, { "Conga High Pan", 0.5 }, { "Conga High Pitch", 0.5 }, { "Conga High Mute", 0.0 },
        { "Bongo Volume", 1.0 }, { "Bongo Pan", 0.5 }, { "Bongo Pitch", 0.5 }, { "Bongo Mute", 0.0 },
        { "Claves Volume", 1.0 }, { "Claves Pan", 0.5 }, { "Claves Pitch", 0.5 }, { "Claves Mute", 0.0 },
        { "Maracas Volume", 1.0 }, { "Maracas Pan", 0.5 }, { "Maracas Pitch", 0.5 }, { "Maracas Mute", 0.0 },
        { "Drive", 0.0 }, { "Reverb", 0.0 }, { "Master Gain", 0.71 }, { "Bypass", 0.0 },
    };

    auto plugin = load (deliverable());
    ASSERT_NE (plugin, nullptr);
    // Asserting the count first keeps table[i] in range for the loop below.
    ASSERT_EQ (plugin->getNumParameters(), 28);

    for (int i = 0; i < 28; ++i)
    {
        const auto info = plugin->getParameterInfo (i);
        EXPECT_EQ (info.id, juce::String (i));
        EXPECT_EQ (info.name, table[i].name) << "parameter " << i;
        // Defaults travel as floats.
        EXPECT_NEAR (info.defaultValue, table[i].defaultValue, 1.0e-6) << table[i].name;
        // The fresh instance's current value must also equal the default, not just the default it
        // advertises.
        EXPECT_NEAR (plugin->getParameter (i), table[i].defaultValue, 1.0e-6) << table[i].name;
    }
}

TEST_P (HostDeliverable, DefaultsAgreeWithTheVst2Deliverable)
{
    auto vst2 = load (getVst2Deliverable());
    auto plugin = load (deliverable());
    ASSERT_NE (vst2, nullptr);
    ASSERT_NE (plugin, nullptr);
    ASSERT_EQ (plugin->getNumParameters(), vst2->getNumParameters());

    // A fresh VST2 instance's values are its defaults (VST2 has no other way to tell them).
    for (int i = 0; i < plugin->getNumParameters(); ++i)
    {
        // For the VST2 deliverable this compares two instances of the same file. Only the CLAP
        // case shows whether the two formats agree.
        EXPECT_NEAR (plugin->getParameterInfo (i).defaultValue, vst2->getParameterInfo (i).defaultValue, 1.0e-6) << "parameter " << i;
        EXPECT_NEAR (plugin->getParameter (i), plugin->getParameterInfo (i).defaultValue, 1.0e-6) << "parameter " << i;
    }
}

TEST_P (HostDeliverable, InfoPrintsTheIdentityAndEveryParameterOnePerLine)
{
    // The tool runs as a separate process. A non-zero exit stops the test before any output is
    // parsed.
    const auto run = runTool ({ "--plugin", deliverable().getFullPathName(), "--info" });
    ASSERT_EQ (run.exitCode, 0) << run.err;

    const auto records = parseInfo (run.out);
    EXPECT_TRUE (records.malformedLines.isEmpty()) << records.malformedLines.joinIntoString ("\n");
    // The keys must come in exactly this order and each only once: the five identity fields, then
    // the parameter count.
    EXPECT_EQ (records.keys, (std::vector<juce::String> { "format", "name", "vendor", "id", "version", "parameters" }));

    auto plugin = load (deliverable());
    ASSERT_NE (plugin, nullptr);
    const auto identity = plugin->getIdentity();
    EXPECT_EQ (records.values.at ("format"), identity.format);
    EXPECT_EQ (records.values.at ("name"), identity.name);
    EXPECT_EQ (records.values.at ("vendor"), identity.vendor);
    EXPECT_EQ (records.values.at ("id"), identity.id);
    EXPECT_EQ (records.values.at ("version"), identity.version);

    const RawVst2Effect reference (getVst2Deliverable());
    ASSERT_TRUE (reference.isOpen()) << reference.getError();
    EXPECT_EQ (records.values.at ("parameters"), juce::String (reference.getNumParameters()));
    // This is an ASSERT because the loop indexes records.parameters and calls getParameterInfo by
    // the same index. The count is checked both as the printed value and as the number of parsed
    // rows.
    ASSERT_EQ ((int) records.parameters.size(), reference.getNumParameters());

    for (int i = 0; i < (int) records.parameters.size(); ++i)
    {
        const auto& fields = records.parameters[(size_t) i];
        const auto info = plugin->getParameterInfo (i);
        EXPECT_EQ (fields[0], info.id);
        EXPECT_EQ (fields[1], info.name);
        // Only digits and dots are allowed, so "0.71" passes while "7.1e-01" or "-0.5" fails even
        // when the number is close enough.
        EXPECT_TRUE (fields[2].containsOnly ("0123456789.")) << fields[2];
        EXPECT_NEAR (fields[2].getDoubleValue(), info.defaultValue, 1.0e-6) << info.name;
    }
}

TEST (Vst2Effect, AnswersTheFixedHostQuestions)
{
    const RawVst2Effect effect (getVst2Deliverable());
    ASSERT_TRUE (effect.isOpen()) << effect.getError();

    EXPECT_EQ (effect.getEffectName(), "Tumbalo");
    EXPECT_EQ (effect.getVendorName(), "Orlinde");
    // The four characters are packed with 't' in the most significant byte and the last '8' in the
    // least.
    EXPECT_EQ (effect.getUniqueId(), ('t' << 24) | ('b' << 16) | ('8' << 8) | '8');
    EXPECT_EQ (effect.getVersion(), 0x10700);
    EXPECT_EQ (effect.getNumPrograms(), 1);
    EXPECT_EQ (effect.getNumOutputs(), 2);
    EXPECT_EQ (effect.getCategory(), kPlugCategSynth);
    EXPECT_TRUE (effect.hasFlag (effFlagsIsSynth));
    EXPECT_TRUE (effect.hasFlag (effFlagsHasEditor));
    EXPECT_TRUE (effect.hasFlag (effFlagsCanReplacing));
    // Each flag is checked on its own with hasFlag, so other flags the effect sets do not fail the
    // test.
    EXPECT_TRUE (effect.hasFlag (effFlagsProgramChunks));
}

TEST (Vst2Effect, FlagsBothOutputsAsAnActiveStereoPairWithItsSpeakerArrangement)
{
    // The values every VST2 host is built with, written out here: Debian's header leaves them zero.
    constexpr int pinIsActive = 1 << 0, pinIsStereo = 1 << 1, pinUseSpeaker = 1 << 2;

    const RawVst2Effect effect (getVst2Deliverable());
    ASSERT_TRUE (effect.isOpen()) << effect.getError();

    // Only pins 0 and 1 exist, matching the two outputs the effect reports.
    for (int pin = 0; pin < 2; ++pin)
    {
        const auto properties = effect.getOutputProperties (pin);
        ASSERT_TRUE (properties.answered) << "pin " << pin;
        EXPECT_EQ (properties.flags, pinIsActive | pinIsStereo | pinUseSpeaker) << "pin " << pin;
        EXPECT_EQ (properties.arrangementType, kSpeakerArrStereo) << "pin " << pin;
        EXPECT_TRUE (properties.label.isNotEmpty()) << "pin " << pin;
    }

    // The pin just past the last output must get no answer.
    EXPECT_FALSE (effect.getOutputProperties (2).answered);
}
