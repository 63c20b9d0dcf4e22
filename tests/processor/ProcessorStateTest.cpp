#include <gtest/gtest.h>

#include "StateTestSupport.h"
#include "TestSupport.h"
#include "processor/StateXml.h"

#include <cmath>
#include <functional>

using tumbalo::test::editedSettings;
using tumbalo::test::scrambleSound;
using tumbalo::test::SoundSnapshot;

namespace
{
juce::MemoryBlock stateOf (TumbaloAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

juce::MemoryBlock chunkOf (const juce::XmlElement& xml)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (xml, block);
    return block;
}

/** A chunk in the binary-XML layout around text given byte by byte, valid UTF-8 or not. */
juce::MemoryBlock chunkOfBytes (const std::string& text)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt ((int) text.size());
    out.write (text.data(), text.size());
    out.writeByte (0);
    return out.getMemoryBlock();
}

void setState (TumbaloAudioProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), (int) block.getSize());
}

/** Every value the sequencer and the parameters rely on lies in its range. */
void expectPlayable (const TumbaloAudioProcessor& processor)
{
    for (auto* parameter : processor.params)
    {
        const auto value = parameter->getValue();
        EXPECT_TRUE (std::isfinite (value) && value >= 0.0f && value <= 1.0f) << parameter->getName (50) << " = " << value;
    }

    for (const auto& track : processor.arpeggiator.steps)
        for (const auto& step : track)
            EXPECT_LE (step.load(), 1);

    EXPECT_GE ((int) processor.arpeggiator.numSteps, 1);
    EXPECT_LE ((int) processor.arpeggiator.numSteps, 32);
    EXPECT_EQ (processor.sequencerSteps.load(), (int) processor.arpeggiator.numSteps);
    EXPECT_GE (processor.currentRate.load(), 0);
    EXPECT_LE (processor.currentRate.load(), 5);
}

struct ChangeCounter : juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++calls; }
    int calls = 0;
};
} // namespace

TEST (ProcessorState, HostStateRestoresEveryParameterStepFlagAndRateBitExactly)
{
    tumbalo::test::useFreshDataFolder();

    for (int seed = 1; seed <= 4; ++seed)
    {
        SCOPED_TRACE (seed);
        TumbaloAudioProcessor original;
        scrambleSound (original, seed);
        original.setCurrentPresetName ("/some/where/My Preset.olp");
        original.setLockedParameters ({ "Bass Drum Volume", "Drive" });
        const auto saved = stateOf (original);

        TumbaloAudioProcessor restored;
        setState (restored, saved);

        EXPECT_EQ (SoundSnapshot::of (restored), SoundSnapshot::of (original));
        EXPECT_EQ (restored.getCurrentPresetName(), "/some/where/My Preset.olp");
        EXPECT_EQ (restored.getLockedParameters(), juce::StringArray ({ "Bass Drum Volume", "Drive" }));

        // Restored and saved again without a change: the same chunk, byte for byte.
        EXPECT_EQ (stateOf (restored), saved);
    }
}

TEST (ProcessorState, APresetNameThatIsNeitherAFullPathNorAPlainNameNamesNoPreset)
{
    struct Case { const char* stored; const char* restored; };
    const Case cases[] {
        { "/some/where/My Preset.olp", "/some/where/My Preset.olp" }, { "(Init)", "(Init)" }, { "Plain ~ Name", "Plain ~ Name" },
        { "~.olp", "(Init)" }, { " ~/x.olp", "(Init)" }, { "~root/x.olp", "(Init)" }, { "relative/x.olp", "(Init)" },
        { "..\\x.olp", "(Init)" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored);
        TumbaloAudioProcessor original;
        original.setCurrentPresetName (c.stored);
        TumbaloAudioProcessor restored;
        restored.setCurrentPresetName ("before");
        setState (restored, stateOf (original));
        EXPECT_EQ (restored.getCurrentPresetName(), c.restored);
    }
}

TEST (ProcessorState, SettingsElementWritesItsKeysInTheirFixedOrder)
{
    TumbaloAudioProcessor processor;
    const auto xml = processor.createStateXml();
    EXPECT_EQ (xml.getTagName(), "Tumbalo_SETTINGS");

    juce::StringArray expected;
    for (const auto* instrument : { "BassDrum", "CongaLow", "CongaHigh", "Bongo", "Claves", "Maracas" })
        for (const auto* control : { "Volume", "Pan", "Pitch", "Mute" })
            expected.add (juce::String (instrument) + control);
    expected.addArray ({ "Drive", "Reverb", "MasterGain", "Bypass" });
    for (int step = 0; step < 32; ++step)
        for (const auto* track : { "BassDrum", "CongaLow", "CongaHigh", "Bongo", "Claves", "Maracas" })
            expected.add (juce::String (track) + "Step" + juce::String (step));
    for (const auto* track : { "BassDrum", "CongaLow", "CongaHigh", "Bongo", "Claves", "Maracas" })
        expected.add (juce::String (track) + "Random");
    expected.addArray ({ "SequencerPower", "SequencerSteps", "StepperTriplet", "CurrentRate" });

    juce::StringArray written;
    for (int i = 0; i < xml.getNumAttributes(); ++i)
        written.add (xml.getAttributeName (i));
    EXPECT_EQ (written, expected);

    // The host state adds the preset name and the locks, last.
    const auto block = stateOf (processor);
    const auto state = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    ASSERT_NE (state, nullptr);
    ASSERT_EQ (state->getNumAttributes(), expected.size() + 2);
    EXPECT_EQ (state->getAttributeName (expected.size()), "Preset");
    EXPECT_EQ (state->getAttributeName (expected.size() + 1), "ParameterLock");
}

TEST (ProcessorState, DamagedOrForeignStateChangesNothing)
{
    TumbaloAudioProcessor processor;
    scrambleSound (processor, 7);
    processor.setCurrentPresetName ("kept");
    processor.setLockedParameters ({ "Drive" });
    const auto before = SoundSnapshot::of (processor);
    const auto good = stateOf (processor);

    juce::MemoryBlock noise (4096);
    juce::Random (3).fillBitsRandomly (noise.getData(), noise.getSize());

    auto wrongMagic = good;
    static_cast<char*> (wrongMagic.getData())[0] ^= 0x55;

    auto lengthBeyondData = good;
    static_cast<juce::uint32*> (lengthBeyondData.getData())[1] = juce::ByteOrder::swapIfBigEndian ((juce::uint32) good.getSize());

    const auto cut = [&good] (size_t size) { return juce::MemoryBlock (good.getData(), size); };

    const std::pair<const char*, juce::MemoryBlock> cases[] = {
        { "empty", {} },
        { "header only", cut (8) },
        { "cut in half", cut (good.getSize() / 2) },
        { "cut before the closing bracket", cut (good.getSize() - 3) },
        { "cut after the first attribute", cut (40) },
        { "noise", noise },
        { "wrong magic number", wrongMagic },
        { "length beyond the data", lengthBeyondData },
        { "another product's element", chunkOf (juce::XmlElement ("SOMETHING_ELSE")) },
        { "a pattern instead of settings", chunkOf (juce::XmlElement ("Tumbalo_PATTERN")) },
        // Bytes that are not UTF-8 must never reach JUCE's text and XML readers, which step past the
        // end of a cut-off sequence.
        { "text ending inside a UTF-8 sequence", chunkOfBytes ("<Tumbalo_SETTINGS Drive=\"1\"/><a b=\"\xf0") },
        { "malformed UTF-8 in a value", chunkOfBytes ("<Tumbalo_SETTINGS Drive=\"\xff\xfe\"/>") },
        // JUCE's parser never returns from this one.
        { "a processing instruction before text in an element",
          chunkOfBytes ("<Tumbalo_SETTINGS Drive=\"1\"><?x y?>text</Tumbalo_SETTINGS>") },
        { "a zero byte inside the text", chunkOfBytes (std::string ("<Tumbalo_SETTINGS Drive=\"1\"/>\0<x/>", 34)) },
    };

    ChangeCounter editor;
    processor.addChangeListener (&editor);

    for (const auto& [name, chunk] : cases)
    {
        SCOPED_TRACE (name);
        setState (processor, chunk);
        processor.dispatchPendingMessages();
        EXPECT_EQ (SoundSnapshot::of (processor), before);
        EXPECT_EQ (processor.getCurrentPresetName(), "kept");
        EXPECT_EQ (processor.getLockedParameters(), juce::StringArray ("Drive"));
        EXPECT_FALSE (processor.patternChanged.load());
        EXPECT_EQ (editor.calls, 0);
        EXPECT_FALSE (processor.isSuspended());
    }

    processor.removeChangeListener (&editor);
}

TEST (ProcessorState, HostileValuesAreClampedOrReplacedByDefaults)
{
    TumbaloAudioProcessor processor;
    const auto masterGainDefault = processor.params[26]->getDefaultValue();

    struct Case
    {
        const char* name;
        std::initializer_list<std::pair<const char*, const char*>> edits;
        std::function<void (const TumbaloAudioProcessor&)> check;
    };

    const auto steps = [] (int expected)
    {
        return [expected] (const TumbaloAudioProcessor& p) { EXPECT_EQ ((int) p.arpeggiator.numSteps, expected); };
    };
    const auto rate = [] (int expected)
    {
        return [expected] (const TumbaloAudioProcessor& p) { EXPECT_EQ (p.currentRate.load(), expected); };
    };
    const auto masterGain = [] (float expected)
    {
        return [expected] (const TumbaloAudioProcessor& p) { EXPECT_EQ (p.params[26]->getValue(), expected); };
    };
    const auto firstBassDrumStep = [] (int expected)
    {
        return [expected] (const TumbaloAudioProcessor& p) { EXPECT_EQ (p.arpeggiator.steps[0][0].load(), expected); };
    };

    const Case cases[] = {
        { "huge step count", { { "SequencerSteps", "1000" } }, steps (32) },
        { "step count that wraps a 32-bit int", { { "SequencerSteps", "4294967298" } }, steps (32) },
        { "zero steps", { { "SequencerSteps", "0" } }, steps (1) },
        { "negative steps", { { "SequencerSteps", "-7" } }, steps (1) },
        { "steps not a number", { { "SequencerSteps", "many" } }, steps (32) },
        { "steps missing", { { "SequencerSteps", "" } }, steps (32) },
        { "fractional steps", { { "SequencerSteps", "12.7" } }, steps (12) },
        { "negative rate", { { "CurrentRate", "-1" } }, rate (0) },
        { "rate too high", { { "CurrentRate", "99" } }, rate (5) },
        { "rate not a number", { { "CurrentRate", "nan" } }, rate (2) },
        { "rate missing", { { "CurrentRate", "" } }, rate (2) },
        { "NaN value", { { "MasterGain", "nan" } }, masterGain (masterGainDefault) },
        { "infinite value", { { "MasterGain", "inf" } }, masterGain (masterGainDefault) },
        { "value beyond float", { { "MasterGain", "1e308" } }, masterGain (masterGainDefault) },
        { "value 5.0", { { "MasterGain", "5.0" } }, masterGain (1.0f) },
        { "negative value", { { "MasterGain", "-3" } }, masterGain (0.0f) },
        { "value missing", { { "MasterGain", "" } }, masterGain (masterGainDefault) },
        { "value with trailing text", { { "MasterGain", "0.5abc" } }, masterGain (masterGainDefault) },
        { "step byte 7", { { "BassDrumStep0", "7" } }, firstBassDrumStep (0) },
        { "step byte 255", { { "BassDrumStep0", "255" } }, firstBassDrumStep (0) },
        { "step yes", { { "BassDrumStep0", "yes" } }, firstBassDrumStep (1) },
        { "step True", { { "BassDrumStep0", "True" } }, firstBassDrumStep (1) },
        { "step missing", { { "BassDrumStep0", "" } }, firstBassDrumStep (0) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        scrambleSound (processor, 11);
        setState (processor, chunkOf (editedSettings (processor, c.edits)));
        c.check (processor);
        expectPlayable (processor);
    }
}

TEST (ProcessorState, ParameterLockTextSplitsAtBars)
{
    TumbaloAudioProcessor processor;

    const std::pair<const char*, juce::StringArray> cases[] = {
        { "Bass Drum Volume|Drive", { "Bass Drum Volume", "Drive" } },
        { "", {} },
        { "Master Gain", { "Master Gain" } },
    };

    for (const auto& [text, expected] : cases)
    {
        SCOPED_TRACE (text);
        auto xml = processor.createStateXml();
        xml.setAttribute ("ParameterLock", text);
        setState (processor, chunkOf (xml));
        EXPECT_EQ (processor.getLockedParameters(), expected);

        const auto saved = stateOf (processor);
        const auto again = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
        ASSERT_NE (again, nullptr);
        EXPECT_EQ (again->getStringAttribute ("ParameterLock"), juce::String (text));
    }
}

TEST (ProcessorState, RestoringStateAppliesBypassAndLockedParametersAndAnnouncesThePattern)
{
    TumbaloAudioProcessor source;
    scrambleSound (source, 5);
    source.params[27]->setValueNotifyingHost (1.0f);
    const auto saved = stateOf (source);

    TumbaloAudioProcessor target;
    target.setLockedParameters ({ "Drive", "Bass Drum Volume" });
    ChangeCounter editor;
    target.addChangeListener (&editor);

    setState (target, saved);
    EXPECT_EQ (SoundSnapshot::of (target), SoundSnapshot::of (source));
    EXPECT_TRUE (target.bypassed.load());
    EXPECT_TRUE (target.patternChanged.load());
    EXPECT_FALSE (target.isSuspended());

    target.dispatchPendingMessages();
    EXPECT_EQ (editor.calls, 1);
    target.removeChangeListener (&editor);
}

TEST (ProcessorState, ClipboardCarriesTheSettingsWithoutPresetNameOrLocks)
{
    TumbaloAudioProcessor source;
    scrambleSound (source, 9);
    source.setCurrentPresetName ("not on the clipboard");
    source.setLockedParameters ({ "Drive" });

    const auto expectedText = source.createStateXml().toString();
    EXPECT_FALSE (expectedText.contains ("ParameterLock"));
    EXPECT_FALSE (expectedText.contains ("not on the clipboard"));

    TumbaloAudioProcessor target;
    target.setLockedParameters ({ "Drive" });
    ASSERT_TRUE (target.applyStateText (expectedText).wasOk());
    EXPECT_EQ (SoundSnapshot::of (target), SoundSnapshot::of (source)) << "paste applies locked parameters too";

    source.copyStateToClipboard();
    const auto clipboard = juce::SystemClipboard::getTextFromClipboard();
    if (clipboard.isEmpty())
        GTEST_SKIP() << "no system clipboard in this session; the text functions above were tested";

    EXPECT_EQ (clipboard, expectedText);
    TumbaloAudioProcessor pasted;
    EXPECT_TRUE (pasted.pasteStateFromClipboard().wasOk());
    EXPECT_EQ (SoundSnapshot::of (pasted), SoundSnapshot::of (source));
}

TEST (ProcessorState, PastedTextThatIsNotSettingsFailsAndChangesNothing)
{
    TumbaloAudioProcessor processor;
    scrambleSound (processor, 13);
    const auto before = SoundSnapshot::of (processor);
    const auto good = processor.createStateXml().toString();

    const std::pair<const char*, juce::String> cases[] = {
        { "empty", {} },
        { "plain words", "hello there" },
        { "cut in half", good.substring (0, good.length() / 2) },
        { "cut inside the start tag", good.substring (0, good.indexOf ("MaracasStep31")) },
        { "another element", "<OTHER BassDrumVolume=\"0.5\"/>" },
        { "a document type declaration", "<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY e \"1\">]><Tumbalo_SETTINGS Drive=\"&e;\"/>" },
    };

    for (const auto& [name, text] : cases)
    {
        SCOPED_TRACE (name);
        const auto result = processor.applyStateText (text);
        EXPECT_TRUE (result.failed());
        EXPECT_FALSE (result.getErrorMessage().isEmpty());
        EXPECT_EQ (SoundSnapshot::of (processor), before);
    }
}

TEST (ProcessorState, StateCanBeSavedAndRestoredWhileTheEditorChangesPresetNameAndLocks)
{
    TumbaloAudioProcessor processor;
    const auto saved = stateOf (processor);
    std::atomic<bool> done { false };

    // The host's own state thread against the message thread's editor writes.
    std::thread host ([&]
    {
        for (int i = 0; i < 200; ++i)
        {
            juce::MemoryBlock block;
            processor.getStateInformation (block);
            processor.setStateInformation (saved.getData(), (int) saved.getSize());
        }
        done = true;
    });

    int round = 0;
    while (! done)
    {
        processor.setCurrentPresetName ("Preset " + juce::String (++round));
        processor.setParameterLocked ("Drive", (round % 2) == 0);
        processor.setLockedParameters ({ "Reverb", "Master Gain" });
    }
    host.join();

    const auto name = processor.getCurrentPresetName();
    EXPECT_TRUE (name.startsWith ("Preset ") || name == "(Init)" || name.endsWith (".olp")) << name;
}
