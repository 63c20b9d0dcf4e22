/*
 * The constructor builds the star shape, styles the labels, fields and icon keys, and wires the
 * keys, the list models and the store's callbacks to the browser. openFor sets the default roots
 * once, places the current preset, sizes the panel inside the parent, rescans and fades the panel
 * in with the keyboard. close commits any pending metadata edit, cancels an open file choice and
 * fades out. The destructor stops the store's scan and clears every callback it set, so the store
 * never calls into a browser that is gone.
 */
#include "presets/PresetBrowser.h"
#include "presets/PresetBrowserModels.h"

#include "framework/look/CorvelLookAndFeel.h"
#include "framework/windows/Dialogs.h"

namespace corvel
{
// Each list model is handed the browser itself and is built before the list boxes are given it.
PresetBrowser::PresetBrowser()
    : bankModel (std::make_unique<BankModel> (*this)),
      categoryModel (std::make_unique<CategoryModel> (*this)),
      presetModel (std::make_unique<PresetModel> (*this))
{
    settings.loadVendorSettings();
    // Dark mode starts from the stored "OL-DarkMode" vendor setting, false when there is none.
    darkMode = settings.getVendorBool ("OL-DarkMode", false);

    for (int k = 0; k < 10; ++k)
    {
        // The star has ten points 36° apart, starting straight up and alternating between radius 6
        // and 2.7 about (14,14). k = 0 gives (14, 8).
        const auto angle = -juce::MathConstants<float>::halfPi + (float) k * juce::MathConstants<float>::pi / 5.0f;
        const auto radius = (k & 1) == 0 ? 6.0f : 2.7f;
        const juce::Point<float> point (14.0f + radius * std::cos (angle), 14.0f + radius * std::sin (angle));

        if (k == 0)
            starPath.startNewSubPath (point);
        else
            starPath.lineTo (point);
    }

    starPath.closeSubPath();
    // The outline is kept as its own 1.3-wide stroked path next to the filled star.
    juce::PathStrokeType (1.3f).createStrokedPath (starOutlinePath, starPath);

    setAlwaysOnTop (true);
    setWantsKeyboardFocus (true);

    auto styleLabel = [] (juce::Label& label, const juce::String& text, juce::Font font, juce::Justification justification)
    {
        label.setText (text, juce::dontSendNotification);
        label.setFont (font);
        label.setJustificationType (justification);
        // Labels let clicks through to whatever lies under them.
        label.setInterceptsMouseClicks (false, false);
    };

    styleLabel (titleLabel, "Preset Browser", CorvelLookAndFeel::boldFont (16.0f), juce::Justification::centredLeft);
    styleLabel (statusLabel, {}, CorvelLookAndFeel::regularFont (12.0f), juce::Justification::centredRight);
    styleLabel (banksLabel, "BANKS", CorvelLookAndFeel::boldFont (13.0f), juce::Justification::centredLeft);
    styleLabel (categoriesLabel, "CATEGORIES", CorvelLookAndFeel::boldFont (13.0f), juce::Justification::centredLeft);
    styleLabel (presetsLabel, "PRESETS", CorvelLookAndFeel::boldFont (13.0f), juce::Justification::centredLeft);

    darkModeButton.iconKind = 7;
    darkModeButton.setClickingTogglesState (true);
    addBankButton.iconKind = 0;
    removeBankButton.iconKind = 1;
    importButton.iconKind = 3;
    exportButton.iconKind = 4;
    addCategoryButton.iconKind = 0;
    removeCategoryButton.iconKind = 1;
    assignCategoryButton.iconKind = 2;
    deletePresetButton.iconKind = 5;
    showInFolderButton.iconKind = 6;

    closeButton.onClick = [this] { close(); };
    darkModeButton.onClick = [this] { toggleDarkMode(); };
    addBankButton.onClick = [this] { endEditsBeforeAction(); openNameEntry (1); };
    removeBankButton.onClick = [this] { removeSelectedBank(); };
    importButton.onClick = [this] { choosePresetArchiveToImport(); };
    exportButton.onClick = [this] { choosePresetArchiveToExport(); };
    addCategoryButton.onClick = [this]
    {
        endEditsBeforeAction();

        // A category can only be added to a selected bank the store calls editable; otherwise an
        // error is shown and no name entry opens.
        if (store.selectedBank.isEmpty() || ! store.isBankEditable (store.selectedBank))
            showError ("Select an editable bank first");
        else
            openNameEntry (2);
    };
    removeCategoryButton.onClick = [this] { removeSelectedCategory(); };
    assignCategoryButton.onClick = [this] { showAssignCategoryMenu(); };
    deletePresetButton.onClick = [this] { deleteSelectedPreset(); };
    showInFolderButton.onClick = [this] { showInFolder(); };

    styleField (searchBox, "Search");
    styleField (nameEditor, {});
    styleField (cellEditor, {});
    nameEditor.setSelectAllWhenFocused (true);
    nameEditor.keepsLineBreaks = true;
    cellEditor.setSelectAllWhenFocused (true);

    bankListBox.setModel (bankModel.get());
    categoryListBox.setModel (categoryModel.get());
    presetListBox.setModel (presetModel.get());
    bankListBox.setRowHeight (30);
    categoryListBox.setRowHeight (28);
    presetListBox.setRowHeight (30);

    for (auto* list : { &bankListBox, &categoryListBox, &presetListBox })
    {
        list->setMultipleSelectionEnabled (false);
        list->setOutlineThickness (0);
        list->setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
        // The browser keeps the keyboard, so the arrow keys move through the table wherever the
        // last click landed.
        list->setWantsKeyboardFocus (false);
    }

    for (auto* child : std::initializer_list<juce::Component*> {
             &titleLabel, &statusLabel, &banksLabel, &addBankButton, &removeBankButton, &importButton, &exportButton,
             &categoriesLabel, &addCategoryButton, &removeCategoryButton, &presetsLabel, &assignCategoryButton,
             &deletePresetButton, &showInFolderButton, &bankListBox, &categoryListBox, &presetListBox, &closeButton,
             &darkModeButton, &searchBox })
        addAndMakeVisible (child);

    // A click on a key leaves the keyboard where it was, so that typing goes on in Search or a
    // cell after the key's box closes.
    for (auto* key : std::initializer_list<juce::Button*> {
             &addBankButton, &removeBankButton, &importButton, &exportButton, &addCategoryButton, &removeCategoryButton,
             &assignCategoryButton, &deletePresetButton, &showInFolderButton, &closeButton, &darkModeButton })
        key->setMouseClickGrabsKeyboardFocus (false);

    // The two editors are added hidden and are shown only while a name or cell is being edited.
    addChildComponent (nameEditor);
    addChildComponent (cellEditor);

    for (auto* field : { &searchBox, &nameEditor, &cellEditor })
        field->addListener (this);

    store.onStatusChanged = [this] { statusLabel.setText (store.statusText, juce::dontSendNotification); };
    store.onListsUpdated = [this] { listsUpdated(); };
    store.onScanResultsArriving = [this] { noteScrollAnchor(); };
    store.onCommitPendingEdit = [this] { commitMetadataEdit (true); };
    // The move is passed on only when the owner has set a handler.
    store.onCurrentPresetMoved = [this]
    {
        if (onCurrentPresetRenamed)
            onCurrentPresetRenamed();
    };

    applyColourScheme();
}

PresetBrowser::~PresetBrowser()
{
    for (auto* field : { &searchBox, &nameEditor, &cellEditor })
        field->removeListener (this);

    // The scan is stopped before the store's callbacks are cleared.
    store.stopScan();
    store.onStatusChanged = nullptr;
    store.onListsUpdated = nullptr;
    store.onScanResultsArriving = nullptr;
    store.onCommitPendingEdit = nullptr;
    store.onCurrentPresetMoved = nullptr;
    onPresetChosen = nullptr;

    // The models are detached so no list box keeps a pointer to a model the browser owns.
    bankListBox.setModel (nullptr);
    categoryListBox.setModel (nullptr);
    presetListBox.setModel (nullptr);
}

void PresetBrowser::styleField (PresetBrowserMetadataEditor& field, const juce::String& placeholder)
{
    field.setFont (CorvelLookAndFeel::regularFont (12.0f));
    field.placeholderText = placeholder;
    field.makeFrameworkDrawingTransparent();
}

//==============================================================================
void PresetBrowser::openFor (const juce::String& currentPresetPath)
{
    // The roots first: the current preset is placed by them (a path through a linked presets
    // folder is named as the scan lists it).
    if (! defaultsApplied)
    {
        // Root defaults are applied once per browser, before the current preset is placed by them.
        store.addDefaultRootIfEmpty();
        store.setExcludedFolders ({ "Patterns" }, false);
        defaultsApplied = true;
    }

    // An absolute path is handed to the store as a file. Any other text is kept as both the file
    // and the name.
    if (juce::File::isAbsolutePath (currentPresetPath))
    {
        store.setCurrentPreset (juce::File (currentPresetPath));
    }
    else
    {
        store.currentPresetFile = currentPresetPath;
        store.currentPresetName = currentPresetPath;
    }

    if (auto* parent = getParentComponent())
        setBounds (parent->getLocalBounds());

    const auto width = getWidth(), height = getHeight();
    // The panel is at least 320 by 220, even in a smaller window. In a 300-wide window with 400
    // desired, w = 320 and x starts at −10; the next checks set it to 8, and the panel runs past
    // the right edge.
    auto w = desiredPanelSize.x < 320 ? 320 : juce::jmin (desiredPanelSize.x, juce::jmax (width - 16, 320));
    auto h = desiredPanelSize.y < 220 ? 220 : juce::jmin (desiredPanelSize.y, juce::jmax (height - 16, 220));
    auto x = (width - w) / 2, y = (height - h) / 2;

    if (width - w <= 15)
        x = 8;
    if (x + w >= width - 7)
        x = juce::jmax (width - w - 8, 8);
    if (y + h >= height - 7)
        y = juce::jmax (height - h - 8, 8);

    panelPosition = { x, y };
    panelBounds = { x, y, w, h };

    // The lists are rescanned and rebuilt and then laid out before the browser is shown, faded in
    // over 35 ms and given the keyboard.
    store.rescanPresets();
    store.updateLists();
    resized();
    setVisible (true);
    toFront (true);
    animator.fadeIn (this, 35);
    grabKeyboardFocus();
}

void PresetBrowser::close()
{
    // A pending edit is committed before anything closes, so it is not lost with the browser.
    commitMetadataEdit (true);

    // A file dialog still open goes with the browser, as a cancelled choice.
    if (fileChoice.isOpen())
        fileChoice.cancel();

    // The fade runs only for a browser that is showing and not already faded out.
    if (getAlpha() > 0.0f && isVisible())
        animator.fadeOut (this, 35);
}

void PresetBrowser::showStoredFavourites()
{
    // Stored favourites are taken up only while the browser shows.
    if (isVisible())
        store.takeUpStoredFavourites();
}

void PresetBrowser::visibilityChanged()
{
    showStoredFavourites();
}

void PresetBrowser::focusGained (FocusChangeType)
{
    showStoredFavourites();
}

void PresetBrowser::focusOfChildComponentChanged (FocusChangeType)
{
    // This runs only while focus stays within the browser.
    if (hasKeyboardFocus (true))
        showStoredFavourites();
}

void PresetBrowser::showError (const juce::Result& result)
{
    // A successful result shows nothing.
    if (result.failed())
        showError (result.getErrorMessage());
}

void PresetBrowser::showError (const juce::String& message)
{
    // The message stays in the status line after its dialog is dismissed.
    statusLabel.setText (message, juce::dontSendNotification);
    Dialogs::message (*this, "Preset Browser", message, {});
}
} // namespace corvel
