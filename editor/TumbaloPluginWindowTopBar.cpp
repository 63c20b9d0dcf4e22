#include "editor/TumbaloPluginWindow.h"

#include "framework/files/AtomicFile.h"
#include "framework/files/FileNameRules.h"
#include "framework/windows/Dialogs.h"
#include "presets/PresetRootCheck.h"

#include "processor/CorvelParameter.h"
#include "processor/TumbaloAudioProcessor.h"
#include "resources/PanelLayout.h"

#include "BinaryData.h"

#include <cerrno>

#include <unistd.h>

namespace
{
// Fixed addresses of the maker's pages; nothing read at run time can change them.
struct Link
{
    const char* text;
    const char* svg;
    int svgSize;
    const char* address;
};

const Link links[] {
    { "www.orlinde.invalid", BinaryData::orlindelogo_svg, BinaryData::orlindelogo_svgSize, "https://www.orlinde.invalid/" },
    { "Join our Discord server", BinaryData::discord_svg, BinaryData::discord_svgSize, "https://discord.orlinde.invalid/" },
    { "Follow us on Instagram", BinaryData::instagram_svg, BinaryData::instagram_svgSize, "https://instagram.orlinde.invalid/" },
    { "Follow us on Bluesky", BinaryData::twitter_svg, BinaryData::twitter_svgSize, "https://bluesky.orlinde.invalid/" },
    { "Follow us on Facebook", BinaryData::facebook_svg, BinaryData::facebook_svgSize, "https://facebook.orlinde.invalid/" },
    { "Watch us on Youtube", BinaryData::youtube_svg, BinaryData::youtube_svgSize, "https://youtube.orlinde.invalid/" },
};

std::unique_ptr<juce::Drawable> linkIcon (const Link& link)
{
    auto icon = juce::Drawable::createFromImageData (link.svg, (size_t) link.svgSize);
    if (icon != nullptr)
        icon->replaceColour (juce::Colour (0xff000000), juce::Colour (0xff202020));
    return icon;
}

// Indices of the pictures in buttonImages: each button's "on" picture, its "off" picture next.
enum Picture { prevPicture = 0, nextPicture = 2, savePicture = 4, deletePicture = 6, randomPicture = 8,
               bellPicture = 10, morePicture = 12, bypassPicture = 14 };
} // namespace

void TumbaloPluginWindow::setupTopButton (corvel::CorvelButton& button, int pictureIndex, int x, int y, const juce::String& title)
{
    addAndMakeVisible (button);
    button.setup (buttonImages[(size_t) pictureIndex + 1], buttonImages[(size_t) pictureIndex], x, y, this);
    button.setImageDivisor (2);
    button.setTitle (title);
}

void TumbaloPluginWindow::initTopBar()
{
    using namespace PanelLayout;

    knobs.clearQuick();
    knobs.minimiseStorageOverheads();
    parameterButtons.clearQuick();
    parameterButtons.minimiseStorageOverheads();

    addAndMakeVisible (background, 0);
    background.setImage (storeImage (0), juce::RectanglePlacement::stretchToFit);
    background.setBounds (0, 0, getWidth(), getHeight());
    background.setInterceptsMouseClicks (false, false);

    addAndMakeVisible (logoButton);
    logoButton.setBounds (logoX, logoY, logoWidth, logoHeight);
    logoButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    logoButton.onClick = [this]
    {
        linksMenu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&logoButton).withStandardItemHeight (24));
    };

    for (auto* box : { &presetTopBox, &toolsTopBox })
    {
        addAndMakeVisible (*box);
        box->fillColour = juce::Colour (0xff232323);
        box->outlineColour = juce::Colour (0xff333535).withAlpha (0.7f);
        box->innerOutlineColour = juce::Colour (0xff0a0a0b);
        box->repaint();
    }
    presetTopBox.setBounds (presetBoxX, presetBoxY, presetBoxWidth, presetBoxHeight);
    toolsTopBox.setBounds (toolsBoxX, toolsBoxY, toolsBoxWidth, toolsBoxHeight);

    setupTopButton (prevButton, prevPicture, prevX, prevY, "Prev Preset");
    prevButton.onClick = [this] { presetMenu.previousPreset(); };
    setupTopButton (nextButton, nextPicture, nextX, nextY, "Next Preset");
    nextButton.onClick = [this] { presetMenu.nextPreset(); };

    addAndMakeVisible (presetMenu);
    presetMenu.setBounds (nextButton.getRight(), presetMenuY, presetMenuWidth, presetMenuHeight);
    presetMenu.addChangeListener (this);
    presetMenu.setTitle ("Preset Box");
    presetMenu.setMenuLookAndFeel (&processor.lookAndFeel());
    // The library may hold thousands of presets: the box lists them on a thread of its own, so the
    // window opens at once whatever its size, and shows the current preset meanwhile. The walk waits
    // until the window has been drawn (or an arrow needs it), so that it never competes with that.
    presetMenu.excludedFolderNames = { "Patterns" };
    presetMenu.refreshMenuInBackground (presetListingDelayMs);
    presetMenu.setCurrentPreset (processor.getCurrentPresetName(), false, false);
    presetMenu.onClick = [this] { openPresetBrowser(); };

    setupTopButton (saveButton, savePicture, presetMenu.getRight() + 1, presetButtonY, "Save Preset");
    saveButton.onClick = [this] { savePresetAs(); };
    setupTopButton (deleteButton, deletePicture, saveButton.getX() + 32, presetButtonY, "Delete Preset");
    deleteButton.onClick = [this] { deleteCurrentPreset(); };
    setupTopButton (randomizerButton, randomPicture, saveButton.getX() + 64, presetButtonY, "Randomizer");
    randomizerButton.onClick = [this] { randomizeParameters(); };

    setupTopButton (bellButton, bellPicture, bellX, toolButtonY, "Notifications");
    bellButton.setClickingTogglesState (true);
    bellButton.setImageDivisor (2);
    bellButton.onClick = [this] { showNotifications(); };
    addAndMakeVisible (notificationBadge);
    notificationBadge.setBounds (badgeX, badgeY, badgeWidth, badgeHeight);
    notificationBadge.count = processor.notifications.hasNewNotifications() ? 1 : 0;
    notificationBadge.repaint();
    notificationWindow.setAnchor (bellX + 19, toolButtonY + 3);

    setupTopButton (optionsButton, morePicture, optionsX, toolButtonY, "Options");
    optionsButton.onClick = [this] { showOptionsMenu(); };

    parameterButtons.add (&bypassButton);
    addAndMakeVisible (bypassButton);
    // The bypass shows its lit picture while the plug-in plays, the dark one while bypassed.
    bypassButton.setupWithParameter (parameter (27), buttonImages[bypassPicture], buttonImages[bypassPicture + 1], bypassX, toolButtonY);
    // Its menu offers MIDI learn, whose choices reach the map through the window's action listener.
    bypassButton.addListeners (this, this);
    bypassButton.setLockable (false);
    bypassButton.setImageDivisor (2);
    bypassButton.setTitle ("Bypass");

    linksMenu.clear();
    for (size_t i = 0; i < std::size (links); ++i)
    {
        const auto& link = links[i];
        juce::PopupMenu::Item item (link.text);
        item.setImage (linkIcon (link));
        item.setAction ([address = juce::String (link.address)] { juce::URL (address).launchInDefaultBrowser(); });
        linksMenu.addItem (std::move (item));
        if (i == 0)
            linksMenu.addSeparator();
    }
}

void TumbaloPluginWindow::randomizeParameters()
{
    // Parameter order: each instrument's Volume, Pan and Pitch, then Drive, Reverb, Master Gain;
    // one draw per parameter that is not locked.
    for (auto& knob : parameterKnobs)
    {
        if (knob.parameter == nullptr || (knob.lockable && knob.locked))
            continue;

        const auto value = std::floor (random.nextFloat() * 100.0f) / 100.0f;
        knob.parameter->setValueNotifyingHost (juce::jlimit (0.0f, 0.99f, value));
    }
}

void TumbaloPluginWindow::openPresetBrowser()
{
    presetBrowser.get().openFor (processor.getCurrentPresetName());
}

void TumbaloPluginWindow::loadChosenPreset()
{
    auto& browser = presetBrowser.get();
    const auto path = browser.getStore().currentPresetFile;
    presetMenu.setCurrentPreset (path, false, false);

    if (const auto loaded = processor.loadPresetFromFile (path); loaded.failed())
        browser.showError (loaded);

    refreshControlsFromProcessor();
}

void TumbaloPluginWindow::followRenamedPreset()
{
    const auto path = presetBrowser.get().getStore().currentPresetFile;
    processor.setCurrentPresetName (path);
    presetMenu.setCurrentPreset (path, false, true);
}

void TumbaloPluginWindow::savePresetAs()
{
    auto& saveWindow = presetSaveWindow.get();
    saveWindow.presetsRoot = settings.getPresetsFolder();
    saveWindow.factoryFolder = juce::File();
    saveWindow.excludedFolders = { "Patterns" };
    saveWindow.desiredWidth = 320;
    saveWindow.desiredHeight = 320;
    saveWindow.resized();
    saveWindow.open (processor.getCurrentPresetName(),
                           [this] (const corvel::PresetSaveWindow::SaveDetails& details) { return writePreset (details); });
}

juce::Result TumbaloPluginWindow::writePreset (const corvel::PresetSaveWindow::SaveDetails& details)
{
    if (auto saved = processor.savePresetToFile (details.file); saved.failed())
        return saved;

    if (auto written = corvel::PresetStore::writePresetMetadata (details.file, { details.rating, details.tags, details.author });
        written.failed())
        return written;

    const auto path = details.file.getFullPathName();
    processor.setCurrentPresetName (path);
    presetMenu.setCurrentPreset (path, false, true);
    // A browser not opened yet learns the current preset when it opens.
    if (auto* browser = presetBrowser.getIfBuilt())
        browser->getStore().setCurrentPreset (details.file);
    return juce::Result::ok();
}

void TumbaloPluginWindow::deleteCurrentPreset()
{
    const auto path = presetMenu.getCurrentPresetPath();

    // The box selects only presets it lists; with none selected there is nothing this button may
    // delete, and the message says so, naming the current sound when it has a name.
    if (! juce::File::isAbsolutePath (path))
    {
        const auto current = processor.getCurrentPresetName();
        const auto name = juce::File::isAbsolutePath (current) ? juce::File (current).getFileNameWithoutExtension() : current.trim();
        corvel::Dialogs::message (*this, "Delete Preset",
                                  name.isEmpty() ? juce::String ("There is no preset to delete.")
                                                 : "\"" + name + "\" is not a preset in the list, so there is nothing to delete.",
                                  {});
        return;
    }

    // The box calls back only on OK and only while this window exists.
    corvel::Dialogs::confirm (*this, "Delete Preset", "Are you sure you want to delete \"" + juce::File (path).getFileNameWithoutExtension() + "\"?",
                              [this] { deleteCurrentPresetConfirmed(); });
}

void TumbaloPluginWindow::deleteCurrentPresetConfirmed()
{
    // The preset selected when OK is pressed; only a preset file in real folders inside the presets
    // folder goes, by the store's own check (a link found there is removed itself, never what it
    // leads to), and a refusal says why in the store's words. A path through a link to the presets
    // folder (the box gives the preset as it was given until its listing names it the box's way) is
    // checked below that link, as the same rules would check it below the folder's own name.
    const auto path = presetMenu.getCurrentPresetPath();
    if (juce::File::isAbsolutePath (path))
    {
        const juce::File file (path);
        const auto name = file.getFileNameWithoutExtension();
        const auto root = corvel::PresetRootCheck::rootAsNamedBy (file, settings.getPresetsFolder());
        const auto inside = corvel::PresetRootCheck::check (file, root, "Preset", corvel::PresetRootCheck::LastPart::mayBeLink);

        if (inside.failed())
            corvel::Dialogs::message (*this, "Delete Preset", "\"" + name + "\" was not deleted. " + inside.getErrorMessage() + ".", {});
        else if (! FileNameRules::isPresetFileName (file.getFileName()))
            corvel::Dialogs::message (*this, "Delete Preset", "\"" + file.getFileName() + "\" is not a preset file, so it was not deleted.", {});
        else if (const auto removed = ::unlink (file.getFullPathName().toRawUTF8()) == 0 ? 0 : errno; removed != 0 && removed != ENOENT)
            corvel::Dialogs::message (*this, "Delete Preset", "Could not delete \"" + name + "\": " + AtomicFile::describeError (removed) + ".", {});
    }

    presetMenu.refreshMenu (true);
}

void TumbaloPluginWindow::showNotifications()
{
    notificationWindow.clearNotifications();

    settings.loadVendorSettings();
    if (! settings.getVendorBool (corvel::PluginNotifications::switchKey, true))
    {
        notificationWindow.addNotification ("Notifications are off", "Turn them on in the options menu to hear about new versions.",
                                            "#", corvel::NotificationWindow::emptyIconToken);
        notificationWindow.showNotifications (1);
        return;
    }

    // Snapshots never change once published and live as long as the notifications object.
    const auto* latest = processor.notifications.getNumNotifications() > 0 ? processor.notifications.getLatestNotifications() : nullptr;
    if (latest != nullptr && ! latest->isEmpty())
    {
        // The panel opens only the maker's fixed https link, whatever an entry carries.
        for (const auto& notification : *latest)
            notificationWindow.addNotification (notification.title, notification.text, notification.link, notification.type);
    }
    else
    {
        notificationWindow.addNotification ("No new notifications", "Tumbalo is up to date.", "#",
                                            corvel::NotificationWindow::emptyIconToken);
    }

    notificationWindow.showNotifications (1);
    notificationBadge.setSize (PanelLayout::badgeWidth, PanelLayout::badgeHeight);
    notificationBadge.count = 0;
    notificationBadge.repaint();
    processor.notifications.clearNewNotifications();
}
