/*
 * Draws the app's look for popup menus, combo boxes, buttons, toggle buttons, tooltips and the
 * corner resizer, overriding JUCE's LookAndFeel drawing and layout methods. Colours come from the
 * look-and-feel's colour IDs and from PanelPalette constants such as amber for keyboard focus.
 * Tooltip sizing and drawing both go through layoutTooltip, so the measured box matches the drawn
 * text. Menu item layout keeps a square gutter on the left for an icon or tick dot, then the
 * label, with an optional submenu arrow and shortcut text on the right.
 */
#include "framework/look/CorvelLookAndFeel.h"
#include "framework/look/PanelPalette.h"

#include "BinaryData.h"

namespace corvel
{
//==============================================================================
int CorvelLookAndFeel::getMinimumScrollbarThumbSize (juce::ScrollBar& scrollBar)
{
    // The minimum thumb is twice the bar's thickness: a vertical bar 10 px wide and 300 px tall
    // gets a 20 px thumb.
    return 2 * juce::jmin (scrollBar.getWidth(), scrollBar.getHeight());
}

//==============================================================================
int CorvelLookAndFeel::getPopupMenuBorderSize() { return 2; }

int CorvelLookAndFeel::getDefaultMenuBarHeight() { return 24; }

void CorvelLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    const juce::Rectangle<float> bounds (0.0f, 0.0f, (float) width, (float) height);

    // The menu background uses the highlight colour at menuOpacity; a highlighted item paints a
    // darker copy of the same colour on top of it.
    g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId).withAlpha (menuOpacity));
    g.fillRoundedRectangle (bounds, 2.0f);

    g.setColour (juce::Colour (lightColour).darker (0.4f).withAlpha (0.45f));
    g.drawRoundedRectangle (bounds, 2.0f, 1.0f);
}

void CorvelLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area,
                                           bool isSeparator, bool isActive, bool isHighlighted, bool isTicked,
                                           bool hasSubMenu, const juce::String& text,
                                           const juce::String& shortcutKeyText, const juce::Drawable* icon,
                                           const juce::Colour* textColour)
{
    const auto font = getPopupMenuFont();
    g.setFont (font);

    if (isSeparator)
    {
        auto r = area.reduced (5, 0);
        // Moves about half the remaining height off the top, so the 1 px line sits in the middle:
        // an 11 px tall row drops 5 rows and draws row 5.
        r.removeFromTop (juce::roundToInt ((float) r.getHeight() * 0.5f - 0.5f));
        g.setColour (findColour (juce::PopupMenu::textColourId).withAlpha (0.3f));
        g.fillRect (r.removeFromTop (1));
        return;
    }

    // The item's inner size leaves 1 px on each side, clamped at zero so a tiny item never yields
    // negative sizes.
    const auto w = juce::jmax (area.getWidth() - 2, 0);
    const auto h = juce::jmax (area.getHeight() - 2, 0);
    const auto colour = textColour != nullptr ? *textColour : findColour (juce::PopupMenu::textColourId);

    if (isHighlighted)
    {
        g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId)
                         .darker (menuHighlightDarkening)
                         .withAlpha (menuOpacity));
        // The highlight pill is inset 5 px from the left and 3 px from the top, and is 8 px
        // narrower and 4 px shorter than the inner size.
        g.fillRoundedRectangle (5.0f, 3.0f, (float) juce::jmax (w - 8, 0), (float) juce::jmax (h - 4, 0), 3.0f);
        g.setColour (findColour (juce::PopupMenu::highlightedTextColourId));
    }
    else
    {
        g.setColour (colour);
    }

    // This dims the current colour, so the icon, tick, arrow and text drawn below all appear faded
    // for an inactive item.
    if (! isActive)
        g.setOpacity (0.3f);

    // m is the side of the square gutter that holds the icon or tick. For a 200x24 item, w = 198,
    // h = 22 and m = 22, so the text starts at x + 30.
    const auto m = juce::jmin (w, h);

    if (icon != nullptr)
    {
        // The icon box starts at (9, 5) within the item and is 6 px smaller than the gutter each
        // way: 14x14 when m = h = 22. onlyReduceInSize keeps small icons from being scaled up.
        const juce::Rectangle<float> iconArea ((float) (area.getX() + 9), (float) (area.getY() + 5),
                                               (float) juce::jmax (juce::jmax (m - 2, 0) - 6, 0),
                                               (float) juce::jmax (juce::jmax (h - 2, 0) - 6, 0));
        icon->drawWithin (g, iconArea,
                          juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
    }
    else if (isTicked)
    {
        // The tick is a 6 px dot. With m = h = 22 it sits at x = 14 and y = 8 + menuTickOffset.
        g.fillEllipse ((float) (juce::jmax (m - 2, 0) / 2 + 4),
                       (float) (juce::jmax (h - 2, 0) / 2 - 2) + menuTickOffset, 6.0f, 6.0f);
    }

    const auto textX = area.getX() + 1 + m + 7;
    auto textRoom = w - m;

    if (hasSubMenu)
    {
        // The arrow is 65% of the font's ascent tall and 60% of that wide, and points right. s is
        // its horizontal allowance, capped by the text room, with its right edge placed s + 5 px
        // from the inner right side.
        const auto a = 0.65f * font.getAscent();
        const auto s = juce::jmin (textRoom, (int) a);
        const auto x = (float) (area.getX() + 1 + w - s - 5);
        const auto c = (float) (area.getY() + 1) + (float) h * 0.5f;

        juce::Path arrow;
        arrow.addTriangle (x, c - a * 0.5f, x, c + a * 0.5f, x + 0.6f * a, c);
        g.fillPath (arrow);

        // Taking the arrow's allowance from the text room keeps long labels out from under the
        // arrow.
        textRoom -= s;
    }

    // Keeps up to 9 px free on the right. 176 px of room gives 167 px of text, and less than 9 px
    // of room gives zero width.
    const auto textWidth = textRoom - juce::jmin (textRoom, 9);
    const juce::Rectangle<int> textArea (textX, area.getY(), textWidth, h);

    // Draws at most one line; drawFittedText squashes or truncates text that does not fit.
    g.drawFittedText (text, textArea, juce::Justification::centredLeft, 1);

    if (shortcutKeyText.isNotEmpty())
    {
        auto shortcutFont = font;
        // The shortcut uses a font at three quarters of the label's height, right-justified in the
        // same area as the label.
        shortcutFont.setHeight (font.getHeight() * 0.75f);
        shortcutFont.setHorizontalScale (menuOpacity);
        g.setFont (shortcutFont);
        g.drawText (shortcutKeyText, textArea, juce::Justification::centredRight, true);
    }
}

void CorvelLookAndFeel::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                    const juce::String& sectionName)
{
    g.setFont (boldFont (16.0f));
    g.setColour (findColour (juce::PopupMenu::headerTextColourId));
    // The header is indented 12 px, is 16 px narrower than the area, and sits on the bottom of the
    // area's top 80%, so it rests a little above the next item.
    g.drawFittedText (sectionName, area.getX() + 12, area.getY(), area.getWidth() - 16,
                      (int) ((float) area.getHeight() * 0.8f), juce::Justification::bottomLeft, 1);
}

// Draws no scroll arrows at all.
void CorvelLookAndFeel::drawPopupMenuUpDownArrow (juce::Graphics&, int, int, bool) {}

//==============================================================================
void CorvelLookAndFeel::drawComboBox (juce::Graphics&, int, int, bool, int, int, int, int, juce::ComboBox&) {}

void CorvelLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // No arrow is drawn, so the text takes the whole width.
    label.setBounds (1, 1, box.getWidth(), box.getHeight() - 2);
    // The font is taken from the box each time it is positioned.
    label.setFont (getComboBoxFont (box));
    label.repaint();
}

juce::PopupMenu::Options CorvelLookAndFeel::getOptionsForComboBoxPopupMenu (juce::ComboBox& box, juce::Label& label)
{
    // The list is at least as wide as the box, uses one column, and gives each row the label's
    // height, so rows match the box's text line.
    return juce::PopupMenu::Options()
        .withTargetComponent (&box)
        .withMinimumWidth (box.getWidth())
        .withMaximumNumColumns (1)
        .withStandardItemHeight (label.getHeight());
}

//==============================================================================
void CorvelLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                              const juce::Colour& backgroundColour, bool isHighlighted, bool isDown)
{
    // A disabled button's fill keeps half its alpha, against 0.9 when enabled; hovering darkens it
    // by a further 15%.
    auto fill = backgroundColour.withMultipliedAlpha (button.isEnabled() ? 0.9f : 0.5f);
    if (isHighlighted)
        fill = fill.darker (0.15f);

    // The outline uses textColourOffId, which setKeyButtonColours sets to plateEdge; pressing
    // darkens it.
    auto outline = findColour (juce::TextButton::textColourOffId);
    if (isDown)
        outline = outline.darker (0.2f);

    // The path is inset half a pixel and 1 px smaller, so a 1 px stroke lands on whole pixels
    // inside the bounds. A button with no size draws nothing.
    const auto w = (float) button.getWidth() - 1.0f;
    const auto h = (float) button.getHeight() - 1.0f;
    if (w <= 0.0f || h <= 0.0f)
        return;

    const auto left = button.isConnectedOnLeft();
    const auto right = button.isConnectedOnRight();
    const auto top = button.isConnectedOnTop();
    const auto bottom = button.isConnectedOnBottom();

    juce::Path path;
    // A corner stays square when either of its sides joins a neighbour. A button connected on its
    // left gets square left corners and rounded right ones.
    path.addRoundedRectangle (0.5f, 0.5f, w, h, 6.0f, 6.0f,
                              ! (left || top), ! (right || top), ! (left || bottom), ! (right || bottom));

    g.setColour (fill);
    g.fillPath (path);

    // The key that Tab reached shows it, in the amber of every focused control.
    const auto focused = button.hasKeyboardFocus (false);
    // Keyboard focus swaps the outline for amber and thickens it to 1.5 px.
    g.setColour (focused ? juce::Colour (PanelPalette::amber) : outline);
    g.strokePath (path, juce::PathStrokeType (focused ? 1.5f : 1.0f));
}

void CorvelLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    // The text always uses textColourOnId, whatever the toggle state, at half alpha while
    // disabled.
    const auto font = getTextButtonFont (button, button.getHeight());
    g.setFont (font);
    g.setColour (button.findColour (juce::TextButton::textColourOnId)
                     .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f));

    // Example: a 100x30 button with a 15 px font gets yIndent = min(4, 15) = 4 and indent =
    // min(15, 30 / 8 + 2) = 5, so text is centred in a 90x22 box.
    const auto yIndent = juce::jmin (4, button.proportionOfHeight (0.5f));
    const auto indent = juce::jmin (juce::roundToInt (font.getHeight()),
                                    juce::jmin (button.getWidth(), button.getHeight()) / 8 + 2);

    g.drawText (button.getButtonText(), indent, yIndent, button.getWidth() - 2 * indent,
                button.getHeight() - 2 * yIndent, juce::Justification::centred, true);
}

void CorvelLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button,
                                          bool isHighlighted, bool isDown)
{
    // Passing true counts focus held by a child too; the whole bounds are outlined in the text
    // editor's focused-outline colour.
    if (button.hasKeyboardFocus (true))
    {
        g.setColour (button.findColour (juce::TextEditor::focusedOutlineColourId));
        g.drawRect (0, 0, button.getWidth(), button.getHeight());
    }

    // The size is capped at 14 px and at 75% of the height; a 24 px tall button gets 14 and a tick
    // box about 15.4 px wide, centred vertically 4 px from the left.
    const auto fontSize = juce::jmin (14.0f, (float) button.getHeight() * 0.75f);
    const auto tickWidth = fontSize * 1.1f;

    drawTickBox (g, button, 4.0f, ((float) button.getHeight() - tickWidth) * 0.5f, tickWidth, tickWidth,
                 button.getToggleState(), button.isEnabled(), isHighlighted, isDown);

    g.setColour (button.findColour (juce::ToggleButton::textColourId));
    // The label is always 16 px; fontSize only sizes the tick box.
    g.setFont (regularFont (16.0f));
    if (! button.isEnabled())
        g.setOpacity (0.5f);

    // Text starts 5 px past the tick width and may wrap to up to 10 lines.
    const auto textX = (int) tickWidth + 5;
    g.drawFittedText (button.getButtonText(), textX, 0, button.getWidth() - textX - 2, button.getHeight(),
                      juce::Justification::centredLeft, 10);
}

void CorvelLookAndFeel::drawTickBox (juce::Graphics& g, juce::Component&, float x, float y, float w, float h,
                                     bool ticked, bool, bool, bool)
{
    // The ring is 70% of the box width, shifted 2 px left and centred vertically in the box. A
    // 15.4 px box gives a ring of about 10.8 px.
    const auto d = 0.7f * w;
    const juce::Rectangle<float> circle (x - 2.0f, y + 0.5f + (h - d) * 0.5f, d, d);

    g.setColour (findColour (juce::ToggleButton::textColourId));
    g.drawEllipse (circle, 1.0f);

    if (ticked)
    {
        // The inner dot is 6 px smaller than the ring and inset 3 px, which keeps it concentric; a
        // ring 6 px or smaller gets an empty dot.
        const auto inner = juce::jmax (d - 6.0f, 0.0f);
        g.setColour (findColour (juce::ToggleButton::tickColourId));
        g.fillEllipse (circle.getX() + 3.0f, circle.getY() + 3.0f, inner, inner);
    }
}

//==============================================================================
juce::TextLayout CorvelLookAndFeel::layoutTooltip (const juce::String& text, juce::Colour colour)
{
    // Tooltips are measured and drawn through this one layout: centred text in the popup menu
    // font, wrapped into balanced lines no wider than 400 px.
    juce::AttributedString s;
    s.setJustification (juce::Justification::centred);
    s.append (text, getPopupMenuFont(), colour);

    juce::TextLayout layout;
    layout.createLayoutWithBalancedLineLengths (s, 400.0f);
    return layout;
}

juce::Rectangle<int> CorvelLookAndFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                                          juce::Rectangle<int> parentArea)
{
    // The colour does not affect measurement. The box adds 18 px of width and 9 px of height
    // around the text.
    const auto layout = layoutTooltip (tipText, juce::Colours::black);
    const auto w = (int) (layout.getWidth() + 18.0f);
    const auto h = (int) (layout.getHeight() + 9.0f);

    // The tip opens on the side away from the parent's centre. With a parent spanning 0 to 1000
    // and a 150 px tip, a pointer at x = 800 puts the tip at x = 638, while a pointer at x = 200
    // puts it at x = 224; the result is then kept inside parentArea.
    const auto x = screenPos.x > parentArea.getCentreX() ? screenPos.x - (w + 12) : screenPos.x + 24;
    const auto y = screenPos.y > parentArea.getCentreY() ? screenPos.y - (h + 6) : screenPos.y + 6;

    return juce::Rectangle<int> (x, y, w, h).constrainedWithin (parentArea);
}

void CorvelLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    g.setColour (findColour (juce::TooltipWindow::backgroundColourId));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 3.0f);

    g.setColour (findColour (juce::TooltipWindow::outlineColourId));
    g.drawRoundedRectangle (0.5f, 0.5f, (float) juce::jmax (width - 1, 0), (float) juce::jmax (height - 1, 0),
                            3.0f, 1.0f);

    // The text is laid out again in its real colour and drawn over the whole bounds; centring
    // leaves the padding spread evenly on both sides.
    layoutTooltip (text, findColour (juce::TooltipWindow::textColourId))
        .draw (g, { 0.0f, 0.0f, (float) width, (float) height });
}

//==============================================================================
void CorvelLookAndFeel::drawCornerResizer (juce::Graphics& g, int w, int h, bool isMouseOver, bool)
{
    // A corner of 4 px or less is skipped, because the 2 px inset on each side would leave
    // nothing. The SVG is decoded from embedded data on every call, and nothing is drawn if
    // decoding fails.
    if (w <= 4 || h <= 4)
        return;

    auto corner = juce::Drawable::createFromImageData (BinaryData::corner_svg, (size_t) BinaryData::corner_svgSize);
    if (corner == nullptr)
        return;

    corner->setTransformToFit ({ 2.0f, 2.0f, (float) (w - 4), (float) (h - 4) },
                               juce::RectanglePlacement::stretchToFit);
    // The SVG's black parts become light grey: solid while the mouse is over the resizer, 30%
    // alpha otherwise.
    corner->replaceColour (juce::Colours::black,
                           isMouseOver ? juce::Colours::lightgrey : juce::Colours::lightgrey.withAlpha (0.3f));
    corner->draw (g, 1.0f);
}

// Windows get no resizable frame drawn.
void CorvelLookAndFeel::drawResizableFrame (juce::Graphics&, int, int, const juce::BorderSize<int>&) {}
} // namespace corvel
