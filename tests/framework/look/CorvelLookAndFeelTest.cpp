/*
 * Checks CorvelLookAndFeel's non-drawing parts: its colour table, colours left to the dark
 * LookAndFeel_V4 scheme, the menu tuning fields, which typeface each font resolves to, the fixed
 * fonts for buttons, menus, combo boxes and slider pop-ups, the label font rules, the family
 * picked from the first CJK code point of a text, and that typefaces parsed once are shared by
 * later instances.
 */
#include <gtest/gtest.h>

#include "framework/look/CorvelLookAndFeel.h"

using corvel::CorvelLookAndFeel;

TEST (CorvelLookAndFeel, ColourTableHoldsThePaletteValues)
{
    // Colours are written as 0xAARRGGBB; 0x80d2d2d2, for example, has alpha 0x80, 128 of 255.
    struct Case { int id; juce::uint32 argb; const char* name; };
    const Case cases[] = {
        { juce::PopupMenu::backgroundColourId, 0x00000000, "menu background" },
        { juce::PopupMenu::textColourId, 0xff202020, "menu text" },
        { juce::PopupMenu::highlightedBackgroundColourId, 0xffd2d2d2, "menu highlight" },
        { juce::PopupMenu::highlightedTextColourId, 0xff151515, "menu highlighted text" },
        { juce::PopupMenu::headerTextColourId, 0xff202020, "menu header" },
        { juce::Label::textColourId, 0xff202020, "label text" },
        { juce::Label::textWhenEditingColourId, 0xff202020, "label editing" },
        { juce::ComboBox::textColourId, 0xffd2d2d2, "combo text" },
        { juce::ComboBox::arrowColourId, 0xffd2d2d2, "combo arrow" },
        { juce::BubbleComponent::backgroundColourId, 0xf2d2d2d2, "bubble background" },
        { juce::BubbleComponent::outlineColourId, 0x73969696, "bubble outline" },
        { juce::TooltipWindow::backgroundColourId, 0xffd2d2d2, "tooltip background" },
        { juce::TooltipWindow::textColourId, 0xff202020, "tooltip text" },
        { juce::TextButton::buttonColourId, 0x80d2d2d2, "button" },
        { juce::TextButton::buttonOnColourId, 0xff3b3b3b, "button on" },
        { juce::TextButton::textColourOffId, 0xff000000, "button text off" },
        { juce::TextButton::textColourOnId, 0xff202020, "button text on" },
        { juce::ToggleButton::textColourId, 0xff202020, "toggle text" },
        { juce::ToggleButton::tickColourId, 0xff202020, "toggle tick" },
        { juce::TextEditor::backgroundColourId, 0x00000000, "editor background" },
        { juce::TextEditor::textColourId, 0xff202020, "editor text" },
        { juce::TextEditor::outlineColourId, 0x00000000, "editor outline" },
        { juce::TextEditor::focusedOutlineColourId, 0x00000000, "editor focused outline" },
        { juce::TextEditor::highlightColourId, 0xffa1a1a1, "editor highlight" },
        { juce::TextEditor::highlightedTextColourId, 0xff181818, "editor highlighted text" },
        { juce::CaretComponent::caretColourId, 0xff535353, "caret" },
        { juce::ScrollBar::thumbColourId, 0xffa1a1a1, "scroll thumb" },
        { juce::ListBox::backgroundColourId, 0x00000000, "list background" },
        { juce::ListBox::textColourId, 0xff202020, "list text" },
        { juce::Slider::thumbColourId, 0xff788593, "slider thumb" },
        { juce::Slider::trackColourId, 0xff35495e, "slider track" },
        { juce::Slider::backgroundColourId, 0xff18191a, "slider background" },
    };

    CorvelLookAndFeel lookAndFeel;
    for (const auto& c : cases)
        EXPECT_EQ (lookAndFeel.findColour (c.id).getARGB(), c.argb) << c.name;
}

TEST (CorvelLookAndFeel, ColoursOutsideTheTableKeepTheDarkScheme)
{
    CorvelLookAndFeel lookAndFeel;
    juce::LookAndFeel_V4 dark;

    // A default LookAndFeel_V4 uses its dark scheme, so these ids must fall through to it
    // unchanged.
    for (auto id : { (int) juce::TooltipWindow::outlineColourId, (int) juce::ComboBox::backgroundColourId,
                     (int) juce::ComboBox::outlineColourId, (int) juce::ComboBox::buttonColourId,
                     (int) juce::AlertWindow::backgroundColourId, (int) juce::ResizableWindow::backgroundColourId })
        EXPECT_EQ (lookAndFeel.findColour (id), dark.findColour (id)) << juce::String::toHexString (id);

    // So the tooltip gets no visible outline, even though its background and text colours come
    // from the table.
    EXPECT_EQ (lookAndFeel.findColour (juce::TooltipWindow::outlineColourId).getAlpha(), 0);
    // The menu tuning fields keep these values: slight highlight darkening, fully opaque menus and
    // no tick offset.
    EXPECT_FLOAT_EQ (lookAndFeel.menuHighlightDarkening, 0.06f);
    EXPECT_FLOAT_EQ (lookAndFeel.menuOpacity, 1.0f);
    EXPECT_FLOAT_EQ (lookAndFeel.menuTickOffset, 0.0f);
}

TEST (CorvelLookAndFeel, DefaultAndKnobFontsMapToOpenSansByExactStyle)
{
    CorvelLookAndFeel lookAndFeel;
    // Both typefaces come from static accessors; they must be distinct objects of the same family,
    // and only the bold one has style "Bold".
    const auto regular = CorvelLookAndFeel::getRegularTypeface();
    const auto bold = CorvelLookAndFeel::getBoldTypeface();
    ASSERT_NE (regular, nullptr);
    ASSERT_NE (bold, nullptr);
    EXPECT_NE (regular, bold);
    EXPECT_EQ (regular->getName(), "Open Sans");
    EXPECT_EQ (bold->getName(), "Open Sans");
    EXPECT_EQ (bold->getStyle(), "Bold");

    // The default sans-serif name and the knob's family name both resolve to the look-and-feel's
    // own typefaces. Only bold on its own picks the bold one; italic alone, or italic or underline
    // added to bold, falls back to regular.
    struct Case { const char* name; int style; bool bold; };
    const Case cases[] = {
        { "<Sans-Serif>", juce::Font::plain, false },
        { "<Sans-Serif>", juce::Font::bold, true },
        { "<Sans-Serif>", juce::Font::italic, false },
        { "<Sans-Serif>", juce::Font::bold | juce::Font::italic, false },
        { "<Sans-Serif>", juce::Font::bold | juce::Font::underlined, false },
        { "CorvelKnob", juce::Font::plain, false },
        { "CorvelKnob", juce::Font::bold, true },
    };

    for (const auto& c : cases)
    {
        const juce::Font font (c.name, 15.0f, c.style);
        EXPECT_EQ (lookAndFeel.getTypefaceForFont (font), c.bold ? bold : regular) << c.name << " style " << c.style;
    }
}

TEST (CorvelLookAndFeel, FontsNamingAnotherFamilyAreLeftToJuce)
{
    CorvelLookAndFeel lookAndFeel;
    const juce::Font font ("Some Other Family", 15.0f, juce::Font::plain);
    // A font naming another family must resolve to neither of the look-and-feel's typefaces.
    const auto typeface = lookAndFeel.getTypefaceForFont (font);
    EXPECT_NE (typeface, CorvelLookAndFeel::getRegularTypeface());
    EXPECT_NE (typeface, CorvelLookAndFeel::getBoldTypeface());
    // withOpenSans hands such a font back unchanged.
    EXPECT_EQ (CorvelLookAndFeel::withOpenSans (font), font);
}

TEST (CorvelLookAndFeel, FixedFontsHaveTheirHeightsAndKerning)
{
    CorvelLookAndFeel lookAndFeel;
    juce::TextButton button;
    juce::ComboBox box;
    juce::Slider slider;
    const auto regular = CorvelLookAndFeel::getRegularTypeface();

    struct Case { juce::Font font; float height; float kerning; const char* name; };
    // The text button font ignores the height of 40 passed in and stays at 16; menu and combo box
    // fonts add 0.01 extra kerning.
    const Case cases[] = {
        { lookAndFeel.getTextButtonFont (button, 40), 16.0f, 0.0f, "text button" },
        { lookAndFeel.getPopupMenuFont(), 16.0f, 0.01f, "popup menu" },
        { lookAndFeel.getComboBoxFont (box), 14.0f, 0.01f, "combo box" },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (c.font.getTypefacePtr(), regular) << c.name;
        EXPECT_FLOAT_EQ (c.font.getHeight(), c.height) << c.name;
        EXPECT_FLOAT_EQ (c.font.getExtraKerningFactor(), c.kerning) << c.name;
    }

    // The slider pop-up font names the default sans-serif rather than holding a typeface, and
    // getTypefaceForFont then resolves that name to the regular typeface.
    const auto popup = lookAndFeel.getSliderPopupFont (slider);
    EXPECT_EQ (popup.getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
    EXPECT_FLOAT_EQ (popup.getHeight(), 14.0f);
    EXPECT_FLOAT_EQ (popup.getExtraKerningFactor(), 0.01f);
    EXPECT_EQ (lookAndFeel.getTypefaceForFont (popup), regular);
}

TEST (CorvelLookAndFeel, AsciiLabelIsOpenSansAtTheSamePointHeightWithoutDecoration)
{
    CorvelLookAndFeel lookAndFeel;
    juce::Label label ({}, "Volume");
    // With text, a bold, underlined, kerned font comes back as the plain regular typeface at the
    // same point height, with no underline and no kerning.
    label.setFont (juce::Font (20.0f, juce::Font::bold | juce::Font::underlined).withExtraKerningFactor (0.2f));

    const auto font = lookAndFeel.getLabelFont (label);
    EXPECT_EQ (font.getTypefacePtr(), CorvelLookAndFeel::getRegularTypeface());
    EXPECT_NEAR (font.getHeightInPoints(), label.getFont().getHeightInPoints(), 1.0e-3);
    EXPECT_FALSE (font.isUnderlined());
    EXPECT_FLOAT_EQ (font.getExtraKerningFactor(), 0.0f);

    label.setText ({}, juce::dontSendNotification);
    label.setFont (juce::Font (12.0f, juce::Font::bold));
    // With empty text, a bold font resolves to the bold typeface instead.
    const auto empty = lookAndFeel.getLabelFont (label);
    EXPECT_EQ (empty.getTypefacePtr(), CorvelLookAndFeel::getBoldTypeface());
}

TEST (CorvelLookAndFeel, FirstCjkCodePointPicksTheLabelFamily)
{
    struct Case { const char* utf8; const char* family; };
    // An empty family means no CJK code point was found. Only the first CJK code point counts: the
    // two rows with a kanji and hiragana in opposite orders get different families, and the last
    // row has non-ASCII but no CJK.
    const Case cases[] = {
        { "Volume", "" },
        { "", "" },
        { "abc\xea\xb0\x80", "Apple SD Gothic Neo" },                   // ASCII, then a Hangul syllable
        { "\xe4\xb8\x80\xe3\x81\x82", "PingFang SC" },                  // a kanji, then hiragana
        { "\xe3\x81\x82\xe4\xb8\x80", "Hiragino Sans" },                // hiragana, then a kanji
        { "\xe3\x87\xb0", "Hiragino Sans" },                            // katakana extension U+31F0
        { "\xe1\x84\x80", "Apple SD Gothic Neo" },                      // Hangul jamo U+1100
        { "\xef\xa4\x80", "PingFang SC" },                              // compatibility ideograph U+F900
        { "x\xf0\xa0\x80\x80", "PingFang SC" },                         // U+20000
        { "\xc3\xa9\xe2\x82\xac", "" },                                 // accented Latin and the euro sign
    };

    for (const auto& c : cases)
        EXPECT_EQ (CorvelLookAndFeel::getScriptFamilyForText (juce::String::fromUTF8 (c.utf8)), juce::String (c.family))
            << c.utf8;
}

TEST (CorvelLookAndFeel, SecondInstanceSharesTheParsedTypefaces)
{
    // The first instance resolves the typeface and is destroyed; the second must return the very
    // same pointer, and so must regularFont, so the parsed typefaces outlive any single instance.
    auto first = std::make_unique<CorvelLookAndFeel>();
    const auto regular = first->getTypefaceForFont (juce::Font (10.0f));
    first.reset();

    CorvelLookAndFeel second;
    EXPECT_EQ (second.getTypefaceForFont (juce::Font (10.0f)), regular);
    EXPECT_EQ (CorvelLookAndFeel::regularFont (12.0f).getTypefacePtr(), regular);
}
