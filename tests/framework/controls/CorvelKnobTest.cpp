/*
 * Drives a CorvelKnob bound to real parameters of a TumbaloAudioProcessor that the whole suite
 * shares, with a KnobParameterWriter as its slider listener and a ParameterRecorder on every
 * parameter. makeKnob resets the parameters, builds the knob in a window, and only then attaches
 * the recorder, so only writes caused by the test are recorded. The mouse helpers set the global
 * current modifiers together with each event, so the knob sees the same keys whether it reads the
 * event or the global state. The tests cover drags, the wheel, double and alt clicks and typed
 * values together with their gesture pairing, host automation during a drag, filmstrip frames,
 * both value bubbles, the menu and the lock badge.
 */
#include <gtest/gtest.h>

#include "ControlsTestSupport.h"
#include "framework/controls/ControlMenuSupport.h"
#include "framework/controls/CorvelKnob.h"
#include "framework/controls/CorvelKnobPopups.h"
#include "framework/controls/KnobParameterWriter.h"
#include "framework/look/SharedData.h"
#include "processor/TumbaloAudioProcessor.h"

#include <functional>
#include <memory>

using namespace tumbalo::test;
using Mods = juce::ModifierKeys;

namespace
{
// Index 24 is the first past the block 0..23, so it has no siblings, and the group finder gives it
// an empty group.
constexpr int driveId = 24;

// The image store's filmstrip slot of a knob parameter.
int slotFor (int parameterId)
{
    // For example, parameter 5 gives 1 + 1*3 + 1 = 5. Parameters from 24 up use id - 5, so the
    // drive (24) uses slot 19.
    return parameterId < 24 ? 1 + (parameterId / 4) * 3 + parameterId % 4 : parameterId - 5;
}

class KnobTest : public ::testing::Test
{
public:
    // A single processor serves every test in the suite, which is why makeKnob resets every
    // parameter before each knob.
    static void SetUpTestSuite()    { processor = std::make_unique<TumbaloAudioProcessor>(); }
    static void TearDownTestSuite() { processor.reset(); }

    // Looks parameters up by their position in the processor's list, so ids here are indices.
    juce::AudioProcessorParameter* param (int id) { return processor->getParameters()[id]; }

    /** A knob for the parameter, placed in a window as the editor places it, with the writer as
        its slider listener. Every parameter of the instrument starts at the given value. */
    void makeKnob (int id, float startValue)
    {
        for (auto* p : processor->getParameters())
            p->setValue (p->getDefaultValue());
        // Sets the whole kind (same index mod 4 among the first 24) to 0.3, the knob's own
        // parameter included; the next line then overrides that one parameter. The tests check the
        // five siblings against this 0.3.
        for (int i = id % 4; i < 24; i += 4)
            param (i)->setValue (0.3f);
        param (id)->setValue (startValue);

        window = std::make_unique<juce::Component>();
        window->setBounds (0, 0, 400, 300);
        knob = std::make_unique<MenuCountingKnob>();
        window->addAndMakeVisible (*knob);
        // The knob is set up with 65 filmstrip frames, which the filmstrip test expects as
        // numFrames.
        knob->setup (param (id), processor->sharedData->getImage (slotFor (id)), 65, 100, 40,
                     juce::Slider::RotaryHorizontalVerticalDrag);
        // Bubbles are shown in the window, which the bubble tests check through their parent.
        knob->setPopupDisplay (2, window.get());
        knob->addListeners (&writer, &actions);
        knob->setPopupPlacement (2);
        knob->setLockable (true);

        // For indices below 24 whose remainder mod 4 is not 3, the group is all six with that
        // remainder: index 9 gives 1, 5, 9, 13, 17 and 21. Remainder 3 and the drive get an empty
        // group, so for them shift moves only the one parameter.
        writer.setGroupFinder ([this] (juce::AudioProcessorParameter* p)
        {
            juce::Array<juce::AudioProcessorParameter*> group;
            const auto index = p->getParameterIndex();
            if (index < 24 && index % 4 != 3)
                for (int i = index % 4; i < 24; i += 4)
                    group.add (param (i));
            return group;
        });

        juce::Array<juce::AudioProcessorParameter*> watched;
        for (auto* p : processor->getParameters())
            watched.add (p);
        // The recorder comes last, so the writes made during setup are not recorded.
        recorder = std::make_unique<ParameterRecorder> (watched);
    }

    void TearDown() override
    {
        // Clears the global modifiers so that a key held in one test or case does not leak into
        // the next. The recorder is destroyed first, removing its listeners, then the knob, then
        // the window.
        Mods::currentModifiers = Mods();
        recorder.reset();
        knob.reset();
        window.reset();
    }

    juce::Point<float> centre() const { return knob->getLocalBounds().getCentre().toFloat(); }

    void press (Mods mods = Mods::leftButtonModifier, int clicks = 1)
    {
        // Sets the global modifiers before the event, as a real key press would already have done.
        Mods::currentModifiers = mods;
        knob->mouseDown (mouseEvent (*knob, centre(), mods, centre(), clicks));
    }

    void dragBy (float dx, float dy, Mods mods = Mods::leftButtonModifier)
    {
        Mods::currentModifiers = mods;
        // The down position stays at the centre, so the offset is the whole movement since the
        // press, not a step since the last drag event.
        knob->mouseDrag (mouseEvent (*knob, centre() + juce::Point<float> (dx, dy), mods, centre(), 1, true));
    }

    void release()
    {
        knob->mouseUp (mouseEvent (*knob, centre(), Mods(), centre()));
        Mods::currentModifiers = Mods();
    }

    // Shift-click opens Edit Value, then the helper puts the text into the editor and presses
    // Return. A failing ASSERT returns only from this helper, so the calling case still runs its
    // own checks.
    void typeIntoEditValue (const juce::String& text)
    {
        press (Mods (Mods::leftButtonModifier | Mods::shiftModifier));
        release();
        auto* bubble = knob->editValueBubble.get();
        ASSERT_NE (bubble, nullptr);
        ASSERT_TRUE (bubble->isVisible());
        bubble->editor.setText (text, false);
        bubble->textEditorReturnKeyPressed (bubble->editor);
    }

    // Counts menu showings instead of opening a window.
    struct MenuCountingKnob : corvel::CorvelKnob
    {
        // Same as the button's counterpart: the menu is built but only counted, so popupMenu can
        // be inspected afterwards.
        void showPopupMenu() override { updatePopupMenu(); ++menusShown; }
        int menusShown = 0;
    };

    static std::unique_ptr<TumbaloAudioProcessor> processor;
    std::unique_ptr<juce::Component> window;
    std::unique_ptr<MenuCountingKnob> knob;
    corvel::KnobParameterWriter writer;
    ActionLog actions;
    std::unique_ptr<ParameterRecorder> recorder;
};

std::unique_ptr<TumbaloAudioProcessor> KnobTest::processor;
} // namespace

// Each case builds a fresh knob, acts on it, then checks the value within a tolerance, that the
// recorder found no problems, that begins and ends on the knob's parameter both equal gestures,
// and whether the five siblings followed or stayed at 0.3. The drag scale is 50 px for 0.2, or
// 0.004 per pixel, so 200 px up from 0.9 would pass 1 and stops there.
TEST_F (KnobTest, GesturesReachTheParameterInsidePairedChangeGestures)
{
    struct Case
    {
        const char* behaviour;
        int parameterId;
        float start;
        std::function<void (KnobTest&)> act;
        float expected;          // the knob's parameter afterwards
        float tolerance;
        bool groupFollows;       // the other five of its kind end at the same value
        int gestures;            // begin/end pairs on the knob's parameter
    };

    const auto dragUp = [] (float pixels, Mods mods)
    {
        // The press uses a plain left button and mods apply only to the drag, so shift or ctrl is
        // held from the first movement on.
        return [=] (KnobTest& t) { t.press(); t.dragBy (0.0f, -pixels, mods); t.release(); };
    };

    const Case cases[] = {
        { "a drag up by 50 pixels adds a fifth of the range", 0, 0.5f, dragUp (50.0f, Mods::leftButtonModifier), 0.7f, 1.0e-4f, false, 1 },
        { "a drag right and down by the same amount changes nothing", 1, 0.5f,
          [] (KnobTest& t) { t.press(); t.dragBy (30.0f, 30.0f); t.release(); }, 0.5f, 0.0f, false, 1 },
        { "a drag past the end stops at 1", 2, 0.9f, dragUp (200.0f, Mods::leftButtonModifier), 1.0f, 0.0f, false, 1 },
        { "shift held while dragging moves all six of a kind", 1, 0.5f,
          dragUp (50.0f, Mods (Mods::leftButtonModifier | Mods::shiftModifier)), 0.7f, 1.0e-4f, true, 1 },
        { "shift on the Drive knob moves only the drive", driveId, 0.2f,
          dragUp (50.0f, Mods (Mods::leftButtonModifier | Mods::shiftModifier)), 0.4f, 1.0e-4f, false, 1 },
        { "ctrl held while dragging turns finely", 0, 0.5f,
          [] (KnobTest& t)
          {
              // Ten drags reach 50 px in all, yet the value ends near 0.50395 instead of 0.7,
              // roughly fifty times finer.
              t.press();
              for (int i = 1; i <= 10; ++i)
                  t.dragBy (0.0f, -5.0f * (float) i, Mods (Mods::leftButtonModifier | Mods::ctrlModifier));
              t.release();
          },
          0.50395f, 3.0e-4f, false, 1 },
        { "one wheel notch up turns by 0.075", 2, 0.5f,
          [] (KnobTest& t)
          {
              // A deltaY of 0.5 counts as one notch, and the case expects 0.5 + 0.075.
              juce::MouseWheelDetails wheel { 0.0f, 0.5f, false, false, false };
              t.knob->mouseWheelMove (mouseEvent (*t.knob, t.centre(), Mods(), t.centre()), wheel);
          },
          0.575f, 1.0e-4f, false, 1 },
        { "a double-click returns pan to the middle", 1, 0.2f,
          [] (KnobTest& t) { t.knob->mouseDoubleClick (mouseEvent (*t.knob, t.centre(), Mods::leftButtonModifier, t.centre(), 2)); },
          0.5f, 0.0f, false, 1 },
        { "an alt-click returns drive to 0", driveId, 0.6f,
          [] (KnobTest& t) { t.press (Mods (Mods::leftButtonModifier | Mods::altModifier)); t.release(); }, 0.0f, 0.0f, false, 1 },
        { "a double-click at the default writes nothing", 1, 0.5f,
          [] (KnobTest& t) { t.knob->mouseDoubleClick (mouseEvent (*t.knob, t.centre(), Mods::leftButtonModifier, t.centre(), 2)); },
          0.5f, 0.0f, false, 1 },
        { "typing 50 into Edit Value sets the drive to half", driveId, 0.1f,
          [] (KnobTest& t) { t.typeIntoEditValue ("50"); }, 0.5f, 1.0e-6f, false, 1 },
        { "typing 30L into Edit Value sets pan", 1, 0.5f,
          [] (KnobTest& t) { t.typeIntoEditValue ("30L"); }, 0.35f, 0.003f, false, 1 },
        { "typing beyond the range clamps to the end", driveId, 0.1f,
          [] (KnobTest& t) { t.typeIntoEditValue ("250"); }, 1.0f, 0.0f, false, 1 },
        { "typing nonsense leaves the value and opens no gesture", driveId, 0.25f,
          [] (KnobTest& t) { t.typeIntoEditValue ("banana"); }, 0.25f, 0.0f, false, 0 },
        { "typing an empty field leaves the value", 0, 0.4f,
          [] (KnobTest& t) { t.typeIntoEditValue (""); }, 0.4f, 0.0f, false, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.behaviour);
        makeKnob (c.parameterId, c.start);
        c.act (*this);

        EXPECT_NEAR (param (c.parameterId)->getValue(), c.expected, c.tolerance);
        EXPECT_EQ (recorder->problems(), juce::String());
        EXPECT_EQ (recorder->count (c.parameterId, ParameterRecorder::Event::begin), c.gestures);
        EXPECT_EQ (recorder->count (c.parameterId, ParameterRecorder::Event::end), c.gestures);

        // Only the first 24 parameters have siblings; the drive is skipped.
        if (c.parameterId < 24)
        {
            for (int i = c.parameterId % 4; i < 24; i += 4)
            {
                if (i == c.parameterId)
                    continue;
                if (c.groupFollows)
                    EXPECT_EQ (param (i)->getValue(), param (c.parameterId)->getValue()) << "parameter " << i;
                else
                    EXPECT_EQ (param (i)->getValue(), 0.3f) << "parameter " << i;
            }
        }

        // Clears this case's knob and recorder before the next makeKnob. The fixture's own
        // TearDown still runs at the end, and resetting empty pointers there does nothing.
        TearDown();
    }
}

// Shift is held only for the middle drag. At -10 px the knob reads 0.54. Shifted at -20 px it
// reads 0.58 and the siblings 4..20 follow to 0.58. Unshifted at -30 px only parameter 0 moves on,
// to 0.62. Each sibling gets exactly one begin, and every gesture still pairs.
TEST_F (KnobTest, ShiftPressedOrReleasedMidDragLeavesEveryGesturePaired)
{
    makeKnob (0, 0.5f);
    press();
    dragBy (0.0f, -10.0f);
    dragBy (0.0f, -20.0f, Mods (Mods::leftButtonModifier | Mods::shiftModifier));
    dragBy (0.0f, -30.0f);
    release();

    EXPECT_EQ (recorder->problems(), juce::String());
    EXPECT_NEAR (param (0)->getValue(), 0.62f, 1.0e-4f);
    for (int i = 4; i < 24; i += 4)
    {
        EXPECT_NEAR (param (i)->getValue(), 0.58f, 1.0e-4f) << i;
        EXPECT_EQ (recorder->count (i, ParameterRecorder::Event::begin), 1) << i;
    }
}

TEST_F (KnobTest, ValueChangeOutsideADragGetsAGestureOfItsOwn)
{
    makeKnob (driveId, 0.2f);
    // Outside a drag, each change gets its own begin/end pair. The repeated equal value brings no
    // second write and no second gesture.
    knob->setValue (0.6, juce::sendNotificationSync);
    knob->setValue (0.6, juce::sendNotificationSync);

    EXPECT_EQ (param (driveId)->getValue(), 0.6f);
    EXPECT_EQ (recorder->count (driveId, ParameterRecorder::Event::begin), 1);
    EXPECT_EQ (recorder->count (driveId, ParameterRecorder::Event::set), 1);
    EXPECT_EQ (recorder->problems(), juce::String());
}

TEST_F (KnobTest, HostAutomationWaitsWhileTheKnobIsDragged)
{
    makeKnob (driveId, 0.2f);
    press();
    // While the knob is pressed, updateFromParameter leaves it at 0.2 despite the host's 0.9.
    // After the release it takes the new value.
    param (driveId)->setValue (0.9f);
    knob->updateFromParameter();
    EXPECT_DOUBLE_EQ (knob->getValue(), 0.2f);

    release();
    knob->updateFromParameter();
    EXPECT_DOUBLE_EQ (knob->getValue(), 0.9f);
}

TEST_F (KnobTest, ShiftClickOpensEditValueUnderTheKnobWithoutMovingIt)
{
    makeKnob (driveId, 0.25f);
    press (Mods (Mods::leftButtonModifier | Mods::shiftModifier));
    release();

    auto* bubble = knob->editValueBubble.get();
    ASSERT_NE (bubble, nullptr);
    EXPECT_EQ (bubble->getParentComponent(), window.get());
    EXPECT_TRUE (bubble->isVisible());
    // The bubble is at least 50 wide and centred on the knob: a 40-wide knob gives width 50 and x
    // = knob x - 5. Its top sits 5 px below the knob and it is 28 tall.
    EXPECT_EQ (bubble->getBounds(), juce::Rectangle<int> (knob->getX() - (juce::jmax (50, knob->getWidth()) - knob->getWidth()) / 2,
                                                          knob->getBottom() + 5, juce::jmax (50, knob->getWidth()), 28));
    EXPECT_EQ (bubble->editor.getText(), "25%");
    EXPECT_EQ (param (driveId)->getValue(), 0.25f);
    // Opening the field shows "25%" but neither writes the parameter nor begins a gesture.
    EXPECT_EQ (recorder->count (driveId, ParameterRecorder::Event::begin), 0);

    // Dragging closes the field at once.
    press();
    dragBy (0.0f, -5.0f);
    EXPECT_FALSE (bubble->isVisible());
    release();
}

TEST_F (KnobTest, ShowsTheFilmstripFrameOfItsValue)
{
    struct Case { float value; int frame; };
    // The frame is value times 64 with the fraction dropped: 0.25 gives 16, 0.999 gives 63.936 and
    // so 63, and only 1.0 reaches 64.
    const Case cases[] = { { 0.0f, 0 }, { 0.5f, 32 }, { 1.0f, 64 }, { 0.25f, 16 }, { 0.999f, 63 } };

    makeKnob (0, 0.0f);
    EXPECT_EQ (knob->numFrames, 65);
    // The knob is one frame in size: as wide as a frame and as tall as the filmstrip divided by
    // 65.
    EXPECT_EQ (knob->getWidth(), knob->frameWidth);
    EXPECT_EQ (knob->getHeight(), knob->filmstrip.getHeight() / 65);

    for (const auto& c : cases)
    {
        knob->setValue (c.value, juce::dontSendNotification);
        EXPECT_EQ (knob->getFrameIndex(), c.frame) << c.value;
    }
}

TEST_F (KnobTest, HoverBubbleShowsTheValueTextUnderTheKnob)
{
    makeKnob (driveId, 0.5f);
    press();
    // A press shows the hover bubble in the window, 5 px under the knob, with the value text and a
    // width of the text width plus 21. The bubble ignores mouse clicks on itself.
    auto* bubble = knob->bubbleKnob.get();
    ASSERT_NE (bubble, nullptr);
    EXPECT_EQ (bubble->getParentComponent(), window.get());
    EXPECT_TRUE (bubble->isVisible());
    EXPECT_EQ (bubble->text, "50%");
    EXPECT_EQ (bubble->getY(), knob->getBottom() + 5);
    EXPECT_EQ (bubble->getWidth(), bubble->font.getStringWidth ("50%") + 21);
    bool clicksOnBubble = true, clicksOnChildren = true;
    bubble->getInterceptsMouseClicks (clicksOnBubble, clicksOnChildren);
    EXPECT_FALSE (clicksOnBubble);
    release();
}

TEST_F (KnobTest, MenuPressesFollowTheButtonCtrlAndHandedness)
{
    struct Case
    {
        const char* behaviour;
        bool leftHanded;
        Mods mods;
        bool opensMenu;
    };

    const Case cases[] = {
        { "right click opens the menu", false, Mods::rightButtonModifier, true },
        { "ctrl + left click opens the menu", false, Mods (Mods::leftButtonModifier | Mods::ctrlModifier), true },
        { "left click turns the knob", false, Mods::leftButtonModifier, false },
        { "left-handed: left click opens the menu", true, Mods::leftButtonModifier, true },
        { "left-handed: right click turns the knob", true, Mods::rightButtonModifier, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.behaviour);
        makeKnob (0, 0.5f);
        knob->setLeftHandedMouse (c.leftHanded);

        press (c.mods);
        // dragging is true exactly when the press turns the knob instead of opening the menu.
        EXPECT_EQ (knob->dragging, ! c.opensMenu);
        EXPECT_EQ (knob->menusShown, c.opensMenu ? 1 : 0);
        release();
        TearDown();
    }
}

TEST_F (KnobTest, RightClickOnAKnobWithoutMenuFlagsTurnsIt)
{
    makeKnob (0, 0.5f);
    // Setting up again with a null parameter and no image leaves no menu items. The size is then
    // set by hand; a right press drags and the value text is "na".
    knob->setup (nullptr, {}, 65, 0, 0, juce::Slider::RotaryHorizontalVerticalDrag);
    knob->setSize (60, 60);
    press (Mods::rightButtonModifier);
    EXPECT_EQ (knob->menusShown, 0);
    EXPECT_TRUE (knob->dragging);
    EXPECT_EQ (knob->getTextFromValue (knob->getValue()), "na");
    release();
}

TEST_F (KnobTest, EditorKnobMenuOffersEditValueAndParameterLock)
{
    makeKnob (0, 0.5f);
    // Edit Value (8) always comes first. Parameter Lock is a sub-menu here even while unlocked,
    // unlike on the button.
    knob->updatePopupMenu();
    EXPECT_EQ (describeMenu (knob->popupMenu),
               "8 Edit Value\n"
               "-\n"
               "Parameter Lock\n"
               "  1 Lock [icon]\n"
               "  -\n"
               "  3 Lock All\n"
               "  4 Unlock All\n");

    knob->learnable = true;
    knob->setLearnedController (74);
    knob->setLocked (true);
    knob->updatePopupMenu();
    // Once the knob is learnable with controller 74 learned, the MIDI Learn sub-menu comes before
    // Parameter Lock and offers Remove CC(74).
    EXPECT_EQ (describeMenu (knob->popupMenu),
               "8 Edit Value\n"
               "-\n"
               "MIDI Learn\n"
               "  7 Remove CC(74)\n"
               "-\n"
               "Parameter Lock\n"
               "  2 Unlock [icon]\n"
               "  -\n"
               "  3 Lock All\n"
               "  4 Unlock All\n");

    knob->midiLearnState = 1;
    knob->updatePopupMenu();
    EXPECT_TRUE (describeMenu (knob->popupMenu).contains ("  5 Learning... (off)\n  6 Stop Learning\n"));
}

// Follows the button's table, but the knob must also keep trackedLocked equal to locked after
// every choice. The message loop runs for 20 ms so posted action strings arrive before the check.
TEST_F (KnobTest, MenuChoicesChangeTheKnobAndReportActionStrings)
{
    struct Case
    {
        int item;
        bool lockedBefore;
        int learnBefore;
        bool lockedAfter;
        int learnAfter;
        const char* action;
    };

    const Case cases[] = {
        { 1, false, 0, true, 0, "LockParameterUpdate" },
        { 2, true, 0, false, 0, "LockParameterUpdate" },
        { 3, false, 0, false, 0, "LockParameterAll" },
        { 4, true, 0, true, 0, "unLockParameterAll" },
        { 5, false, 0, false, 1, "midiLearning" },
        { 6, false, 1, false, 0, "midiLearnCancel" },
        { 7, false, 2, false, 0, "removeMidiLearned" },
        { 0, true, 2, true, 2, nullptr },
        { 42, false, 0, false, 0, nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.item);
        makeKnob (driveId, 0.5f);
        knob->setLocked (c.lockedBefore);
        knob->midiLearnState = c.learnBefore;
        actions.messages.clear();

        corvel::CorvelKnob::menuItemChosen (c.item, knob.get());
        runMessageLoop (20);

        EXPECT_EQ (knob->locked, c.lockedAfter);
        EXPECT_EQ (knob->trackedLocked, c.lockedAfter);
        EXPECT_EQ (knob->lockIcon.isVisible(), c.lockedAfter);
        EXPECT_EQ (knob->midiLearnState, c.learnAfter);
        EXPECT_EQ (actions.messages, c.action != nullptr ? juce::StringArray (c.action) : juce::StringArray());
        TearDown();
    }

    // A result for a knob that is gone is dropped.
    corvel::CorvelKnob::menuItemChosen (1, nullptr);
}

TEST_F (KnobTest, LockBadgeSitsInTheWindowOverTheKnobsCorner)
{
    makeKnob (0, 0.5f);
    EXPECT_EQ (knob->lockIcon.getParentComponent(), window.get());
    // The badge is 13x13 and sits 2 px in from the knob's top-left corner, as a child of the
    // window.
    EXPECT_EQ (knob->lockIcon.getBounds(), juce::Rectangle<int> (knob->getX() + 2, knob->getY() + 2, 13, 13));
    EXPECT_FALSE (knob->lockIcon.isVisible());

    knob->setLocked (true);
    EXPECT_TRUE (knob->lockIcon.isVisible());
    knob->setVisible (false);
    EXPECT_FALSE (knob->lockIcon.isVisible());
    knob->setVisible (true);
    EXPECT_TRUE (knob->lockIcon.isVisible());

    // Once the knob is destroyed the window has no children at all, so the knob's removal also
    // takes its badge with it.
    knob.reset();
    EXPECT_EQ (window->getNumChildComponents(), 0);
}
