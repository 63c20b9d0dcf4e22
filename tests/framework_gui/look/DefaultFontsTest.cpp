/*
 * Checks that installing the default fonts, even twice, makes plain, bold, italic and "CorvelKnob"
 * fonts use the look-and-feel's regular or bold typeface, and that a default look-and-feel set
 * beforehand stays.
 */
#include <gtest/gtest.h>

#include "../GuiTestSupport.h"

#include "framework/look/CorvelLookAndFeel.h"

using corvel::CorvelLookAndFeel;

TEST (DefaultFonts, InstalledDefaultDrawsEveryDefaultNamedFontInOpenSans)
{
    CorvelLookAndFeel::installDefaultFonts();
    CorvelLookAndFeel::installDefaultFonts();   // a second editor changes nothing

    struct Case { juce::Font font; bool bold; const char* name; };
    const Case cases[] = {
        { juce::Font (15.0f), false, "plain" },
        { juce::Font (15.0f, juce::Font::bold), true, "bold" },
        { juce::Font (15.0f, juce::Font::italic), false, "italic" },
        { juce::Font ("CorvelKnob", 12.0f, juce::Font::plain), false, "knob" },
    };
    // Typeface pointers are compared, so each font must get the very same typeface object.
    for (const auto& c : cases)
        EXPECT_EQ (c.font.getTypefacePtr(),
                   c.bold ? CorvelLookAndFeel::getBoldTypeface() : CorvelLookAndFeel::getRegularTypeface())
            << c.name;

    // A default chosen on purpose is kept.
    CorvelLookAndFeel chosen;
    juce::LookAndFeel::setDefaultLookAndFeel (&chosen);
    CorvelLookAndFeel::installDefaultFonts();
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &chosen);
    // `chosen` dies at the end of this test, so the default must not keep pointing at it.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
