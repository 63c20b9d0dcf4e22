#include "framework/look/CorvelLookAndFeel.h"

#include "BinaryData.h"
#include "framework/look/FallbackTypeface.h"

#include <typeinfo>

namespace corvel
{
namespace
{
const juce::Colour dark { CorvelLookAndFeel::darkColour };
const juce::Colour light { CorvelLookAndFeel::lightColour };
const juce::Colour accent { CorvelLookAndFeel::accentColour };
const juce::Colour sliderBackground { CorvelLookAndFeel::sliderBackgroundColour };

/** A font built from one of the embedded faces carries their family name; JUCE resolves such a
    font again by that name wherever its face was dropped (a label's font, a changed style), and the
    system face of that name has no fallback for the characters Open Sans lacks. */
bool isEmbeddedFamily (const juce::String& name)
{
    static const auto family = CorvelLookAndFeel::getRegularTypeface()->getName();
    return name == family;
}

bool isOurFontName (const juce::String& name)
{
    return name == juce::Font::getDefaultSansSerifFontName() || name == CorvelLookAndFeel::knobFontName
           || isEmbeddedFamily (name);
}

struct ScriptRange
{
    juce::juce_wchar first, last;
    const char* family;
};

// The first code point in one of these ranges picks the family of the whole label.
constexpr ScriptRange scriptRanges[] = {
    { 0x3040, 0x30ff, "Hiragino Sans" },
    { 0x31f0, 0x31ff, "Hiragino Sans" },
    { 0x1100, 0x11ff, "Apple SD Gothic Neo" },
    { 0x3130, 0x318f, "Apple SD Gothic Neo" },
    { 0xac00, 0xd7af, "Apple SD Gothic Neo" },
    { 0x3400, 0x4dbf, "PingFang SC" },
    { 0x4e00, 0x9fff, "PingFang SC" },
    { 0xf900, 0xfaff, "PingFang SC" },
    { 0x20000, 0x323af, "PingFang SC" },
};

/** JUCE draws a default-named font through the process's default look-and-feel, whichever
    component draws it (alert boxes, text editors, attributed strings). This one only maps such fonts
    to the embedded faces, so no system font is searched for them (and, as every look-and-feel
    here, keeps the menus it draws in their window, behind its shield); it lives until the library is
    unloaded, and the desktop holds it only by a weak reference. */
class DefaultFontsLookAndFeel : public ShieldedMenus<juce::LookAndFeel_V4>
{
public:
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override
    {
        if (! isOurFontName (font.getTypefaceName()))
            return juce::LookAndFeel::getTypefaceForFont (font);

        return font.getStyleFlags() == juce::Font::bold ? CorvelLookAndFeel::getBoldTypeface()
                                                        : CorvelLookAndFeel::getRegularTypeface();
    }
};

DefaultFontsLookAndFeel& defaultFonts()
{
    static DefaultFontsLookAndFeel lookAndFeel;
    return lookAndFeel;
}

/** True when the system has a font of this family. The script families that labels ask for are not
    installed everywhere; where one is missing, the label keeps Open Sans, whose fallback fonts draw
    the script instead of JUCE's stand-in face (which has no such glyphs either). */
bool isInstalledFamily (const juce::String& family)
{
    static const auto installed = juce::Font::findAllTypefaceNames();
    return installed.contains (family);
}
} // namespace

void CorvelLookAndFeel::installDefaultFonts()
{
    // The desktop belongs to the message thread.
    if (! juce::MessageManager::existsAndIsCurrentThread())
        return;

    // Only JUCE's own default is replaced; a default that someone chose on purpose stays.
    auto& current = juce::LookAndFeel::getDefaultLookAndFeel();
    if (&current != &defaultFonts() && typeid (current) == typeid (juce::LookAndFeel_V4))
    {
        juce::LookAndFeel::setDefaultLookAndFeel (&defaultFonts());
        // Fonts resolved before are cached with the faces they had then.
        juce::Typeface::clearTypefaceCache();
    }
}

CorvelLookAndFeel::CorvelLookAndFeel()
    : menuHighlightDarkening (0.06f),
      menuOpacity (1.0f),
      menuTickOffset (0.0f)
{
    setUsingNativeAlertWindows (true);

    setColour (juce::PopupMenu::backgroundColourId, juce::Colours::transparentBlack);
    setColour (juce::PopupMenu::textColourId, dark);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, light);
    setColour (juce::PopupMenu::highlightedTextColourId, dark.darker (0.5f));
    setColour (juce::PopupMenu::headerTextColourId, dark);
    setColour (juce::Label::textColourId, dark);
    setColour (juce::Label::textWhenEditingColourId, dark);
    setColour (juce::ComboBox::textColourId, light);
    setColour (juce::ComboBox::arrowColourId, light);
    setColour (juce::BubbleComponent::backgroundColourId, light.withAlpha (0.95f));
    setColour (juce::BubbleComponent::outlineColourId, light.darker (0.4f).withAlpha (0.45f));
    setColour (juce::TooltipWindow::backgroundColourId, light);
    setColour (juce::TooltipWindow::textColourId, dark);
    setColour (juce::TextButton::buttonColourId, light.withAlpha (0.5f));
    setColour (juce::TextButton::buttonOnColourId, dark.brighter (0.14f));
    setColour (juce::TextButton::textColourOffId, juce::Colour (0xff000000));
    setColour (juce::TextButton::textColourOnId, dark);
    setColour (juce::ToggleButton::textColourId, dark);
    setColour (juce::ToggleButton::tickColourId, dark);
    setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00000000));
    setColour (juce::TextEditor::textColourId, dark);
    setColour (juce::TextEditor::outlineColourId, juce::Colour (0x00000000));
    setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0x00000000));
    setColour (juce::TextEditor::highlightColourId, light.darker (0.3f));
    setColour (juce::TextEditor::highlightedTextColourId, dark.darker (0.3f));
    setColour (juce::CaretComponent::caretColourId, dark.brighter (0.3f));
    setColour (juce::ScrollBar::thumbColourId, light.darker (0.3f));
    setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    setColour (juce::ListBox::textColourId, dark);
    setColour (juce::Slider::thumbColourId, accent.brighter (0.5f));
    setColour (juce::Slider::trackColourId, accent);
    setColour (juce::Slider::backgroundColourId, sliderBackground);
}

CorvelLookAndFeel::~CorvelLookAndFeel() = default;

//==============================================================================
juce::Typeface::Ptr CorvelLookAndFeel::getRegularTypeface()
{
    static const juce::Typeface::Ptr typeface = new FallbackTypeface (
        juce::Typeface::createSystemTypefaceFor (BinaryData::OpenSansRegular_ttf, (size_t) BinaryData::OpenSansRegular_ttfSize),
        BinaryData::OpenSansRegular_ttf, (size_t) BinaryData::OpenSansRegular_ttfSize, false);
    return typeface;
}

juce::Typeface::Ptr CorvelLookAndFeel::getBoldTypeface()
{
    static const juce::Typeface::Ptr typeface = new FallbackTypeface (
        juce::Typeface::createSystemTypefaceFor (BinaryData::OpenSansBold_ttf, (size_t) BinaryData::OpenSansBold_ttfSize),
        BinaryData::OpenSansBold_ttf, (size_t) BinaryData::OpenSansBold_ttfSize, true);
    return typeface;
}

juce::Font CorvelLookAndFeel::regularFont (float height)
{
    return juce::Font (getRegularTypeface()).withHeight (height);
}

juce::Font CorvelLookAndFeel::boldFont (float height)
{
    return juce::Font (getBoldTypeface()).withHeight (height);
}

juce::Font CorvelLookAndFeel::withOpenSans (const juce::Font& font)
{
    if (! isOurFontName (font.getTypefaceName()))
        return font;

    auto result = juce::Font (font.getStyleFlags() == juce::Font::bold ? getBoldTypeface() : getRegularTypeface())
                      .withHeight (font.getHeight())
                      .withHorizontalScale (font.getHorizontalScale())
                      .withExtraKerningFactor (font.getExtraKerningFactor());
    result.setUnderline (font.isUnderlined());
    return result;
}

juce::Typeface::Ptr CorvelLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    if (! isOurFontName (font.getTypefaceName()))
        return juce::LookAndFeel::getTypefaceForFont (font);

    // Only the exact bold style has a face of its own; the other styles are drawn upright and plain.
    return font.getStyleFlags() == juce::Font::bold ? getBoldTypeface() : getRegularTypeface();
}

//==============================================================================
juce::Font CorvelLookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    return regularFont (16.0f);
}

juce::Font CorvelLookAndFeel::getPopupMenuFont()
{
    return regularFont (16.0f).withExtraKerningFactor (0.01f);
}

juce::Font CorvelLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return regularFont (14.0f).withExtraKerningFactor (0.01f);
}

juce::Font CorvelLookAndFeel::getSliderPopupFont (juce::Slider&)
{
    return juce::Font (14.0f, juce::Font::plain).withExtraKerningFactor (0.01f);
}

juce::String CorvelLookAndFeel::getScriptFamilyForText (const juce::String& text)
{
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        for (const auto& range : scriptRanges)
            if (c >= range.first && c <= range.last)
                return range.family;
    }

    return {};
}

juce::Font CorvelLookAndFeel::getLabelFont (juce::Label& label)
{
    const auto f = label.getFont();
    const auto family = getScriptFamilyForText (label.getText());

    if (family.isNotEmpty() && isInstalledFamily (family))
    {
        // Open Sans has no CJK glyphs: such a label is drawn in a system font of its script.
        auto typeface = juce::Typeface::createSystemTypefaceFor (juce::Font (family, f.getHeight(), f.getStyleFlags()));
        return juce::Font (typeface)
            .withHeight (f.getHeight())
            .withHorizontalScale (f.getHorizontalScale())
            .withExtraKerningFactor (f.getExtraKerningFactor());
    }

    return juce::Font (getTypefaceForFont (f)).withPointHeight (f.getHeightInPoints());
}
} // namespace corvel
