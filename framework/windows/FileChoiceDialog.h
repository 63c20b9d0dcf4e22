#pragma once

#include "framework/windows/FileChoiceLook.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace corvel
{
/**
    A file dialog drawn inside the plug-in's own window: a full-size overlay over its parent with a
    centred panel holding a juce::FileBrowserComponent (folder box, file list, editable file name),
    a title and the buttons Cancel and Open or Save, all in the panel's look (FileChoiceLook).

    It lives inside the window rather than as a desktop dialog so that it works in every host, looks
    like the instrument's other windows, and can be driven in tests like any other component.

    The chosen file is built from the folder shown and the name in the file-name box by joining them,
    never through juce::File::getChildFile, so a name such as "~.zip" is a file in the folder shown
    (getChildFile would read a leading "~" as the home folder or the working directory). A full path
    typed into the box ("/x/y.zip", or "~/y.zip" for the home folder) is taken as that path. For the
    same reason a row of the list is known by its listed name, not by the juce::File the list hands
    out: a click puts exactly that name into the box, and a double-click (or Return in the list)
    opens exactly the row it hit.

    A folder named in the box (typed, then Return, Open or Save) is opened, as in any file dialog;
    after the shown folder changes the box holds no folder name: it is empty when opening, and holds
    the suggested name again when saving.

    While it is open it owns the keys: the arrows, Return, Escape and typing work where its focus is
    (the list, the name box), also when a key reaches the window behind it, which never acts on
    one; Escape closes the dialog alone.

    The result function runs once: with the chosen file, or with an empty juce::File on Cancel,
    Escape (wherever in the dialog the keyboard focus is) or a press outside the panel. Launching
    again replaces an open choice (which then reports nothing), and deleting the dialog reports
    nothing.

    Threads: message thread only.
*/
class FileChoiceDialog  : public juce::Component,
                          private juce::FileBrowserListener,
                          private juce::FocusChangeListener,
                          private juce::KeyListener
{
public:
    enum class Mode { open, save };
    using ResultFunction = std::function<void (const juce::File& chosen)>;

    FileChoiceDialog();
    ~FileChoiceDialog() override;

    /** Shows the dialog over parent. It opens in folder (the home folder when that is no folder),
        with fileName in the name box; patterns ("*.zip") filters the files listed. */
    void launch (juce::Component& parent, const juce::String& title, Mode mode, const juce::File& folder,
                 const juce::String& fileName, const juce::String& patterns, ResultFunction onResult);

    bool isOpen() const noexcept { return browser != nullptr && isVisible(); }

    /** The file the confirm button would report now (empty when there is none). */
    juce::File getChosenFile() const;
    /** The confirm button's and the cancel button's actions. */
    void choose();
    void cancel();

    /** The folder shown and the text of the name box, read as the user means them. */
    static juce::File resolve (const juce::File& folder, const juce::String& typedName);

    juce::FileBrowserComponent* getBrowser() const noexcept { return browser.get(); }
    juce::TextEditor* getFileNameBox() const;
    /** The file list (a list box whose rows are the folder's entries), once launched. */
    juce::ListBox* getFileList() const;
    /** The name the list shows in a row (empty for no such row). */
    juce::String getListedName (int row) const;
    /** The dialog's own panel, inside the dimmed overlay. */
    juce::Rectangle<int> getPanelBounds() const;

private:
    // Declared first so that it outlives every component drawn with it.
    FileChoiceLook look;

public:
    juce::Label titleLabel;
    juce::TextButton chooseButton, cancelButton;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;

private:
    /** Hears the file list itself, which knows which row was hit. */
    struct ListEvents : public juce::FileBrowserListener
    {
        explicit ListEvents (FileChoiceDialog& d) : dialog (d) {}
        void selectionChanged() override;
        void fileClicked (const juce::File&, const juce::MouseEvent&) override;
        void fileDoubleClicked (const juce::File&) override;
        void browserRootChanged (const juce::File&) override {}
        FileChoiceDialog& dialog;
    };

    void selectionChanged() override;
    void fileClicked (const juce::File&, const juce::MouseEvent&) override {}
    void fileDoubleClicked (const juce::File&) override {}
    void browserRootChanged (const juce::File&) override;

    void globalFocusChanged (juce::Component* focused) override;
    bool keyPressed (const juce::KeyPress&, juce::Component* origin) override;
    bool takeKeyFromBehind (const juce::KeyPress&);
    /** Where the dialog's keys go: what last had the focus inside it, or where it starts. */
    juce::Component* getKeyTarget() const;

    int findRow (const juce::File& listed) const;
    void pickRow (int row);
    void openRow (int row);
    void setFileNameText (const juce::String& name);

    void finish (const juce::File& result);
    void updateChooseButton();
    void dressBrowser();

    Mode mode = Mode::open;
    juce::String suggestedName;
    juce::File shownFolder;
    std::unique_ptr<juce::WildcardFileFilter> filter;
    ListEvents listEvents { *this };
    std::unique_ptr<juce::FileBrowserComponent> browser;
    ResultFunction resultFunction;
    juce::Component::SafePointer<juce::Component> lastFocused;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FileChoiceDialog)
};
} // namespace corvel
