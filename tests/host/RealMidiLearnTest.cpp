// MIDI learn as a user does it in the real editor window of each deliverable, with real X input
// (xdotool): a right-click on a control opens its menu, the keys choose "MIDI Learn" > "Learn...",
// and the next controller the host plays is taken; it moves the parameter and is kept in the
// user's MIDI-learn map. The same sub-menu's "Remove CC(N)" forgets it: the map loses it and the
// controller no longer moves the parameter. The verdicts are the map file and the state the host
// saves at the end.

#include "HostTestSupport.h"
#include "RealKeyboardFixture.h"
#include "TestSupport.h"

#include "framework/settings/GlobalSettings.h"

#include <juce_audio_processors/juce_audio_processors.h>

using namespace tumbalo::host;

namespace
{
/** A control with MIDI learn in its menu, and what the test plays to it. */
struct Control
{
    const char* name;          // as the state names its parameter
    const char* parameterId;   // as the map names it
    juce::Point<int> at;       // design pixels
    juce::StringArray keys;    // "MIDI Learn", then its first item: "Learn..." or "Remove CC(N)"
    int controller;
    int learnedValue;          // away from the parameter's default
};

// Played once a controller is forgotten: the parameter must not follow it.
constexpr int valueAfterRemoval = 64;

class RealMidiLearn : public RealKeyboardFixture
{
protected:
    /** The controller the user's MIDI-learn map gives this parameter, -1 when it gives none. */
    static int mappedController (const juce::String& parameterId)
    {
        const auto xml = juce::parseXML (juce::File (GlobalSettings().getMidiLearnFile()));
        return xml != nullptr && xml->hasAttribute (parameterId) ? xml->getIntAttribute (parameterId) : -1;
    }

    /** The value a saved state holds for a parameter (by its name without blanks); -1 when the
        state cannot be read or lacks it. */
    static double savedValue (const juce::File& stateFile, const juce::String& key)
    {
        juce::MemoryBlock chunk;
        if (! stateFile.loadFileAsData (chunk))
            return -1.0;
        const auto state = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());
        return state != nullptr ? state->getDoubleAttribute (key, -1.0) : -1.0;
    }

    /** The window as it shows once nothing in it has changed for a while. */
    static juce::Image stillPicture (RealEditorWindow& tool)
    {
        const auto whole = juce::Rectangle<int> ({}, tool.getWindowSize().getBottomRight());
        EXPECT_TRUE (tool.waitForStill (whole)) << "the window never settled";
        return tool.capture();
    }

    /** Right-clicks the control, then moves the pointer off the menu, so that the menu's keys start
        from no highlighted item whatever the pointer passed over; then presses the keys. False,
        with the test failed, when the menu did not open or did not close after the keys. */
    bool chooseFromMenu (RealEditorWindow& tool, juce::Point<int> control, const juce::StringArray& menuKeys)
    {
        const auto away = at (600, 572);   // no control there shows a hover look or a tooltip
        const auto window = juce::String (tool.getWindowId());
        EXPECT_EQ (tool.xdotool ({ "mousemove", "--window", window, juce::String (away.x), juce::String (away.y) }), 0);
        const auto before = stillPicture (tool);

        EXPECT_EQ (tool.xdotool ({ "mousemove", "--window", window, juce::String (control.x), juce::String (control.y), "click", "3",
                                   "mousemove", "--window", window, juce::String (away.x), juce::String (away.y) }), 0);
        juce::Array<juce::Point<int>> menuPixels;
        const auto opened = tool.waitForPicture ([&] (const juce::Image& picture)
        {
            menuPixels = RealEditorWindow::differingPixels (before, picture);
            return menuPixels.size() > juce::roundToInt (2000 * scale * scale);
        });
        if (! opened)
        {
            ADD_FAILURE() << "the right-click opened no menu";
            return false;
        }
        // Whatever the pointer lit on its way out has gone out again.
        stillPicture (tool);

        EXPECT_TRUE (keys (tool, menuKeys));
        if (! tool.waitForPicture ([&] (const juce::Image& picture) { return RealEditorWindow::menuHasGone (before, picture, menuPixels); }))
        {
            ADD_FAILURE() << "the menu did not close after " << menuKeys.joinIntoString (" ");
            return false;
        }
        return true;
    }

    /** Plays the controller at this value and waits until the plug-in has processed it. */
    static bool playController (RealEditorWindow& tool, int controller, int value)
    {
        return tool.sendLine ("cc " + juce::String (controller) + " " + juce::String (value))
            && tool.waitForLine ("Editor controller played: " + juce::String (controller) + "=" + juce::String (value)).isNotEmpty();
    }

    /** Learn from the control's menu, the controller played, Remove from the menu, the controller
        played again; with the test failed at the first step that went wrong, and completed set
        only when every step went through. */
    void learnThenRemove (RealEditorWindow& tool, const Control& c, bool& completed)
    {
        completed = false;
        ASSERT_TRUE (chooseFromMenu (tool, at (c.at.x, c.at.y), c.keys)) << "choosing MIDI Learn > Learn...";

        // The learn is armed once the window has taken the choice; a controller played before that
        // is not learned, and is played again.
        bool learned = false;
        for (int attempt = 0; attempt < 10 && ! learned; ++attempt)
        {
            ASSERT_TRUE (playController (tool, c.controller, c.learnedValue)) << tool.getOutput() << tool.getErrors();
            learned = waitUntil ([&] { return mappedController (c.parameterId) == c.controller; }, 1000 * (attempt + 1));
        }
        ASSERT_TRUE (learned) << "CC " << c.controller << " was never stored as learned for " << c.name << " (the map holds "
                              << mappedController (c.parameterId) << ")\n" << tool.getOutput();

        ASSERT_TRUE (chooseFromMenu (tool, at (c.at.x, c.at.y), c.keys)) << "choosing MIDI Learn > Remove CC(" << c.controller << ")";
        ASSERT_TRUE (waitUntil ([&] { return mappedController (c.parameterId) == -1; }))
            << "Remove CC(" << c.controller << ") left it in the map";
        ASSERT_TRUE (playController (tool, c.controller, valueAfterRemoval)) << tool.getOutput() << tool.getErrors();
        completed = true;
    }
};
} // namespace

TEST_P (RealMidiLearn, AControlLearnsTheNextControllerFromItsMenuAndForgetsItOnRemove)
{
    // The bypass button's menu holds "MIDI Learn" alone (Down wraps onto it from wherever it
    // starts); a knob's holds "Edit Value", "MIDI Learn" and "Parameter Lock".
    const Control controls[] {
        { "Bypass", "27", { 869 + 13, 25 + 13 }, { "Down", "Right", "Return" }, 21, 127 },
        { "MasterGain", "26", { 764 + 55, 286 + 50 }, { "Down", "Down", "Right", "Return" }, 22, 0 },
    };

    const TemporaryFolder temp;
    const auto state = temp.getFile ("end.bin");
    auto tool = openEditor ({ "--stopped", "--save-state", state.getFullPathName() });
    ASSERT_NE (tool, nullptr);

    juce::Array<const Control*> done;
    for (const auto& c : controls)
    {
        SCOPED_TRACE (c.name);
        bool completed = false;
        learnThenRemove (*tool, c, completed);
        if (completed)
            done.add (&c);
    }

    ASSERT_EQ (tool->finish(), 0) << tool->getOutput() << tool->getErrors();

    // Each parameter holds the value its learned controller gave it, not the one played after the
    // removal.
    for (const auto* c : done)
        EXPECT_NEAR (savedValue (state, c->name), c->learnedValue / 127.0, 1.0e-6)
            << c->name << " in the saved state (" << valueAfterRemoval / 127.0 << ": the removed controller still moved it)";
}

INSTANTIATE_TEST_SUITE_P (Deliverables, RealMidiLearn, everyKeyboardSetup(), keyboardSetupName);
