// The editor's pop-up menus in a real X window of each deliverable, at each window size, driven by
// real X input (xdotool): a click outside an open menu closes it and reaches nothing beneath it.
// The state the tool saves at the end tells what the clicks changed.

#include "HostTestSupport.h"
#include "RealEditorWindow.h"
#include "TestSupport.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdlib>
#include <map>
#include <tuple>

using namespace tumbalo::host;

namespace
{
using MenuParam = std::tuple<juce::File, double>;

/** Every attribute of a saved state, by name; empty when the state cannot be read. */
std::map<juce::String, juce::String> attributesIn (const juce::File& stateFile)
{
    std::map<juce::String, juce::String> attributes;
    juce::MemoryBlock chunk;
    if (! stateFile.loadFileAsData (chunk))
        return attributes;
    const auto state = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());
    if (state == nullptr)
        return attributes;
    for (int i = 0; i < state->getNumAttributes(); ++i)
        attributes[state->getAttributeName (i)] = state->getAttributeValue (i);
    return attributes;
}

/** The names of the attributes whose values differ between two states. */
juce::StringArray changedAttributes (const std::map<juce::String, juce::String>& before,
                                     const std::map<juce::String, juce::String>& after)
{
    juce::StringArray changed;
    for (const auto& [name, value] : after)
    {
        const auto old = before.find (name);
        if (old == before.end() || old->second != value)
            changed.add (name);
    }
    for (const auto& [name, value] : before)
        if (after.count (name) == 0)
            changed.addIfNotAlreadyThere (name);
    changed.sort (false);
    return changed;
}

class RealWindowMenus : public ::testing::TestWithParam<MenuParam>
{
protected:
    juce::File deliverable() const { return std::get<0> (GetParam()); }
    double windowSize() const { return std::get<1> (GetParam()); }

    void SetUp() override
    {
        const auto missing = RealEditorWindow::missingTools();
        if (missing.isNotEmpty())
            GTEST_FAIL() << missing;

        // The window size the tool's editor opens at: the user's stored size.
        tumbalo::test::useFreshDataFolder();
        const auto settings = juce::File (juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {}))
                                  .getChildFile ("Orlinde/Settings/Tumbalo.ols");
        ASSERT_TRUE (settings.getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE (settings.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Tumbalo_GLOBAL_SETTINGS WindowSize=\""
                                               + juce::String (windowSize()) + "\"/>\n"));

        const auto run = runTool ({ "--plugin", deliverable().getFullPathName(), "--seconds", "0.1", "--stopped",
                                    "--save-state", temp.getFile ("start.bin").getFullPathName() });
        ASSERT_EQ (run.exitCode, 0) << run.out << run.err;
    }

    /** Window pixels of a point of the design (915 x 585). */
    juce::Point<int> at (int x, int y) const { return { juce::roundToInt (x * scale), juce::roundToInt (y * scale) }; }

    /** Pixels that differ between two pictures, outside the step-count strip (its frame follows
        the playing step). */
    juce::Array<juce::Point<int>> differences (const juce::Image& a, const juce::Image& b) const
    {
        return RealEditorWindow::differingPixels (a, b, { at (0, 410).y, at (0, 436).y });
    }

    /** Polls the window's picture until the condition holds or a generous time has passed. */
    template <typename Condition>
    bool waitFor (RealEditorWindow& tool, Condition&& condition, int timeoutMs = RealEditorWindow::giveUpBoundMs)
    {
        return tool.waitForPicture (std::forward<Condition> (condition), timeoutMs);
    }

    bool clickWith (RealEditorWindow& tool, juce::Point<int> point, int button) const
    {
        return tool.xdotool ({ "mousemove", "--window", juce::String (tool.getWindowId()), juce::String (point.x), juce::String (point.y),
                               "click", juce::String (button) }) == 0;
    }

    /** Moves the pointer where no control shows a hover look or a tooltip. */
    bool moveAway (RealEditorWindow& tool) const
    {
        const auto away = at (600, 572);
        return tool.xdotool ({ "mousemove", "--window", juce::String (tool.getWindowId()), juce::String (away.x), juce::String (away.y) }) == 0;
    }

    KeepDataFolder keepDataFolder;
    TemporaryFolder temp;
    double scale = 1.0;
};
} // namespace

TEST_P (RealWindowMenus, AClickThatClosesAMenuReachesNothingBeneathIt)
{
    const auto start = temp.getFile ("start.bin"), end = temp.getFile ("end.bin");
    RealEditorWindow tool ({ "--plugin", deliverable().getFullPathName(), "--load-state", start.getFullPathName(), "--stopped",
                             "--editor", "input", "--save-state", end.getFullPathName() });
    ASSERT_TRUE (tool.waitForLine ("Editor window:").isNotEmpty()) << tool.getOutput() << tool.getErrors();
    scale = tool.getWindowSize().getWidth() / 915.0;
    ASSERT_NEAR (scale, windowSize(), 0.01);
    ASSERT_TRUE (tool.waitForWholePanel());

    struct Opener { const char* menu; juce::Point<int> at; int button; };
    const Opener openers[] {
        { "options", at (839 + 13, 25 + 13), 1 },
        { "logo links", at (28 + 115, 25 + 23), 1 },
        { "Master Gain knob", at (764 + 55, 286 + 50), 3 },
        // Opens with the pointer on its one item, a sub-menu.
        { "bypass button", at (869 + 13, 25 + 13), 3 },
    };

    // Bongo's step 25, the Bass Drum's mute, the power switch.
    struct Target { const char* what; juce::Point<int> at; const char* attribute; };
    const Target targets[] {
        { "a step", at (148 + 2 + 20 * 24 + 9, 410 + 22 + 20 * 2 + 9), "BongoStep24" },
        { "a mute button", at (101 + 7, 535 + 7), "BassDrumMute" },
        { "the power switch", at (24 + 12, 365 + 12), "SequencerPower" },
    };

    for (const auto& opener : openers)
    {
        for (const auto& target : targets)
        {
            SCOPED_TRACE (juce::String (opener.menu) + " menu, click on " + target.what);
            ASSERT_TRUE (moveAway (tool));
            juce::Image before;
            ASSERT_TRUE (waitFor (tool, [&] (const juce::Image& picture)
            {
                // Still, before the menu opens: no closing fade or hover look still changing.
                const auto still = before.isValid() && differences (before, picture).isEmpty();
                before = picture.createCopy();
                return still;
            }));

            ASSERT_TRUE (clickWith (tool, opener.at, opener.button));
            juce::Array<juce::Point<int>> menuPixels;
            ASSERT_TRUE (waitFor (tool, [&] (const juce::Image& picture)
            {
                menuPixels = differences (before, picture);
                return menuPixels.size() > juce::roundToInt (3000 * scale * scale);
            })) << "the menu did not open";

            for (const auto& p : menuPixels)
                ASSERT_GT (p.getDistanceFrom (target.at), juce::roundToInt (12 * scale)) << "the target is covered by the menu";

            ASSERT_TRUE (clickWith (tool, target.at, 1));
            ASSERT_TRUE (waitFor (tool, [&] (const juce::Image& picture) { return RealEditorWindow::menuHasGone (before, picture, menuPixels); }))
                << "the click did not close the menu";
        }
    }

    // The same clicks with no menu open do reach their controls: each shows its change.
    for (const auto& target : targets)
    {
        SCOPED_TRACE (target.what);
        ASSERT_TRUE (moveAway (tool));
        const auto before = tool.capture();
        ASSERT_TRUE (clickWith (tool, target.at, 1));
        ASSERT_TRUE (moveAway (tool));
        const auto area = juce::Rectangle<int> (target.at.x - 4, target.at.y - 4, 9, 9);
        EXPECT_TRUE (tool.waitForChange (before, area)) << "the control did not switch";
    }

    ASSERT_EQ (tool.finish(), 0) << tool.getOutput() << tool.getErrors();

    // Only the three clicks without a menu changed the saved state.
    juce::StringArray expected;
    for (const auto& target : targets)
        expected.add (target.attribute);
    expected.sort (false);
    EXPECT_EQ (changedAttributes (attributesIn (start), attributesIn (end)).joinIntoString (" "), expected.joinIntoString (" "));
}

INSTANTIATE_TEST_SUITE_P (DeliverablesAndSizes, RealWindowMenus,
                          ::testing::Combine (::testing::ValuesIn (getDeliverables()), ::testing::Values (0.5, 1.0, 2.0)),
                          [] (const ::testing::TestParamInfo<MenuParam>& instance)
                          {
                              const auto size = std::get<1> (instance.param);
                              return formatOf (std::get<0> (instance.param)).toStdString() + "_x" + (size == 0.5 ? "0_5" : size == 1.0 ? "1" : "2");
                          });
