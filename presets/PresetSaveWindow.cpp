#include "presets/PresetSaveWindow.h"

#include "framework/desktop/KeyboardFocus.h"
#include "framework/files/FileNameRules.h"
#include "framework/look/CorvelLookAndFeel.h"
#include "framework/windows/Dialogs.h"
#include "presets/PresetRootCheck.h"
#include "presets/PresetStore.h"

namespace corvel
{
namespace
{
constexpr const char* userBankName = "User";
constexpr const char* factoryBankName = "Factory";

/** Direct sub-folders' names in natural order, ignoring case: real folders only, as the browser
    lists them (no links, wherever they lead, and no names the name rule refuses, such as hidden
    folders and the store's own working folders). A folder that is itself a link has none. */
juce::StringArray listFolderNames (const juce::File& folder)
{
    juce::StringArray names;

    if (! folder.isDirectory() || folder.isSymbolicLink())
        return names;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findDirectories))
        if (! entry.getFile().isSymbolicLink() && FileNameRules::check (entry.getFile().getFileName()).wasOk())
            names.add (entry.getFile().getFileName());

    names.sortNatural();
    return names;
}
} // namespace

juce::String PresetSaveWindow::takeName (const juce::String& text)
{
    return FileNameRules::take (text);
}

PresetSaveWindow::PresetSaveWindow()
{
    setAlwaysOnTop (true);
    setWantsKeyboardFocus (true);

    auto styleLabel = [this] (juce::Label& label, const juce::String& text, juce::Font font, juce::Colour colour)
    {
        addAndMakeVisible (label);
        label.setText (text, juce::dontSendNotification);
        label.setFont (font);
        label.setJustificationType (juce::Justification::centredLeft);
        label.setColour (juce::Label::textColourId, colour);
        label.setInterceptsMouseClicks (false, false);
    };

    styleLabel (titleLabel, "Save Preset", CorvelLookAndFeel::boldFont (16.0f), titleColour);
    styleLabel (messageLabel, {}, CorvelLookAndFeel::regularFont (12.0f), secondaryTextColour);
    addAndMakeVisible (closeButton);
    closeButton.onClick = [this] { dismiss(); };

    const std::pair<juce::Label*, const char*> captions[] = { { &nameLabel, "NAME" }, { &bankLabel, "BANK" },
                                                              { &categoryLabel, "CATEGORY" }, { &ratingLabel, "RATING" },
                                                              { &tagsLabel, "TAGS" }, { &authorLabel, "AUTHOR" } };
    for (const auto& [label, text] : captions)
        styleLabel (*label, text, CorvelLookAndFeel::boldFont (11.0f), secondaryTextColour);

    styleTextEditor (presetNameEditor, "Preset Name");
    styleTextEditor (newBankEditor, "New Bank");
    styleTextEditor (newCategoryEditor, "New Category");
    styleTextEditor (tagsEditor, "Tags");
    styleTextEditor (authorEditor, "Author");

    // Save stays enabled whatever the fields hold: an empty name is refused with the name rule's
    // reason when Save is pressed, like every other name the rule refuses.
    for (auto* field : { &presetNameEditor, &newBankEditor, &newCategoryEditor })
        field->keepsLineBreaks = true;

    // Return saves from whichever field the user is typing in.
    for (auto* field : { &presetNameEditor, &newBankEditor, &newCategoryEditor, &tagsEditor, &authorEditor })
        field->onReturnKey = [this] { saveButton.triggerClick(); };

    for (auto* field : { &presetNameEditor, &newBankEditor, &newCategoryEditor, &tagsEditor, &authorEditor })
        field->onEscapeKey = [this] { dismiss(); };

    for (auto* box : { &bankBox, &categoryBox })
    {
        addAndMakeVisible (box);
        box->setColour (juce::ComboBox::backgroundColourId, juce::Colours::transparentBlack);
        box->setColour (juce::ComboBox::outlineColourId, juce::Colours::transparentBlack);
        box->setColour (juce::ComboBox::textColourId, box->textColour);
        box->setColour (juce::ComboBox::arrowColourId, box->arrowColour);
        box->setJustificationType (juce::Justification::centredLeft);
        box->addListener (this);
    }

    addAndMakeVisible (ratingSelector);

    addAndMakeVisible (cancelButton);
    cancelButton.setButtonText ("Cancel");
    cancelButton.onClick = [this] { dismiss(); };
    addAndMakeVisible (saveButton);
    saveButton.setButtonText ("Save");
    saveButton.onClick = [this] { save(); };

    // A click on a key leaves the keyboard with the field that had it, so that after a box the
    // save window shows (the overwrite question, a refusal) typing goes on where it was.
    for (juce::Button* key : { (juce::Button*) &cancelButton, (juce::Button*) &saveButton, (juce::Button*) &closeButton })
        key->setMouseClickGrabsKeyboardFocus (false);

    // Tab and Shift+Tab go round the form's own controls in reading order (a hidden "new" field is
    // skipped) and never leave the window for the panel behind it, so what is typed next lands in
    // the field the user sees focused.
    setFocusContainerType (juce::Component::FocusContainerType::keyboardFocusContainer);
    int order = 0;
    for (auto* control : std::initializer_list<juce::Component*> { &presetNameEditor, &bankBox, &newBankEditor, &categoryBox,
                                                                   &newCategoryEditor, &tagsEditor, &authorEditor,
                                                                   &cancelButton, &saveButton, &closeButton })
        control->setExplicitFocusOrder (++order);
}

PresetSaveWindow::~PresetSaveWindow()
{
    bankBox.removeListener (this);
    categoryBox.removeListener (this);
}

void PresetSaveWindow::styleTextEditor (PresetBrowserMetadataEditor& field, const juce::String& placeholder)
{
    addAndMakeVisible (field);
    field.setFont (CorvelLookAndFeel::regularFont (12.0f));
    // Only Tab selects the text it brings the keyboard to (keyPressed): a click
    // puts the caret where it lands, and the keyboard coming back (after a box, or from another
    // window) finds the caret and selection as the user left them, so the next key adds to the text
    // instead of wiping it.
    field.setSelectAllWhenFocused (false);
    field.makeFrameworkDrawingTransparent();
    field.setColour (juce::TextEditor::textColourId, textColour);
    field.setColour (juce::TextEditor::highlightedTextColourId, textColour);
    field.setColour (juce::TextEditor::highlightColourId, selectionColour);
    field.setColour (juce::CaretComponent::caretColourId, textColour);
    field.placeholderText = placeholder;
    field.placeholderColour = secondaryTextColour.withMultipliedAlpha (0.75f);
    field.repaint();
}

//==============================================================================
void PresetSaveWindow::open (const juce::String& currentPresetPath, std::function<juce::Result (const SaveDetails&)> onSaveToUse)
{
    onSave = std::move (onSaveToUse);
    currentPresetFile = juce::File::isAbsolutePath (currentPresetPath) ? juce::File (currentPresetPath) : juce::File();

    rating = 0;
    tags = {};
    author = {};

    if (currentPresetFile.existsAsFile())
    {
        const auto fields = PresetStore::readPresetMetadata (currentPresetFile);
        rating = fields.rating;
        tags = fields.tags;
        author = fields.author;
    }

    if (presetsRoot == juce::File())
        presetsRoot = settings.getPresetsFolder();
    if (factoryFolder == juce::File())
        factoryFolder = presetsRoot.getChildFile (factoryBankName);
    if (! presetsRoot.isDirectory())
        presetsRoot.createDirectory();

    // Placed where the store would find it: a preset named through a linked root is in its real
    // bank, and one in a linked bank is in no bank of the presets folder at all.
    juce::String bank, category;

    if (const auto parts = PresetRootCheck::realPartsBelow (currentPresetFile, presetsRoot); parts.size() >= 2)
    {
        bank = parts[0];
        if (parts.size() >= 3)
            category = parts[1];
    }
    else if (const auto factoryParts = PresetRootCheck::realPartsBelow (currentPresetFile, factoryFolder); ! factoryParts.isEmpty())
    {
        bank = factoryBankName;
        if (factoryParts.size() >= 2)
            category = factoryParts[0];
    }

    // An edited factory sound is offered for the user's bank, never saved over the factory by default.
    if (bank.isEmpty() || bank.equalsIgnoreCase (factoryBankName))
        bank = userBankName;

    newBankEditor.setText ({}, false);
    newCategoryEditor.setText ({}, false);
    tagsEditor.setText (tags, false);
    authorEditor.setText (author, false);

    updateBankList (bank);
    updateCategoryList (bank, category);

    const auto name = currentPresetFile != juce::File() ? currentPresetFile.getFileNameWithoutExtension()
                                                        : juce::File::createFileWithoutCheckingPath ("/" + currentPresetPath.fromLastOccurrenceOf ("/", false, false))
                                                              .getFileNameWithoutExtension();
    presetNameEditor.setText (name.isNotEmpty() ? name : juce::String ("Custom Preset"), false);
    ratingSelector.setRating (juce::jlimit (0, 5, rating));
    messageLabel.setText ({}, juce::dontSendNotification);

    if (auto* parent = getParentComponent())
        setBounds (parent->getLocalBounds());

    layoutPanel();
    resized();
    setVisible (true);
    toFront (true);
    animator.fadeIn (this, 35);
    KeyboardFocus::give (presetNameEditor);
    presetNameEditor.selectAll();
}

void PresetSaveWindow::dismiss()
{
    if (getAlpha() > 0.0f && isVisible())
        animator.fadeOut (this, 35);
}

//==============================================================================
void PresetSaveWindow::updateBankList (const juce::String& bankToSelect)
{
    juce::StringArray extra;

    for (const auto& name : listFolderNames (presetsRoot))
    {
        if (name.isEmpty() || name.equalsIgnoreCase (factoryBankName) || name.equalsIgnoreCase (userBankName)
            || excludedFolders.contains (name, true) || extra.contains (name))
            continue;

        extra.add (name);
    }

    bankBox.clear (juce::dontSendNotification);
    newBankItemId = 1;
    bankBox.addItem ("New Bank...", 1);
    bankBox.addSeparator();
    bankBox.addItem (userBankName, 2);
    bankBox.addItem (factoryBankName, 3);

    for (int i = 0; i < extra.size(); ++i)
        bankBox.addItem (extra[i], 4 + i);

    int selectedId = newBankItemId + 1;

    for (int i = 0; i < bankBox.getNumItems(); ++i)
        if (bankBox.getItemText (i).equalsIgnoreCase (bankToSelect))
            selectedId = bankBox.getItemId (i);

    bankBox.setSelectedId (selectedId, juce::dontSendNotification);
}

juce::String PresetSaveWindow::describeFile (const juce::File& file) const
{
    // The file that will be replaced, as the user knows it: its path below the presets folder.
    return file.isAChildOf (presetsRoot) ? file.getRelativePathFrom (presetsRoot) : file.getFullPathName();
}

juce::File PresetSaveWindow::getBankFolder (const juce::String& bank) const
{
    if (bank == factoryBankName && factoryFolder != juce::File())
        return factoryFolder;

    return FileNameRules::childOf (presetsRoot, bank);
}

juce::File PresetSaveWindow::getRootFor (const juce::File& bankFolder) const
{
    // A factory folder set apart from the presets folder is a root of its own.
    return bankFolder == factoryFolder && ! factoryFolder.isAChildOf (presetsRoot) ? factoryFolder : presetsRoot;
}

juce::StringArray PresetSaveWindow::getListedBanks() const
{
    juce::StringArray banks;

    for (int i = 0; i < bankBox.getNumItems(); ++i)
        if (bankBox.getItemId (i) != newBankItemId)
            banks.add (bankBox.getItemText (i));

    return banks;
}

juce::Result PresetSaveWindow::checkTarget (const SaveDetails& details, const juce::File& bankFolder) const
{
    // Presets go only into real folders below the root, as the browser lists them, by the store's
    // own check; then the file's name must be free for a preset: a link there (to a file, or to
    // nothing) would be followed or replaced, a folder cannot be.
    if (const auto inside = PresetRootCheck::check (details.file, getRootFor (bankFolder), "Preset", PresetRootCheck::LastPart::mayBeLink);
        inside.failed())
        return inside;

    if (details.file.isSymbolicLink())
        return juce::Result::fail ("\"" + describeFile (details.file) + "\" is a symbolic link; it is never replaced. Choose another name");

    if (details.file.exists() && ! details.file.existsAsFile())
        return juce::Result::fail ("\"" + describeFile (details.file) + "\" is a folder. Choose another name");

    return juce::Result::ok();
}

void PresetSaveWindow::updateCategoryList (const juce::String& bank, const juce::String& categoryToSelect)
{
    const auto bankFolder = getBankFolder (bank);
    auto selection = excludedFolders.contains (categoryToSelect, true) ? juce::String() : categoryToSelect;
    juce::StringArray names;

    for (const auto& name : listFolderNames (bankFolder))
        if (name.isNotEmpty() && ! excludedFolders.contains (name, true) && ! names.contains (name))
            names.add (name);

    if (selection.isNotEmpty() && ! names.contains (selection))
        names.add (selection);

    categoryBox.clear (juce::dontSendNotification);
    categoryBox.addItem ("No Category", 1);
    categoryBox.addItem ("New Category...", 2);
    newCategoryItemId = 2;

    if (! names.isEmpty())
    {
        categoryBox.addSeparator();

        for (int i = 0; i < names.size(); ++i)
            categoryBox.addItem (names[i], 3 + i);
    }

    categoryBox.setSelectedId (selection.isNotEmpty() ? names.indexOf (selection) + 3 : 1, juce::dontSendNotification);
}

juce::String PresetSaveWindow::getSelectedBankName() const
{
    return takeName (bankBox.getSelectedId() == newBankItemId ? newBankEditor.getText() : bankBox.getText());
}

juce::String PresetSaveWindow::getSelectedCategoryName() const
{
    const auto id = categoryBox.getSelectedId();

    if (id == 1)
        return {};

    return takeName (id == newCategoryItemId ? newCategoryEditor.getText() : categoryBox.getText());
}

void PresetSaveWindow::comboBoxChanged (juce::ComboBox* box)
{
    if (box == &bankBox)
    {
        const auto bank = getSelectedBankName();
        updateCategoryList (bank.isNotEmpty() ? bank : juce::String (userBankName), {});
    }

    layoutPanel();
    resized();
    repaint();

    // The lists change only by the user's hand (a menu item, a key): a "new" item opens its field
    // for the name, which is then what types.
    if (box == &bankBox && newBankItemId != 0 && bankBox.getSelectedId() == newBankItemId)
        KeyboardFocus::give (newBankEditor);
    else if (box == &categoryBox && newCategoryItemId != 0 && categoryBox.getSelectedId() == newCategoryItemId)
        KeyboardFocus::give (newCategoryEditor);
}

//==============================================================================
void PresetSaveWindow::save()
{
    SaveDetails details;
    details.name = takeName (presetNameEditor.getText());
    details.bank = getSelectedBankName();
    details.category = getSelectedCategoryName();
    details.rating = ratingSelector.rating;
    details.tags = tagsEditor.getText().trim();
    details.author = authorEditor.getText().trim();

    // Every typed name passes the product's one rule whole, or is refused with its reason (an empty
    // name too); "No Category" is the only way to save without a category.
    const auto newCategory = categoryBox.getSelectedId() == newCategoryItemId;
    const std::pair<const juce::String*, const char*> parts[] = { { &details.name, "Preset names" },
                                                                  { &details.bank, "Bank names" },
                                                                  { &details.category, "Category names" } };
    for (const auto& [part, what] : parts)
        if (part->isNotEmpty() || part != &details.category || newCategory)
            if (const auto valid = FileNameRules::check (*part, what); valid.failed())
                return showError (valid.getErrorMessage());

    // A new bank follows the browser's rule: no name it keeps for itself, and no second bank that
    // differs from a listed one only in letter case.
    if (bankBox.getSelectedId() == newBankItemId)
        if (const auto valid = PresetStore::checkNewBankName (details.bank, getListedBanks(), excludedFolders); valid.failed())
            return showError (valid.getErrorMessage());

    // The whole name is the file's name: "Pad 1.2" is saved as "Pad 1.2.olp", never as "Pad 1.olp".
    const auto bankFolder = getBankFolder (details.bank);
    details.folder = details.category.isEmpty() ? bankFolder : FileNameRules::childOf (bankFolder, details.category);
    details.file = FileNameRules::presetFileIn (details.folder, details.name);

    if (bankFolder == juce::File() || details.folder == juce::File() || details.file == juce::File())
        return showError ("Could not create preset folder");

    if (const auto checked = checkTarget (details, bankFolder); checked.failed())
        return showError (checked.getErrorMessage());

    // A new bank is made directly in its root: an unusable root says so as New Bank and Import say it.
    if (! bankFolder.isDirectory() && bankFolder.getParentDirectory() == getRootFor (bankFolder))
        if (const auto usable = PresetRootCheck::checkRootTakesNewFolders (getRootFor (bankFolder)); usable.failed())
            return showError (usable.getErrorMessage());

    if (! details.folder.isDirectory())
        if (const auto made = details.folder.createDirectory(); made.failed())
            return showError ("Could not create preset folder: " + made.getErrorMessage());

    if (details.file.existsAsFile())
    {
        Dialogs::confirm (*this, "Overwrite Preset", "The preset file \"" + describeFile (details.file)
                                                         + "\" already exists. Overwrite it?",
                          [this, details] { deliver (details); });
        return;
    }

    deliver (details);
}

void PresetSaveWindow::deliver (const SaveDetails& details)
{
    if (! onSave)
        return showError ("Preset saving is not configured");

    // Checked again: the disk may have changed while the overwrite question was open.
    if (const auto checked = checkTarget (details, getBankFolder (details.bank)); checked.failed())
        return showError (checked.getErrorMessage());

    if (const auto result = onSave (details); result.failed())
        return showError (result.getErrorMessage());

    dismiss();
}

void PresetSaveWindow::showError (const juce::String& text)
{
    messageLabel.setText (text, juce::dontSendNotification);
    Dialogs::message (*this, "Problem saving preset", text, {});
}

//==============================================================================
void PresetSaveWindow::layoutPanel()
{
    const auto width = getWidth(), height = getHeight();
    const auto w = desiredWidth < 300 ? 300 : juce::jmin (desiredWidth, 320, juce::jmax (width - 16, 300));
    auto base = 261;

    if (bankBox.getSelectedId() == newBankItemId && newBankItemId != 0)
        base += 28;
    if (categoryBox.getSelectedId() == newCategoryItemId && newCategoryItemId != 0)
        base += 28;

    const auto hh = juce::jmin (base, desiredHeight);
    const auto h = hh < 260 ? 260 : juce::jmin (hh, juce::jmax (height - 16, 260));
    const auto x = width - w < 16 ? 8 : (width - w) / 2;
    const auto y = height - h < 16 ? 8 : (height - h) / 2;
    panelBounds = { x, y, w, h };
}

void PresetSaveWindow::resized()
{
    if (panelBounds.getWidth() <= 0 || panelBounds.getHeight() <= 0)
        layoutPanel();

    const auto p = panelBounds;
    titleLabel.setBounds (p.getX() + 14, p.getY() + 5, 160, 24);
    closeButton.setBounds (p.getRight() - 32, p.getY() + 6, 22, 22);
    messageLabel.setBounds (p.getX() + 140, p.getY() + 7, juce::jmax (0, p.getWidth() - 184), 20);

    auto content = p.reduced (14);
    content.removeFromTop (35);

    const bool newBank = newBankItemId != 0 && bankBox.getSelectedId() == newBankItemId;
    const bool newCategory = newCategoryItemId != 0 && categoryBox.getSelectedId() == newCategoryItemId;
    newBankEditor.setVisible (newBank);
    newCategoryEditor.setVisible (newCategory);

    bool first = true;
    auto row = [&] (juce::Label* caption, juce::Component& field)
    {
        if (! first)
            content.removeFromTop (4);
        first = false;

        auto slice = content.removeFromTop (24);
        auto captionArea = slice.removeFromLeft (76);

        if (caption != nullptr)
            caption->setBounds (captionArea);

        field.setBounds (slice);
    };

    row (&nameLabel, presetNameEditor);
    row (&bankLabel, bankBox);
    if (newBank)
        row (nullptr, newBankEditor);
    row (&categoryLabel, categoryBox);
    if (newCategory)
        row (nullptr, newCategoryEditor);
    row (&ratingLabel, ratingSelector);
    row (&tagsLabel, tagsEditor);
    row (&authorLabel, authorEditor);

    content.removeFromTop (8);
    auto buttons = content.removeFromTop (26);
    saveButton.setBounds (buttons.removeFromRight (86));
    buttons.removeFromRight (8);
    cancelButton.setBounds (buttons.removeFromRight (86));
}

void PresetSaveWindow::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0x47000000));

    const auto p = panelBounds.toFloat();
    g.setColour (panelColour);
    g.fillRoundedRectangle (p, 9.0f);
    g.setColour (outlineColour);
    g.drawRoundedRectangle (p, 9.0f, 1.0f);
    g.setColour (dividerColour);
    g.drawLine (p.getX(), p.getY() + 34.0f, p.getRight(), p.getY() + 34.0f, 1.0f);
}

void PresetSaveWindow::mouseDown (const juce::MouseEvent& e)
{
    if (! panelBounds.contains (e.getPosition()))
        dismiss();
}

bool PresetSaveWindow::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress::escapeKey)
    {
        dismiss();
        return true;
    }

    // Tab and Shift+Tab go on as JUCE's focus order goes; a text field they come to has its text
    // selected, so what is typed replaces it.
    auto* focused = getCurrentlyFocusedComponent();
    if (key.isKeyCode (juce::KeyPress::tabKey) && focused != nullptr && isParentOf (focused))
    {
        focused->moveKeyboardFocusToSibling (! key.getModifiers().isShiftDown());
        if (auto* field = dynamic_cast<juce::TextEditor*> (getCurrentlyFocusedComponent()); field != nullptr && isParentOf (field))
            field->selectAll();
        return true;
    }

    return false;
}

} // namespace corvel
