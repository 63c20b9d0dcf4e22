#include "framework/windows/FileChoiceDialog.h"

#include "framework/desktop/KeyboardFocus.h"
#include "framework/look/PanelPalette.h"

namespace corvel
{
FileChoiceDialog::FileChoiceDialog()
{
    setLookAndFeel (&look);
    setWantsKeyboardFocus (true);
    setAlwaysOnTop (true);

    titleLabel.setFont (CorvelLookAndFeel::boldFont (16.0f));
    titleLabel.setJustificationType (juce::Justification::centredLeft);
    titleLabel.setInterceptsMouseClicks (false, false);
    titleLabel.setColour (juce::Label::textColourId, juce::Colour (PanelPalette::heading));
    addAndMakeVisible (titleLabel);

    cancelButton.setButtonText ("Cancel");
    cancelButton.onClick = [this] { cancel(); };
    addAndMakeVisible (cancelButton);

    chooseButton.onClick = [this] { choose(); };
    addAndMakeVisible (chooseButton);

    for (auto* button : { &cancelButton, &chooseButton })
        button->addKeyListener (this);

    juce::Desktop::getInstance().addFocusChangeListener (this);
}

FileChoiceDialog::~FileChoiceDialog()
{
    // The look is a member, gone before the component's own end.
    setLookAndFeel (nullptr);
    juce::Desktop::getInstance().removeFocusChangeListener (this);

    if (auto* parent = getParentComponent())
        parent->removeKeyListener (this);

    if (browser != nullptr)
    {
        browser->removeListener (this);
        if (auto* list = browser->getDisplayComponent())
            list->removeListener (&listEvents);
    }
}

void FileChoiceDialog::launch (juce::Component& parent, const juce::String& title, Mode newMode, const juce::File& folder,
                               const juce::String& fileName, const juce::String& patterns, ResultFunction onResult)
{
    // A choice still open is replaced without an answer.
    resultFunction = nullptr;

    if (browser != nullptr)
    {
        browser->removeListener (this);
        if (auto* list = browser->getDisplayComponent())
            list->removeListener (&listEvents);
        removeChildComponent (browser.get());
        browser.reset();
    }

    mode = newMode;
    suggestedName = fileName;
    shownFolder = folder.isDirectory() ? folder : juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto browserFlags = (mode == Mode::save ? juce::FileBrowserComponent::saveMode : juce::FileBrowserComponent::openMode)
                       | juce::FileBrowserComponent::canSelectFiles;

    filter = std::make_unique<juce::WildcardFileFilter> (patterns.isNotEmpty() ? patterns : juce::String ("*"), "*", "Files");
    browser = std::make_unique<juce::FileBrowserComponent> (browserFlags, shownFolder, filter.get(), nullptr);
    addAndMakeVisible (browser.get());

    // An empty name would make the list wait to select the folder itself, clearing every row the
    // user selects until it gives up.
    if (fileName.isNotEmpty())
        browser->setFileName (fileName);
    dressBrowser();
    browser->addListener (this);
    browser->getDisplayComponent()->addListener (&listEvents);

    titleLabel.setText (title, juce::dontSendNotification);
    chooseButton.setButtonText (mode == Mode::save ? "Save" : "Open");
    resultFunction = std::move (onResult);

    if (getParentComponent() != &parent)
    {
        if (auto* previous = getParentComponent())
            previous->removeKeyListener (this);
        parent.addChildComponent (this);
        // Keys that reach the window behind while the dialog is open are the dialog's.
        parent.addKeyListener (this);
    }

    setBounds (parent.getLocalBounds());
    resized();
    updateChooseButton();
    setVisible (true);
    toFront (true);

    // Saving starts from the suggested name, opening from the list.
    lastFocused = nullptr;
    if (auto* start = getKeyTarget(); start != nullptr && isShowing())
        KeyboardFocus::give (*start);
}

juce::Component* FileChoiceDialog::getKeyTarget() const
{
    if (auto* last = lastFocused.getComponent(); last != nullptr && last->isShowing())
        return last;

    if (auto* box = getFileNameBox(); box != nullptr && mode == Mode::save)
        return box;

    return getFileList();
}

void FileChoiceDialog::dressBrowser()
{
    // The look reaches the browser's parts only once it is inside this dialog.
    browser->sendLookAndFeelChange();
    browser->setFilenameBoxLabel ("File name:");

    for (auto* child : browser->getChildren())
    {
        if (auto* label = dynamic_cast<juce::Label*> (child))
            label->setFont (FileChoiceLook::nameFont());

        if (auto* box = dynamic_cast<juce::TextEditor*> (child))
        {
            box->setFont (FileChoiceLook::nameFont());
            box->applyFontToAllText (FileChoiceLook::nameFont());
            box->setIndents (8, 0);
            box->setJustification (juce::Justification::centredLeft);
            // Return answers as the dialog's button does, also for a name JUCE would read as a path.
            box->onReturnKey = [this] { choose(); };
        }

        child->addKeyListener (this);
    }

    if (auto* list = getFileList())
    {
        list->setRowHeight (FileChoiceLook::rowHeight);
        list->addKeyListener (this);
    }

    browser->resized();
}

juce::TextEditor* FileChoiceDialog::getFileNameBox() const
{
    // The browser's only text field is its file-name box.
    if (browser != nullptr)
        for (auto* child : browser->getChildren())
            if (auto* box = dynamic_cast<juce::TextEditor*> (child))
                return box;

    return nullptr;
}

juce::ListBox* FileChoiceDialog::getFileList() const
{
    return browser != nullptr ? dynamic_cast<juce::ListBox*> (browser->getDisplayComponent()) : nullptr;
}

juce::String FileChoiceDialog::getListedName (int row) const
{
    juce::DirectoryContentsList::FileInfo info;

    if (browser != nullptr && row >= 0 && browser->getDisplayComponent()->directoryContentsList.getFileInfo (row, info))
        return info.filename;

    return {};
}

juce::File FileChoiceDialog::resolve (const juce::File& folder, const juce::String& typedName)
{
    if (typedName.isEmpty() || folder == juce::File())
        return {};

    if (typedName.startsWithChar ('/') || typedName.startsWith ("~/"))
        return juce::File (typedName);

    return juce::File (juce::File::addTrailingSeparator (folder.getFullPathName()) + typedName);
}

juce::File FileChoiceDialog::getChosenFile() const
{
    auto* box = getFileNameBox();

    if (browser == nullptr || box == nullptr)
        return {};

    const auto chosen = resolve (browser->getRoot(), box->getText());

    if (chosen == juce::File() || (mode == Mode::open && ! chosen.exists()))
        return {};

    return chosen;
}

void FileChoiceDialog::choose()
{
    const auto chosen = getChosenFile();

    if (chosen == juce::File() || ! isOpen())
        return;

    // A folder named in the box is opened, as in any file dialog.
    if (chosen.isDirectory())
    {
        browser->setRoot (chosen);
        return;
    }

    finish (chosen);
}

void FileChoiceDialog::cancel()
{
    finish ({});
}

void FileChoiceDialog::finish (const juce::File& result)
{
    auto function = std::move (resultFunction);
    resultFunction = nullptr;
    setVisible (false);

    if (function)
        function (result);
}

void FileChoiceDialog::updateChooseButton()
{
    chooseButton.setEnabled (getChosenFile() != juce::File());
}

void FileChoiceDialog::setFileNameText (const juce::String& name)
{
    if (auto* box = getFileNameBox(); box != nullptr && box->getText() != name)
        box->setText (name, true);

    updateChooseButton();
}

//==============================================================================
int FileChoiceDialog::findRow (const juce::File& listed) const
{
    // The list hands out each row's file as getChildFile builds it; the row it came from is the
    // selected one (a press selects its row first) or else the first that builds the same file.
    auto* list = getFileList();

    if (list == nullptr)
        return -1;

    const auto& contents = browser->getDisplayComponent()->directoryContentsList;

    if (const auto selected = list->getSelectedRow(); selected >= 0 && contents.getFile (selected) == listed)
        return selected;

    for (int row = 0; row < contents.getNumFiles(); ++row)
        if (contents.getFile (row) == listed)
            return row;

    return -1;
}

void FileChoiceDialog::pickRow (int row)
{
    juce::DirectoryContentsList::FileInfo info;

    if (browser == nullptr || row < 0 || ! browser->getDisplayComponent()->directoryContentsList.getFileInfo (row, info))
        return;

    // A folder is only opened (by a double-click), never put into the name box.
    if (! info.isDirectory)
        setFileNameText (info.filename);
}

void FileChoiceDialog::openRow (int row)
{
    juce::DirectoryContentsList::FileInfo info;

    if (browser == nullptr || row < 0 || ! browser->getDisplayComponent()->directoryContentsList.getFileInfo (row, info))
        return;

    if (info.isDirectory)
    {
        // The browser's own double-click handler runs after this one and opens
        // root.getChildFile (name), which reads a leading "~" as a home folder; the folder the row
        // really names is opened after it.
        juce::MessageManager::callAsync ([safeThis = juce::Component::SafePointer<FileChoiceDialog> (this),
                                          folder = resolve (browser->getRoot(), info.filename)]
        {
            if (safeThis != nullptr && safeThis->browser != nullptr)
                safeThis->browser->setRoot (folder);
        });
        return;
    }

    setFileNameText (info.filename);
    choose();
}

void FileChoiceDialog::ListEvents::selectionChanged()
{
    if (auto* list = dialog.getFileList())
        dialog.pickRow (list->getSelectedRow());
}

void FileChoiceDialog::ListEvents::fileClicked (const juce::File& file, const juce::MouseEvent&)
{
    dialog.pickRow (dialog.findRow (file));
}

void FileChoiceDialog::ListEvents::fileDoubleClicked (const juce::File& file)
{
    dialog.openRow (dialog.findRow (file));
}

void FileChoiceDialog::selectionChanged()
{
    updateChooseButton();
}

void FileChoiceDialog::browserRootChanged (const juce::File& newFolder)
{
    // A folder name that led here is no file name: opening starts again from the list, saving from
    // the suggested name.
    if (auto* box = getFileNameBox())
    {
        if (mode == Mode::open)
            box->setText ({}, true);
        else if (box->getText().isEmpty() || resolve (shownFolder, box->getText()).isDirectory())
            box->setText (suggestedName, true);
    }

    shownFolder = newFolder;
    updateChooseButton();
}

//==============================================================================
void FileChoiceDialog::globalFocusChanged (juce::Component* focused)
{
    // Escape must reach the dialog from whatever inside it has the focus, also from the editors
    // that the folder box opens while it is typed into; a key listener hears it before they do.
    if (focused != nullptr && isParentOf (focused))
    {
        focused->addKeyListener (this);
        lastFocused = focused;
        return;
    }

    // While the dialog is open the focus belongs inside it: the window behind it gets it only when
    // JUCE's window hands it back to what had it before the dialog opened (as it does when the X
    // focus returns), and the dialog takes it back.
    if (auto* parent = getParentComponent(); isOpen() && focused != nullptr && (focused == parent || (parent != nullptr && parent->isParentOf (focused))))
        if (auto* target = getKeyTarget())
            KeyboardFocus::give (*target);
}

bool FileChoiceDialog::keyPressed (const juce::KeyPress& key, juce::Component* origin)
{
    if (! isOpen())
        return false;

    if (origin != nullptr && origin == getParentComponent())
        return takeKeyFromBehind (key);

    if (key != juce::KeyPress::escapeKey)
        return false;

    cancel();
    return true;
}

bool FileChoiceDialog::takeKeyFromBehind (const juce::KeyPress& key)
{
    // A key the dialog's own parts had first and left alone goes no further.
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    if (focused != nullptr && (focused == this || isParentOf (focused)))
        return true;

    // One that reached the window behind instead is handled where the dialog's focus is, as if it
    // had been typed there (Escape then closes the dialog alone).
    auto* target = getKeyTarget();
    if (target == nullptr)
        return true;

    KeyboardFocus::give (*target);
    const juce::Component::SafePointer<FileChoiceDialog> safeThis (this);
    for (auto* c = target; c != nullptr && safeThis != nullptr; c = c->getParentComponent())
    {
        if (c->keyPressed (key) || c == this)
            break;
    }

    return true;
}

//==============================================================================
juce::Rectangle<int> FileChoiceDialog::getPanelBounds() const
{
    const auto w = juce::jmin (640, juce::jmax (0, getWidth() - 16));
    const auto h = juce::jmin (470, juce::jmax (0, getHeight() - 16));
    return getLocalBounds().withSizeKeepingCentre (w, h);
}

void FileChoiceDialog::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black.withAlpha (0.35f));
    PanelPalette::drawPlate (g, getPanelBounds().toFloat(), 6.0f);
}

void FileChoiceDialog::resized()
{
    auto area = getPanelBounds().reduced (16, 14);
    titleLabel.setBounds (area.removeFromTop (26));
    area.removeFromTop (8);

    auto buttons = area.removeFromBottom (26);
    area.removeFromBottom (14);
    chooseButton.setBounds (buttons.removeFromRight (86));
    buttons.removeFromRight (10);
    cancelButton.setBounds (buttons.removeFromRight (86));

    if (browser != nullptr)
        browser->setBounds (area);
}

void FileChoiceDialog::mouseDown (const juce::MouseEvent& event)
{
    if (! getPanelBounds().contains (event.getPosition()))
        cancel();
}

bool FileChoiceDialog::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress::escapeKey)
    {
        cancel();
        return true;
    }

    if (key == juce::KeyPress::returnKey)
    {
        choose();
        return true;
    }

    return false;
}
} // namespace corvel
