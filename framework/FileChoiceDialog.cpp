#include "framework/FileChoiceDialog.h"

#include "framework/CorvelLookAndFeel.h"

namespace corvel
{
FileChoiceDialog::FileChoiceDialog()
{
    setWantsKeyboardFocus (true);
    setAlwaysOnTop (true);

    titleLabel.setFont (CorvelLookAndFeel::boldFont (16.0f));
    titleLabel.setJustificationType (juce::Justification::centredLeft);
    titleLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (titleLabel);

    titleLabel.setColour (juce::Label::textColourId, juce::Colour (textColour));

    for (auto* button : { &cancelButton, &chooseButton })
    {
        button->setColour (juce::TextButton::buttonColourId, juce::Colour (textColour));
        button->setColour (juce::TextButton::textColourOffId, juce::Colour (panelColour));
    }

    cancelButton.setButtonText ("Cancel");
    cancelButton.onClick = [this] { cancel(); };
    addAndMakeVisible (cancelButton);

    chooseButton.onClick = [this] { choose(); };
    addAndMakeVisible (chooseButton);
}

FileChoiceDialog::~FileChoiceDialog()
{
    if (browser != nullptr)
        browser->removeListener (this);
}

void FileChoiceDialog::launch (juce::Component& parent, const juce::String& title, Mode newMode, const juce::File& folder,
                               const juce::String& fileName, const juce::String& patterns, ResultFunction onResult)
{
    // A choice still open is replaced without an answer.
    resultFunction = nullptr;

    if (browser != nullptr)
    {
        browser->removeListener (this);
        removeChildComponent (browser.get());
        browser.reset();
    }

    mode = newMode;
    const auto start = folder.isDirectory() ? folder : juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto browserFlags = (mode == Mode::save ? juce::FileBrowserComponent::saveMode : juce::FileBrowserComponent::openMode)
                       | juce::FileBrowserComponent::canSelectFiles;

    filter = std::make_unique<juce::WildcardFileFilter> (patterns.isNotEmpty() ? patterns : juce::String ("*"), "*", "Files");
    browser = std::make_unique<juce::FileBrowserComponent> (browserFlags, start, filter.get(), nullptr);
    browser->setFileName (fileName);
    browser->addListener (this);
    dressBrowser();
    addAndMakeVisible (browser.get());

    titleLabel.setText (title, juce::dontSendNotification);
    chooseButton.setButtonText (mode == Mode::save ? "Save" : "Open");
    resultFunction = std::move (onResult);

    if (getParentComponent() != &parent)
        parent.addChildComponent (this);

    setBounds (parent.getLocalBounds());
    resized();
    updateChooseButton();
    setVisible (true);
    toFront (true);

    if (auto* box = getFileNameBox(); box != nullptr && mode == Mode::save && isShowing())
        box->grabKeyboardFocus();
}

void FileChoiceDialog::dressBrowser()
{
    // The plug-in window's warm dark panel with light text, as its message boxes.
    using Browser = juce::FileBrowserComponent;
    using List = juce::DirectoryContentsDisplayComponent;
    browser->setColour (Browser::currentPathBoxBackgroundColourId, juce::Colour (fieldColour));
    browser->setColour (Browser::currentPathBoxTextColourId, juce::Colour (textColour));
    browser->setColour (Browser::currentPathBoxArrowColourId, juce::Colour (textColour));
    browser->setColour (Browser::filenameBoxBackgroundColourId, juce::Colour (fieldColour));
    browser->setColour (Browser::filenameBoxTextColourId, juce::Colour (textColour));

    if (auto* list = dynamic_cast<juce::Component*> (browser->getDisplayComponent()))
    {
        list->setColour (List::highlightColourId, juce::Colour (highlightColour));
        list->setColour (List::textColourId, juce::Colour (textColour));
        list->setColour (List::highlightedTextColourId, juce::Colours::white);
        list->setColour (juce::ListBox::backgroundColourId, juce::Colour (fieldColour));
        list->setColour (juce::ListBox::outlineColourId, juce::Colour (lineColour));
    }

    for (auto* child : browser->getChildren())
    {
        if (auto* label = dynamic_cast<juce::Label*> (child))
            label->setColour (juce::Label::textColourId, juce::Colour (textColour));
        if (auto* box = dynamic_cast<juce::TextEditor*> (child))
        {
            box->setColour (juce::TextEditor::outlineColourId, juce::Colour (lineColour));
            box->setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (textColour).withAlpha (0.6f));
            box->setColour (juce::CaretComponent::caretColourId, juce::Colour (textColour));
        }
    }

    browser->sendLookAndFeelChange();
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

    if (chosen == juce::File() || (mode == Mode::open && ! chosen.existsAsFile()))
        return {};

    return chosen;
}

void FileChoiceDialog::choose()
{
    const auto chosen = getChosenFile();

    if (chosen == juce::File())
        return;

    // A folder typed or picked is opened, as in any file dialog, unless a save may name a folder.
    if (chosen.isDirectory() && mode == Mode::open)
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

void FileChoiceDialog::selectionChanged()        { updateChooseButton(); }
void FileChoiceDialog::browserRootChanged (const juce::File&) { updateChooseButton(); }

void FileChoiceDialog::fileDoubleClicked (const juce::File&)
{
    // The name box already holds the file's name; the file is built from it as for the button.
    choose();
}

//==============================================================================
juce::Rectangle<int> FileChoiceDialog::getPanelBounds() const
{
    const auto w = juce::jmin (620, juce::jmax (0, getWidth() - 16));
    const auto h = juce::jmin (460, juce::jmax (0, getHeight() - 16));
    return getLocalBounds().withSizeKeepingCentre (w, h);
}

void FileChoiceDialog::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black.withAlpha (0.28f));
    const auto panel = getPanelBounds().toFloat();
    g.setColour (juce::Colour (panelColour));
    g.fillRoundedRectangle (panel, 9.0f);
    g.setColour (juce::Colour (lineColour));
    g.drawRoundedRectangle (panel.reduced (0.5f), 9.0f, 1.0f);
}

void FileChoiceDialog::resized()
{
    auto area = getPanelBounds().reduced (14);
    titleLabel.setBounds (area.removeFromTop (26));
    area.removeFromTop (6);

    auto buttons = area.removeFromBottom (26);
    area.removeFromBottom (10);
    chooseButton.setBounds (buttons.removeFromRight (90));
    buttons.removeFromRight (8);
    cancelButton.setBounds (buttons.removeFromRight (90));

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
