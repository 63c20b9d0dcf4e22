#include "GuiTestSupport.h"
#include "TestSupport.h"

#include "framework/FileChoiceDialog.h"

#include <gtest/gtest.h>

TEST (FileChoiceDialog, ANameTypedOrPickedIsAFileInTheFolderShown)
{
    const juce::File folder ("/data/Exports");
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);

    const struct { const char* typed; juce::String expected; } cases[] = {
        { "Kit.zip", "/data/Exports/Kit.zip" },
        { "~.zip", "/data/Exports/~.zip" },          // a leading "~" is part of the name
        { "~root", "/data/Exports/~root" },
        { "Sub/Kit.zip", "/data/Exports/Sub/Kit.zip" },
        { "/elsewhere/Kit.zip", "/elsewhere/Kit.zip" },
        { "~/Kit.zip", home.getChildFile ("Kit.zip").getFullPathName() },
        { "", {} },
    };

    for (const auto& c : cases)
        EXPECT_EQ (corvel::FileChoiceDialog::resolve (folder, c.typed).getFullPathName(), c.expected) << c.typed;
}

TEST (FileChoiceDialog, EachLaunchAnswersOnceAndCancellingAnswersWithNoFile)
{
    const auto folder = tumbalo::test::createUniqueTemporaryFolder ("tumbalo-choice");
    folder.getChildFile ("a.zip").replaceWithText ("a");
    juce::Component parent;
    parent.setSize (600, 500);
    corvel::FileChoiceDialog dialog;
    juce::Array<juce::File> answers;
    auto record = [&answers] (const juce::File& chosen) { answers.add (chosen); };

    // Open: a name that names no file cannot be chosen; one that does is answered once.
    dialog.launch (parent, "Import", corvel::FileChoiceDialog::Mode::open, folder, "missing.zip", "*.zip", record);
    EXPECT_FALSE (dialog.chooseButton.isEnabled());
    dialog.choose();
    EXPECT_TRUE (answers.isEmpty());
    dialog.getBrowser()->setFileName ("a.zip");
    dialog.choose();
    dialog.choose();
    EXPECT_EQ (answers, juce::Array<juce::File> ({ folder.getChildFile ("a.zip") }));
    EXPECT_FALSE (dialog.isOpen());

    // A second launch replaces an open one without answering it; Cancel answers with no file.
    dialog.launch (parent, "Export", corvel::FileChoiceDialog::Mode::save, folder, "new.zip", "*.zip", record);
    dialog.launch (parent, "Export", corvel::FileChoiceDialog::Mode::save, juce::File ("/no/such/folder"), "new.zip", "*.zip", record);
    EXPECT_EQ (dialog.getBrowser()->getRoot(), juce::File::getSpecialLocation (juce::File::userHomeDirectory));
    dialog.cancelButton.triggerClick();
    tumbalo::test::runMessagesFor (30);
    EXPECT_EQ (answers.size(), 2);
    EXPECT_EQ (answers[1], juce::File());
    folder.deleteRecursively();
}
