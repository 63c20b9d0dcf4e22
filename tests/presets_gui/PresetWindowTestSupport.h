#pragma once

#include "TestSupport.h"
#include "framework/look/CorvelLookAndFeel.h"
#include "framework/settings/GlobalSettings.h"
#include "presets/PresetBrowserModels.h"
#include "presets/PresetSaveWindow.h"
#include "presets/PresetStore.h"
#include "../framework_gui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace juce
{
inline void PrintTo (const String& s, std::ostream* os) { *os << s.quoted(); }
} // namespace juce

namespace tumbalo::test
{
/** A synthesised mouse event on a component at pos. */
inline juce::MouseEvent mouseAt (juce::Component& c, juce::Point<int> pos, int clicks = 1)
{
    static juce::int64 ms = 2000000;
    ms += 500;
    const auto now = juce::Time (ms);
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), pos.toFloat(), {},
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &c, &c, now, pos.toFloat(), now, clicks, false);
}

/** A click as a user's would be: the button reports it through the message loop. */
inline void press (juce::Button& button)
{
    button.triggerClick();
    runMessagesFor (30);
}

/** Text entered into a field; the field reports the change through the message loop. */
inline void typeInto (juce::TextEditor& field, const juce::String& text)
{
    field.setText (text, true);
    runMessagesFor (20);
}

/** A preset file with a settings element and the metadata element. */
inline juce::File writePreset (const juce::File& file, int rating = 0, const juce::String& tags = {}, const juce::String& author = {})
{
    file.getParentDirectory().createDirectory();
    juce::XmlElement xml ("Tumbalo_SETTINGS");
    xml.setAttribute ("Version", 1);
    auto* meta = xml.createNewChildElement ("PresetMetadata");
    meta->setAttribute ("rating", rating);
    meta->setAttribute ("tags", tags);
    meta->setAttribute ("author", author);
    file.replaceWithText (xml.toString());
    return file;
}

/** The browser inside a 915 x 585 window-sized parent, on a fresh data folder with a few presets in
    the product's presets folder: User/Pad.olp, User/Drums/Kick.olp, Mine/Bass.olp. */
struct BrowserWorld
{
    BrowserWorld()
    {
        useFreshDataFolder();
        root = GlobalSettings().getPresetsFolder();
        pad = writePreset (root.getChildFile ("User/Pad.olp"), 2, "soft warm", "Ann");
        kick = writePreset (root.getChildFile ("User/Drums/Kick.olp"), 4, "punchy", "Bo");
        bass = writePreset (root.getChildFile ("Mine/Bass.olp"), 0, "deep", "Cy");

        parent.setLookAndFeel (&lookAndFeel);
        parent.setSize (915, 585);
        parent.setVisible (true);
        browser = std::make_unique<corvel::PresetBrowser>();
        browser->desiredPanelSize = { 850, 500 };
        parent.addChildComponent (*browser);
        browser->onPresetChosen = [this] { chosen.add (store().currentPresetFile); };
        browser->onCurrentPresetRenamed = [this] { renamed.add (store().currentPresetFile); };
    }

    ~BrowserWorld()
    {
        for (auto* alert : openAlertWindows())
            delete alert;
        browser.reset();
        parent.setLookAndFeel (nullptr);
    }

    corvel::PresetStore& store() { return browser->getStore(); }

    void open (const juce::String& current = "(Init)")
    {
        browser->openFor (current);
        store().finishScanNow();
    }

    int rowOf (const juce::File& file)
    {
        for (int row = 0; row < store().visibleRows.size(); ++row)
            if (store().getPresetAtRow (row)->file == file)
                return row;
        return -1;
    }

    int bankRow (const juce::String& name)
    {
        for (int i = 0; i < store().bankList.size(); ++i)
            if (store().bankList[i].name == name)
                return i;
        return -1;
    }

    int categoryRow (const juce::String& name)
    {
        for (int i = 0; i < store().categoryList.size(); ++i)
            if (store().categoryList[i].name == name)
                return i;
        return -1;
    }

    /** Answers the one open alert box by pressing its button with the given text. */
    static bool answerAlert (const juce::String& buttonText)
    {
        if (! runMessagesUntil ([] { return ! openAlertWindows().isEmpty(); }))
            return false;

        auto* alert = openAlertWindows().getFirst();
        auto* button = findButton (*alert, buttonText);
        if (button == nullptr)
            return false;

        button->triggerClick();
        return runMessagesUntil ([] { return openAlertWindows().isEmpty(); });
    }

    corvel::CorvelLookAndFeel lookAndFeel;
    juce::Component parent;
    std::unique_ptr<corvel::PresetBrowser> browser;
    juce::File root, pad, kick, bass;
    juce::StringArray chosen, renamed;
};
} // namespace tumbalo::test
