/*
 * Tests that a deliverable's state chunk, an XML element packed with JUCE's binary XML helpers,
 * carries every attribute exactly, clamps hostile values on load, and moves between the VST2 and
 * CLAP builds. decode and encode wrap getXmlFromBinary and copyXmlToBinary, and unusualSettings
 * builds a state from the plug-in's own saved one. Each test loads a chunk, runs a block so the
 * plug-in applies it, then saves again and compares attributes or bytes.
 */
#include "HostTestSupport.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

using namespace tumbalo::host;

namespace
{
// The six track prefixes used to build pattern attribute names such as "BassDrumStep0" and
// "ClavesRandom".
const char* const trackWords[] = { "BassDrum", "CongaLow", "CongaHigh", "Bongo", "Claves", "Maracas" };

std::unique_ptr<juce::XmlElement> decode (const juce::MemoryBlock& chunk)
{
    // Returns null when the bytes are not a packed XML element; every caller checks for that.
    return juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());
}

juce::MemoryBlock encode (const juce::XmlElement& xml)
{
    juce::MemoryBlock chunk;
    juce::AudioProcessor::copyXmlToBinary (xml, chunk);
    return chunk;
}

/** The plug-in's own state with a pattern, flags, sequencer values, preset name and locks that no
    fresh instance has, and every parameter value changed to one with many significant bits. */
juce::XmlElement unusualSettings (HostedPlugin& plugin, int seed)
{
    // Starting from the plug-in's own state keeps every attribute it writes, so the attribute set
    // matches what the plug-in saves; if decoding fails the test records it and goes on with a
    // bare element of the expected tag.
    const auto own = decode (plugin.saveState());
    EXPECT_NE (own, nullptr);
    juce::XmlElement xml (own != nullptr ? *own : juce::XmlElement ("Tumbalo_SETTINGS"));
    juce::Random random (seed);

    for (int i = 0; i < plugin.getNumParameters(); ++i)
    {
        // A parameter name with its spaces removed is the attribute key, so "Bass Drum Volume"
        // becomes "BassDrumVolume"; the check confirms the state really has that attribute.
        const auto key = plugin.getParameterInfo (i).name.removeCharacters (" ");
        EXPECT_TRUE (xml.hasAttribute (key)) << key;
        // 0.01 + 0.98 × nextFloat stays inside 0.01 to 0.99, so no value sits on a bound that
        // clamping could move; a draw of 0.5 gives 0.01 + 0.49 = 0.5.
        xml.setAttribute (key, (double) (0.01f + 0.98f * random.nextFloat()));
    }

    // 32 steps for each of six tracks gives 192 step attributes.
    for (int step = 0; step < 32; ++step)
        for (const auto* track : trackWords)
            xml.setAttribute (juce::String (track) + "Step" + juce::String (step), random.nextBool() ? 1 : 0);

    for (const auto* track : trackWords)
        xml.setAttribute (juce::String (track) + "Random", random.nextBool() ? 1 : 0);

    // In-range values that the clamping cases below leave alone: steps are kept in 1 to 32 and the
    // rate in 0 to 5.
    xml.setAttribute ("SequencerPower", 0);
    xml.setAttribute ("SequencerSteps", 13);
    xml.setAttribute ("StepperTriplet", 1);
    xml.setAttribute ("CurrentRate", 4);
    xml.setAttribute ("Preset", "/presets/Unusual.olp");
    xml.setAttribute ("ParameterLock", "Bass Drum Volume|Drive");
    return xml;
}

// Compares attributes by position, so the saved state must write the same attributes in the same
// order; the count is asserted first so the loop never indexes past either list.
void expectSameAttributes (const juce::XmlElement& actual, const juce::XmlElement& expected)
{
    ASSERT_EQ (actual.getNumAttributes(), expected.getNumAttributes());
    for (int i = 0; i < expected.getNumAttributes(); ++i)
    {
        EXPECT_EQ (actual.getAttributeName (i), expected.getAttributeName (i));
        EXPECT_EQ (actual.getAttributeValue (i), expected.getAttributeValue (i)) << expected.getAttributeName (i);
    }
}
} // namespace

TEST_P (HostDeliverable, StateCarriesEveryPatternAndSequencerValueExactly)
{
    auto plugin = load (deliverable());
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (plugin->prepare (44100.0, 64, 2));

    const auto settings = unusualSettings (*plugin, 17);
    ASSERT_TRUE (plugin->loadState (encode (settings)));
    // One block lets the plug-in apply the loaded state before it is saved back.
    processAndCountNonFinite (*plugin, 44100.0, 64, 2, 64);

    const auto restored = decode (plugin->saveState());
    ASSERT_NE (restored, nullptr);
    expectSameAttributes (*restored, settings);

    for (int i = 0; i < plugin->getNumParameters(); ++i)
    {
        const auto key = plugin->getParameterInfo (i).name.removeCharacters (" ");
        // Compared as float because the XML holds a double made from a float in unusualSettings.
        EXPECT_EQ ((float) plugin->getParameter (i), (float) settings.getDoubleAttribute (key)) << key;
    }
}

TEST_P (HostDeliverable, HostileStateValuesAreClampedInsideThePlugin)
{
    auto plugin = load (deliverable());
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (plugin->prepare (44100.0, 64, 2));

    const auto own = decode (plugin->saveState());
    ASSERT_NE (own, nullptr);
    // Kept as text so the NaN case can compare against the exact string the plug-in writes by
    // default.
    const auto masterGainDefault = own->getStringAttribute ("MasterGain");

    struct Case
    {
        const char* key;
        const char* value;
        std::function<void (const juce::XmlElement&)> check;
    };

    // Each case sets one attribute on a copy of the plug-in's own state; for example 1000 steps
    // must save as 32, rate 12 as 5, Drive 5.0 as 1.0 and a step flag of 7 as "0".
    const Case cases[] = {
        { "SequencerSteps", "1000", [] (const juce::XmlElement& x) { EXPECT_EQ (x.getIntAttribute ("SequencerSteps"), 32); } },
        { "SequencerSteps", "-5", [] (const juce::XmlElement& x) { EXPECT_EQ (x.getIntAttribute ("SequencerSteps"), 1); } },
        { "CurrentRate", "-5", [] (const juce::XmlElement& x) { EXPECT_EQ (x.getIntAttribute ("CurrentRate"), 0); } },
        { "CurrentRate", "12", [] (const juce::XmlElement& x) { EXPECT_EQ (x.getIntAttribute ("CurrentRate"), 5); } },
        { "MasterGain", "nan", [&] (const juce::XmlElement& x) { EXPECT_EQ (x.getStringAttribute ("MasterGain"), masterGainDefault); } },
        { "Drive", "5.0", [] (const juce::XmlElement& x) { EXPECT_EQ (x.getDoubleAttribute ("Drive"), 1.0); } },
        { "BassDrumStep0", "7", [] (const juce::XmlElement& x) { EXPECT_EQ (x.getStringAttribute ("BassDrumStep0"), "0"); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.key) + "=" + c.value);
        // A fresh copy for every case, so an earlier hostile value cannot carry into the next.
        auto hostile = *own;
        hostile.setAttribute (c.key, c.value);
        // The result is not asserted: accepted or refused, the plug-in must render 4410 samples
        // with no non-finite value and save the clamped value.
        plugin->loadState (encode (hostile));
        EXPECT_EQ (processAndCountNonFinite (*plugin, 44100.0, 64, 2, 4410), 0);

        const auto saved = decode (plugin->saveState());
        ASSERT_NE (saved, nullptr);
        c.check (*saved);
    }
}

// Skipped without the CLAP build; otherwise each direction loads unusual settings into one format,
// saves, loads that chunk into the other and expects identical bytes back.
TEST (HostState, EitherFormatRestoresAStateSavedByTheOther)
{
    const auto clap = getClapDeliverable();
    if (! clap.existsAsFile())
        GTEST_SKIP() << "Tumbalo.clap is not built";

    const std::pair<juce::File, juce::File> directions[] = {
        { getVst2Deliverable(), clap },
        { clap, getVst2Deliverable() },
    };

    for (const auto& [from, to] : directions)
    {
        SCOPED_TRACE (formatOf (from) + " to " + formatOf (to));
        auto source = load (from);
        auto target = load (to);
        ASSERT_NE (source, nullptr);
        ASSERT_NE (target, nullptr);
        ASSERT_TRUE (source->prepare (44100.0, 64, 2));
        ASSERT_TRUE (target->prepare (44100.0, 64, 2));

        ASSERT_TRUE (source->loadState (encode (unusualSettings (*source, 23))));
        const auto saved = source->saveState();

        ASSERT_TRUE (target->loadState (saved));
        processAndCountNonFinite (*target, 44100.0, 64, 2, 64);
        // Byte equality means both formats write the same chunk for the same settings.
        EXPECT_EQ (target->saveState(), saved);
    }
}
