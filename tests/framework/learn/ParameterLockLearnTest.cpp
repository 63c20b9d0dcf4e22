/*
 * Drives corvel::ParameterLockLearn through the popup menus of two knobs and one button bound to
 * one shared processor. It checks that menu choices rebuild the processor's locked-parameter list
 * and change its MIDI learn map and learn file, and that the map and file show up on the controls
 * again. The fixture acts as the plug-in window: controls send their menu choices to it as action
 * messages, and it hands them to the wiring object. The processor lives for the whole suite, so
 * each fixture constructor first clears locks, disarms learning and unassigns every controller.
 */
#include <gtest/gtest.h>

#include "../controls/ControlsTestSupport.h"
#include "framework/controls/CorvelButton.h"
#include "framework/controls/CorvelKnob.h"
#include "framework/learn/ParameterLockLearn.h"
#include "processor/TumbaloAudioProcessor.h"

#include <memory>

using namespace tumbalo::test;

namespace
{
// Indices into the processor's parameter array; the lock test expects the names "Bass Drum
// Volume", "Drive" and "Bypass" for them, and the learn file stores Drive under the key 24.
constexpr int volumeId = 0, driveId = 24, bypassId = 27;

/** The plug-in window's part: its controls, and its action listener handing strings on. */
class LockLearnTest : public ::testing::Test, public juce::ActionListener
{
public:
    // One processor for every test in the suite; the constructor below resets only the state these
    // tests touch.
    static void SetUpTestSuite()    { processor = std::make_unique<TumbaloAudioProcessor>(); }
    static void TearDownTestSuite() { processor.reset(); }

    LockLearnTest()
    {
        processor->setLockedParameters ({});
        // -1 means no parameter is waiting to learn, the value the cancel step expects.
        processor->midiLearn.learningIndex = -1;
        // Assigning numControllers to every parameter leaves each one without a controller, so
        // every control starts at learn state 0.
        for (int i = 0; i < processor->midiLearn.getNumParameters(); ++i)
            processor->midiLearn.assign (i, MidiLearnMap::numControllers);

        window.setBounds (0, 0, 600, 400);
        for (auto* k : { &volume, &drive })
        {
            window.addAndMakeVisible (*k);
            // The fixture registers as each control's action listener, so every menu choice
            // reaches actionListenerCallback.
            k->addListeners (nullptr, this);
        }
        volume.setup (param (volumeId), {}, 65, 10, 10, juce::Slider::RotaryHorizontalVerticalDrag);
        drive.setup (param (driveId), {}, 65, 110, 10, juce::Slider::RotaryHorizontalVerticalDrag);
        // Only drive and bypass are learnable, and only they are used in the learn tests; volume
        // takes part in locking only.
        drive.learnable = true;

        window.addAndMakeVisible (bypass);
        bypass.setupWithParameter (param (bypassId), juce::Image (juce::Image::ARGB, 20, 20, true), {}, 200, 10);
        bypass.learnable = true;
        bypass.addListeners (nullptr, this);

        // The wiring is built once the controls are set up, gets the processor, its learn map and
        // the learn file, and then learns each control in turn.
        wiring = std::make_unique<corvel::ParameterLockLearn> (*processor, processor->midiLearn, learnFile());
        wiring->addControl (&volume);
        wiring->addControl (&drive);
        wiring->addControl (&bypass);
    }

    // Gives queued messages a turn while the controls and the wiring still exist.
    ~LockLearnTest() override { runMessageLoop (10); }

    void actionListenerCallback (const juce::String& message) override { wiring->handleAction (message); }

    static juce::AudioProcessorParameter* param (int id) { return processor->getParameters()[id]; }
    static juce::File learnFile() { return processor->midiLearnFile(); }

    // Calls the control's static menu callback as though the item had been picked, then runs the
    // message loop so the action message reaches the wiring before anything is checked. Item
    // numbers as these tests use them: 1 lock, 2 unlock, 3 lock all, 4 unlock all, 5 learn, 6
    // cancel learn, 7 remove controller.
    template <typename Control>
    void choose (Control& control, int item)
    {
        Control::menuItemChosen (item, &control);
        runMessageLoop (30);
    }

    static std::unique_ptr<TumbaloAudioProcessor> processor;
    juce::Component window;
    corvel::CorvelKnob volume, drive;
    corvel::CorvelButton bypass;
    std::unique_ptr<corvel::ParameterLockLearn> wiring;
};

std::unique_ptr<TumbaloAudioProcessor> LockLearnTest::processor;
} // namespace

TEST_F (LockLearnTest, LockMenuChoicesRebuildTheProcessorsLockedList)
{
    struct Step
    {
        const char* behaviour;
        std::function<void (LockLearnTest&)> act;
        juce::StringArray locked;
    };

    // The steps run in order on one fixture, and each expected list is the whole list after that
    // step, so the steps build on each other: unlocking the knob leaves only Bypass out of the two
    // locked before it.
    const Step steps[] = {
        { "Lock on a knob", [] (LockLearnTest& t) { t.choose (t.volume, 1); }, { "Bass Drum Volume" } },
        { "Lock on the button", [] (LockLearnTest& t) { t.choose (t.bypass, 1); }, { "Bass Drum Volume", "Bypass" } },
        { "Unlock on the knob", [] (LockLearnTest& t) { t.choose (t.volume, 2); }, { "Bypass" } },
        { "Lock All", [] (LockLearnTest& t) { t.choose (t.drive, 3); }, { "Bass Drum Volume", "Drive", "Bypass" } },
        { "Unlock All", [] (LockLearnTest& t) { t.choose (t.bypass, 4); }, {} },
    };

    for (const auto& s : steps)
    {
        s.act (*this);
        EXPECT_EQ (processor->getLockedParameters(), s.locked) << s.behaviour;
    }
}

TEST_F (LockLearnTest, ProcessorListLocksTheNamedControls)
{
    processor->setLockedParameters ({ "Drive", "Bypass" });
    // Locks also flow the other way: from the processor's list to each control's flag and lock
    // icon.
    wiring->applyProcessorLocks();
    EXPECT_FALSE (volume.locked);
    EXPECT_TRUE (drive.locked);
    EXPECT_TRUE (drive.lockIcon.isVisible());
    EXPECT_TRUE (bypass.locked);
}

TEST_F (LockLearnTest, LearnMenuChoicesArmCancelAndRemoveInTheLearnMap)
{
    auto& map = processor->midiLearn;
    // Learn states as checked here: 0 no controller, 1 waiting to learn, 2 assigned, with
    // midiLearnCC holding the controller.
    wiring->refreshLearnState();

    choose (bypass, 5);
    EXPECT_EQ (map.learningIndex.load(), bypassId);
    EXPECT_EQ (bypass.midiLearnState, 1);

    choose (bypass, 6);
    EXPECT_EQ (map.learningIndex.load(), -1);
    EXPECT_EQ (bypass.midiLearnState, 0);

    // Arming another control drops the first request.
    choose (bypass, 5);
    choose (drive, 5);
    EXPECT_EQ (map.learningIndex.load(), driveId);
    EXPECT_EQ (drive.midiLearnState, 1);
    EXPECT_EQ (bypass.midiLearnState, 0);

    // The audio thread completes the learn; the window's refresh shows it.
    ASSERT_TRUE (map.captureController (74));
    map.saveToFile (learnFile());
    wiring->refreshLearnState();
    EXPECT_EQ (drive.midiLearnState, 2);
    EXPECT_EQ (drive.midiLearnCC, 74);
    EXPECT_TRUE (describeMenu (drive.popupMenu).contains ("7 Remove CC(74)"));
    // The learn file keys each entry by parameter index, so Drive's controller 74 appears under
    // 24.
    EXPECT_TRUE (learnFile().loadFileAsString().contains ("24=\"74\""));

    choose (drive, 7);
    // Removing clears both directions of the map, parameter to controller and controller to
    // parameter, and drops the entry from the file.
    EXPECT_EQ (map.parameterToController[(size_t) driveId].load(), -1);
    EXPECT_EQ (map.parameterForController (74), -1);
    EXPECT_EQ (drive.midiLearnState, 0);
    EXPECT_FALSE (learnFile().loadFileAsString().contains ("24="));
}

TEST_F (LockLearnTest, RemoveTouchesOnlyTheControlThatShowedItsController)
{
    auto& map = processor->midiLearn;
    // assign binds parameter and controller directly, without a learn step.
    map.assign (bypassId, 10);
    map.assign (driveId, 11);
    wiring->refreshLearnState();
    ASSERT_EQ (bypass.midiLearnState, 2);

    choose (bypass, 7);
    EXPECT_EQ (map.parameterToController[(size_t) bypassId].load(), -1);
    EXPECT_EQ (map.parameterToController[(size_t) driveId].load(), 11);
    EXPECT_EQ (drive.midiLearnState, 2);
}

// Another instance learned a controller for Drive and stored it while this window was open: the
// menu, as it opens, shows it, and the map follows it.
TEST_F (LockLearnTest, AControlsMenuShowsWhatAnotherInstanceStoredMeanwhile)
{
    wiring->refreshLearnState();
    ASSERT_EQ (drive.midiLearnState, 0);

    // A second map on the same processor plays the other instance; it loads the file first, so its
    // save keeps what is already stored.
    MidiLearnMap other (*processor);
    other.loadFromFile (learnFile());
    other.startLearning (driveId);
    ASSERT_TRUE (other.captureController (22));
    ASSERT_TRUE (other.saveToFile (learnFile()).wasOk());

    // Only opening and dismissing the menu happens; the message loop lets the window take up the
    // file before the checks.
    drive.showPopupMenu();
    juce::PopupMenu::dismissAllActiveMenus();
    runMessageLoop (30);

    EXPECT_TRUE (describeMenu (drive.popupMenu).contains ("Remove CC(22)")) << describeMenu (drive.popupMenu);
    EXPECT_EQ (drive.midiLearnState, 2);
    EXPECT_EQ (processor->midiLearn.parameterForController (22), driveId);

    other.forgetController (driveId);
    ASSERT_TRUE (other.saveToFile (learnFile()).wasOk());
    // The menu opened now belongs to bypass, yet drive's state and the map still follow the file,
    // so opening any control's menu refreshes every control.
    bypass.showPopupMenu();
    juce::PopupMenu::dismissAllActiveMenus();
    runMessageLoop (30);
    EXPECT_EQ (drive.midiLearnState, 0);
    EXPECT_EQ (processor->midiLearn.parameterForController (22), -1);
}
