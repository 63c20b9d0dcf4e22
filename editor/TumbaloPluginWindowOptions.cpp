/*
 * Builds the options popup menu from scratch each time it opens and carries out its items, which
 * save their choice either as vendor settings (notifications, handedness, acceleration) or through
 * the processor's global settings (brightness, contrast, window size, note mapping). The settings
 * window is filled from the processor on opening and written back to it by applySettingsWindow
 * when it reports "SettingsUpdated". A typed pattern name is trimmed and checked before
 * patternMenus saves it. Ticks in the menu reflect the state at the moment the menu was built.
 */
#include "editor/TumbaloPluginWindow.h"

#include "editor/TumbaloProcessorEditor.h"
#include "framework/files/FileNameRules.h"
#include "processor/TumbaloAudioProcessor.h"

namespace
{
// Entry i labels graphicsSteps[i], so that array may hold at most 13 steps.
const char* const stepLabels[13] { "-30%", "-25%", "-20%", "-15%", "-10%", "-5%", "0%", "+5%", "+10%", "+15%", "+20%", "+25%", "+30%" };

struct WindowSizeItem
{
    const char* text;
    // Scale factor handed to sizeForWindowSize and stored as the processor's windowSize when the
    // host accepts it.
    double windowSize;
};

const WindowSizeItem windowSizes[3] {
    { "Small (75%)", 0.75 },
    { "Normal (100%)", 1.0 },
    { "Large (125%)", 1.25 },
};

// The product's one name rule decides, and says which part of it a refused name broke.
juce::String whyNotAPatternName (const juce::String& name)
{
    // An accepted name gives an empty message, since an ok juce::Result has no error text.
    return FileNameRules::check (name, "Pattern names").getErrorMessage();
}

} // namespace

//==============================================================================
void TumbaloPluginWindow::showOptionsMenu()
{
    // Rebuilt before each showing so every tick and enabled state matches the current settings and
    // window size.
    initMorePopupMenu();
    optionsMenu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&optionsButton));
}

void TumbaloPluginWindow::initMorePopupMenu()
{
    // Without clearing, every opening would append a second copy of all items.
    optionsMenu.clear();

    optionsMenu.addItem ("Settings", [this] { openSettingsWindow(); });
    optionsMenu.addSeparator();

    juce::PopupMenu copyPaste;
    copyPaste.addItem ("Copy Settings", [this] { processor.copyStateToClipboard(); });
    copyPaste.addItem ("Paste Settings", [this] { processor.pasteStateFromClipboard(); });
    optionsMenu.addSubMenu ("Copy / Paste", copyPaste);
    optionsMenu.addSeparator();

    settings.loadVendorSettings();
    const auto notificationsOn = settings.getVendorBool (notificationsKey, true);
    // The tick state is captured when the menu is built; choosing the item writes its inverse, so
    // a ticked item (true) stores 0.
    optionsMenu.addItem ("Show Notifications", true, notificationsOn, [this, notificationsOn] { toggleNotifications (notificationsOn); });
    optionsMenu.addItem ("Left-Handed Mouse", true, processor.leftHandedMouse, [this] { toggleLeftHandedMouse(); });
    optionsMenu.addSeparator();

    // Another instance may have switched it; the tick shows the file, the context changes only
    // when the item is chosen.
    processor.accelerateGui = settings.getVendorBool (accelerateGuiKey, false);
    optionsMenu.addItem ("GUI Acceleration (OpenGL)", true, processor.accelerateGui, [this] { toggleAcceleratedGui(); });

    juce::PopupMenu brightnessMenu, contrastMenu;
    for (size_t i = 0; i < graphicsSteps.size(); ++i)
    {
        const auto value = graphicsSteps[i];
        // Exact float comparison: an item is ticked only when the stored value equals that step
        // exactly, so a value between steps ticks nothing.
        brightnessMenu.addItem (stepLabels[i], true, std::equal_to<float>() (processor.brightness, value), [this, value] { setBrightnessStep (value); });
        contrastMenu.addItem (stepLabels[i], true, std::equal_to<float>() (processor.contrast, value), [this, value] { setContrastStep (value); });
    }

    juce::PopupMenu graphicsMenu;
    graphicsMenu.addSubMenu ("Brightness", brightnessMenu);
    graphicsMenu.addSubMenu ("Contrast", contrastMenu);
    graphicsMenu.addSeparator();
    graphicsMenu.addItem ("Reset", [this] { resetGraphics(); });
    optionsMenu.addSubMenu ("Graphics", graphicsMenu);

    juce::PopupMenu sizeMenu;
    for (const auto& item : windowSizes)
    {
        // Ticked when the window shows exactly that size; a host that cannot size its window gets
        // the items disabled, so the user sees why choosing one would do nothing.
        const auto size = TumbaloProcessorEditor::sizeForWindowSize (item.windowSize);
        // Both dimensions must match, so a size the host rounded ticks no item.
        const auto shown = editor.getWidth() == size.x && editor.getHeight() == size.y;
        sizeMenu.addItem (item.text, editor.canChangeSize(), shown,
                          [this, windowSize = item.windowSize] { setWindowSizeStep (windowSize); });
    }
    optionsMenu.addSubMenu ("Window Size", sizeMenu);
    optionsMenu.addSeparator();

    optionsMenu.addItem ("Visit orlinde.invalid", [this] { openMakerWebPage(); });
    optionsMenu.addItem ("About Tumbalo", [this] { openAboutWindow(); });
}

//==============================================================================
void TumbaloPluginWindow::openSettingsWindow()
{
    // Tracks use slots 0 to numInstruments - 1 of notes; the start and stop keys have their own
    // slots.
    auto& window = settingsWindow.get();
    for (int track = 0; track < TumbaloAudioProcessor::numInstruments; ++track)
        window.notes[(size_t) track] = processor.instrumentNote[(size_t) track].load();
    window.notes[SettingsWindow::startSlot] = processor.startNote.load();
    window.notes[SettingsWindow::stopSlot] = processor.stopNote.load();

    window.startWithKeysToggle->setToggleState (processor.startWithKey.load(), juce::dontSendNotification);
    window.noteOffToggle->setToggleState (processor.detectNoteOff.load(), juce::dontSendNotification);
    window.resetToggle->setToggleState (processor.arpReset.load(), juce::dontSendNotification);
    // Called after the notes and toggles are set so the window's controls show these values.
    window.updateFromValues();

    window.setVisible (true);
    window.toFront (false);
}

void TumbaloPluginWindow::toggleNotifications (bool wasTicked)
{
    settings.loadVendorSettings();
    // Inverts the state captured when the menu was built.
    settings.setVendorInt (notificationsKey, wasTicked ? 0 : 1, false);
    settings.saveVendorSettings();
}

void TumbaloPluginWindow::toggleLeftHandedMouse()
{
    // Settings are reloaded from disk before the one key is written, so the save starts from the
    // file's current contents.
    settings.loadVendorSettings();
    processor.leftHandedMouse = ! processor.leftHandedMouse;
    settings.setVendorInt (leftHandedMouseKey, processor.leftHandedMouse ? 1 : 0, false);
    settings.saveVendorSettings();

    // The new handedness reaches every knob and parameter button at once, not only newly created
    // controls.
    for (auto* knob : knobs)
        knob->setLeftHandedMouse (processor.leftHandedMouse);
    for (auto* button : parameterButtons)
        button->leftHandedMouse = processor.leftHandedMouse;
}

void TumbaloPluginWindow::toggleAcceleratedGui()
{
    processor.accelerateGui = ! processor.accelerateGui;
    settings.loadVendorSettings();
    settings.setVendorInt (accelerateGuiKey, processor.accelerateGui ? 1 : 0, false);
    settings.saveVendorSettings();
    // Applied after saving, so the file holds the new choice even if switching the context fails.
    setAccelerated (processor.accelerateGui);
}

void TumbaloPluginWindow::setBrightnessStep (float value)
{
    processor.brightness = value;
    processor.saveGlobalSettings();
    updateGraphics();
}

void TumbaloPluginWindow::setContrastStep (float value)
{
    processor.contrast = value;
    processor.saveGlobalSettings();
    updateGraphics();
}

void TumbaloPluginWindow::resetGraphics()
{
    // Both values go back to zero together, and are saved once.
    processor.brightness = 0.0f;
    processor.contrast = 0.0f;
    processor.saveGlobalSettings();
    updateGraphics();
}

void TumbaloPluginWindow::setWindowSizeStep (double windowSize)
{
    // The host may decline the size: then nothing changes and nothing is saved.
    const auto size = TumbaloProcessorEditor::sizeForWindowSize (windowSize);
    if (! editor.requestSize (size.x, size.y))
        return;

    // The item's own value is stored, which gives the same size as the height would.
    processor.windowSize = windowSize;
    processor.windowSizeChosen = true;
    processor.saveGlobalSettings();
}

void TumbaloPluginWindow::openMakerWebPage()
{
    // With no opener callback set, choosing the item does nothing.
    if (openWebPage != nullptr)
        openWebPage (juce::URL (makerWebAddress));
}

void TumbaloPluginWindow::openAboutWindow()
{
    aboutWindow.get().show (1);
}

//==============================================================================
void TumbaloPluginWindow::applySettingsWindow()
{
    // The window hides only once its message is handled, so it still exists here; a message that
    // outlived its window changes nothing.
    auto* window = settingsWindow.getIfBuilt();
    if (window == nullptr)
        return;

    // The window refuses to send an unplayable mapping; checked once more where it takes effect.
    const auto& notes = window->notes;
    // Every slot must be 0 to 127; a single note such as 128 or -1 aborts the whole apply, so
    // nothing is written and the window stays open.
    for (auto note : notes)
        if (! juce::isPositiveAndBelow (note, 128))
            return;

    for (int track = 0; track < TumbaloAudioProcessor::numInstruments; ++track)
        processor.setInstrumentNote (track, notes[(size_t) track]);
    processor.startNote = notes[SettingsWindow::startSlot];
    processor.stopNote = notes[SettingsWindow::stopSlot];
    processor.startWithKey = window->startWithKeysToggle->getToggleState();
    processor.detectNoteOff = window->noteOffToggle->getToggleState();
    processor.arpReset = window->resetToggle->getToggleState();
    // Saved only after every field is set, so the stored settings never mix old and new values.
    processor.saveGlobalSettings();

    // Hidden only once the mapping was accepted and stored.
    window->setVisible (false);
}

void TumbaloPluginWindow::showPatternNameWindow()
{
    patternNameWindow.get().open();
}

void TumbaloPluginWindow::savePatternNamed (const juce::String& typedName)
{
    // Surrounding blanks are dropped, so "  Groove " is checked and saved as "Groove".
    const auto name = typedName.trim();

    // The processor's pattern-name rule decides; a refused name is explained where it was typed.
    if (processor.getPatternFile (name) == juce::File())
    {
        // An empty File from the processor means the name was refused; the window stays open with
        // the reason.
        patternNameWindow.get().showProblem (whyNotAPatternName (name));
        return;
    }

    // The window may not have been built yet, so it is hidden only if it exists.
    if (auto* window = patternNameWindow.getIfBuilt())
        window->setVisible (false);
    // Receives the trimmed name, the same one the processor accepted.
    patternMenus.savePatternAs (name);
}
