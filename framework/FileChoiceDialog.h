#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace corvel
{
/**
    A file dialog drawn inside the plug-in's own window: a full-size overlay over its parent with a
    centred panel holding a juce::FileBrowserComponent (folder list, path box, editable file name),
    a title and the buttons Cancel and Open or Save.

    It lives inside the window rather than as a desktop dialog so that it works in every host, follows
    the window's look-and-feel, and can be driven in tests like any other component.

    The chosen file is built from the folder shown and the name in the file-name box by joining them,
    never through juce::File::getChildFile, so a name such as "~.zip" is a file in the folder shown
    (getChildFile would read a leading "~" as the home folder or the working directory). A full path
    typed into the box ("/x/y.zip", or "~/y.zip" for the home folder) is taken as that path.

    The result function runs once: with the chosen file, or with an empty juce::File on Cancel,
    Escape or a press outside the panel. Launching again replaces an open choice (which then reports
    nothing), and deleting the dialog reports nothing.

    Threads: message thread only.
*/
class FileChoiceDialog  : public juce::Component,
                          private juce::FileBrowserListener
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

    static constexpr juce::uint32 panelColour = 0xff25231f, textColour = 0xffd2d2d2, lineColour = 0xff3a3733,
                                  fieldColour = 0xff1b1a17, highlightColour = 0xff4a463f;

    juce::Label titleLabel;
    juce::TextButton chooseButton, cancelButton;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;

private:
    void selectionChanged() override;
    void fileClicked (const juce::File&, const juce::MouseEvent&) override {}
    void fileDoubleClicked (const juce::File&) override;
    void browserRootChanged (const juce::File&) override;

    void finish (const juce::File& result);
    void updateChooseButton();
    void dressBrowser();
    juce::Rectangle<int> getPanelBounds() const;

    Mode mode = Mode::open;
    std::unique_ptr<juce::WildcardFileFilter> filter;
    std::unique_ptr<juce::FileBrowserComponent> browser;
    ResultFunction resultFunction;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FileChoiceDialog)
};
} // namespace corvel
