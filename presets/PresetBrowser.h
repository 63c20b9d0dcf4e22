#pragma once

#include "framework/GlobalSettings.h"
#include "presets/PresetStore.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace corvel
{
/**
    The preset browser overlay. Its logic (roots, scan, lists, search and sort, metadata, favourites,
    editing and archives) lives in the PresetStore it owns; this component shows the store's lists and
    turns gestures into store operations. The window's drawing and widgets are built on top of this
    body; everything a test needs can be driven through getStore() without showing anything.

    Threads: message thread only (the store's scanner reports back through the message loop).
*/
class PresetBrowser  : public juce::Component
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

    /** The presets subsystem's report of a failed operation: the status line, then an asynchronous
        message box titled "Preset Browser". A successful result shows nothing. */
    void showError (const juce::Result& result);
    void showError (const juce::String& message);

    /** Set by the editor: load the current preset (store.currentPresetFile). */
    std::function<void()> onPresetChosen;

    juce::Label statusLabel;

    void resized() override;

private:
    GlobalSettings settings;
    PresetStore store { settings };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBrowser)
};
} // namespace corvel
