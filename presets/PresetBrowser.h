#pragma once

#include "framework/look/CorvelLookAndFeel.h"
#include "framework/settings/GlobalSettings.h"
#include "framework/windows/FileChoiceDialog.h"
#include "presets/PresetBrowserCloseButton.h"
#include "presets/PresetBrowserIconButton.h"
#include "presets/PresetBrowserMetadataEditor.h"
#include "presets/PresetStore.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

namespace corvel
{
/**
    The preset browser overlay: a full-window child of the plug-in window that dims it and shows a
    centred rounded panel with three columns, BANKS, CATEGORIES and PRESETS (a table with a favourite
    star, NAME, RATING, TAGS and AUTHOR, sortable by its headers and with columns the user resizes),
    a search field, a dark-mode switch, a close button, icon buttons for banks, categories, archives
    and presets, and a status line.

    Its logic (roots, scan, lists, search and sort, metadata, favourites, editing and archives) lives
    in the PresetStore it owns; this component shows the store's lists and turns gestures into store
    operations. Every failed juce::Result goes to showError (status line and message box).

    Keyboard: text typed into the search, name and cell fields stays in the field (the host never sees
    it); Escape closes the browser (in a field it clears the search or abandons the edit); Up, Down,
    Page Up, Page Down, Home and End move through the preset table and load the preset reached;
    Return loads the selected one.

    The owner (the plug-in window) adds the browser hidden at full size and calls openFor to show it.
    onPresetChosen loads store.currentPresetFile; onCurrentPresetRenamed tells the owner that the
    current preset's file moved (rename or move) without loading it, so unsaved edits are kept.

    Threads: message thread only (the store's scanner reports back through the message loop).
*/
class PresetBrowser  : public juce::Component,
                       private juce::TextEditor::Listener
{
public:
    using PresetRoot = PresetStore::PresetRoot;
    using PresetEntry = PresetStore::PresetEntry;
    using FolderEntry = PresetStore::FolderEntry;
    using PresetLocation = PresetStore::PresetLocation;
    using ListEntry = PresetStore::ListEntry;
    using MetadataFields = PresetStore::MetadataFields;
    using ScanRecord = PresetStore::ScanRecord;
    using ArchiveInfo = PresetStore::ArchiveInfo;

    PresetBrowser();
    ~PresetBrowser() override;

    PresetStore& getStore() noexcept { return store; }

    //==============================================================================
    /** Shows the browser for the given current preset: registers the default root on first use,
        places the panel from desiredPanelSize in the parent's area, starts a scan, takes the keyboard
        focus and fades in. */
    void openFor (const juce::String& currentPresetPath);

    /** Commits a pending cell edit and fades the browser out (hidden at once). */
    void close();

    /** Shows the stars as the favourites file holds them now, when another process stored some
        since: called as the browser is shown, as its window is shown again, and as it gets the
        keyboard focus back (the user returns from another program's window). */
    void showStoredFavourites();

    /** The presets subsystem's report of a failed operation: the status line, then an asynchronous
        message box titled "Preset Browser". A successful result shows nothing. */
    void showError (const juce::Result& result);
    void showError (const juce::String& message);

    /** Set by the owner: load the current preset (store.currentPresetFile). */
    std::function<void()> onPresetChosen;
    /** Set by the owner: the current preset's file is now store.currentPresetFile; do not reload. */
    std::function<void()> onCurrentPresetRenamed;

    //==============================================================================
    // Gestures, as the mouse and the buttons start them (public so that tests drive the same paths).
    void clickPresetRow (int row, int x);
    void doubleClickPresetRow (int row, int x);
    void moveSelection (int delta);
    void commitMetadataEdit (bool commit);
    void commitNameEntry (bool commit);
    void openNameEntry (int mode);
    void deleteSelectedPreset();
    void removeSelectedBank();
    void removeSelectedCategory();
    void confirmDeleteFolder (const juce::File& folder, const juce::String& kind, const juce::String& name, bool isBank, bool force);
    void showAssignCategoryMenu();
    void showInFolder();
    void choosePresetArchiveToImport();
    void choosePresetArchiveToExport();
    void importArchive (const juce::File& archive);
    /** The export chooser's answer (an empty file: cancelled, nothing is written). */
    void exportTo (const juce::Array<juce::File>& files, const juce::File& chosen);
    void toggleDarkMode();
    void applyColourScheme();

    /** The table row of the rating column under x, in row coordinates. */
    bool isInRatingColumn (int x) const;
    /** The header column under x (browser coordinates) or -1; the divider under x or -1. */
    int getHeaderColumnAt (int x) const;
    int getDividerAt (int x) const;
    juce::Rectangle<int> getHeaderBand() const;

    //==============================================================================
    // Children, in z-order from back to front.
    juce::Label titleLabel, statusLabel, banksLabel, categoriesLabel, presetsLabel;
    PresetBrowserCloseButton closeButton { "Close preset browser" };
    PresetBrowserIconButton darkModeButton { "Toggle preset browser dark mode" },
                            addBankButton { "Add bank" }, removeBankButton { "Remove bank" },
                            importButton { "Import presets" }, exportButton { "Export presets" },
                            addCategoryButton { "Add category" }, removeCategoryButton { "Remove category" },
                            assignCategoryButton { "Assign category" }, deletePresetButton { "Delete preset" },
                            showInFolderButton { "Show preset in folder" };
    PresetBrowserMetadataEditor searchBox, nameEditor, cellEditor;
    /** The import and export file dialog, drawn over the browser (on top while open). */
    FileChoiceDialog fileChoice;

    struct BankModel;
    struct CategoryModel;
    struct PresetModel;
    class PresetRatingHitComponent;

    std::unique_ptr<BankModel> bankModel;
    std::unique_ptr<CategoryModel> categoryModel;
    std::unique_ptr<PresetModel> presetModel;
    juce::ListBox bankListBox, categoryListBox, presetListBox;

    //==============================================================================
    // Layout and state of the window.
    juce::Point<int> desiredPanelSize { 760, 330 };
    juce::Point<int> panelPosition { 1, 1 };
    juce::Rectangle<int> panelBounds;
    std::array<int, 4> columnWidths { 235, 76, 181, 142 };
    static constexpr std::array<int, 4> columnMinWidths { 140, 56, 80, 86 };
    static constexpr int starColumnWidth = 30;
    int dragDivider = -1;
    int dragStartX = 0, dragStartWidth = 0, dragStartNextWidth = 0;
    int nameEntryMode = 0;
    bool darkMode = false;

    // The palette (light values; applyColourScheme sets either set).
    juce::Colour panelColour, dividerColour, panelOutlineColour, selectionColour, textColour, titleColour,
                 secondaryTextColour, editorBackgroundColour, editorOutlineColour, editorFocusColour,
                 headerColour, stripeColour, contrastColour, dimColour;

    //==============================================================================
    void paint (juce::Graphics&) override;
    void resized() override;
    void visibilityChanged() override;
    void focusGained (FocusChangeType) override;
    void focusOfChildComponentChanged (FocusChangeType) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;

    void paintColumnHeaders (juce::Graphics&);
    void paintPresetRow (juce::Graphics&, int row, int width, int height, bool selected);
    void paintFolderRow (juce::Graphics&, const ListEntry* entry, int width, int height, bool selected);

private:
    void textEditorTextChanged (juce::TextEditor&) override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void textEditorEscapeKeyPressed (juce::TextEditor&) override;
    void textEditorFocusLost (juce::TextEditor&) override;

    void listsUpdated();
    void noteScrollAnchor();
    void restoreScrollAnchor();
    void fitColumns();
    void choosePreset();
    void endEditsBeforeAction();
    void styleField (PresetBrowserMetadataEditor&, const juce::String& placeholder);

    // Made once: painting a row builds no font and no path.
    const juce::Font nameFont { CorvelLookAndFeel::regularFont (13.0f) }, nameBoldFont { CorvelLookAndFeel::boldFont (13.0f) },
                     cellFont { CorvelLookAndFeel::regularFont (12.0f) }, countFont { CorvelLookAndFeel::regularFont (11.0f) },
                     headerFont { CorvelLookAndFeel::boldFont (10.0f) };
    juce::Path starPath, starOutlinePath;

    GlobalSettings settings;
    PresetStore store { settings };
    juce::ComponentAnimator animator;
    bool defaultsApplied = false;
    bool updatingSelection = false;

    // What the table showed when a scan's hand-over arrived: the rows under the user stay where they
    // are while later batches add rows above and below them.
    struct ScrollAnchor
    {
        juce::File file;
        int offset = 0;
        bool valid = false, atTop = false, selectionPresent = false;
    };

    ScrollAnchor scrollAnchor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBrowser)
};
} // namespace corvel
