#pragma once

#include "EditorTestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace tumbalo::editortest
{
/** A left press at a point of component, as the component (and its mouse listeners) get it. */
inline juce::MouseEvent pressAt (juce::Component& component, juce::Point<int> position)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto time = juce::Time::getCurrentTime();
    return juce::MouseEvent (source, position.toFloat(), juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                             &component, &component, time, position.toFloat(), time, 1, false);
}

/** The item of a menu (searched through its sub-menus) whose text is text, or null. */
inline const juce::PopupMenu::Item* findItem (const juce::PopupMenu& menu, const juce::String& text)
{
    juce::PopupMenu::MenuItemIterator it (menu, true);
    while (it.next())
        if (it.getItem().text == text)
            return &it.getItem();
    return nullptr;
}

/** The product settings file as a fresh reader sees it. */
inline std::unique_ptr<juce::XmlElement> productSettingsXml()
{
    GlobalSettings fresh;
    return juce::parseXML (juce::File (fresh.getProductSettingsFile()));
}

inline std::unique_ptr<juce::XmlElement> vendorSettingsXml()
{
    GlobalSettings fresh;
    return juce::parseXML (juce::File (fresh.getVendorSettingsFile()));
}

inline juce::File screenshotFolder()
{
    auto folder = juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                      .getParentDirectory().getParentDirectory().getChildFile ("screenshots/editor");
    folder.createDirectory();
    return folder;
}

inline void writePng (const juce::Image& image, const juce::String& name)
{
    auto file = screenshotFolder().getChildFile (name + ".png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk());
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
}
} // namespace tumbalo::editortest
