/*
 * Draws the small settings window's controls by overriding LookAndFeel_V3 hooks behind the
 * ShieldedMenus wrapper. drawToggleButton sizes its font and tick box from the button's height,
 * then calls drawTickBox, which draws a palette well, a hover outline and a stroked check. Text
 * buttons and text editors hand their drawing to the panel palette. Every font resolves to the
 * regular or the bold embedded typeface.
 */
#include "editor/lAndF.h"

#include "framework/look/CorvelLookAndFeel.h"
#include "framework/look/PanelPalette.h"

namespace palette = corvel::PanelPalette;

// Set as colour IDs so code reading them through findColour sees the same values that drawTickBox
// uses directly.
lAndF::lAndF()
{
    setColour (juce::ToggleButton::tickColourId, juce::Colour (enabledTickColour));
    setColour (juce::ToggleButton::tickDisabledColourId, juce::Colour (disabledTickColour));
    setColour (juce::TextButton::buttonColourId, juce::Colour (palette::keyTop));
    setColour (juce::TextButton::textColourOffId, juce::Colour (palette::heading));
    setColour (juce::TextButton::textColourOnId, juce::Colour (palette::heading));
}

void lAndF::drawTickBox (juce::Graphics& g, juce::Component& component, float x, float y, float w, float h,
                         bool ticked, bool isEnabled, bool isMouseOverButton, bool)
{
    const juce::Rectangle<float> box (x, y, w, h);
    // False: only this component's own focus counts, not a child's.
    palette::drawRecess (g, box, 3.0f, component.hasKeyboardFocus (false));

    if (isMouseOverButton && isEnabled)
    {
        g.setColour (juce::Colour (palette::label).withAlpha (0.6f));
        // Reducing by half a pixel keeps the centred 1 px stroke inside the box.
        g.drawRoundedRectangle (box.reduced (0.5f), 3.0f, 1.0f);
    }

    if (! ticked)
        return;

    // A bold check mark filling most of the well.
    const auto inner = box.reduced (w * 0.2f);
    // With w = 16.5 the inner square is 9.9 wide; the path runs from mid-left down to 38% across
    // the bottom, then up to the top-right.
    juce::Path tick;
    tick.startNewSubPath (inner.getX(), inner.getCentreY());
    tick.lineTo (inner.getX() + inner.getWidth() * 0.38f, inner.getBottom());
    tick.lineTo (inner.getRight(), inner.getY());

    g.setColour (juce::Colour (isEnabled ? enabledTickColour : disabledTickColour));
    // Never thinner than 2 px; w = 16.5 gives 2.97.
    g.strokePath (tick, juce::PathStrokeType (juce::jmax (2.0f, w * 0.18f), juce::PathStrokeType::curved,
                                              juce::PathStrokeType::rounded));
}

void lAndF::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool isHighlighted, bool isDown)
{
    // As JUCE draws it, without the focus rectangle around the whole button: a focused toggle
    // shows its amber-edged tick box instead.
    const auto fontSize = juce::jmin (15.0f, (float) button.getHeight() * 0.75f);
    // At a height of 20 the font is min(15, 15) = 15, so the tick box is 16.5 square, centred
    // vertically 4 px from the left.
    const auto tickWidth = fontSize * 1.1f;

    drawTickBox (g, button, 4.0f, ((float) button.getHeight() - tickWidth) * 0.5f, tickWidth, tickWidth,
                 button.getToggleState(), button.isEnabled(), isHighlighted, isDown);

    g.setColour (button.findColour (juce::ToggleButton::textColourId));
    g.setFont (corvel::CorvelLookAndFeel::regularFont (fontSize));

    // Set after the colour, so disabled text is drawn at half that colour's alpha.
    if (! button.isEnabled())
        g.setOpacity (0.5f);

    // Text starts 10 px past the rounded tick width and may wrap to 10 lines.
    g.drawFittedText (button.getButtonText(),
                      button.getLocalBounds().withTrimmedLeft (juce::roundToInt (tickWidth) + 10).withTrimmedRight (2),
                      juce::Justification::centredLeft, 10);
}

void lAndF::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                  bool isHighlighted, bool isDown)
{
    palette::drawKey (g, button, backgroundColour, isHighlighted, isDown);
}

juce::Font lAndF::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    return palette::keyFont (buttonHeight);
}

void lAndF::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    palette::drawField (g, width, height, editor);
}

void lAndF::drawTextEditorOutline (juce::Graphics&, int, int, juce::TextEditor&)
{
    // The well drawn with the background carries its own edge.
}

juce::Typeface::Ptr lAndF::getTypefaceForFont (const juce::Font& font)
{
    // Any font that is not bold, italic included, gets the regular typeface.
    return font.isBold() ? corvel::CorvelLookAndFeel::getBoldTypeface()
                         : corvel::CorvelLookAndFeel::getRegularTypeface();
}
