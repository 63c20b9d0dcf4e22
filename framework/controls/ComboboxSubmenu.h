#pragma once

#include "framework/settings/GlobalSettings.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace corvel
{
/**
    The preset box: a centred label with the current preset's name, and a pop-up menu listing every
    ".olp" file of the presets folder tree, one sub-menu per folder (sub-folders first, then files,
    each in natural order: "Pad 2" before "Pad 10"), with "Open presets folder" (id 99999) last.

    Item ids run 1, 2, 3 ... through the tree in menu order; itemPaths holds each item's full path
    at index id - 1. The owner sets the current preset, steps with nextPreset / previousPreset (which
    wrap around), listens for change messages and reads getCurrentPresetPath(). With onClick set a
    press calls it instead of showing the menu. A current preset given by a path through a link
    selects the item that is the same file (real paths compared) and from then on answers by the
    item's path.

    The folder scan lists no symbolic links (to folders or files, as the preset browser), never enters
    a folder that is already being listed further up, stops at a fixed depth and folder count, skips
    folders it cannot read, and never lists the preset store's own ".corvel-" working entries.

    refreshMenu (false) lists the folders at once, on the message thread; refreshMenuInBackground()
    lists them on a thread of its own (an opening editor must not wait for a large library). Until
    that listing arrives the box shows the preset it was given, getCurrentPresetPath() answers that
    preset, and the arrows wait: the steps asked for meanwhile are made once it has arrived.

    Threads: message thread only, except the background listing, which works on copies of the
    folders and settings and hands its result over on the message thread; the box stops it (between
    two folders) before it lists again or is destroyed.
*/
class ComboboxSubmenu : public juce::Component,
                        public juce::ChangeBroadcaster,
                        public juce::Timer
{
public:
    static constexpr int openFolderItemId = 99999;
    static constexpr int maxFolderDepth = 24;
    static constexpr int maxFolders = 4096;

    ComboboxSubmenu();
    ~ComboboxSubmenu() override;

    void setMenuLookAndFeel (juce::LookAndFeel* laf);
    void setLabelFont (const juce::Font& font);
    void setHideEmptyFolders (bool shouldHide)  { hideEmptyFolders = shouldHide; }
    void setRootFolder (const juce::String& path);
    void setExtraFolders (const juce::StringArray& paths);
    void setExcludedFolders (const juce::StringArray& names);

    /** false: rebuilds the menu now. true: clears the selection and rebuilds once, 1000 ms later. */
    void refreshMenu (bool resetSelection);

    /** Rebuilds the menu on a thread of its own and takes it on the message thread when done. The
        walk starts after startDelayMs, or at once when an arrow is pressed meanwhile. */
    void refreshMenuInBackground (int startDelayMs = 0);

    /** True from refreshMenuInBackground() until its listing has been taken. */
    bool isListing() const noexcept;

    void setCurrentPreset (const juce::String& path, bool showAsGiven, bool refreshFirst);

    /** The selected item's full path; empty when nothing is selected. */
    juce::String getCurrentPresetPath() const;

    /** Step the selection, wrapping at both ends, and send a change message. With nothing selected
        (after a delete, a failed load, or a current preset that is not listed) next goes to the
        first item and previous to the last; with nothing listed they do nothing. */
    void nextPreset();
    void previousPreset();

    static void menuItemChosen (int result, ComboboxSubmenu* box);
    void menuItemChosen (int result);

    void setModified (bool isModified);

    /** The folder that is listed and revealed: the root folder when set, else the presets folder. */
    juce::File getRootFolder() const;

    /** The label text shown now. */
    juce::String getLabelText() const { return presetLabel.getText(); }
    const juce::PopupMenu& getMenu() const noexcept { return presetMenu; }

    /** Removes a leading drive prefix "C:" to "Z:" (upper case) from a path whose backslashes were
        already turned into slashes; nothing else in the path changes. */
    static juce::String withoutDrivePrefix (const juce::String& path);

    void mouseDown (const juce::MouseEvent&) override;
    void lookAndFeelChanged() override;
    void resized() override;
    void timerCallback() override;

    std::function<void()> onClick;
    bool menuBuilt = false;
    bool modifiedMark = false;
    juce::Label presetLabel;
    juce::PopupMenu presetMenu;
    juce::StringArray itemPaths;
    juce::String rootFolder;
    juce::StringArray excludedFolderNames;
    bool hideEmptyFolders = false;
    juce::StringArray extraFolders;
    int nextItemId = 1;
    int selectedItemId = -1;
    GlobalSettings settings;

private:
    class ListingThread;
    std::unique_ptr<ListingThread> listingThread;
    /** The menu's look-and-feel, given again to each new listing's menu. */
    juce::WeakReference<juce::LookAndFeel> menuLookAndFeel;
    /** The preset last given to setCurrentPreset (a file), selected when a listing arrives. */
    juce::String currentPresetPath;
    /** Arrow steps asked for while a background listing was being made. */
    int pendingSteps = 0;

protected:
    /** Shows the folder in the desktop's file manager. */
    virtual void revealFolder (const juce::File& folder);

private:
    /** One listing of the folders, made from copies of the box's settings, so that it can run on
        any thread: the menu in menu order, each item's path, and the next free item id. */
    struct Walk
    {
        explicit Walk (const ComboboxSubmenu& box);
        void run();

        const juce::StringArray roots;
        const juce::StringArray excludedFolderNames;
        const bool hideEmptyFolders;
        const int selectedItemId;
        std::function<bool()> shouldStop = [] { return false; };

        juce::PopupMenu menu;
        juce::StringArray itemPaths;
        int nextItemId = 1;

    private:
        void listFolder (const juce::File& folder, juce::PopupMenu& menuToFill, juce::StringArray& ancestors, int depth, int& foldersLeft);
        bool isListableFolder (const juce::File& folder) const;
    };

    void takeListing (Walk& walk);
    /** The id of the item that is the preset at path, by path or else by real path; 0 when none. */
    int findItemId (const juce::String& path) const;
    void stopBackgroundListing();
    void finishBackgroundListing();
    void step (int delta);
    void showMenu();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ComboboxSubmenu)
};
} // namespace corvel
