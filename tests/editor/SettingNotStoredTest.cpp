// A setting chosen in the plug-in window that cannot be stored is applied all the same, and the
// window says once, in a box, that it will be lost and why; the next failure after a write that
// worked is told again, and so is the next failure after one whose box never opened.

#include "FileConditions.h"
#include "OverlaySupport.h"

#include <sys/stat.h>
#include <unistd.h>

using namespace tumbalo::editortest;

namespace
{
class SettingNotStored : public EditorFixture
{
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        settingsFile = juce::File (GlobalSettings().getProductSettingsFile());
        dotfiles = settingsFile.getParentDirectory().getSiblingFile ("dotfiles-" + juce::String (::getpid()));
        ASSERT_TRUE (dotfiles.createDirectory().wasOk());
        real = dotfiles.getChildFile ("tumbalo.xml");
        ASSERT_TRUE (real.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Tumbalo_GLOBAL_SETTINGS/>\n"));
        settingsFile.deleteFile();
        ASSERT_EQ (::symlink (real.getFullPathName().toRawUTF8(), settingsFile.getFullPathName().toRawUTF8()), 0);
    }

    void TearDown() override
    {
        EditorFixture::TearDown();
        ::chmod (dotfiles.getFullPathName().toRawUTF8(), 0755);
        settingsFile.deleteFile();
        dotfiles.deleteRecursively();
    }

    /** Chooses a brightness step from the options menu as the user would, the settings folder
        writable or not (as an ordinary account: root would pass the folder's bits). */
    void chooseBrightness (const juce::String& step, bool writable, bool handleMessages = true)
    {
        ::chmod (dotfiles.getFullPathName().toRawUTF8(), writable ? 0755 : 0555);
        tumbalo::test::WithoutPermissionOverride asAUser;
        window().initMorePopupMenu();
        const auto* graphics = findItem (window().optionsMenu, "Graphics");
        ASSERT_NE (graphics, nullptr);
        const auto* chosen = findItem (*findItem (*graphics->subMenu, "Brightness")->subMenu, step);
        ASSERT_NE (chosen, nullptr);
        chosen->action();
        // The box is put up from the message loop: every message the choice left is handled here.
        if (handleMessages)
            pumpPendingMessages();
    }

    static juce::AlertWindow* openBox()
    {
        return dynamic_cast<juce::AlertWindow*> (juce::ModalComponentManager::getInstance()->getModalComponent (0));
    }

    static void closeBox()
    {
        if (auto* box = openBox())
            box->exitModalState (0);
        pumpPendingMessages();
    }

    juce::File settingsFile, dotfiles, real;
};
} // namespace

TEST_F (SettingNotStored, IsAppliedAndToldOnceWithTheCauseUntilAWriteWorksAgain)
{
    chooseBrightness ("+20%", false);
    EXPECT_FLOAT_EQ (processor.brightness, 0.2f) << "applied on screen all the same";
    auto* box = openBox();
    ASSERT_NE (box, nullptr) << "nothing was said";
    const auto said = box->getDescription().replace ("\n", " ");
    EXPECT_TRUE (said.contains ("Tumbalo.ols")) << said;
    EXPECT_TRUE (said.contains ("Permission denied")) << said;
    EXPECT_FALSE (real.loadFileAsString().contains ("Brightness"));
    closeBox();

    // The same failure again: not another box.
    chooseBrightness ("+25%", false);
    EXPECT_FLOAT_EQ (processor.brightness, 0.25f);
    EXPECT_EQ (openBox(), nullptr);

    // A write that works ends the episode; the link stays and the value is in the linked file.
    chooseBrightness ("+5%", true);
    EXPECT_EQ (openBox(), nullptr);
    EXPECT_TRUE (settingsFile.isSymbolicLink());
    EXPECT_TRUE (real.loadFileAsString().contains ("Brightness=\"0.05")) << real.loadFileAsString();

    // So the next failure is told again.
    chooseBrightness ("+10%", false);
    EXPECT_NE (openBox(), nullptr);
    closeBox();
}

TEST_F (SettingNotStored, AFailureWhoseWindowClosedBeforeItsBoxOpenedIsToldByTheNextWindow)
{
    // A write that works first, so that no earlier failure of the file counts.
    chooseBrightness ("+5%", true);
    ASSERT_EQ (openBox(), nullptr);

    // The choice fails and its box waits for the message loop; the window closes first (the host
    // closes the editor) and another opens.
    chooseBrightness ("+20%", false, false);
    openEditor();
    pumpPendingMessages();
    EXPECT_EQ (openBox(), nullptr) << "the closed window's box is not put up by another";

    // Nobody saw the first failure: the next one of the same file is said.
    chooseBrightness ("+25%", false);
    auto* box = openBox();
    ASSERT_NE (box, nullptr) << "the failure was marked told with no window to show it";
    EXPECT_TRUE (box->getDescription().contains ("Permission denied")) << box->getDescription();
    closeBox();

    // That one was seen: the same failure again stays quiet.
    chooseBrightness ("+30%", false);
    EXPECT_EQ (openBox(), nullptr);
}
