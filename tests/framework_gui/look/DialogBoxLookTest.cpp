// Message and confirm boxes drawn in the panel's style, at every editor scale: each box fits inside
// its window, its icon is whole and its buttons are the panel's keys. Screenshots go to
// <build>/screenshots/dialog-*.png for people to look at.
#include <gtest/gtest.h>

#include "../GuiTestSupport.h"

#include "framework/look/CorvelLookAndFeel.h"
#include "framework/look/PanelPalette.h"
#include "framework/windows/Dialogs.h"

using namespace tumbalo::test;
using corvel::CorvelLookAndFeel;

namespace
{
int countPixels (const juce::Image& image, juce::Rectangle<int> area, std::function<bool (juce::Colour)> matches)
{
    int n = 0;
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            n += matches (image.getPixelAt (x, y)) ? 1 : 0;
    return n;
}

bool isAmber (juce::Colour c)
{
    const juce::Colour amber (corvel::PanelPalette::amber);
    return std::abs (c.getRed() - amber.getRed()) < 12 && std::abs (c.getGreen() - amber.getGreen()) < 12
           && std::abs (c.getBlue() - amber.getBlue()) < 12;
}

juce::String longName()
{
    juce::String name;
    for (int i = 0; i < 12; ++i)
        name << "VeryLongPatternName" << i;
    return name;
}
} // namespace

TEST (DialogBoxLook, BoxesFitTheirWindowWithAWholeIconAndPanelKeysAtEveryScale)
{
    CorvelLookAndFeel::installDefaultFonts();
    CorvelLookAndFeel lookAndFeel;

    struct Case { const char* name; bool confirm; juce::String title, text; };
    const Case cases[] = {
        { "message", false, "Preset Not Saved", "The preset could not be written: the disk is full." },
        { "confirm", true, "Delete Preset", "Delete preset \"Cha-Cha Groove\"?" },
        { "overwrite-long-name", true, "Overwrite?",
          "A pattern named \"" + longName() + "\" already exists. Do you want to replace it?" },
        { "long-text", false, "Import Failed", juce::String::repeatedString ("Every word of this message is an ordinary word. ", 12) },
        { "setting-not-saved", false, "Setting Not Saved",
          "The settings file \"/home/ana/.local/share/Orlinde/Settings/Tumbalo.ols\" could not be written: Read-only file "
          "system. The change is in use now but will be lost when Tumbalo is opened again." },
        { "overwrite-bank-left-out", true, "Overwrite Bank",
          "Bank \"Latin Kits\" already exists. Replace it with the imported bank?\n\nNot every preset of the archive can be "
          "imported, and the bank would be replaced without these: \"Latin Kits/Clave.olp\" is left out, as it is empty; "
          "\"Latin Kits/Clave.olp\" is left out, as an earlier entry has the same name; \"/Latin Kits/Guiro.olp\" is left "
          "out, as its path is absolute rather than inside the archive; and 3 more." },
    };

    for (const auto& c : cases)
        for (auto scale : { 0.5f, 1.0f, 1.5f, 2.0f })
        {
            const auto context = juce::String (c.name) + " at " + juce::String (scale);
            // The window the box belongs to, at its size on screen for this scale.
            juce::Component window;
            window.setLookAndFeel (&lookAndFeel);
            window.setSize (juce::roundToInt (915 * scale), juce::roundToInt (585 * scale));

            if (c.confirm)
                corvel::Dialogs::confirm (window, c.title, c.text, [] {});
            else
                corvel::Dialogs::message (window, c.title, c.text, [] {});

            auto alerts = openAlertWindows();
            ASSERT_EQ (alerts.size(), 1) << context;
            auto& box = *alerts[0];

            EXPECT_LE (box.getWidth(), window.getWidth()) << context;
            EXPECT_LE (box.getWidth(), 620) << context;

            const auto image = renderComponent (box, 1.0f);
            saveScreenshot (renderComponent (box, scale), "dialog-" + juce::String (c.name) + "-x"
                                                              + juce::String (scale, 1).replaceCharacter ('.', '_'));

            // The icon: a solid amber shape whose every edge lies inside the box, well clear of it.
            const juce::Rectangle<int> iconArea (14, 14, 56, 56);
            EXPECT_GT (countPixels (image, iconArea, isAmber), 600) << context;
            EXPECT_EQ (countPixels (image, { 0, 0, 14, image.getHeight() }, isAmber), 0) << context;
            EXPECT_EQ (countPixels (image, { 0, 4, image.getWidth(), 12 }, isAmber), 0) << context;

            // The surface is the panel's warm plate, not a stock grey.
            const auto surface = image.getPixelAt (image.getWidth() - 8, image.getHeight() / 2);
            EXPECT_LT (surface.getBrightness(), 0.25f) << context;
            EXPECT_GE (surface.getRed(), surface.getBlue()) << context;

            // Every button is a panel key inside the box, below all of the text.
            int buttons = 0;
            for (auto* child : box.getChildren())
                if (auto* button = dynamic_cast<juce::TextButton*> (child))
                {
                    ++buttons;
                    EXPECT_TRUE (box.getLocalBounds().reduced (4).contains (button->getBounds())) << context;
                    EXPECT_EQ (button->findColour (juce::TextButton::buttonColourId),
                               juce::Colour (corvel::PanelPalette::keyTop)) << context;
                    const auto middle = image.getPixelAt (button->getX() + 6, button->getBounds().getCentreY());
                    EXPECT_LT (middle.getBrightness(), 0.4f) << context;
                }
            EXPECT_EQ (buttons, c.confirm ? 2 : 1) << context;

            // Beige text: there is light ink right of the icon, and none of it reaches the buttons' row.
            auto isText = [] (juce::Colour p) { return p.getBrightness() > 0.7f && p.getRed() >= p.getBlue(); };
            const auto firstButtonTop = box.getChildren().getLast()->getY();
            EXPECT_GT (countPixels (image, { 80, 10, image.getWidth() - 90, firstButtonTop - 12 }, isText), 100) << context;

            // Wrapped once: as many rows of text as the message has lines at the box's text width
            // (a second wrapping by JUCE would leave words on rows of their own).
            {
                int rows = 0;
                bool inRow = false;
                for (int y = 10; y < firstButtonTop - 6; ++y)
                {
                    const auto ink = countPixels (image, { 80, y, image.getWidth() - 100, 1 }, isText) > 0;
                    rows += ink && ! inRow ? 1 : 0;
                    inRow = ink;
                }
                const auto lines = juce::StringArray::fromLines (
                    CorvelLookAndFeel::wrapToWidth (c.text, lookAndFeel.getAlertWindowMessageFont(), (float) (box.getWidth() - 116))).size();
                EXPECT_LE (rows, 1 + lines + 1) << context << ": the text was wrapped again";
                EXPECT_GE (rows, 1 + lines - 1) << context;

                // Below a text of several lines the buttons follow at a key's gap, with no empty band.
                int lastTextRow = 0;
                for (int y = 10; y < firstButtonTop; ++y)
                    if (countPixels (image, { 80, y, image.getWidth() - 100, 1 }, isText) > 0)
                        lastTextRow = y;
                if (lines > 1)
                {
                    EXPECT_LE (firstButtonTop - lastTextRow, 28) << context << ": an empty band above the buttons";
                }
            }

            for (auto* button : box.getChildren())
                if (dynamic_cast<juce::TextButton*> (button) != nullptr)
                    button->setVisible (false);
            const auto withoutButtons = renderComponent (box, 1.0f);
            EXPECT_EQ (countPixels (withoutButtons, { 0, firstButtonTop - 6, image.getWidth(), image.getHeight() - firstButtonTop + 6 }, isText), 0)
                << context << ": text runs into the buttons";
            for (auto* button : box.getChildren())
                if (dynamic_cast<juce::TextButton*> (button) != nullptr)
                    button->setVisible (true);

            findButton (box, c.confirm ? "Cancel" : "OK")->triggerClick();
            EXPECT_TRUE (runMessagesUntil ([] { return openAlertWindows().isEmpty(); })) << context;
            window.setLookAndFeel (nullptr);
        }
}

TEST (DialogBoxLook, WrappingKeepsEveryCharacterInOrderAndBreaksOnlyWhereNeeded)
{
    const auto font = CorvelLookAndFeel::regularFont (15.0f);
    const auto word = longName();

    struct Case { juce::String text; float width; };
    const Case cases[] = {
        { "Short text.", 300.0f },
        { "Overwrite \"" + word + "\"?", 300.0f },
        { "one two three four five six seven eight nine ten eleven twelve", 120.0f },
        { "first line\nsecond line", 300.0f },
    };

    for (const auto& c : cases)
    {
        const auto wrapped = CorvelLookAndFeel::wrapToWidth (c.text, font, c.width, 100);
        for (const auto& line : juce::StringArray::fromLines (wrapped))
            EXPECT_LE (font.getStringWidthFloat (line), c.width) << line;

        EXPECT_EQ (wrapped.removeCharacters ("\n "), c.text.removeCharacters ("\n ")) << c.text;
    }

    EXPECT_EQ (CorvelLookAndFeel::wrapToWidth ("Short text.", font, 300.0f), "Short text.");

    // Past the line limit the rest is cut and marked.
    const auto cut = CorvelLookAndFeel::wrapToWidth (word + word + word, font, 100.0f, 3);
    EXPECT_EQ (juce::StringArray::fromLines (cut).size(), 3);
    EXPECT_TRUE (cut.endsWith (juce::String (juce::CharPointer_UTF8 ("\xe2\x80\xa6"))));
}

TEST (DialogBoxLook, JucesOwnAsynchronousBoxesTakeTheSameLookFromTheirComponent)
{
    // Boxes opened with JUCE's own functions for a component of the plug-in window (the pattern
    // menus' overwrite question, the MIDI drag's message) are made by the same look-and-feel.
    CorvelLookAndFeel::installDefaultFonts();
    CorvelLookAndFeel lookAndFeel;
    juce::Component window;
    window.setLookAndFeel (&lookAndFeel);
    window.setSize (915, 585);

    juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, "Overwrite?",
                                        "A pattern named \"" + longName() + "\" already exists.", {}, {}, &window, nullptr);
    auto alerts = openAlertWindows();
    ASSERT_EQ (alerts.size(), 1);
    EXPECT_EQ (&alerts[0]->getLookAndFeel(), &lookAndFeel);
    EXPECT_LE (alerts[0]->getWidth(), window.getWidth());
    for (auto* child : alerts[0]->getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
        {
            EXPECT_EQ (button->findColour (juce::TextButton::buttonColourId), juce::Colour (corvel::PanelPalette::keyTop));
        }

    findButton (*alerts[0], "Cancel")->triggerClick();
    EXPECT_TRUE (runMessagesUntil ([] { return openAlertWindows().isEmpty(); }));
    window.setLookAndFeel (nullptr);
}
