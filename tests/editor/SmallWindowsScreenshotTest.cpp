// Every small window and menu of the editor at the editor scales 0.5, 1, 1.5 and 2: each lies
// whole inside the editor, is painted in full (its own surface, its text), and a picture of it is
// written to <build>/screenshots/editor/small-<name>-<scale>.png for people to look at.

#include "MenuPicture.h"
#include "OverlaySupport.h"

#include "editor/AboutWindow.h"
#include "framework/controls/CorvelKnobPopups.h"

#include <array>

using namespace tumbalo::editortest;

namespace
{
/** The most common brightness in an area (its surface), and how many pixels stand out from it
    clearly (text, icons, edges). */
struct Surface
{
    float brightness = 0.0f;
    int standingOut = 0;
};

Surface surfaceOf (const juce::Image& image, juce::Rectangle<int> area)
{
    area = area.getIntersection (image.getBounds());
    std::array<int, 20> bins {};
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            ++bins[(size_t) juce::jlimit (0, 19, (int) (image.getPixelAt (x, y).getBrightness() * 20.0f))];

    Surface surface;
    surface.brightness = ((float) std::distance (bins.begin(), std::max_element (bins.begin(), bins.end())) + 0.5f) / 20.0f;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            surface.standingOut += std::abs (image.getPixelAt (x, y).getBrightness() - surface.brightness) > 0.3f ? 1 : 0;
    return surface;
}

class SmallWindowsScreenshots : public EditorFixture
{
protected:
    struct Shot
    {
        const char* name;
        std::function<void()> open;
        std::function<juce::Rectangle<int>()> box;   // the window's own panel, in design pixels
        std::function<void()> close;
    };

    void setScale (double scale)
    {
        editor->setSize (juce::roundToInt (915 * scale), juce::roundToInt (585 * scale));
        ASSERT_TRUE (pumpMessagesUntil ([this] { return ! window().graphicsPending; }));
    }

    /** The picture of the editor, and the box scaled into it. */
    void check (const juce::String& name, double scale, juce::Rectangle<int> box)
    {
        const auto context = name + " at " + juce::String (scale);
        const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
        writePng (image, "small-" + name + "-" + juce::String (scale, 1));

        EXPECT_EQ (image.getWidth(), juce::roundToInt (915 * scale)) << context;
        EXPECT_FALSE (box.isEmpty()) << context;
        EXPECT_TRUE (juce::Rectangle<int> (0, 0, 915, 585).contains (box)) << context << ": " << box.toString();

        // Drawn in full: a surface of its own, unlike the dimmed panel around it, with text on it.
        const auto scaled = (box.toFloat() * (float) scale).getSmallestIntegerContainer();
        const auto inside = surfaceOf (image, scaled.reduced (juce::roundToInt (4 * scale)));
        const auto area = scaled.getWidth() * scaled.getHeight();
        EXPECT_GT (inside.standingOut, area / 300) << context << ": nothing drawn on the surface";
        EXPECT_LT (inside.standingOut, area / 2) << context << ": no even surface";

        const auto corner = juce::Rectangle<int> (0, 0, juce::roundToInt (12 * scale), juce::roundToInt (12 * scale));
        if (! scaled.intersects (corner))
        {
            const auto outside = image.getPixelAt (corner.getCentreX(), corner.getCentreY());
            const auto boxEdge = image.getPixelAt (scaled.getX() + juce::roundToInt (8 * scale), scaled.getCentreY());
            EXPECT_NE (outside.getARGB(), boxEdge.getARGB()) << context;
        }
    }
};
} // namespace

TEST_F (SmallWindowsScreenshots, EveryWindowLiesWholeInTheEditorAndIsPaintedAtEveryScale)
{
    // Names in other scripts in the browser: a bank and a preset drawn with real glyphs.
    {
        const auto preset = GlobalSettings().getPresetsFolder().getChildFile (juce::String::fromUTF8 ("\xe9\xbc\x93/\xf0\x9f\xa5\x81 Groove.olp"));
        preset.getParentDirectory().createDirectory();
        juce::XmlElement xml ("Tumbalo_SETTINGS");
        xml.setAttribute ("Version", 1);
        preset.replaceWithText (xml.toString());
    }

    auto& w = window();
    const Shot shots[] {
        { "settings", [&] { w.openSettingsWindow(); },
          [&] { auto& s = w.settingsWindow.get(); return juce::Rectangle<int> (s.boxX, s.boxY, s.boxWidth, s.boxHeight); },
          [&] { w.settingsWindow.get().cancelButton->triggerClick(); } },
        { "pattern-name", [&] { w.showPatternNameWindow(); w.patternNameWindow.get().setPatternName ("Groove 7"); },
          [&] { auto& p = w.patternNameWindow.get(); return juce::Rectangle<int> (p.boxX, p.boxY, p.boxWidth, p.boxHeight); },
          [&] { w.patternNameWindow.get().cancelButton.triggerClick(); } },
        { "about", [&] { w.openAboutWindow(); },
          [&] { auto& a = w.aboutWindow.get(); return juce::Rectangle<int> (a.panelX, a.panelY, a.panelWidth, a.panelHeight); },
          [&] { auto& a = w.aboutWindow.get(); a.mouseDown (pressAt (a, { 2, 2 })); } },
        { "preset-save", [&] { w.savePresetAs(); },
          [&] { return w.presetSaveWindow.get().panelBounds; },
          [&] { w.presetSaveWindow.get().cancelButton.triggerClick(); } },
        { "preset-browser", [&] { w.openPresetBrowser(); },
          [&] { return w.presetBrowser.get().panelBounds; },
          [&] { w.presetBrowser.get().close(); } },
    };

    for (auto scale : { 0.5, 1.0, 1.5, 2.0 })
    {
        setScale (scale);

        for (const auto& shot : shots)
        {
            const auto visibleChildren = [&w]
            {
                juce::Array<juce::Component*> shown;
                for (auto* child : w.getChildren())
                    if (child->isVisible())
                        shown.add (child);
                return shown;
            };
            const auto shownBefore = visibleChildren();
            shot.open();
            // Opening fades run on timers; the picture is taken once every window shows fully.
            const auto settled = [&w]
            {
                for (auto* child : w.getChildren())
                    if (child->isVisible() && child->getAlpha() < 0.99f)
                        return false;
                return ! juce::Desktop::getInstance().getAnimator().isAnimating();
            };
            EXPECT_TRUE (pumpMessagesUntil (settled)) << shot.name;
            check (shot.name, scale, shot.box());
            shot.close();
            // The window has gone and its closing fade has ended before the next one opens.
            EXPECT_TRUE (pumpMessagesUntil ([&] { return settled() && visibleChildren() == shownBefore; })) << shot.name;
        }
    }
}

TEST_F (SmallWindowsScreenshots, EditorMenusDrawEveryItemWholeAtEveryScale)
{
    auto& w = window();
    w.initMorePopupMenu();
    auto& laf = w.getLookAndFeel();

    struct Menu { const char* name; const juce::PopupMenu* menu; };
    const Menu menus[] { { "options-menu", &w.optionsMenu }, { "pattern-menu", &w.patternMenus.patternMenu },
                         { "tempo-menu", &w.patternMenus.tempoMenu } };

    for (const auto& m : menus)
        for (auto scale : { 0.5f, 1.0f, 1.5f, 2.0f })
        {
            const auto context = juce::String (m.name) + " at " + juce::String (scale);
            ASSERT_GT (m.menu->getNumItems(), 0) << context;
            const auto image = tumbalo::test::drawMenu (*m.menu, laf, scale);
            writePng (image, "small-" + juce::String (m.name) + "-" + juce::String (scale, 1));

            // Fits the editor, and every item's text fits the menu's text column.
            EXPECT_LE (image.getWidth(), juce::roundToInt (915 * scale)) << context;
            const auto menuWidth = juce::roundToInt ((float) image.getWidth() / scale);
            const auto font = laf.getPopupMenuFont();
            juce::PopupMenu::MenuItemIterator it (*m.menu);
            while (it.next())
            {
                if (! it.getItem().isSeparator)
                {
                    EXPECT_LE (font.getStringWidth (it.getItem().text) + 30, menuWidth) << context << ": " << it.getItem().text;
                }
            }

            // Drawn: the light panel with dark item text on it.
            const auto surface = surfaceOf (image, image.getBounds().reduced (juce::roundToInt (3 * scale)));
            EXPECT_GT (surface.brightness, 0.6f) << context;
            EXPECT_GT (surface.standingOut, m.menu->getNumItems() * juce::roundToInt (20 * scale * scale)) << context;
        }
}
