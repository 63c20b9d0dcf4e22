/*
 * Turns the browser's gestures into PresetStore operations and reports every failed juce::Result
 * through showError. Most actions first call endEditsBeforeAction, then ask the store to check or
 * prepare the operation before anything changes on disk. Destructive steps (deleting a preset or
 * folder, replacing a bank on import, overwriting an export file) go through Dialogs::confirm,
 * whose callback makes the store call later. The popup menu and file chooser callbacks hold a
 * SafePointer and do nothing once the browser is gone. nameEntryMode is shared by openNameEntry
 * and commitNameEntry: 1 is a bank name, any other non-zero value a category name, and 0 means no
 * entry is open.
 */
#include "presets/PresetBrowser.h"
#include "presets/PresetArchiveEntries.h"

#include "framework/desktop/KeyboardFocus.h"
#include "framework/windows/Dialogs.h"

namespace corvel
{
// A pending cell edit is committed with its typed value, while an open name entry is closed
// without creating its bank or category.
void PresetBrowser::endEditsBeforeAction()
{
    commitMetadataEdit (true);
    commitNameEntry (false);
}

void PresetBrowser::commitMetadataEdit (bool commit)
{
    // With no store edit and no visible editor there is nothing to end; a visible editor with no
    // store edit is still hidden below.
    if (! store.isEditingCell() && ! cellEditor.isVisible())
        return;

    // The text is read before the editor is hidden; the commit flag goes to commitCellEdit with
    // it, and a failed result is shown.
    const auto text = cellEditor.getText();
    cellEditor.setVisible (false);

    if (store.isEditingCell())
        showError (store.commitCellEdit (text, commit));
}

void PresetBrowser::openNameEntry (int mode)
{
    nameEntryMode = mode;
    // Mode 1 places the field over the banks header; any other mode places it over the categories
    // header.
    auto& label = mode == 1 ? banksLabel : categoriesLabel;
    auto& button = mode == 1 ? addBankButton : addCategoryButton;

    // false sends no change message, so clearing the field does not reach textEditorTextChanged.
    nameEditor.setText ({}, false);
    nameEditor.placeholderText = mode == 1 ? "New Bank" : "New Category";
    nameEditor.placeholderColour = secondaryTextColour.withMultipliedAlpha (0.75f);
    // The field runs from the label's left edge to 4 px before the add button, 1 px inside the
    // label vertically; e.g. label x 20, button x 200 gives x 20 and width 176. jmax keeps the
    // size at zero when the button lies left of the label.
    nameEditor.setBounds (juce::jmin (label.getX(), button.getX() - 4), label.getY() + 1,
                          juce::jmax (0, button.getX() - 4 - label.getX()), juce::jmax (0, label.getHeight() - 2));
    nameEditor.setVisible (true);
    nameEditor.toFront (true);
    KeyboardFocus::give (nameEditor);
    nameEditor.selectAll();
}

void PresetBrowser::commitNameEntry (bool commit)
{
    if (nameEntryMode == 0)
        return;

    // The mode is cleared and the editor hidden before the store call, so the entry is closed even
    // if creation fails and a second call returns at once.
    const auto mode = nameEntryMode;
    const auto text = nameEditor.getText().trim();
    nameEntryMode = 0;
    nameEditor.setVisible (false);

    // Cancelling, or a name that is blank after trimming, creates nothing.
    if (! commit || text.isEmpty())
        return;

    showError (mode == 1 ? store.createBank (text) : store.createCategory (text));
}

//==============================================================================
void PresetBrowser::deleteSelectedPreset()
{
    endEditsBeforeAction();

    juce::File file;
    juce::String question;

    // prepareDeletePreset fills the file and the question; the file is captured by value, so the
    // dialog deletes the preset chosen now even if the selection changes while it is open.
    if (const auto checked = store.prepareDeletePreset (file, question); checked.failed())
        return showError (checked);

    Dialogs::confirm (*this, "Delete Preset", question, [this, file]
    {
        showError (store.deletePreset (file));
    });
}

void PresetBrowser::removeSelectedBank()
{
    endEditsBeforeAction();
    const auto bank = store.selectedBank;

    // An empty selection and a bank the store marks as not editable get the same message.
    if (bank.isEmpty() || ! store.isBankEditable (bank))
        return showError ("Select an editable bank first");

    juce::File folder;

    if (const auto found = store.findFolderToDelete (bank, {}, folder); found.failed())
        return showError (found);

    confirmDeleteFolder (folder, "Bank", bank, true, false);
}

// Finds the bank whose category folder to delete. With an editable bank selected, that bank is
// used. With the all-presets entry selected, none is found and the error shows.
void PresetBrowser::removeSelectedCategory()
{
    endEditsBeforeAction();
    const auto category = store.selectedCategory;
    juce::String bank;

    if (category.isNotEmpty())
    {
        if (store.selectedBank.isNotEmpty() && store.isBankEditable (store.selectedBank))
        {
            bank = store.selectedBank;
        }
        else if (store.selectedBank != PresetStore::allPresetsName)
        {
            // "Favorites" or a bank that cannot be edited: the one editable category folder of that name.
            int matches = 0;

            // Otherwise the editable category folders named like the selection are counted:
            // exactly one gives its bank, while none or several (say "Pads" in two banks) leave
            // the bank empty and the error shows.
            for (const auto& entry : store.folders)
            {
                if (entry.isCategory && entry.editable && entry.category == category)
                {
                    bank = entry.bank;
                    ++matches;
                }
            }

            if (matches != 1)
                bank = {};
        }
    }

    if (bank.isEmpty())
        return showError ("Select an editable category first");

    juce::File folder;

    if (const auto found = store.findFolderToDelete (bank, category, folder); found.failed())
        return showError (found);

    confirmDeleteFolder (folder, "Category", category, false, false);
}

// A folder holding entries is asked about twice: the "Not Empty" box's callback calls this again
// with force true, which goes straight to the final question. Example: count 3 and force false
// shows "Bank Not Empty", then "Delete bank "X"?". The count is read again on the forced call, so
// the wording follows the folder at that moment.
void PresetBrowser::confirmDeleteFolder (const juce::File& folder, const juce::String& kind, const juce::String& name,
                                         bool isBank, bool force)
{
    const auto count = PresetStore::countFolderEntries (folder);

    if (count > 0 && ! force)
    {
        Dialogs::confirm (*this, kind + " Not Empty",
                          "This " + kind.toLowerCase() + " contains presets or folders. Delete it and all contents?",
                          [this, folder, kind, name, isBank] { confirmDeleteFolder (folder, kind, name, isBank, true); });
        return;
    }

    Dialogs::confirm (*this, "Delete " + kind,
                      juce::String (count > 0 ? "Delete " : "Delete empty ") + kind.toLowerCase() + " \"" + name + "\"?",
                      [this, folder, isBank] { showError (store.deletePresetFolder (folder, isBank)); });
}

void PresetBrowser::showAssignCategoryMenu()
{
    endEditsBeforeAction();

    juce::File file;
    std::vector<PresetStore::MoveMenuBank> banks;

    // buildMoveMenu gives the preset to move and the menu layout; each item's id goes back to
    // movePreset.
    if (const auto built = store.buildMoveMenu (file, banks); built.failed())
        return showError (built);

    juce::PopupMenu menu;
    // The popup follows the browser's look and feel, so the dark or light palette applies to it
    // too.
    menu.setLookAndFeel (&getLookAndFeel());
    menu.addSectionHeader ("Move To...");

    for (const auto& bank : banks)
    {
        // A bank with a non-zero id is a single item; id 0 makes a submenu of its items.
        if (bank.id != 0)
        {
            menu.addItem (bank.id, bank.bank);
            continue;
        }

        juce::PopupMenu sub;

        for (size_t i = 0; i < bank.items.size(); ++i)
        {
            sub.addItem (bank.items[i].id, bank.items[i].label);

            // separatorAfterFirst splits the first item of a submenu from the rest.
            if (i == 0 && bank.separatorAfterFirst)
                sub.addSeparator();
        }

        menu.addSubMenu (bank.bank, sub, true);
    }

    juce::Component::SafePointer<PresetBrowser> safe (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&assignCategoryButton)
                                                  .withMinimumWidth (150)
                                                  .withStandardItemHeight (24),
                        [safe, file] (int id)
                        {
                            // An id of 0 means the menu was dismissed without a choice.
                            if (safe != nullptr && id != 0)
                                safe->showError (safe->store.movePreset (file, id));
                        });
}

void PresetBrowser::showInFolder()
{
    endEditsBeforeAction();
    juce::File file;

    // A preset the store cannot find and one whose file has gone from disk both give the same
    // message.
    if (store.findPresetToActOn (file).failed() || ! file.existsAsFile())
        return showError ("Select a preset first");

    file.revealToUser();
}

//==============================================================================
void PresetBrowser::choosePresetArchiveToImport()
{
    endEditsBeforeAction();

    // Asked before the dialog opens: without a folder to import into there is nothing to choose.
    juce::File importRoot;

    if (const auto usable = store.checkImportRoot (importRoot); usable.failed())
        return showError (usable);

    juce::Component::SafePointer<PresetBrowser> safe (this);
    fileChoice.launch (*this, "Import Presets", FileChoiceDialog::Mode::open,
                       juce::File::getSpecialLocation (juce::File::userDocumentsDirectory), {}, "*.zip",
                       [safe] (const juce::File& chosen)
                       {
                           if (safe != nullptr && chosen != juce::File())
                               safe->importArchive (chosen);
                       });
}

void PresetBrowser::importArchive (const juce::File& archive)
{
    juce::File importRoot;

    // The root is checked again at import time as well as before the chooser opened, since
    // importArchive is also entered directly.
    if (const auto usable = store.checkImportRoot (importRoot); usable.failed())
        return showError (usable);

    // checkImport decides from the inspected archive whether an existing bank would be replaced,
    // setting replaceNeeded.
    const auto info = store.inspectPresetArchive (archive, importRoot);
    bool replaceNeeded = false;

    if (const auto checked = store.checkImport (info, replaceNeeded); checked.failed())
        return showError (checked);

    // A bank imported without some of the archive's presets is told in a box as well as on the
    // status line: the user must know that the bank is not the whole archive.
    const auto finish = [this, leftSomeOut = ! info.leftOut.isEmpty()] (const juce::Result& result)
    {
        // On success with presets left out, store.statusText goes through showError so it also
        // appears in a message box; otherwise a successful result shows nothing and a failure is
        // reported.
        if (result.wasOk() && leftSomeOut)
            return showError (store.statusText);

        showError (result);
    };

    // With no bank to replace, the import runs at once with replace set to false.
    if (! replaceNeeded)
        return finish (store.importPresetArchive (archive, info, false));

    // What the archive leaves out is said before the old bank goes, so the user can still cancel
    // and keep what the replaced bank holds.
    Dialogs::confirm (*this, "Overwrite Bank", PresetArchiveEntries::replaceQuestion (info.bankName, info.leftOut),
                      [this, archive, info, finish] { finish (store.importPresetArchive (archive, info, true)); });
}

void PresetBrowser::choosePresetArchiveToExport()
{
    endEditsBeforeAction();
    juce::Array<juce::File> files;

    // The files to export are collected before the chooser opens, so a selection with nothing to
    // export never shows it.
    if (const auto collected = store.collectExportFiles (files); collected.failed())
        return showError (collected);

    // Nothing is written until the user has chosen where: a cancelled export leaves no file anywhere.
    juce::Component::SafePointer<PresetBrowser> safe (this);
    fileChoice.launch (*this, "Export Presets", FileChoiceDialog::Mode::save, store.getExportStartFolder(),
                       store.getExportFileName(), "*.zip",
                       [safe, files] (const juce::File& chosen)
                       {
                           if (safe != nullptr)
                               safe->exportTo (files, chosen);
                       });
}

void PresetBrowser::exportTo (const juce::Array<juce::File>& files, const juce::File& chosen)
{
    // An empty file is the chooser's cancel: nothing is written.
    if (chosen == juce::File())
        return;

    // The existence check uses the destination the store derives from the chosen file, while
    // exportArchiveTo is still given the chosen file.
    const auto destination = store.getExportDestination (chosen);

    if (destination.exists())
    {
        Dialogs::confirm (*this, "Overwrite File", "The file \"" + destination.getFullPathName() + "\" already exists. Overwrite it?",
                          [this, files, chosen] { showError (store.exportArchiveTo (files, chosen, true)); });
        return;
    }

    showError (store.exportArchiveTo (files, chosen, false));
}
} // namespace corvel
