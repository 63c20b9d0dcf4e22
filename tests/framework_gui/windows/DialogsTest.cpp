/*
 * Tests Dialogs::confirm and Dialogs::message, which open an alert window over a parent component
 * and run the caller's function only after the right answer. Each test finds the open alerts with
 * openAlertWindows and answers them by a button or by deleting the parent. It then pumps messages
 * until no modal component remains before checking how often the function ran.
 */
#include <gtest/gtest.h>

#include "../GuiTestSupport.h"

#include "framework/look/CorvelLookAndFeel.h"
#include "framework/windows/Dialogs.h"

using namespace tumbalo::test;

namespace
{
// deleteParent answers by destroying the parent instead of pressing a button.
enum class Answer { ok, cancel, deleteParent };

struct Case
{
    bool confirmBox;
    Answer answer;
    int expectedCalls;
    const char* name;
};
} // namespace

TEST (Dialogs, CallbackRunsOnceOnlyForTheRightAnswerWhileTheParentExists)
{
    // A message box has a single button, so it has no Cancel case. OK runs the function once, and
    // deleting the parent first means it never runs.
    const Case cases[] = {
        { true, Answer::ok, 1, "confirm, OK" },
        { true, Answer::cancel, 0, "confirm, Cancel" },
        { true, Answer::deleteParent, 0, "confirm, parent deleted first" },
        { false, Answer::ok, 1, "message, closed" },
        { false, Answer::deleteParent, 0, "message, parent deleted first" },
    };

    corvel::CorvelLookAndFeel lookAndFeel;

    for (const auto& c : cases)
    {
        auto parent = std::make_unique<juce::Component>();
        parent->setLookAndFeel (&lookAndFeel);
        parent->setSize (300, 200);
        int calls = 0;

        if (c.confirmBox)
            corvel::Dialogs::confirm (*parent, "Delete Preset", "Delete preset \"Kick\"?", [&calls] { ++calls; });
        else
            corvel::Dialogs::message (*parent, "Preset Browser", "Something went wrong.", [&calls] { ++calls; });

        auto alerts = openAlertWindows();
        ASSERT_EQ (alerts.size(), 1) << c.name;
        auto* alert = alerts.getFirst();
        EXPECT_EQ (alert->getNumButtons(), c.confirmBox ? 2 : 1) << c.name;
        EXPECT_EQ (calls, 0) << c.name << ": nothing runs before the answer";

        if (c.answer == Answer::deleteParent)
        {
            // Resetting the unique_ptr destroys the parent while its box is still open.
            parent.reset();
            EXPECT_TRUE (openAlertWindows().isEmpty()) << c.name << ": the box closes with its parent";
        }
        else
        {
            auto* button = findButton (*alert, c.answer == Answer::ok ? "OK" : "Cancel");
            ASSERT_NE (button, nullptr) << c.name;
            button->triggerClick();
        }

        // Closing goes through the message loop, so messages run until the modal stack is empty. A
        // further 50 ms lets any late callback run before calls is checked.
        ASSERT_TRUE (runMessagesUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }))
            << c.name;
        runMessagesFor (50);
        EXPECT_TRUE (openAlertWindows().isEmpty()) << c.name;
        EXPECT_EQ (calls, c.expectedCalls) << c.name;

        // After deleteParent the pointer is null, so only a living parent has its look-and-feel
        // cleared.
        if (parent != nullptr)
            parent->setLookAndFeel (nullptr);
    }
}

TEST (Dialogs, EmptyFunctionsJustClose)
{
    juce::Component parent;
    parent.setSize (300, 200);

    // Empty functions are passed, so pressing OK must close both boxes while calling nothing.
    corvel::Dialogs::message (parent, "Problem saving preset", "The disk is full.", {});
    corvel::Dialogs::confirm (parent, "Overwrite Preset", "Overwrite it?", {});
    auto alerts = openAlertWindows();
    ASSERT_EQ (alerts.size(), 2);

    for (auto* alert : alerts)
        findButton (*alert, "OK")->triggerClick();

    EXPECT_TRUE (runMessagesUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }));
    runMessagesFor (50);
    EXPECT_TRUE (openAlertWindows().isEmpty());
}

TEST (Dialogs, ClosingTheParentWithABoxOpenFreesTheBoxAndTheCallersFunction)
{
    corvel::CorvelLookAndFeel lookAndFeel;
    // Once the local copy is reset below, only the two lambdas own the int, so the weak_ptr
    // expires only when the dialogs release those functions.
    auto sentinel = std::make_shared<int> (0);
    std::weak_ptr<int> watch = sentinel;

    {
        juce::Component parent;
        parent.setLookAndFeel (&lookAndFeel);
        parent.setSize (300, 200);
        corvel::Dialogs::confirm (parent, "Overwrite Bank", "Replace it?", [sentinel] { ++*sentinel; });
        corvel::Dialogs::message (parent, "Preset Browser", "Done.", [sentinel] { ++*sentinel; });
        sentinel.reset();
        EXPECT_EQ (openAlertWindows().size(), 2);
        // Leaving the block destroys the parent with both boxes still open.
        parent.setLookAndFeel (nullptr);
    }

    EXPECT_TRUE (openAlertWindows().isEmpty());
    // The functions may be freed on a later message, so the test waits rather than checking at
    // once.
    EXPECT_TRUE (runMessagesUntil ([&] { return watch.expired(); })) << "the functions are released, not leaked";
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
}
