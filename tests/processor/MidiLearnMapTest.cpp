/*
 * Tests MidiLearnMap, which keeps parameterToController and controllerToParameter as mirror tables
 * and uses learningIndex to arm capture of the next controller. The fixture creates the
 * processor's parameters, sizes the map to them and gives each test its own temporary folder with
 * a settings file path in it. Cases cover assign, lookup, capture, saving with one attribute per
 * learned parameter, and loading. When loading, the file must keep its exact text and modification
 * time, and onWritten must not fire. Unreadable files and failed saves must leave the map
 * unchanged.
 */
#include <gtest/gtest.h>

#include "SequencerTestSupport.h"
#include "TestSupport.h"

#include <map>

namespace
{
using tumbalo::test::ensureParameters;
using tumbalo::test::mappingOf;

// Matches what saveToFile writes, CRLF line breaks included, so whole-file text can be compared
// directly.
const juce::String header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n";

juce::String rootWith (const juce::String& attributes)
{
    // rootWith("24=\"1\"") gives the header, then <Tumbalo_MidiLearn 24="1"/> and a CRLF. An empty
    // argument gives the tag with no attributes.
    return header + "<Tumbalo_MidiLearn" + (attributes.isEmpty() ? "" : " " + attributes) + "/>\r\n";
}

/** Both tables must describe the same mapping. */
void expectTablesAgree (const MidiLearnMap& map)
{
    for (int p = 0; p < map.getNumParameters(); ++p)
    {
        const int c = map.parameterToController[(size_t) p];
        if (c >= 0)
        {
            EXPECT_EQ (map.controllerToParameter[(size_t) c].load(), p);
        }
    }
    for (int c = 0; c < MidiLearnMap::numControllers; ++c)
    {
        const int p = map.controllerToParameter[(size_t) c];
        if (p >= 0)
        {
            EXPECT_EQ (map.parameterToController[(size_t) p].load(), c);
        }
    }
}

struct MidiLearnMapTest : ::testing::Test
{
    void SetUp() override
    {
        ensureParameters (processor);
        map.setNumParameters (processor.getParameters().size());
        // A name no other test process picks at the same time: CTest runs these tests in parallel.
        folder = tumbalo::test::createUniqueTemporaryFolder ("learn");
        file = folder.getChildFile ("Settings").getChildFile ("Tumbalo.oml");
    }

    // The whole per-test folder is removed, settings file included.
    void TearDown() override { folder.deleteRecursively(); }

    void write (const juce::String& text)
    {
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE (file.replaceWithText (text));
    }

    TumbaloAudioProcessor processor;
    MidiLearnMap map { processor };
    juce::File folder, file;
};
} // namespace

TEST_F (MidiLearnMapTest, StartsEmpty)
{
    MidiLearnMap fresh (processor);
    // ensureParameters leaves the processor with 28 parameters.
    EXPECT_EQ (fresh.getNumParameters(), 28);
    EXPECT_TRUE (mappingOf (fresh).empty());
    EXPECT_EQ (fresh.learningIndex.load(), -1);
    for (const auto& entry : fresh.controllerToParameter)
        EXPECT_EQ (entry.load(), -1);
}

TEST_F (MidiLearnMapTest, AssignKeepsOneControllerPerParameterAndOneParameterPerController)
{
    struct Step { int parameter; int controller; };
    struct Case { const char* name; std::vector<Step> steps; std::map<int, int> expected; };

    // Valid parameters are 0 to 27 and valid controllers 0 to 127. An out-of-range controller
    // clears the parameter, while an out-of-range parameter index is ignored.
    const Case cases[] = {
        { "a controller moves to the parameter that learns it", { { 24, 7 }, { 26, 7 } }, { { 26, 7 } } },
        { "a new controller frees the old one", { { 24, 7 }, { 24, 9 } }, { { 24, 9 } } },
        { "128 or more clears the parameter", { { 3, 5 }, { 3, 128 } }, {} },
        { "a negative controller clears the parameter", { { 3, 5 }, { 3, -1 } }, {} },
        { "an index outside the table is ignored", { { 28, 5 }, { -1, 6 }, { 2, 4 } }, { { 2, 4 } } },
        { "independent entries stay", { { 0, 0 }, { 27, 127 } }, { { 0, 0 }, { 27, 127 } } },
    };

    for (const auto& c : cases)
    {
        // Resizing to 28 starts each case from an empty map, as the empty save in a later test
        // shows.
        map.setNumParameters (28);
        for (const auto& step : c.steps)
            map.assign (step.parameter, step.controller);
        EXPECT_EQ (mappingOf (map), c.expected) << c.name;
        expectTablesAgree (map);
    }

    map.setNumParameters (28);
    map.assign (24, 7);
    map.assign (26, 7);
    // Controller 7 now belongs to 26 alone. Lookups for unmapped or out-of-range controllers
    // return -1.
    EXPECT_EQ (map.parameterForController (7), 26);
    EXPECT_EQ (map.parameterForController (8), -1);
    EXPECT_EQ (map.parameterForController (128), -1);
    EXPECT_EQ (map.parameterForController (-3), -1);
}

TEST_F (MidiLearnMapTest, CaptureTakesTheFirstControllerAndDisarms)
{
    EXPECT_FALSE (map.captureController (7)); // nothing armed

    map.learningIndex = 26;
    // With 26 armed, the first controller is captured and learning disarms to -1, so the next
    // controller, 8, is not captured.
    EXPECT_TRUE (map.captureController (7));
    EXPECT_EQ (map.learningIndex.load(), -1);
    EXPECT_EQ (map.parameterForController (7), 26);

    EXPECT_FALSE (map.captureController (8));
    EXPECT_EQ (map.parameterForController (8), -1);

    // An armed index outside the table is disarmed, and nothing is captured for it.
    map.learningIndex = 28; // beyond the table: dropped without a capture
    EXPECT_FALSE (map.captureController (9));
    EXPECT_EQ (map.learningIndex.load(), -1);
    EXPECT_EQ (map.parameterForController (9), -1);
}

TEST_F (MidiLearnMapTest, SavesOneAttributePerLearnedParameterInParameterOrder)
{
    map.assign (26, 7);
    map.assign (24, 1);
    ASSERT_TRUE (map.saveToFile (file)); // creates the settings folder
    // Attributes follow parameter order, 24 before 26, not the order of the assign calls. The
    // missing Settings folder is created by the save.
    EXPECT_EQ (file.loadFileAsString(), rootWith ("24=\"1\" 26=\"7\""));

    map.setNumParameters (28);
    ASSERT_TRUE (map.saveToFile (file));
    // After the map is cleared, the save still writes a root with no attributes.
    EXPECT_EQ (file.loadFileAsString(), rootWith ({}));
}

// The file is the user's (often a link into a dotfiles folder): loading reads it and never writes it.
TEST_F (MidiLearnMapTest, LoadingReadsIdsThenNamesAndLeavesTheFileAsItWas)
{
    struct Case
    {
        const char* name;
        juce::String content;
        std::map<int, int> expected;
    };

    // An id attribute is looked up before the parameter's name. A negative id value therefore
    // blocks the name and leaves the parameter unmapped. When one controller is named twice, the
    // later parameter keeps it.
    const Case cases[] = {
        { "ids", rootWith ("24=\"1\" 26=\"7\""), { { 24, 1 }, { 26, 7 } } },
        { "a name stands in for a missing id", rootWith ("MasterGain=\"7\""), { { 26, 7 } } },
        { "the id is found first, even when negative", rootWith ("26=\"-1\" MasterGain=\"7\""), {} },
        { "128 or more is dropped", rootWith ("3=\"200\""), {} },
        { "a controller named twice stays with the later parameter", rootWith ("0=\"5\" 4=\"5\""), { { 4, 5 } } },
        { "an empty root leaves the file", rootWith ({}), {} },
        { "the root's tag is not checked", header + "<Other BassDrumPan=\"3\"/>\r\n", { { 1, 3 } } },
        { "text that is not a number reads as controller 0", rootWith ("5=\"abc\""), { { 5, 0 } } },
    };

    for (const auto& c : cases)
    {
        map.setNumParameters (28);
        // The earlier mapping, 10 → 99, is replaced by the file's content in every case, even when
        // the file holds nothing.
        map.assign (10, 99); // replaced by whatever the file holds
        write (c.content);
        // The modification time is recorded to prove that loading never rewrites the file.
        const auto modified = file.getLastModificationTime();
        int writes = 0;
        map.onWritten = [&writes] (const juce::File&, const juce::Result&) { ++writes; };

        map.loadFromFile (file);
        map.onWritten = nullptr;
        EXPECT_EQ (mappingOf (map), c.expected) << c.name;
        expectTablesAgree (map);
        EXPECT_EQ (file.loadFileAsString(), c.content) << c.name;
        EXPECT_EQ (file.getLastModificationTime(), modified) << c.name;
        EXPECT_EQ (writes, 0) << c.name;
    }
}

TEST_F (MidiLearnMapTest, UnreadableOrMissingFilesChangeNothing)
{
    // Empty text, text that is not XML, and a declaration with no element all fail to load, so 10
    // → 99 must survive.
    const juce::String contents[] = { "", "not xml at all", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" };

    for (const auto& content : contents)
    {
        map.setNumParameters (28);
        map.assign (10, 99);
        write (content);
        map.loadFromFile (file);
        EXPECT_EQ (mappingOf (map), (std::map<int, int> { { 10, 99 } })) << content;
        EXPECT_EQ (file.loadFileAsString(), content);
    }

    // Loading a missing file neither changes the map nor creates the file.
    map.loadFromFile (folder.getChildFile ("missing.oml"));
    EXPECT_EQ (mappingOf (map), (std::map<int, int> { { 10, 99 } }));
    EXPECT_FALSE (folder.getChildFile ("missing.oml").exists());
}

TEST_F (MidiLearnMapTest, AFailedWriteReportsFailureAndKeepsTheMap)
{
    const auto blocker = folder.getChildFile ("blocker");
    // A plain file sits where the save needs a folder, so saving beneath it must fail.
    ASSERT_TRUE (blocker.replaceWithText ("a file where a folder should be"));

    map.assign (2, 3);
    EXPECT_FALSE (map.saveToFile (blocker.getChildFile ("Tumbalo.oml")));
    // A default juce::File, with no path, must also make the save fail.
    EXPECT_FALSE (map.saveToFile (juce::File()));
    EXPECT_EQ (mappingOf (map), (std::map<int, int> { { 2, 3 } }));
    EXPECT_EQ (blocker.loadFileAsString(), "a file where a folder should be");
}
