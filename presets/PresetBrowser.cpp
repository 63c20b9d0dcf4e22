#include "presets/PresetBrowser.h"

#include "framework/Dialogs.h"

namespace corvel
{
PresetBrowser::PresetBrowser()
{
    addChildComponent (statusLabel);

    store.onStatusChanged = [this] { statusLabel.setText (store.statusText, juce::dontSendNotification); };
    store.onListsUpdated = [this] { repaint(); };
    store.onCurrentPresetMoved = [this]
    {
        if (onPresetChosen)
            onPresetChosen();
    };
}

PresetBrowser::~PresetBrowser()
{
    store.stopScan();
    store.onStatusChanged = nullptr;
    store.onListsUpdated = nullptr;
    store.onCurrentPresetMoved = nullptr;
}

void PresetBrowser::showError (const juce::Result& result)
{
    if (result.failed())
        showError (result.getErrorMessage());
}

void PresetBrowser::showError (const juce::String& message)
{
    statusLabel.setText (message, juce::dontSendNotification);
    Dialogs::message (*this, "Preset Browser", message, {});
}

void PresetBrowser::resized()
{
    statusLabel.setBounds (getLocalBounds().removeFromBottom (24));
}
} // namespace corvel
