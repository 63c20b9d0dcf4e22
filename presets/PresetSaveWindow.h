#pragma once

#include "framework/settings/GlobalSettings.h"
#include "presets/PresetBrowserCloseButton.h"
#include "presets/PresetBrowserMetadataEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace corvel
{
/**
    The save-preset window: a full-size overlay with a centred panel where the user names the preset
    and picks its bank (a folder below the presets root, or a new one), an optional category (a
    sub-folder of the bank, or a new one), a rating 0..5, tags and an author.

    The window never writes a preset itself: it fills the form from the current preset, lists the banks
    and categories on disk, validates the form, creates the target folder, asks before overwriting and
    hands a SaveDetails record to the callback given to open. A failed callback keeps the window open
    and shows the message.

    The bank defaults to "User": a preset that was never saved, one directly in the presets root and
    one loaded from the factory bank are all offered for "User" (the category kept), so saving an
    edited factory sound never overwrites a factory preset unless the user picks "Factory".

    Names typed here become folder and file names only through FileNameRules (one rule for the whole
    product): a name is used whole, as typed, or refused with a message, never changed or turned into
    another path; a new bank follows the browser's rule (PresetStore::checkNewBankName). The overwrite
    question names the file that will be replaced.

    The form opens on the bank and category where the current preset really lies, its folder's links
    resolved as the store resolves them (PresetRootCheck::realPartsBelow): a preset named through a
    linked presets folder opens on its own bank and category, one reached through a link that leads
    out of the presets folder on "User" without a category.

    Like the browser, it lists and saves into real folders below the presets folder only: links are
    not listed, a target below a link is refused by the store's own check (PresetRootCheck) with its
    message, and a file name that is a link or a folder is refused as a name to choose again.

    Return in any of its text fields saves. Only Tab (and the window's opening, for the name)
    selects a field's text; a click puts the caret where it lands, and when the keyboard comes back
    to a field (after a box, from another window) its text, caret and selection are as the user
    left them, so the next key adds to the text instead of replacing it.

    Threads: message thread only.
*/
class PresetSaveWindow  : public juce::Component,
                          private juce::ComboBox::Listener
{
public:
    struct SaveDetails
    {
        juce::File file;
        juce::File folder;
        juce::String name;
        juce::String bank;
        juce::String category;
        int rating = 0;
        juce::String tags;
        juce::String author;
    };

    class RatingSelector  : public juce::Component
    {
    public:
        std::function<void()> onChange;
        int rating = 0;
        juce::Colour filledColour { 0xff202020 };
        juce::Colour emptyColour { 0xff74746f };

        static int valueAt (float x);
        void setRating (int newRating);

        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;
    };

    class RoundedComboBox  : public juce::ComboBox
    {
    public:
        juce::Colour textColour { 0xff202020 };
        juce::Colour arrowColour { 0xff74746f };

        void paint (juce::Graphics&) override;
        void paintOverChildren (juce::Graphics&) override;
    };

    PresetSaveWindow();
    ~PresetSaveWindow() override;

    /** Fills the form for the preset at currentPresetPath (which may name no file) and shows the
        window; onSaveToUse writes the preset the details describe. */
    void open (const juce::String& currentPresetPath, std::function<juce::Result (const SaveDetails&)> onSaveToUse);

    /** The Save button's action (public so tests drive the same path). */
    void save();
    void dismiss();
    /** True while a dismissal is still fading out (the owner waits for it before destroying). */
    bool isFading() const noexcept { return animator.isAnimating(); }

    juce::String getSelectedBankName() const;
    juce::String getSelectedCategoryName() const;

    // Set by the opener before open.
    juce::File presetsRoot;
    juce::File factoryFolder;
    juce::StringArray excludedFolders;
    int desiredWidth = 320, desiredHeight = 320;

    // Children (public so tests drive them as a user would).
    juce::Label titleLabel, messageLabel;
    juce::Label nameLabel, bankLabel, categoryLabel, ratingLabel, tagsLabel, authorLabel;
    PresetBrowserMetadataEditor presetNameEditor, newBankEditor, newCategoryEditor, tagsEditor, authorEditor;
    RoundedComboBox bankBox, categoryBox;
    RatingSelector ratingSelector;
    PresetBrowserCloseButton closeButton { "Close preset browser" };
    juce::TextButton cancelButton, saveButton;

    juce::Rectangle<int> panelBounds;
    int newBankItemId = 0, newCategoryItemId = 0;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;

    static juce::String takeName (const juce::String& text);

private:
    void comboBoxChanged (juce::ComboBox*) override;

    void deliver (const SaveDetails&);
    void updateBankList (const juce::String& bankToSelect);
    void updateCategoryList (const juce::String& bank, const juce::String& categoryToSelect);
    juce::File getBankFolder (const juce::String& bank) const;
    juce::File getRootFor (const juce::File& bankFolder) const;
    juce::StringArray getListedBanks() const;
    juce::Result checkTarget (const SaveDetails&, const juce::File& bankFolder) const;
    juce::String describeFile (const juce::File&) const;
    void layoutPanel();
    void styleTextEditor (PresetBrowserMetadataEditor&, const juce::String& placeholder);
    void showError (const juce::String& text);

    juce::ComponentAnimator animator;
    GlobalSettings settings;
    juce::File currentPresetFile;
    int rating = 0;
    juce::String tags, author;
    std::function<juce::Result (const SaveDetails&)> onSave;

    const juce::Colour panelColour { 0xfaf5f5f2 }, outlineColour { 0x73969696 }, dividerColour { 0xffc8ccc8 },
                       textColour { 0xff202020 }, titleColour { 0xff4a4a46 }, secondaryTextColour { 0xff74746f },
                       selectionColour { 0xffd8ded8 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetSaveWindow)
};
} // namespace corvel
