#include <gtest/gtest.h>

#include "StateTestSupport.h"
#include "TestSupport.h"

#include <cstring>

using tumbalo::test::editedSettings;
using tumbalo::test::scrambleSound;
using tumbalo::test::SoundSnapshot;

namespace
{
constexpr size_t bypassIndex = 27, driveIndex = 24, bassDrumVolumeIndex = 0, masterGainIndex = 26;

juce::File presetFile (const TumbaloAudioProcessor& processor, const juce::String& name)
{
    return processor.settings.getPresetsFolder().getChildFile ("User").getChildFile (name + ".olp");
}

juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block;
}

juce::MemoryBlock textBytes (const char* text)
{
    return { text, std::strlen (text) };
}

void writeXml (const juce::File& file, const juce::XmlElement& xml)
{
    ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (file.replaceWithText (xml.toString()));
}
} // namespace

TEST (ProcessorPreset, LoadingAPresetLeavesBypassAndLockedParametersAlone)
{
    tumbalo::test::useFreshDataFolder();
    TumbaloAudioProcessor source;
    scrambleSound (source, 21);
    source.params[bypassIndex]->setValueNotifyingHost (1.0f);
    const auto file = presetFile (source, "Scrambled");
    ASSERT_TRUE (source.savePresetToFile (file).wasOk());

    TumbaloAudioProcessor target;
    target.setLockedParameters ({ "Drive", "Bass Drum Volume" });
    target.params[driveIndex]->setValueNotifyingHost (0.125f);
    target.params[bassDrumVolumeIndex]->setValueNotifyingHost (0.375f);
    target.patternChanged = false;

    ASSERT_TRUE (target.loadPresetFromFile (file.getFullPathName()).wasOk());

    auto expected = SoundSnapshot::of (source);
    expected.parameters[driveIndex] = 0.125f;
    expected.parameters[bassDrumVolumeIndex] = 0.375f;
    expected.parameters[bypassIndex] = 0.0f;
    EXPECT_EQ (SoundSnapshot::of (target), expected);
    EXPECT_FALSE (target.bypassed.load());
    EXPECT_EQ (target.getCurrentPresetName(), file.getFullPathName());
    EXPECT_EQ (target.getLockedParameters(), juce::StringArray ({ "Drive", "Bass Drum Volume" }));
    EXPECT_TRUE (target.patternChanged.load());
    EXPECT_FALSE (target.isSuspended());
}

TEST (ProcessorPreset, InitialPresetIsCreatedWhenMissingAndLoadedAfterwards)
{
    tumbalo::test::useFreshDataFolder();
    juce::File initFile;
    SoundSnapshot builtIn;

    {
        TumbaloAudioProcessor first;
        initFile = first.getInitPresetFile();
        EXPECT_EQ (initFile.getParentDirectory().getFileName(), "Factory");
        EXPECT_EQ (initFile.getFileName(), "(Init).olp");
        EXPECT_EQ (initFile.getParentDirectory().getParentDirectory(), first.settings.getPresetsFolder());
        ASSERT_TRUE (initFile.existsAsFile()) << "written from the built-in defaults";
        EXPECT_EQ (first.getCurrentPresetName(), "(Init)");
        EXPECT_FALSE (first.patternChanged.load());
        builtIn = SoundSnapshot::of (first);

        for (int i = 0; i < TumbaloAudioProcessor::numParameters; ++i)
            EXPECT_EQ (first.params[(size_t) i]->getValue(), TumbaloAudioProcessor::CorvelParameter::defaultForIndex (i));
    }

    TumbaloAudioProcessor second;
    EXPECT_EQ (second.getCurrentPresetName(), initFile.getFullPathName());
    EXPECT_EQ (SoundSnapshot::of (second), builtIn);
    EXPECT_FALSE (second.patternChanged.load()) << "nothing listens while the processor is built";
    EXPECT_FALSE (second.isSuspended());
}

TEST (ProcessorPreset, InitialPresetValuesBecomeTheDefaults)
{
    tumbalo::test::useFreshDataFolder();
    SoundSnapshot custom;
    juce::File initFile;

    {
        TumbaloAudioProcessor author;
        scrambleSound (author, 31);
        author.params[bypassIndex]->setValueNotifyingHost (1.0f);
        initFile = author.getInitPresetFile();
        ASSERT_TRUE (author.savePresetToFile (initFile).wasOk());
        custom = SoundSnapshot::of (author);
    }

    TumbaloAudioProcessor processor;
    auto expected = custom;
    expected.parameters[bypassIndex] = 0.0f; // a preset never switches bypass
    EXPECT_EQ (SoundSnapshot::of (processor), expected);

    for (size_t i = 0; i < expected.parameters.size(); ++i)
        EXPECT_EQ (processor.params[i]->getDefaultValue(), expected.parameters[i]) << i;

    // A preset without a parameter's key gives that parameter the initial preset's value.
    const auto partial = presetFile (processor, "Partial");
    writeXml (partial, editedSettings (processor, { { "MasterGain", "" } }));
    processor.params[masterGainIndex]->setValueNotifyingHost (0.0f);
    ASSERT_TRUE (processor.loadPresetFromFile (partial.getFullPathName()).wasOk());
    EXPECT_EQ (processor.params[masterGainIndex]->getValue(), expected.parameters[masterGainIndex]);
}

TEST (ProcessorPreset, DamagedInitialPresetIsKeptAndTheBuiltInDefaultsApply)
{
    tumbalo::test::useFreshDataFolder();
    juce::File initFile;
    {
        TumbaloAudioProcessor probe;
        initFile = probe.getInitPresetFile();
    }

    const juce::String damaged ("<?xml version=\"1.0\"?>\n<Tumbalo_SETTINGS MasterGain=\"0.1\" Drive=\"0.9");
    ASSERT_TRUE (initFile.replaceWithText (damaged));
    const auto onDisk = bytesOf (initFile);

    TumbaloAudioProcessor processor;
    for (int i = 0; i < TumbaloAudioProcessor::numParameters; ++i)
    {
        EXPECT_EQ (processor.params[(size_t) i]->getValue(), TumbaloAudioProcessor::CorvelParameter::defaultForIndex (i));
        EXPECT_EQ (processor.params[(size_t) i]->getDefaultValue(), TumbaloAudioProcessor::CorvelParameter::defaultForIndex (i));
    }
    EXPECT_EQ (processor.getCurrentPresetName(), "(Init)");
    EXPECT_EQ (bytesOf (initFile), onDisk);
}

TEST (ProcessorPreset, DamagedOrForeignPresetFilesFailAndChangeNoSoundOrFile)
{
    tumbalo::test::useFreshDataFolder();
    TumbaloAudioProcessor processor;
    scrambleSound (processor, 41);
    const auto before = SoundSnapshot::of (processor);
    const auto good = processor.createStateXml().toString();
    const auto folder = processor.settings.getPresetsFolder().getChildFile ("Damaged");
    ASSERT_TRUE (folder.createDirectory().wasOk());

    juce::MemoryBlock huge ((size_t) (5 * 1024 * 1024), true);

    const std::pair<const char*, juce::MemoryBlock> cases[] = {
        { "empty", {} },
        { "not XML", textBytes ("just words") },
        { "cut in half", juce::MemoryBlock (good.toRawUTF8(), good.getNumBytesAsUTF8() / 2) },
        { "cut inside the start tag", juce::MemoryBlock (good.toRawUTF8(), (size_t) good.indexOf ("CurrentRate")) },
        { "wrong root", textBytes ("<?xml version=\"1.0\"?>\n<OTHER Drive=\"1\"/>") },
        { "a pattern file", textBytes ("<?xml version=\"1.0\"?>\n<Tumbalo_PATTERN SequencerSteps=\"4\"/>") },
        { "far too large", huge },
    };

    for (const auto& [name, bytes] : cases)
    {
        SCOPED_TRACE (name);
        const auto file = folder.getChildFile (juce::String (name) + ".olp");
        ASSERT_TRUE (bytes.isEmpty() ? file.create().wasOk() : file.replaceWithData (bytes.getData(), bytes.getSize()));

        const auto result = processor.loadPresetFromFile (file.getFullPathName());
        EXPECT_TRUE (result.failed());
        EXPECT_TRUE (result.getErrorMessage().contains (file.getFileName())) << result.getErrorMessage();
        EXPECT_EQ (SoundSnapshot::of (processor), before);
        // Compared by size first: JUCE compares two empty blocks by handing memcmp null pointers.
        const auto onDisk = bytesOf (file);
        EXPECT_TRUE (onDisk.getSize() == bytes.getSize() && (bytes.isEmpty() || onDisk == bytes)) << "the file on disk is left as it was";
        EXPECT_FALSE (processor.isSuspended());
    }

    for (const auto* path : { "/no/such/folder/x.olp", "relative/x.olp", "" })
    {
        SCOPED_TRACE (path);
        EXPECT_TRUE (processor.loadPresetFromFile (path).failed());
        EXPECT_EQ (SoundSnapshot::of (processor), before);
    }
}

TEST (ProcessorPreset, HostilePresetValuesAreClampedOrReplacedByDefaults)
{
    tumbalo::test::useFreshDataFolder();
    TumbaloAudioProcessor processor;
    const auto file = presetFile (processor, "Hostile");
    writeXml (file, editedSettings (processor, { { "SequencerSteps", "1000" },
                                                 { "CurrentRate", "-4" },
                                                 { "MasterGain", "nan" },
                                                 { "Reverb", "5.0" },
                                                 { "BassDrumStep0", "7" },
                                                 { "CongaLowStep3", "yes" } }));

    ASSERT_TRUE (processor.loadPresetFromFile (file.getFullPathName()).wasOk());
    EXPECT_EQ ((int) processor.arpeggiator.numSteps, 32);
    EXPECT_EQ (processor.sequencerSteps.load(), 32);
    EXPECT_EQ (processor.currentRate.load(), 0);
    EXPECT_EQ (processor.params[masterGainIndex]->getValue(), processor.params[masterGainIndex]->getDefaultValue());
    EXPECT_EQ (processor.params[25]->getValue(), 1.0f);
    EXPECT_EQ (processor.arpeggiator.steps[0][0].load(), 0);
    EXPECT_EQ (processor.arpeggiator.steps[1][3].load(), 1);
}

TEST (ProcessorPreset, PresetWithTheBrowsersMetadataStillLoads)
{
    tumbalo::test::useFreshDataFolder();
    TumbaloAudioProcessor source;
    scrambleSound (source, 51);
    const auto file = presetFile (source, "Tagged");
    ASSERT_TRUE (source.savePresetToFile (file).wasOk());

    auto xml = juce::parseXML (file);
    ASSERT_NE (xml, nullptr);
    auto* info = xml->createNewChildElement ("PresetInfo");
    info->setAttribute ("Bank", "Mine");
    info->setAttribute ("Rating", 4);
    writeXml (file, *xml);

    TumbaloAudioProcessor target;
    ASSERT_TRUE (target.loadPresetFromFile (file.getFullPathName()).wasOk());
    auto expected = SoundSnapshot::of (source);
    expected.parameters[bypassIndex] = target.params[bypassIndex]->getValue();
    EXPECT_EQ (SoundSnapshot::of (target), expected);
}

TEST (ProcessorPreset, SavingOverAPresetReplacesItWhole)
{
    tumbalo::test::useFreshDataFolder();
    TumbaloAudioProcessor processor;
    const auto file = presetFile (processor, "Twice");

    scrambleSound (processor, 61);
    ASSERT_TRUE (processor.savePresetToFile (file).wasOk());
    // A longer file first, so that a write that did not truncate would leave a tail behind.
    ASSERT_TRUE (file.appendText (juce::String::repeatedString ("<!-- padding -->", 200)));

    scrambleSound (processor, 62);
    const auto second = SoundSnapshot::of (processor);
    ASSERT_TRUE (processor.savePresetToFile (file).wasOk());
    EXPECT_EQ (file.loadFileAsString(), processor.createStateXml().toString());
    EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 1);
    EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1) << "no temporary file is left behind";

    scrambleSound (processor, 63);
    ASSERT_TRUE (processor.loadPresetFromFile (file.getFullPathName()).wasOk());
    auto expected = second;
    expected.parameters[bypassIndex] = processor.params[bypassIndex]->getValue();
    EXPECT_EQ (SoundSnapshot::of (processor), expected);
}

TEST (ProcessorPreset, FailedSaveIsReportedAndKeepsWhatWasThere)
{
    tumbalo::test::useFreshDataFolder();
    TumbaloAudioProcessor processor;
    const auto folder = processor.settings.getPresetsFolder();

    const auto plainFile = folder.getChildFile ("not a folder");
    ASSERT_TRUE (plainFile.replaceWithText ("keep me"));
    const auto existingFolder = folder.getChildFile ("A Folder.olp");
    ASSERT_TRUE (existingFolder.createDirectory().wasOk());

    const std::pair<const char*, juce::File> cases[] = {
        { "parent is a file", plainFile.getChildFile ("x.olp") },
        { "deeper below a file", plainFile.getChildFile ("a/b/x.olp") },
        { "target is a folder", existingFolder },
        { "no file at all", juce::File() },
    };

    for (const auto& [name, target] : cases)
    {
        SCOPED_TRACE (name);
        const auto result = processor.savePresetToFile (target);
        EXPECT_TRUE (result.failed());
        EXPECT_FALSE (result.getErrorMessage().isEmpty());
    }

    EXPECT_EQ (plainFile.loadFileAsString(), "keep me");
    EXPECT_TRUE (existingFolder.isDirectory());
}

TEST (ProcessorPreset, SaveIntoAReadOnlyFolderFailsAndKeepsTheOldFile)
{
    tumbalo::test::useFreshDataFolder();
    TumbaloAudioProcessor processor;

    // Meaningless for root, who may write anywhere.
    const auto locked = processor.settings.getPresetsFolder().getChildFile ("Locked");
    ASSERT_TRUE (locked.createDirectory().wasOk());
    const auto old = locked.getChildFile ("Old.olp");
    ASSERT_TRUE (processor.savePresetToFile (old).wasOk());
    const auto oldBytes = bytesOf (old);
    ASSERT_TRUE (locked.setReadOnly (true));

    if (locked.getChildFile ("probe").create().wasOk())
    {
        locked.getChildFile ("probe").deleteFile();
        locked.setReadOnly (false);
        GTEST_SKIP() << "this account writes into read-only folders";
    }

    scrambleSound (processor, 71);
    EXPECT_TRUE (processor.savePresetToFile (old).failed()) << "the old file's content must not count as success";
    EXPECT_EQ (bytesOf (old), oldBytes);
    locked.setReadOnly (false);
}
