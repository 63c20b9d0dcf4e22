#include "EditorTestSupport.h"

#include "framework/settings/GlobalSettings.h"
#include "presets/PresetBrowser.h"
#include "presets/PresetSaveWindow.h"

using namespace tumbalo::editortest;

namespace
{
class EditorPresetActions : public EditorFixture
{
protected:
    /** A preset in the User bank whose first parameter is value; the sound then moves elsewhere. */
    juce::File savePreset (const juce::String& name, float value)
    {
        const auto file = GlobalSettings().getPresetsFolder().getChildFile ("User/" + name + ".olp");
        parameter (0).setValueNotifyingHost (value);
        EXPECT_TRUE (processor.savePresetToFile (file).wasOk());
        parameter (0).setValueNotifyingHost (0.9f);
        return file;
    }

    int rowOf (const juce::File& file)
    {
        auto& store = window().presetBrowser.get().getStore();
        for (int row = 0; row < store.visibleRows.size(); ++row)
            if (store.getPresetAtRow (row)->file == file)
                return row;
        return -1;
    }

    void openBrowserAndPick (const juce::File& file)
    {
        window().presetMenu.onClick();
        ASSERT_TRUE (window().presetBrowser.get().isVisible());
        window().presetBrowser.get().getStore().finishScanNow();
        window().presetBrowser.get().getStore().clickBank (0); // All Presets
        ASSERT_GE (rowOf (file), 0);
        window().presetBrowser.get().clickPresetRow (rowOf (file), 60);
    }
};
} // namespace

TEST_F (EditorPresetActions, ThePresetBoxOpensTheBrowserAndAPickedPresetReachesProcessorAndControls)
{
    const auto file = savePreset ("Browser Pick", 0.25f);
    openBrowserAndPick (file);

    EXPECT_EQ (window().presetBrowser.get().getBounds(), window().getLocalBounds());
    EXPECT_EQ (window().presetBrowser.get().panelBounds, juce::Rectangle<int> (32, 42, 850, 500));
    EXPECT_EQ (processor.getCurrentPresetName(), file.getFullPathName());
    EXPECT_NEAR (parameter (0).getValue(), 0.25f, 1.0e-6);
    EXPECT_NEAR (knobFor (0)->getValue(), 0.25, 1.0e-6);
    EXPECT_TRUE (window().presetBrowser.get().isVisible()); // the browser stays open for the next pick
}

TEST_F (EditorPresetActions, RenamingTheCurrentPresetKeepsTheUnsavedSoundAndFollowsTheFile)
{
    const auto file = savePreset ("Before Rename", 0.25f);
    openBrowserAndPick (file);
    parameter (0).setValueNotifyingHost (0.6f); // an edit not saved yet

    ASSERT_TRUE (window().presetBrowser.get().getStore().renamePreset (file, "After Rename").wasOk());
    const auto renamed = file.getSiblingFile ("After Rename.olp");
    EXPECT_EQ (processor.getCurrentPresetName(), renamed.getFullPathName());
    EXPECT_EQ (window().presetMenu.getCurrentPresetPath(), renamed.getFullPathName());
    EXPECT_NEAR (parameter (0).getValue(), 0.6f, 1.0e-6);
}

TEST_F (EditorPresetActions, TheSaveButtonsWindowWritesThePresetWithItsMetadataAndMakesItCurrent)
{
    window().saveButton.onClick();
    auto& save = window().presetSaveWindow.get();
    ASSERT_TRUE (save.isVisible());
    EXPECT_EQ (save.bankBox.getText(), "User");

    parameter (0).setValueNotifyingHost (0.4f);
    save.presetNameEditor.setText ("From Editor", false);
    save.ratingSelector.setRating (4);
    save.tagsEditor.setText ("bright", false);
    save.authorEditor.setText ("Eve", false);
    save.save();

    const auto file = GlobalSettings().getPresetsFolder().getChildFile ("User/From Editor.olp");
    ASSERT_TRUE (file.existsAsFile());
    const auto meta = corvel::PresetStore::readPresetMetadata (file);
    EXPECT_EQ (meta.rating, 4);
    EXPECT_EQ (meta.tags, "bright");
    EXPECT_EQ (meta.author, "Eve");
    EXPECT_EQ (processor.getCurrentPresetName(), file.getFullPathName());
    EXPECT_EQ (window().presetMenu.getCurrentPresetPath(), file.getFullPathName());
    EXPECT_FALSE (save.isVisible());
    // The browser opens on the preset just saved.
    window().openPresetBrowser();
    EXPECT_EQ (window().presetBrowser.get().getStore().currentPresetFile, file.getFullPathName());

    // The file holds the sound: loading it elsewhere gives the saved value back.
    parameter (0).setValueNotifyingHost (0.9f);
    ASSERT_TRUE (processor.loadPresetFromFile (file.getFullPathName()).wasOk());
    EXPECT_NEAR (parameter (0).getValue(), 0.4f, 1.0e-6);
}

TEST_F (EditorPresetActions, TheArrowsStepOnAfterTheCurrentPresetIsDeletedOrFailsToLoad)
{
    savePreset ("Arrow A", 0.1f);
    const auto b = savePreset ("Arrow B", 0.2f), c = savePreset ("Arrow C", 0.3f);
    auto& box = window().presetMenu;
    box.refreshMenu (false);

    auto listedPaths = [&box]
    {
        juce::StringArray paths;
        for (int id = 1; id < box.nextItemId; ++id)
            paths.add (box.itemPaths[id - 1]);
        return paths;
    };

    auto press = [] (corvel::CorvelButton& button)
    {
        button.onClick();
        pumpPendingMessages();
    };

    // The current preset is deleted: next loads the first preset listed, previous the last.
    for (auto* arrow : { &window().nextButton, &window().prevButton })
    {
        openBrowserAndPick (b);
        ASSERT_EQ (box.getCurrentPresetPath(), b.getFullPathName());
        window().deleteCurrentPresetConfirmed();
        ASSERT_FALSE (b.exists());

        press (*arrow);
        const auto listed = listedPaths();
        ASSERT_FALSE (listed.isEmpty());
        EXPECT_FALSE (listed.contains (b.getFullPathName()));
        const auto expected = arrow == &window().nextButton ? listed[0] : listed[listed.size() - 1];
        EXPECT_EQ (processor.getCurrentPresetName(), expected);
        EXPECT_EQ (box.getCurrentPresetPath(), expected);
        savePreset ("Arrow B", 0.2f);
        box.refreshMenu (false);
    }

    // A load that failed (the file went away behind the browser's back) leaves the arrows working.
    openBrowserAndPick (c);
    c.deleteFile();
    window().presetBrowser.get().clickPresetRow (rowOf (c), 60);
    pumpPendingMessages();
    if (auto* report = juce::ModalComponentManager::getInstance()->getModalComponent (0))   // the failed load's message
        report->exitModalState (0);
    pumpPendingMessages();

    press (window().prevButton);
    EXPECT_TRUE (juce::File (processor.getCurrentPresetName()).existsAsFile()) << processor.getCurrentPresetName();
    EXPECT_TRUE (listedPaths().contains (processor.getCurrentPresetName()));
    EXPECT_NE (processor.getCurrentPresetName(), c.getFullPathName());
}

TEST_F (EditorPresetActions, DeleteNamesThePresetItWouldDeleteOrSaysThereIsNothingToDelete)
{
    auto openBox = []() -> juce::AlertWindow*
    {
        pumpMessagesUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0; });
        return dynamic_cast<juce::AlertWindow*> (juce::ModalComponentManager::getInstance()->getModalComponent (0));
    };
    auto& box = window().presetMenu;

    // A sound that no listed preset holds: nothing is asked about a nameless preset.
    processor.setCurrentPresetName ("(Init)");
    box.setCurrentPreset ("(Init)", false, false);
    box.refreshMenu (false);
    ASSERT_TRUE (box.getCurrentPresetPath().isEmpty());
    window().deleteButton.onClick();
    auto* alert = openBox();
    ASSERT_NE (alert, nullptr);
    EXPECT_TRUE (alert->getDescription().endsWith ("\"(Init)\" is not a preset in the list, so there is nothing to delete.")) << alert->getDescription();
    alert->exitModalState (0);
    pumpPendingMessages();

    // A listed preset is named in the question.
    const auto file = savePreset ("Doomed", 0.3f);
    box.refreshMenu (false);
    box.setCurrentPreset (file.getFullPathName(), false, false);
    ASSERT_EQ (box.getCurrentPresetPath(), file.getFullPathName());
    window().deleteButton.onClick();
    alert = openBox();
    ASSERT_NE (alert, nullptr);
    EXPECT_TRUE (alert->getDescription().endsWith ("Are you sure you want to delete \"Doomed\"?")) << alert->getDescription();
    alert->exitModalState (0);
    pumpPendingMessages();
    EXPECT_TRUE (file.existsAsFile());
}

TEST_F (EditorPresetActions, DeleteRefusesAPresetWhoseBankBecameALinkAndNamesTheLink)
{
    const auto file = savePreset ("Doomed", 0.3f);
    auto& box = window().presetMenu;
    box.refreshMenu (false);
    box.setCurrentPreset (file.getFullPathName(), false, false);
    ASSERT_EQ (box.getCurrentPresetPath(), file.getFullPathName());

    // While the window is open, the bank is moved elsewhere and a link takes its place.
    const auto presets = GlobalSettings().getPresetsFolder();
    const auto bank = presets.getChildFile ("User");
    const auto elsewhere = presets.getSiblingFile ("Elsewhere");
    ASSERT_TRUE (bank.moveFileTo (elsewhere));
    ASSERT_TRUE (elsewhere.createSymbolicLink (bank, false));

    window().deleteCurrentPresetConfirmed();
    pumpMessagesUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0; });
    auto* alert = dynamic_cast<juce::AlertWindow*> (juce::ModalComponentManager::getInstance()->getModalComponent (0));
    ASSERT_NE (alert, nullptr);
    // The box breaks a long message into lines (moving the blanks): its words are compared.
    const juce::String expected = "\"Doomed\" was not deleted. Preset \"User/Doomed.olp\" goes through the symbolic link \"User\", "
                                  "which leads outside the presets folder.";
    EXPECT_TRUE (alert->getDescription().removeCharacters (" \n").endsWith (expected.removeCharacters (" \n")))
        << alert->getDescription();
    alert->exitModalState (0);
    pumpPendingMessages();
    EXPECT_TRUE (elsewhere.getChildFile ("Doomed.olp").existsAsFile());

    // The bank goes back, for the tests that follow.
    ASSERT_TRUE (bank.deleteFile());
    ASSERT_TRUE (elsewhere.moveFileTo (bank));
}

TEST_F (EditorPresetActions, WithALinkedPresetsFolderDeleteAndTheBrowserKnowTheCurrentPreset)
{
    // The presets folder moved to another disk and linked back; the project kept its preset's path
    // through the link, while the box and the browser list the folder the link leads to.
    const auto file = savePreset ("Linked", 0.3f);
    const auto presets = GlobalSettings().getPresetsFolder();
    const auto moved = presets.getSiblingFile ("Moved Presets");
    ASSERT_TRUE (presets.moveFileTo (moved));
    // The folder goes back whatever happens here, for the tests that follow.
    struct PutBack
    {
        juce::File presets, moved;
        ~PutBack() { if (presets.isSymbolicLink()) presets.deleteFile(); moved.moveFileTo (presets); }
    } putBack { presets, moved };
    ASSERT_TRUE (moved.createSymbolicLink (presets, false));
    ASSERT_EQ (GlobalSettings().getPresetsFolder(), moved);
    const auto throughLink = presets.getChildFile ("User/Linked.olp").getFullPathName();
    const auto listed = moved.getChildFile ("User/Linked.olp");

    processor.setCurrentPresetName (throughLink);
    auto& box = window().presetMenu;
    box.refreshMenu (false);
    box.setCurrentPreset (throughLink, false, false);
    EXPECT_EQ (box.getCurrentPresetPath(), listed.getFullPathName());

    // The browser marks its row as the current one.
    auto& browser = window().presetBrowser.get();
    browser.openFor (throughLink);
    browser.getStore().finishScanNow();
    auto& store = browser.getStore();
    EXPECT_EQ (store.currentPresetFile, listed.getFullPathName());
    ASSERT_NE (store.getPresetAtRow (store.selectedRow), nullptr);
    EXPECT_EQ (store.getPresetAtRow (store.selectedRow)->file, listed);
    browser.setVisible (false);

    // Delete names it, and OK deletes it.
    window().deleteButton.onClick();
    pumpMessagesUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0; }, 5000);
    auto* alert = dynamic_cast<juce::AlertWindow*> (juce::ModalComponentManager::getInstance()->getModalComponent (0));
    ASSERT_NE (alert, nullptr);
    EXPECT_TRUE (alert->getDescription().endsWith ("Are you sure you want to delete \"Linked\"?")) << alert->getDescription();
    alert->exitModalState (0);
    pumpPendingMessages();
    window().deleteCurrentPresetConfirmed();
    EXPECT_FALSE (listed.exists());

    // While the box is still listing it has only the path as given, through the link: Delete finds
    // the presets folder on that path itself and deletes the preset, with no box to say otherwise.
    const auto loading = savePreset ("Loading", 0.4f);
    const auto loadingThroughLink = presets.getChildFile ("User/Loading.olp").getFullPathName();
    ASSERT_EQ (loading, moved.getChildFile ("User/Loading.olp"));
    box.refreshMenuInBackground (600000);
    ASSERT_TRUE (box.isListing());
    box.setCurrentPreset (loadingThroughLink, false, false);
    ASSERT_EQ (box.getCurrentPresetPath(), loadingThroughLink);
    window().deleteCurrentPresetConfirmed();
    pumpPendingMessages();
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    if (auto* told = dynamic_cast<juce::AlertWindow*> (juce::ModalComponentManager::getInstance()->getModalComponent (0)))
    {
        ADD_FAILURE() << told->getDescription();
        told->exitModalState (0);
        pumpPendingMessages();
    }
    EXPECT_FALSE (loading.exists());
}
