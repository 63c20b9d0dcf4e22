#include <gtest/gtest.h>

#include <functional>

#include "TestSupport.h"
#include "processor/TumbaloAudioProcessor.h"

namespace
{
struct SettingsCase
{
    const char* name;
    std::vector<std::pair<const char*, double>> productValues;
    double windowSize;
    float brightness;
    float contrast;
    bool arpReset;
    bool startWithKey;
    bool detectNoteOff;
};

void writeProductSettings (const std::vector<std::pair<const char*, double>>& values)
{
    GlobalSettings writer;
    for (const auto& [key, value] : values)
        writer.setProductDouble (key, value, false);
    ASSERT_TRUE (writer.saveProductSettings());
}
} // namespace

TEST (ProcessorGlobalSettings, ConstructionReadsAndLimitsTheUsersSettings)
{
    const SettingsCase cases[] = {
        { "no file", {}, 1.0, 0.0f, 0.0f, true, false, false },
        { "window too large", { { "WindowSize", 3.7 } }, 2.0, 0.0f, 0.0f, true, false, false },
        { "window too small", { { "WindowSize", 0.2 } }, 0.5, 0.0f, 0.0f, true, false, false },
        { "brightness too high", { { "Brightness", 0.8 } }, 1.0, 0.5f, 0.0f, true, false, false },
        { "contrast only", { { "Contrast", -0.1 } }, 1.0, 0.0f, -0.1f, true, false, false },
        { "key options", { { "ArpReset", 0 }, { "StartWithKey", 1 }, { "DetectNoteOff", 1 } }, 1.0, 0.0f, 0.0f, false, true, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        tumbalo::test::useFreshDataFolder();
        writeProductSettings (c.productValues);

        TumbaloAudioProcessor processor;
        EXPECT_DOUBLE_EQ (processor.windowSize, c.windowSize);
        EXPECT_FLOAT_EQ (processor.brightness, c.brightness);
        EXPECT_FLOAT_EQ (processor.contrast, c.contrast);
        EXPECT_EQ (processor.arpReset.load(), c.arpReset);
        EXPECT_EQ (processor.startWithKey.load(), c.startWithKey);
        EXPECT_EQ (processor.detectNoteOff.load(), c.detectNoteOff);
        EXPECT_FALSE (processor.leftHandedMouse);
        EXPECT_FALSE (processor.accelerateGui);

        if (c.brightness != 0.0f || c.contrast != 0.0f)
        {
            // The look is applied to the shared images before construction ends.
            EXPECT_FLOAT_EQ (processor.sharedData->getBrightness(), c.brightness);
            EXPECT_FLOAT_EQ (processor.sharedData->getContrast(), c.contrast);
        }
    }
}

TEST (ProcessorGlobalSettings, NotesFromTheFileReachTheTracks)
{
    tumbalo::test::useFreshDataFolder();
    writeProductSettings ({ { "BassDrumNote", 36 }, { "MaracasNote", 42 }, { "StartNote", 48 }, { "StopNote", 50 } });

    TumbaloAudioProcessor processor;
    const int expected[] = { 36, 62, 64, 65, 67, 42 };
    for (size_t i = 0; i < 6; ++i)
    {
        EXPECT_EQ (processor.instrumentNote[i].load(), expected[i]) << i;
        EXPECT_EQ (processor.arpeggiator.trackNote[i].load(), expected[i]) << i;
    }
    EXPECT_EQ (processor.startNote.load(), 48);
    EXPECT_EQ (processor.stopNote.load(), 50);
}

TEST (ProcessorGlobalSettings, NotesOutsideTheMidiRangeFallBackToTheDefaults)
{
    for (const double note : { -1.0, 128.0, 300.0, -2147483648.0 })
    {
        SCOPED_TRACE (note);
        tumbalo::test::useFreshDataFolder();
        writeProductSettings ({ { "BassDrumNote", note }, { "ClavesNote", 127 }, { "StartNote", note }, { "StopNote", note } });

        TumbaloAudioProcessor processor;
        EXPECT_EQ (processor.instrumentNote[0].load(), 60);
        EXPECT_EQ (processor.arpeggiator.trackNote[0].load(), 60);
        EXPECT_EQ (processor.instrumentNote[4].load(), 127);
        EXPECT_EQ (processor.startNote.load(), 72);
        EXPECT_EQ (processor.stopNote.load(), 74);
    }
}

TEST (ProcessorGlobalSettings, SavingWritesTheProductKeysAndKeepsEverythingElse)
{
    tumbalo::test::useFreshDataFolder();
    {
        GlobalSettings writer;
        writer.setProductString ("SomeOtherKey", "kept", true);
        writer.setVendorInt ("OL-LHMouse", 1, true);
        writer.setProductDouble ("WindowSize", 3.7, true);
    }

    TumbaloAudioProcessor processor;
    EXPECT_TRUE (processor.leftHandedMouse);
    processor.setInstrumentNote (2, 40);
    processor.stopNote = 80;
    processor.arpReset = false;
    processor.saveGlobalSettings();

    GlobalSettings reader;
    reader.loadProductSettings();
    reader.loadVendorSettings();
    EXPECT_DOUBLE_EQ (reader.getProductDouble ("WindowSize", 0.0), 2.0);
    EXPECT_EQ (reader.getProductInt ("CongaHighNote", 0), 40);
    EXPECT_EQ (reader.getProductInt ("StopNote", 0), 80);
    EXPECT_FALSE (reader.getProductBool ("ArpReset", true));
    EXPECT_EQ (reader.getProductString ("SomeOtherKey", {}), "kept");
    EXPECT_EQ (reader.getVendorInt ("OL-LHMouse", 0), 1);
}

TEST (ProcessorGlobalSettings, TwoOpenInstancesStoreOnlyTheirOwnChoices)
{
    // Both instances are open before either stores anything, as on two tracks of one host.
    tumbalo::test::useFreshDataFolder();
    TumbaloAudioProcessor a, b;
    const auto stored = []
    {
        GlobalSettings reader;
        reader.loadProductSettings();
        juce::StringArray values;
        for (const auto* key : { "Brightness", "Contrast", "BassDrumNote", "WindowSize" })
            values.add (reader.getProductString (key, {}).isEmpty() ? juce::String ("-") : juce::String (reader.getProductDouble (key, 0.0), 2));
        return values.joinIntoString (" ");
    };

    struct Step { const char* what; std::function<void()> choose; const char* expected; };
    const Step steps[] {
        { "A: brightness +20 %", [&] { a.brightness = 0.2f; a.saveGlobalSettings(); }, "0.20 - - -" },
        { "B: contrast +10 %", [&] { b.contrast = 0.1f; b.saveGlobalSettings(); }, "0.20 0.10 - -" },
        { "A: a note", [&] { a.setInstrumentNote (0, 50); a.saveGlobalSettings(); }, "0.20 0.10 50.00 -" },
        { "B: a size", [&] { b.windowSize = 1.5; b.windowSizeChosen = true; b.saveGlobalSettings(); }, "0.20 0.10 50.00 1.50" },
        { "A: brightness back to 0", [&] { a.brightness = 0.0f; a.saveGlobalSettings(); }, "0.00 0.10 50.00 1.50" },
    };

    for (const auto& step : steps)
    {
        step.choose();
        EXPECT_EQ (stored(), step.expected) << step.what;
    }

    // Each instance keeps its own look; the size another stored is the one A's editor opens at.
    EXPECT_EQ (a.contrast, 0.0f);
    EXPECT_EQ (b.brightness, 0.0f);
    EXPECT_DOUBLE_EQ (a.windowSize, 1.5);
}
