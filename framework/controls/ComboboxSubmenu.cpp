#include "framework/controls/ComboboxSubmenu.h"

#include "framework/files/FileNameRules.h"
#include "framework/files/RealPath.h"
#include "framework/look/CorvelLookAndFeel.h"
#include "framework/ThreadNames.h"

#include <utility>

namespace
{
// The preset store's temporary siblings (".corvel-<name>.writing", ".importing", ".backup").
constexpr const char* storeWorkingPrefix = ".corvel-";

bool isStoreWorkingEntry (const juce::File& f)
{
    return f.getFileName().startsWith (storeWorkingPrefix);
}

void sortNaturally (juce::Array<juce::File>& files)
{
    std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b)
    {
        const auto order = a.getFileName().compareNatural (b.getFileName(), false);
        return order != 0 ? order < 0 : a.getFileName() < b.getFileName();
    });
}
} // namespace

namespace corvel
{
ComboboxSubmenu::ComboboxSubmenu()
{
    menuLookAndFeel = &getLookAndFeel();
    presetMenu.setLookAndFeel (&getLookAndFeel());

    addAndMakeVisible (presetLabel);
    presetLabel.setJustificationType (juce::Justification::centred);
    presetLabel.setInterceptsMouseClicks (false, false);
    presetLabel.setFont (CorvelLookAndFeel::regularFont (14.0f));
    presetLabel.setColour (juce::Label::textColourId, juce::Colour (0xffd2d2d2));

    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

ComboboxSubmenu::~ComboboxSubmenu()
{
    stopBackgroundListing();
    presetLabel.setLookAndFeel (nullptr);
    presetMenu.setLookAndFeel (nullptr);
}

void ComboboxSubmenu::setMenuLookAndFeel (juce::LookAndFeel* laf)
{
    presetLabel.setLookAndFeel (laf);
    menuLookAndFeel = laf;
    presetMenu.setLookAndFeel (laf);
}

void ComboboxSubmenu::setLabelFont (const juce::Font& font)
{
    presetLabel.setFont (font);
    repaint();
}

void ComboboxSubmenu::setRootFolder (const juce::String& path)
{
    rootFolder = path;
    refreshMenu (false);
}

void ComboboxSubmenu::setExtraFolders (const juce::StringArray& paths)
{
    extraFolders = paths;
    refreshMenu (false);
}

void ComboboxSubmenu::setExcludedFolders (const juce::StringArray& names)
{
    excludedFolderNames = names;
    refreshMenu (false);
}

juce::File ComboboxSubmenu::getRootFolder() const
{
    if (rootFolder.isNotEmpty() && juce::File::isAbsolutePath (rootFolder))
        return juce::File (rootFolder);

    return settings.getPresetsFolder();
}

//==============================================================================
void ComboboxSubmenu::refreshMenu (bool resetSelection)
{
    if (resetSelection)
    {
        selectedItemId = -1;
        startTimer (1000);
        return;
    }

    // A listing still being made in the background is older than this one.
    stopBackgroundListing();

    Walk walk (*this);
    walk.run();
    takeListing (walk);
}

void ComboboxSubmenu::takeListing (Walk& walk)
{
    std::swap (presetMenu, walk.menu);
    presetMenu.setLookAndFeel (menuLookAndFeel.get());
    itemPaths.swapWith (walk.itemPaths);
    nextItemId = walk.nextItemId;
    menuBuilt = true;
}

//==============================================================================
ComboboxSubmenu::Walk::Walk (const ComboboxSubmenu& box)
    : roots (box.extraFolders.isEmpty() ? juce::StringArray (box.getRootFolder().getFullPathName()) : box.extraFolders),
      excludedFolderNames (box.excludedFolderNames),
      hideEmptyFolders (box.hideEmptyFolders),
      selectedItemId (box.selectedItemId)
{
}

void ComboboxSubmenu::Walk::run()
{
    int foldersLeft = maxFolders;
    juce::StringArray ancestors;

    for (const auto& path : roots)
        if (juce::File::isAbsolutePath (path))
            listFolder (juce::File (path), menu, ancestors, 0, foldersLeft);

    menu.addSeparator();
    menu.addItem (openFolderItemId, "Open presets folder");
}

bool ComboboxSubmenu::Walk::isListableFolder (const juce::File& folder) const
{
    if (isStoreWorkingEntry (folder))
        return false;

    if (! excludedFolderNames.isEmpty() && excludedFolderNames.contains (folder.getFileName()))
        return false;

    if (hideEmptyFolders)
    {
        bool holdsPresets = false;

        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
            if (FileNameRules::isPresetFileName (entry.getFile().getFileName()))
            {
                holdsPresets = true;
                break;
            }

        if (! holdsPresets)
            return false;
    }

    return true;
}

void ComboboxSubmenu::Walk::listFolder (const juce::File& folder, juce::PopupMenu& menuToFill, juce::StringArray& ancestors,
                                        int depth, int& foldersLeft)
{
    // A folder that is already being listed further up (reached again through a link) would
    // list itself for ever; so would a tree deeper than any real preset library.
    const auto real = RealPath::of (folder).getFullPathName();

    if (shouldStop() || real.isEmpty() || ancestors.contains (real) || depth > maxFolderDepth || foldersLeft <= 0)
        return;

    --foldersLeft;
    ancestors.add (real);

    auto subFolders = folder.findChildFiles (juce::File::findDirectories, false, "*", juce::File::FollowSymlinks::yes);
    sortNaturally (subFolders);

    for (const auto& sub : subFolders)
    {
        // Links are not followed, as in the preset browser: what they lead to is not ours to list.
        if (isStoreWorkingEntry (sub) || sub.isSymbolicLink())
            continue;

        if (! sub.isDirectory() || ! isListableFolder (sub))
            continue;

        juce::PopupMenu subMenu;
        listFolder (sub, subMenu, ancestors, depth + 1, foldersLeft);
        menuToFill.addSubMenu (sub.getFileName(), subMenu, true);
    }

    // Not a "*.olp" wildcard, which is case-sensitive here: the browser lists "Pad.OLP" too.
    auto presets = folder.findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::yes);
    presets.removeIf ([] (const juce::File& file) { return ! FileNameRules::isPresetFileName (file.getFileName()); });
    sortNaturally (presets);

    for (const auto& preset : presets)
    {
        // Ids stop short of the "Open presets folder" item; a dangling link names no preset.
        if (isStoreWorkingEntry (preset) || preset.isSymbolicLink() || ! preset.existsAsFile() || nextItemId >= openFolderItemId)
            continue;

        menuToFill.addItem (nextItemId, preset.getFileNameWithoutExtension(), true, nextItemId == selectedItemId);
        itemPaths.add (preset.getFullPathName());
        ++nextItemId;
    }

    ancestors.removeString (real);
}

//==============================================================================
/** Makes one listing away from the message thread and hands it over there. */
class ComboboxSubmenu::ListingThread final : public juce::Thread
{
public:
    ListingThread (ComboboxSubmenu& box, int delayMs)
        : juce::Thread (ThreadNames::presetListing), owner (&box), walk (box), startDelayMs (delayMs)
    {
        walk.shouldStop = [this] { return threadShouldExit(); };
    }

    ~ListingThread() override { stopThread (-1); }

    void run() override
    {
        // notify() (a step that needs the listing) or stopping ends the wait early.
        if (startDelayMs > 0)
            wait (startDelayMs);

        walk.run();
        if (threadShouldExit())
            return;

        juce::MessageManager::callAsync ([box = owner, self = this]
        {
            // Only the listing the box still waits for is taken; the box may be gone by now.
            if (box != nullptr && box->listingThread.get() == self)
                box->finishBackgroundListing();
        });
    }

    juce::Component::SafePointer<ComboboxSubmenu> owner;
    Walk walk;
    const int startDelayMs;
};

void ComboboxSubmenu::refreshMenuInBackground (int startDelayMs)
{
    stopBackgroundListing();
    listingThread = std::make_unique<ListingThread> (*this, startDelayMs);
    // The box stays usable meanwhile; the listing only needs the cores nobody else wants first.
    if (! listingThread->startThread())
        refreshMenu (false);
}

bool ComboboxSubmenu::isListing() const noexcept
{
    return listingThread != nullptr;
}

void ComboboxSubmenu::stopBackgroundListing()
{
    // The walk stops between two folders, so this never waits long.
    listingThread.reset();
}

void ComboboxSubmenu::finishBackgroundListing()
{
    auto thread = std::move (listingThread);
    thread->stopThread (-1);   // it has handed over; this only joins it
    takeListing (thread->walk);

    // The selection follows the current preset into the new listing, with its tick in the menu.
    if (currentPresetPath.isNotEmpty())
    {
        selectedItemId = findItemId (currentPresetPath);

        if (selectedItemId > 0)
            currentPresetPath = itemPaths[selectedItemId - 1];
    }
    for (juce::PopupMenu::MenuItemIterator item (presetMenu, true); item.next();)
        if (item.getItem().itemID > 0 && item.getItem().itemID < openFolderItemId)
            item.getItem().isTicked = item.getItem().itemID == selectedItemId;

    // Arrows pressed while the listing was made take effect now, in order.
    const auto steps = std::exchange (pendingSteps, 0);
    if (steps != 0)
        step (steps);
}

//==============================================================================
juce::String ComboboxSubmenu::withoutDrivePrefix (const juce::String& path)
{
    if (path.length() >= 2 && path[1] == ':' && path[0] >= 'C' && path[0] <= 'Z')
        return path.substring (2);

    return path;
}

void ComboboxSubmenu::setCurrentPreset (const juce::String& path, bool showAsGiven, bool refreshFirst)
{
    if (refreshFirst)
        refreshMenu (false);

    if (showAsGiven)
    {
        presetLabel.setText (path, juce::dontSendNotification);
        return;
    }

    if (path == "Init")
    {
        presetLabel.setText ("Init", juce::dontSendNotification);
        selectedItemId = 1;
        return;
    }

    const auto cleaned = withoutDrivePrefix (path.replaceCharacter ('\\', '/'));
    const auto file = juce::File::isAbsolutePath (cleaned) ? juce::File (cleaned) : juce::File();

    if (file.existsAsFile())
    {
        presetLabel.setText (file.getFileNameWithoutExtension(), juce::dontSendNotification);
        selectedItemId = findItemId (file.getFullPathName());
        currentPresetPath = selectedItemId > 0 ? itemPaths[selectedItemId - 1] : file.getFullPathName();
    }
    else
    {
        const auto name = cleaned.fromLastOccurrenceOf ("/", false, false);
        presetLabel.setText (name.upToLastOccurrenceOf (".", false, false), juce::dontSendNotification);
        currentPresetPath.clear();
    }

    // A listing on its way selects the preset when it arrives.
    if (! menuBuilt && ! isListing())
        refreshMenu (false);
}

int ComboboxSubmenu::findItemId (const juce::String& path) const
{
    if (path.isEmpty())
        return 0;

    if (const auto exact = itemPaths.indexOf (path); exact >= 0)
        return exact + 1;

    // The same preset named by another route: the presets folder moved to another disk and linked
    // back, and a project that kept the path through the link while the menu lists the folder it
    // leads to (or the other way round). Real paths decide; only items of the same file name are
    // resolved, so a long list costs a few look-ups.
    const juce::File file (path);
    const auto real = RealPath::of (file);

    if (real == juce::File())
        return 0;

    const auto name = "/" + file.getFileName();

    for (int i = 0; i < itemPaths.size(); ++i)
        if (itemPaths[i].endsWith (name) && RealPath::of (juce::File (itemPaths[i])) == real)
            return i + 1;

    return 0;
}

juce::String ComboboxSubmenu::getCurrentPresetPath() const
{
    // Until a listing arrives, the preset the box was given is the selection.
    if (isListing())
        return currentPresetPath;

    if (selectedItemId > 0 && selectedItemId < nextItemId)
        return itemPaths[selectedItemId - 1];

    return {};
}

void ComboboxSubmenu::nextPreset()      { step (1); }
void ComboboxSubmenu::previousPreset()  { step (-1); }

void ComboboxSubmenu::step (int delta)
{
    // Steps asked for before the listing has arrived wait for it rather than being lost.
    if (isListing())
    {
        pendingSteps += delta;
        listingThread->notify();   // needed now: no more waiting to start
        return;
    }

    // After a reset (the current preset was deleted) the rebuild waits on its timer: step through
    // the list as it is now, not the one that still holds the deleted file.
    if (isTimerRunning())
    {
        stopTimer();
        refreshMenu (false);
    }

    const auto count = nextItemId - 1;

    // Nothing listed: nothing to load, and no empty path is reported.
    if (count <= 0)
        return;

    // With nothing selected (after a delete, a failed load, or a current preset that is not listed)
    // next starts at the first item and previous at the last.
    auto id = selectedItemId + delta;

    if (selectedItemId < 1 || selectedItemId > count)
        id = delta > 0 ? 1 : count;
    else if (id > count)
        id = 1;
    else if (id < 1)
        id = count;

    selectedItemId = id;
    const juce::String path = itemPaths[id - 1];   // a copy: the refresh below rebuilds itemPaths
    setCurrentPreset (path, false, true);
    sendChangeMessage();
}

void ComboboxSubmenu::menuItemChosen (int result, ComboboxSubmenu* box)
{
    if (box != nullptr)
        box->menuItemChosen (result);
}

void ComboboxSubmenu::menuItemChosen (int result)
{
    if (result == 0)
        return;

    if (result == openFolderItemId)
    {
        revealFolder (getRootFolder());
        return;
    }

    selectedItemId = result;
    const auto path = (result > 0 && result < nextItemId) ? itemPaths[result - 1] : juce::String();
    setCurrentPreset (path, false, true);
    sendChangeMessage();
}

void ComboboxSubmenu::revealFolder (const juce::File& folder)
{
    folder.revealToUser();
}

void ComboboxSubmenu::setModified (bool isModified)
{
    const auto becameModified = isModified && ! modifiedMark;
    modifiedMark = isModified;

    if (becameModified && ! presetLabel.getText().endsWith ("*"))
        presetLabel.setText (presetLabel.getText() + " *", juce::dontSendNotification);
}

//==============================================================================
void ComboboxSubmenu::showMenu()
{
    presetMenu.showMenuAsync (juce::PopupMenu::Options()
                                  .withTargetComponent (this)
                                  .withMinimumWidth (getWidth())
                                  .withMaximumNumColumns (2)
                                  .withStandardItemHeight (24),
                              juce::ModalCallbackFunction::forComponent (menuItemChosen, this));
}

void ComboboxSubmenu::mouseDown (const juce::MouseEvent&)
{
    if (onClick)
        onClick();
    else
        showMenu();
}

void ComboboxSubmenu::lookAndFeelChanged()
{
    menuLookAndFeel = &getLookAndFeel();
    presetMenu.setLookAndFeel (&getLookAndFeel());
}

void ComboboxSubmenu::resized()
{
    presetLabel.setBounds (getLocalBounds());
}

void ComboboxSubmenu::timerCallback()
{
    stopTimer();
    refreshMenu (false);
}
} // namespace corvel
