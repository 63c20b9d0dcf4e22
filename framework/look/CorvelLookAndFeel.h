#pragma once

// framework/look: how the plug-in draws: the look-and-feel (with the alert box it makes for every
// message box), the panel's palette and the fallback typeface, and the pictures: PNG decoding, baked
// images and the image store every instance shares. Built on framework/desktop only.

#include "framework/desktop/MenuClickShield.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace corvel
{
/**
    The framework's look-and-feel: JUCE's dark V4 scheme with light-grey, dark-text pop-up menus,
    tooltips, labels and buttons, and the embedded Open Sans typefaces for every font that names no
    family of its own.

    Each processor makes one instance for all its editors (TumbaloAudioProcessor::lookAndFeel): the
    main window and the panels drawn in it use it, and every control hands it to its pop-up menus,
    which open inside the control's window (ShieldedMenus). Not every window: the settings window's
    controls draw with a look of their own (lAndF), and each file dialog owns a FileChoiceLook, this
    class made over. Components must drop a look or be destroyed before it (the editor is always
    destroyed before the processor).

    Fonts: JUCE resolves a default-named font through the process's *default* look-and-feel, not
    through the component's. installDefaultFonts() makes that default map such fonts to Open Sans
    too; without it a font built as juce::Font (height) is drawn in Open Sans only where this class
    maps it (labels, menus, buttons, combo boxes, tooltips). Code that draws text itself may take
    its font from regularFont() / boldFont() or pass it through withOpenSans().

    The two typefaces are parsed once per process from the embedded font files, on first use, and
    shared by every instance; no system font is looked up for what Open Sans covers. A character that
    Open Sans lacks (Chinese, Japanese, emoji, ...) is drawn from an installed fallback font
    (FallbackTypeface), so names in any script show real glyphs rather than empty boxes.

    Threads: message thread only (painting, layout, menus). The typefaces' one-time initialisation is
    thread-safe.
*/
class CorvelLookAndFeel : public ShieldedMenus<juce::LookAndFeel_V4>
{
public:
    /** The palette the colour table is made from. */
    static constexpr juce::uint32 darkColour = 0xff202020;
    static constexpr juce::uint32 lightColour = 0xffd2d2d2;
    static constexpr juce::uint32 accentColour = 0xff35495e;
    static constexpr juce::uint32 sliderBackgroundColour = 0xff18191a;

    /** The font name that the knob's value font carries so that it is drawn in Open Sans. */
    static constexpr const char* knobFontName = "CorvelKnob";

    CorvelLookAndFeel();
    ~CorvelLookAndFeel() override;

    /** Makes the process's default look-and-feel draw every default-named font in Open Sans (JUCE
        resolves such fonts through the default, whichever look-and-feel a component has). Replaces
        only JUCE's own default; idempotent. The editor calls it when it opens (a headless
        processor never makes a desktop just for fonts). Message thread. */
    static void installDefaultFonts();

    /** The shared typefaces, parsed from the embedded font files on first use. */
    static juce::Typeface::Ptr getRegularTypeface();
    static juce::Typeface::Ptr getBoldTypeface();

    /** Open Sans at a height in pixels. */
    static juce::Font regularFont (float height);
    static juce::Font boldFont (float height);

    /** The font as this look-and-feel draws it: a default-named (or knob) font becomes Open Sans at
        the same height, horizontal scale and kerning; a font naming another family is returned
        unchanged. For text that components draw themselves. */
    static juce::Font withOpenSans (const juce::Font& font);

    //==============================================================================
    int getMinimumScrollbarThumbSize (juce::ScrollBar&) override;
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool isHighlighted, bool isDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool isHighlighted, bool isDown) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool isHighlighted, bool isDown) override;
    void drawTickBox (juce::Graphics&, juce::Component&, float x, float y, float w, float h,
                      bool ticked, bool isEnabled, bool isHighlighted, bool isDown) override;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area,
                            bool isSeparator, bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                            const juce::String& text, const juce::String& shortcutKeyText,
                            const juce::Drawable* icon, const juce::Colour* textColour) override;
    void drawPopupMenuSectionHeader (juce::Graphics&, const juce::Rectangle<int>& area,
                                     const juce::String& sectionName) override;
    juce::Font getPopupMenuFont() override;
    void drawPopupMenuUpDownArrow (juce::Graphics&, int width, int height, bool isScrollUpArrow) override;
    int getDefaultMenuBarHeight() override;
    int getPopupMenuBorderSize() override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    juce::PopupMenu::Options getOptionsForComboBoxPopupMenu (juce::ComboBox&, juce::Label&) override;

    juce::Font getLabelFont (juce::Label&) override;
    juce::Font getSliderPopupFont (juce::Slider&) override;

    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

    void drawCornerResizer (juce::Graphics&, int w, int h, bool isMouseOver, bool isMouseDragging) override;
    void drawResizableFrame (juce::Graphics&, int w, int h, const juce::BorderSize<int>&) override;

    //==============================================================================
    // Message and confirm boxes: the panel's plate with beige text, an amber icon drawn whole inside
    // the box and buttons like the panel's keys. The text is wrapped (and a very long one elided)
    // so that the box is never wider than the window it belongs to.
    juce::AlertWindow* createAlertWindow (const juce::String& title, const juce::String& message,
                                          const juce::String& button1, const juce::String& button2,
                                          const juce::String& button3, juce::MessageBoxIconType iconType,
                                          int numButtons, juce::Component* associatedComponent) override;
    void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea,
                       juce::TextLayout&) override;
    int getAlertWindowButtonHeight() override;
    juce::Font getAlertWindowTitleFont() override;
    juce::Font getAlertWindowMessageFont() override;
    juce::Font getAlertWindowFont() override;

    /** The text with line breaks so that no line is wider than maxWidth in the font: between words
        where it can, inside a word that is wider on its own. Beyond maxLines lines the rest is cut
        and the last line ends with an ellipsis. Every character kept is kept in order. */
    static juce::String wrapToWidth (const juce::String& text, const juce::Font& font, float maxWidth,
                                     int maxLines = 12);

    /** The widest text line a box for this component may have so that the whole box fits within
        the component's top-level window (on screen). */
    static int getAlertTextWidthFor (const juce::Component* associatedComponent);

    //==============================================================================
    /** The family a label's text needs when it holds CJK script (the first such code point decides),
        or an empty string when Open Sans draws it. */
    static juce::String getScriptFamilyForText (const juce::String& text);

    const float menuHighlightDarkening;
    const float menuOpacity;
    const float menuTickOffset;

private:
    juce::TextLayout layoutTooltip (const juce::String& text, juce::Colour colour);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CorvelLookAndFeel)
};
} // namespace corvel
