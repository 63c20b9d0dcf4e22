// MIDI learn from the main window's controls to the processor and back: a control's menu arms the
// learn, the next controller moved is taken, the parameter follows it, the map is stored, and the
// menu's remove item forgets it, for every kind of control that offers the menu.

#include "EditorTestSupport.h"

#include "framework/controls/ControlMenuSupport.h"

using namespace tumbalo::editortest;

namespace
{
/** The id of the menu item with this text, looked for in every sub-menu; 0 when there is none. */
int enabledItemId (const juce::PopupMenu& menu, const juce::String& text)
{
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        if (it.getItem().text == text && it.getItem().subMenu == nullptr && it.getItem().isEnabled)
            return it.getItem().itemID;
    return 0;
}

/** One control of the window as the tests drive it: its menu, and the parameter it shows. */
struct Control
{
    const char* name;
    std::function<const juce::PopupMenu& ()> menu;
    std::function<void (int)> choose;
};

class EditorMidiLearn : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The map is read when the processor is made: a folder of its own, with no map in it.
        folder = tumbalo::test::useFreshDataFolder();
        processor = std::make_unique<TumbaloAudioProcessor>();
        processor->prepareToPlay (44100.0, 256);
        editor.reset (dynamic_cast<TumbaloProcessorEditor*> (processor->createEditor()));
        ASSERT_NE (editor, nullptr);
        ASSERT_TRUE (pumpMessagesUntil ([this] { return ! editor->getPluginWindow().graphicsPending; }));
    }

    void TearDown() override
    {
        editor.reset();
        processor.reset();
    }

    TumbaloPluginWindow& window() { return editor->getPluginWindow(); }

    /** One block in which the controller moves, as the host's MIDI brings it; then the window's
        refresh, which stores what the audio thread learned and shows it. */
    void moveController (int controller, int value)
    {
        juce::AudioBuffer<float> audio (2, 256);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::controllerEvent (1, controller, value), 10);
        processor->processBlock (audio, midi);
        window().timerCallback (TumbaloPluginWindow::refreshTimerId);
    }

    /** The map file's attribute for a parameter, empty when it has none. */
    juce::String storedController (const juce::String& parameterId) const
    {
        const auto file = processor->midiLearnFile();
        const auto xml = juce::parseXML (file);
        return xml != nullptr ? xml->getStringAttribute (parameterId) : juce::String();
    }

    Control knobControl (int parameterIndex)
    {
        corvel::CorvelKnob* knob = nullptr;
        for (auto* k : window().knobs)
            if (k->parameter == processor->params[(size_t) parameterIndex])
                knob = k;
        EXPECT_NE (knob, nullptr);
        return { "knob", [knob]() -> const juce::PopupMenu& { knob->updatePopupMenu(); return knob->getPopupMenu(); },
                 [knob] (int item) { knob->menuItemChosen (item); } };
    }

    Control bypassControl()
    {
        auto* button = &window().bypassButton;
        return { "bypass button", [button]() -> const juce::PopupMenu& { button->updatePopupMenu(); return button->getPopupMenu(); },
                 [button] (int item) { button->menuItemChosen (item); } };
    }

    juce::File folder;
    std::unique_ptr<TumbaloAudioProcessor> processor;
    std::unique_ptr<TumbaloProcessorEditor> editor;
};
} // namespace

TEST_F (EditorMidiLearn, EveryKindOfControlLearnsAControllerThatThenMovesItsParameterUntilItIsRemoved)
{
    struct Case { int parameterIndex; bool knob; int controller; };
    // Master Gain (a knob), Bass Drum Pan (a knob of a track row), Bypass (the parameter button).
    const Case cases[] { { 26, true, 21 }, { 1, true, 22 }, { 27, false, 23 } };

    for (const auto& c : cases)
    {
        auto control = c.knob ? knobControl (c.parameterIndex) : bypassControl();
        auto& parameter = *processor->params[(size_t) c.parameterIndex];
        const auto id = dynamic_cast<juce::AudioProcessorParameterWithID&> (parameter).getParameterID();
        SCOPED_TRACE (juce::String (control.name) + " of " + id);

        // Learn: the menu offers it, and the choice arms the map once its message arrives.
        const auto learn = enabledItemId (control.menu(), "Learn...");
        ASSERT_NE (learn, 0) << "the menu offers no Learn...";
        control.choose (learn);
        ASSERT_TRUE (pumpMessagesUntil ([this, &c] { return processor->midiLearn.learningIndex.load() == c.parameterIndex; }))
            << "the learn did not reach the map";

        // The controller moved next is taken, and moves the parameter from then on.
        moveController (c.controller, 127);
        EXPECT_EQ (processor->midiLearn.getLearnedController (c.parameterIndex), c.controller);
        EXPECT_NEAR (parameter.getValue(), 1.0f, 1.0e-6);
        moveController (c.controller, 0);
        EXPECT_NEAR (parameter.getValue(), 0.0f, 1.0e-6);
        EXPECT_EQ (storedController (id), juce::String (c.controller));

        // The menu shows it, and its remove item forgets it: in the map, in the file and in the sound.
        const auto remove = enabledItemId (control.menu(), corvel::controlmenu::removeLearnedText (c.controller));
        ASSERT_NE (remove, 0) << "the menu does not show the learned controller";
        control.choose (remove);
        ASSERT_TRUE (pumpMessagesUntil ([this, &c] { return processor->midiLearn.getLearnedController (c.parameterIndex) < 0; }))
            << "the removal did not reach the map";
        EXPECT_TRUE (storedController (id).isEmpty());
        moveController (c.controller, 127);
        EXPECT_NEAR (parameter.getValue(), 0.0f, 1.0e-6);
        EXPECT_NE (enabledItemId (control.menu(), "Learn..."), 0);
    }
}

TEST_F (EditorMidiLearn, StopLearningLeavesTheParameterWithoutAController)
{
    auto control = knobControl (0);
    const auto learn = enabledItemId (control.menu(), "Learn...");
    ASSERT_NE (learn, 0) << "the menu offers no Learn...";
    control.choose (learn);
    ASSERT_TRUE (pumpMessagesUntil ([this] { return processor->midiLearn.learningIndex.load() == 0; }));

    const auto stop = enabledItemId (control.menu(), "Stop Learning");
    ASSERT_NE (stop, 0);
    control.choose (stop);
    ASSERT_TRUE (pumpMessagesUntil ([this] { return processor->midiLearn.learningIndex.load() < 0; }));

    const auto before = processor->params[0]->getValue();
    moveController (30, before > 0.5f ? 0 : 127);
    EXPECT_EQ (processor->midiLearn.getLearnedController (0), -1);
    EXPECT_EQ (processor->params[0]->getValue(), before);
    EXPECT_FALSE (processor->midiLearnFile().existsAsFile());
}
