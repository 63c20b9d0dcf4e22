// The step grid of each deliverable in a real X window, driven by real X input (xdotool): what a
// click that closes a menu does, and what swipes at every speed do, read back from the state the
// tool saves at the end. The window's pictures (xwd) tell when each input has been taken.

#include "HostTestSupport.h"
#include "RealEditorWindow.h"
#include "processor/NoteMap.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <optional>
#include <set>

using namespace tumbalo::host;

namespace
{
using Pattern = std::array<std::array<int, 32>, 6>;

constexpr const char* trackKeys[6] = { "BassDrum", "CongaLow", "CongaHigh", "Bongo", "Claves", "Maracas" };

/** The design y of each track's mute and solo buttons, in instrument order. */
constexpr std::array<int, 6> trackButtonY { 535, 515, 495, 475, 455, 435 };

/** The pattern in a saved state; an empty optional when the state cannot be read. */
std::optional<Pattern> patternIn (const juce::File& stateFile)
{
    juce::MemoryBlock chunk;
    if (! stateFile.loadFileAsData (chunk))
        return {};
    const auto state = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());
    if (state == nullptr)
        return {};

    Pattern pattern {};
    for (int t = 0; t < 6; ++t)
        for (int s = 0; s < 32; ++s)
        {
            const auto key = juce::String (trackKeys[t]) + "Step" + juce::String (s);
            if (! state->hasAttribute (key))
                return {};
            pattern[(size_t) t][(size_t) s] = state->getIntAttribute (key);
        }
    return pattern;
}

/** The steps that differ between two patterns, as (track, step). */
std::set<std::pair<int, int>> changedSteps (const Pattern& before, const Pattern& after)
{
    std::set<std::pair<int, int>> changed;
    for (int t = 0; t < 6; ++t)
        for (int s = 0; s < 32; ++s)
            if (before[(size_t) t][(size_t) s] != after[(size_t) t][(size_t) s])
                changed.insert ({ t, s });
    return changed;
}

std::string describeSteps (const std::set<std::pair<int, int>>& steps)
{
    std::string text;
    for (const auto& [t, s] : steps)
        text += std::string (trackKeys[t]) + " " + std::to_string (s + 1) + "; ";
    return text.empty() ? "none" : text;
}

class RealWindowSequencer : public HostDeliverable
{
protected:
    void SetUp() override
    {
        if (! juce::File ("/usr/bin/Xvfb").existsAsFile() || ! RealEditorWindow::haveXdotool()
            || ! juce::File ("/usr/bin/xwd").existsAsFile())
            GTEST_FAIL() << "Xvfb, xdotool or xwd is missing: tools/setup/install-deps.sh installs them";

        // The pattern the editor starts from: the instance's own, as a host saves it.
        const auto run = runTool ({ "--plugin", deliverable().getFullPathName(), "--seconds", "0.1", "--stopped",
                                    "--save-state", startState().getFullPathName() });
        ASSERT_EQ (run.exitCode, 0) << run.out << run.err;
        const auto pattern = patternIn (startState());
        ASSERT_TRUE (pattern.has_value());
        startPattern = *pattern;
    }

    juce::File startState() const { return temp.getFile ("start.bin"); }
    juce::File endState() const { return temp.getFile ("end.bin"); }

    /** Starts the tool with the editor on the start state, and waits until the grid shows its
        steps (no busy overlay over it any more). */
    std::unique_ptr<RealEditorWindow> openEditor()
    {
        auto tool = std::make_unique<RealEditorWindow> (juce::StringArray { "--plugin", deliverable().getFullPathName(),
                                                                            "--load-state", startState().getFullPathName(),
                                                                            "--editor", "input",
                                                                            "--save-state", endState().getFullPathName() });
        if (tool->waitForLine ("Editor window:").isEmpty())
        {
            ADD_FAILURE() << tool->getOutput() << tool->getErrors();
            return {};
        }

        // An earlier editor of this process may have left another size: design pixels scale.
        scale = tool->getWindowSize().getWidth() / 915.0;

        const bool shown = waitFor (*tool, [this] (const juce::Image& picture)
        {
            for (int t = 0; t < 6; ++t)
                for (int s = 0; s < 32; ++s)
                    if (! isStepColour (picture.getPixelAt (cell (t, s).x, cell (t, s).y)))
                        return false;
            return true;
        });
        if (! shown)
        {
            ADD_FAILURE() << "the grid never showed its steps";
            return {};
        }
        return tool;
    }

    /** Ends the tool and reads the pattern it saved. */
    std::optional<Pattern> finish (RealEditorWindow& tool)
    {
        if (tool.finish() != 0)
        {
            ADD_FAILURE() << tool.getOutput() << tool.getErrors();
            return {};
        }
        return patternIn (endState());
    }

    juce::Point<int> at (int x, int y) const
    {
        return { juce::roundToInt (x * scale), juce::roundToInt (y * scale) };
    }

    /** The centre of a step's cell, in window pixels (the grid lies at 148, 410; cells at 2 + 20
        step, bass drum row at 122). */
    juce::Point<int> cell (int track, int step) const
    {
        return at (148 + 2 + 20 * step + 9, 410 + 22 + 20 * (5 - track) + 9);
    }

    /** One of the four step pictures' colours (off and on, two colour groups). */
    static bool isStepColour (juce::Colour colour)
    {
        for (auto known : { 0xff9c2b25u, 0xffd79012u, 0xffbf3028u, 0xffffad1bu })
        {
            const juce::Colour c (known);
            if (std::abs (c.getRed() - colour.getRed()) + std::abs (c.getGreen() - colour.getGreen())
                    + std::abs (c.getBlue() - colour.getBlue()) <= 12)
                return true;
        }
        return false;
    }

    /** Polls the window's picture until the condition holds or a generous time has passed. */
    template <typename Condition>
    static bool waitFor (RealEditorWindow& tool, Condition&& condition, int timeoutMs = RealEditorWindow::giveUpBoundMs)
    {
        return tool.waitForPicture (std::forward<Condition> (condition), timeoutMs);
    }

    /** Pixels that differ between two pictures, outside the step-count strip (its frame follows
        the playing step). */
    juce::Array<juce::Point<int>> differences (const juce::Image& a, const juce::Image& b) const
    {
        return RealEditorWindow::differingPixels (a, b, { at (0, 410).y, at (0, 436).y });
    }

    TemporaryFolder temp;
    Pattern startPattern {};
    double scale = 1.0;
};
} // namespace

TEST_P (RealWindowSequencer, ClicksThatCloseAMenuEditNothingAndSwipesAtEverySpeedInvertEveryStepTheyCross)
{
    auto tool = openEditor();
    ASSERT_NE (tool, nullptr);

    // 1. A click on the grid while the Patterns or the Tempo menu is open only closes the menu.
    struct MenuCase { const char* menu; juce::Point<int> hotSpot; int track, step; };
    // Steps well clear of where either menu opens, and of the swipes below.
    const MenuCase menuCases[] { { "Patterns", at (202, 385), 0, 20 }, { "Tempo", at (301, 385), 4, 24 } };

    for (const auto& c : menuCases)
    {
        SCOPED_TRACE (c.menu);
        const auto before = tool->capture();
        ASSERT_TRUE (before.isValid());

        ASSERT_TRUE (tool->click (c.hotSpot));
        juce::Array<juce::Point<int>> menuPixels;
        ASSERT_TRUE (waitFor (*tool, [&] (const juce::Image& picture)
        {
            menuPixels = differences (before, picture);
            return menuPixels.size() > 3000;
        })) << "the menu did not open";

        const auto target = cell (c.track, c.step);
        for (const auto& p : menuPixels)
            ASSERT_GT (p.getDistanceFrom (target), 12) << "the step is covered by the menu";

        ASSERT_TRUE (tool->click (target));
        ASSERT_TRUE (waitFor (*tool, [&] (const juce::Image& picture) { return RealEditorWindow::menuHasGone (before, picture, menuPixels); }))
            << "the click did not close the menu";
    }

    // The same clicks with no menu open do switch their steps: each shows its change.
    for (const auto& c : menuCases)
    {
        const auto target = cell (c.track, c.step);
        const auto shownBefore = tool->capture().getPixelAt (target.x, target.y);
        ASSERT_TRUE (tool->click (target));
        ASSERT_TRUE (waitFor (*tool, [&] (const juce::Image& picture) { return picture.getPixelAt (target.x, target.y) != shownBefore; }))
            << "the step for " << c.menu << " did not switch";
    }

    // 2. Swipes from step 1 to step 16 of one row each, 300 pixels, from a slow hand (300 moves)
    // down to a single jump.
    struct SwipeCase { int track; int moves; double pause; };
    const SwipeCase swipeCases[] { { 0, 300, 0.002 }, { 1, 40, 0.0 }, { 2, 12, 0.0 }, { 3, 7, 0.01 }, { 4, 3, 0.0 }, { 5, 1, 0.0 } };

    for (const auto& c : swipeCases)
    {
        const auto last = cell (c.track, 15);
        const auto shownBefore = tool->capture().getPixelAt (last.x, last.y);
        ASSERT_TRUE (tool->drag (cell (c.track, 0), last, c.moves, c.pause));
        ASSERT_TRUE (waitFor (*tool, [&] (const juce::Image& picture) { return picture.getPixelAt (last.x, last.y) != shownBefore; }))
            << trackKeys[c.track] << ": the swipe's last step did not switch";
    }

    const auto end = finish (*tool);
    ASSERT_TRUE (end.has_value());
    const auto changed = changedSteps (startPattern, *end);

    // Each menu's step switched once: by the click without a menu, never by the one that closed it.
    for (const auto& c : menuCases)
        EXPECT_TRUE (changed.count ({ c.track, c.step }) == 1) << c.menu << ": the step switched twice or never";

    // As a table: per swipe, the steps it crossed and the steps that changed in the saved state.
    std::set<std::pair<int, int>> expected;
    for (const auto& c : menuCases)
        expected.insert ({ c.track, c.step });

    for (const auto& c : swipeCases)
    {
        std::set<std::pair<int, int>> crossed, set;
        for (int s = 0; s < 16; ++s)
            crossed.insert ({ c.track, s });
        for (const auto& step : changed)
            if (step.first == c.track && step.second < 16)
                set.insert (step);

        EXPECT_EQ (describeSteps (set), describeSteps (crossed))
            << trackKeys[c.track] << ", " << juce::roundToInt (300.0 / c.moves) << " pixels between events: "
            << set.size() << " steps set of " << crossed.size() << " crossed";
        expected.insert (crossed.begin(), crossed.end());
    }

    EXPECT_EQ (describeSteps (changed), describeSteps (expected)) << "no other step changed";
}

TEST_P (RealWindowSequencer, MuteAndSoloClicksShowTheMixThatTheSavedStatePlaysAfterReload)
{
    const auto muteButton = [this] (int track) { return at (101 + 7, trackButtonY[(size_t) track] + 7 + (track == 5 ? 1 : 0)); };
    const auto soloButton = [this] (int track) { return at (123 + 7, trackButtonY[(size_t) track] + 7); };

    auto tool = openEditor();
    ASSERT_NE (tool, nullptr);

    // Every mute button unlit at the start: its picture then is the unlit one.
    const auto first = tool->capture();
    ASSERT_TRUE (first.isValid());
    std::array<juce::Image, 6> unlit;
    for (int t = 0; t < 6; ++t)
    {
        const auto centre = muteButton (t);
        unlit[(size_t) t] = first.getClippedImage ({ centre.x - 4, centre.y - 4, 9, 9 }).createCopy();
    }

    const auto shownMutes = [&] (const juce::Image& picture)
    {
        std::string lit;
        for (int t = 0; t < 6; ++t)
        {
            const auto centre = muteButton (t);
            int differing = 0;
            for (int y = 0; y < 9; ++y)
                for (int x = 0; x < 9; ++x)
                    differing += picture.getPixelAt (centre.x - 4 + x, centre.y - 4 + y) != unlit[(size_t) t].getPixelAt (x, y) ? 1 : 0;
            lit += differing > 20 ? 'x' : '.';
        }
        return lit;
    };

    struct Step { const char* what; char kind; int track; const char* shown; };
    // Instrument order: Bass Drum, Conga Low, Conga High, Bongo, Claves, Maracas.
    const Step steps[] {
        { "mute Bass Drum", 'M', 0, "x....." },
        { "solo Conga Low", 'S', 1, "x.xxxx" },
        { "un-solo Conga Low", 'S', 1, "x....." },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        ASSERT_TRUE (tool->click (step.kind == 'M' ? muteButton (step.track) : soloButton (step.track)));
        // Away from every control, so that no hover look or tooltip lies over the buttons.
        ASSERT_EQ (tool->xdotool ({ "mousemove", "--window", juce::String (tool->getWindowId()),
                                    juce::String (at (600, 572).x), juce::String (at (600, 572).y) }), 0);

        std::string shown;
        EXPECT_TRUE (waitFor (*tool, [&] (const juce::Image& picture) { shown = shownMutes (picture); return shown == step.shown; }))
            << "mute buttons lit: " << shown << ", expected " << step.shown;
    }

    ASSERT_TRUE (finish (*tool).has_value());

    // The saved state: only the Bass Drum's Mute parameter is on.
    juce::MemoryBlock chunk;
    ASSERT_TRUE (endState().loadFileAsData (chunk));
    const auto state = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());
    ASSERT_NE (state, nullptr);
    for (int t = 0; t < 6; ++t)
        EXPECT_EQ (state->getDoubleAttribute (juce::String (trackKeys[t]) + "Mute", -1.0), t == 0 ? 1.0 : 0.0) << trackKeys[t];

    // Loaded again by a new instance, each instrument's note two seconds apart: all but the Bass
    // Drum sound.
    const auto wav = temp.getFile ("reloaded.wav");
    constexpr int spacing = 88200;
    juce::StringArray arguments { "--plugin", deliverable().getFullPathName(), "--load-state", endState().getFullPathName(),
                                  "--stopped", "--rate", "44100", "--seconds", "12.5", "--out", wav.getFullPathName() };
    for (int t = 0; t < 6; ++t)
        arguments.addArray ({ "--note", juce::String (t * spacing) + ":" + juce::String (NoteMap::defaults[(size_t) t]) + ":22050" });
    const auto run = runTool (arguments);
    ASSERT_EQ (run.exitCode, 0) << run.out << run.err;

    juce::WavAudioFormat wavFormat;
    std::unique_ptr<juce::AudioFormatReader> reader (wavFormat.createReaderFor (wav.createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    ASSERT_TRUE (reader->read (&audio, 0, audio.getNumSamples(), 0, true, true));

    std::string heard;
    for (int t = 0; t < 6; ++t)
    {
        const auto onset = audio.getMagnitude (t * spacing, 4410);
        const auto before = t > 0 ? audio.getMagnitude (t * spacing - 4410, 4410) : 0.0f;
        heard += onset > 1.0e-3f && onset > 2.0f * before ? 'x' : '.';
    }
    EXPECT_EQ (heard, ".xxxxx") << "instruments heard after reload";
}

INSTANTIATE_TEST_SUITE_P (Deliverables, RealWindowSequencer, ::testing::ValuesIn (getDeliverables()), DeliverableName());
