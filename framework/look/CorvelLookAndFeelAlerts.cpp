#include "framework/look/CorvelLookAndFeel.h"
#include "framework/look/AlertBox.h"
#include "framework/look/PanelPalette.h"

namespace corvel
{
namespace
{
// AlertWindow keeps this much room left of the text for the icon, and adds 40 pixels of margins.
constexpr int alertIconSpace = 80;
constexpr int alertMargins = 40;
constexpr int alertMinimumWidth = 350;
constexpr int alertWidestText = 480;
// Where drawAlertBox starts the text, and the margin right of it.
constexpr float alertTextTop = 18.0f;
constexpr float alertTextLeftWithoutIcon = 20.0f;
constexpr float alertTextRightMargin = 20.0f;

/** Splits a word wider than maxWidth into pieces that fit, each at least one character. */
juce::StringArray splitWord (const juce::String& word, const juce::Font& font, float maxWidth)
{
    juce::StringArray pieces;
    juce::String piece;

    for (auto p = word.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = juce::String::charToString (p.getAndAdvance());

        if (piece.isNotEmpty() && font.getStringWidthFloat (piece + c) > maxWidth)
        {
            pieces.add (piece);
            piece.clear();
        }

        piece += c;
    }

    if (piece.isNotEmpty())
        pieces.add (piece);

    return pieces;
}
} // namespace

juce::String CorvelLookAndFeel::wrapToWidth (const juce::String& text, const juce::Font& font, float maxWidth, int maxLines)
{
    juce::StringArray lines;

    for (const auto& paragraph : juce::StringArray::fromLines (text))
    {
        juce::String line;
        juce::StringArray words;
        words.addTokens (paragraph, " ", {});

        for (const auto& word : words)
        {
            const auto candidate = line.isEmpty() ? word : line + " " + word;

            if (font.getStringWidthFloat (candidate) <= maxWidth)
            {
                line = candidate;
                continue;
            }

            if (line.isNotEmpty())
                lines.add (line);

            line.clear();
            auto pieces = splitWord (word, font, maxWidth);

            for (int i = 0; i < pieces.size() - 1; ++i)
                lines.add (pieces[i]);

            line = pieces.isEmpty() ? juce::String() : pieces[pieces.size() - 1];
        }

        lines.add (line);
    }

    if (lines.size() > maxLines)
    {
        lines.removeRange (maxLines, lines.size());
        auto last = lines[maxLines - 1];
        const juce::String ellipsis (juce::CharPointer_UTF8 ("\xe2\x80\xa6"));

        while (last.isNotEmpty() && font.getStringWidthFloat (last + ellipsis) > maxWidth)
            last = last.dropLastCharacters (1);

        lines.set (maxLines - 1, last + ellipsis);
    }

    return lines.joinIntoString ("\n");
}

int CorvelLookAndFeel::getAlertTextWidthFor (const juce::Component* associated)
{
    auto windowWidth = alertWidestText + alertIconSpace + alertMargins;

    if (associated != nullptr)
        if (auto* top = associated->getTopLevelComponent())
            windowWidth = top->getScreenBounds().getWidth();

    // The box is at least alertMinimumWidth wide; within that, the text takes what the window leaves.
    return juce::jlimit (alertMinimumWidth - alertIconSpace - alertMargins, alertWidestText,
                         windowWidth - alertIconSpace - alertMargins - 20);
}

juce::AlertWindow* CorvelLookAndFeel::createAlertWindow (const juce::String& title, const juce::String& message,
                                                         const juce::String& button1, const juce::String& button2,
                                                         const juce::String& button3, juce::MessageBoxIconType iconType,
                                                         int numButtons, juce::Component* associatedComponent)
{
    const auto titleFont = getAlertWindowTitleFont(), messageFont = getAlertWindowMessageFont();
    auto textWidth = (float) getAlertTextWidthFor (associatedComponent);

    // AlertWindow lays the text out again at a width of its own, from the length of the whole text
    // (300 + 2 sqrt (font height x text width)); lines wrapped wider than that would be broken a
    // second time, leaving single words on lines of their own.
    const auto alertLayoutWidth = [&] (const juce::String& text)
    {
        const auto wid = (float) juce::jmax (messageFont.getStringWidth (text), titleFont.getStringWidth (title));
        return 300.0f + 2.0f * (float) (int) std::sqrt (messageFont.getHeight() * wid);
    };
    textWidth = juce::jmin (textWidth, alertLayoutWidth (message) - 4.0f);

    // AlertWindow also narrows its layout until the last two lines are about as long as each
    // other, which would break the lines wrapped here a second time; a last line holding only a
    // space has no length, and JUCE takes the layout as balanced at once.
    const auto wrapped = wrapToWidth (message, messageFont, textWidth);
    const auto laidOut = wrapped.containsChar ('\n') ? wrapped + "\n " : wrapped;

    auto* box = new AlertBox (wrapToWidth (title, titleFont, textWidth, 2), laidOut, wrapped, iconType, associatedComponent);

    // Laid out with this look-and-feel's fonts from the start, not with the default one's.
    box->setLookAndFeel (this);
    box->setColour (juce::AlertWindow::backgroundColourId, juce::Colour (PanelPalette::plateBottom));
    box->setColour (juce::AlertWindow::textColourId, juce::Colour (PanelPalette::heading));
    box->setColour (juce::AlertWindow::outlineColourId, juce::Colour (PanelPalette::plateEdge));

    if (numButtons == 1)
    {
        box->addButton (button1, 0, juce::KeyPress (juce::KeyPress::escapeKey), juce::KeyPress (juce::KeyPress::returnKey));
    }
    else
    {
        const juce::KeyPress shortcut1 ((int) juce::CharacterFunctions::toLowerCase (button1[0]), 0, 0);
        juce::KeyPress shortcut2 ((int) juce::CharacterFunctions::toLowerCase (button2[0]), 0, 0);
        if (shortcut1 == shortcut2)
            shortcut2 = juce::KeyPress();

        if (numButtons == 2)
        {
            box->addButton (button1, 1, juce::KeyPress (juce::KeyPress::returnKey), shortcut1);
            box->addButton (button2, 0, juce::KeyPress (juce::KeyPress::escapeKey), shortcut2);
        }
        else
        {
            box->addButton (button1, 1, shortcut1);
            box->addButton (button2, 2, shortcut2);
            box->addButton (button3, 0, juce::KeyPress (juce::KeyPress::escapeKey));
        }
    }

    for (auto* child : box->getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            PanelPalette::setKeyButtonColours (*button);

    // The balancing line above only steers JUCE's layout; the box is as tall as what it shows.
    box->fitToText (alertTextTop, iconType != juce::MessageBoxIconType::NoIcon ? (float) alertIconSpace : alertTextLeftWithoutIcon,
                    alertTextRightMargin);
    return box;
}

void CorvelLookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>&,
                                      juce::TextLayout& textLayout)
{
    const auto bounds = alert.getLocalBounds().toFloat();

    // The box is a window of its own: its corners are filled, in the outline colour.
    g.fillAll (juce::Colour (PanelPalette::plateEdge));
    PanelPalette::drawPlate (g, bounds, 5.0f);

    // An amber stripe along the top, like the lit edge of the panel's active controls.
    g.setColour (juce::Colour (PanelPalette::amber).withAlpha (0.85f));
    g.fillRect (bounds.withTrimmedLeft (12.0f).withTrimmedRight (12.0f).withY (1.0f).withHeight (2.0f));

    auto textX = alertTextLeftWithoutIcon;

    if (alert.getAlertType() != juce::MessageBoxIconType::NoIcon)
    {
        // Drawn whole inside the icon column that AlertWindow keeps left of the text.
        const juce::Rectangle<float> icon (20.0f, 20.0f, 44.0f, 44.0f);
        juce::Path shape;
        juce::String mark;

        if (alert.getAlertType() == juce::MessageBoxIconType::WarningIcon)
        {
            shape.addTriangle (icon.getCentreX(), icon.getY() + 1.0f, icon.getRight() - 1.0f, icon.getBottom() - 3.0f,
                               icon.getX() + 1.0f, icon.getBottom() - 3.0f);
            shape = shape.createPathWithRoundedCorners (5.0f);
            mark = "!";
        }
        else
        {
            shape.addEllipse (icon.reduced (1.0f));
            mark = alert.getAlertType() == juce::MessageBoxIconType::InfoIcon ? "i" : "?";
        }

        g.setColour (juce::Colour (PanelPalette::amber));
        g.fillPath (shape);
        g.setColour (juce::Colour (PanelPalette::plateEdge).withAlpha (0.6f));
        g.strokePath (shape, juce::PathStrokeType (1.0f));

        g.setColour (juce::Colour (PanelPalette::plateBottom));
        g.setFont (boldFont (28.0f));
        const auto markArea = mark == "!" ? icon.withTrimmedTop (10.0f).withTrimmedBottom (2.0f) : icon;
        g.drawText (mark, markArea, juce::Justification::centred, false);

        textX = (float) alertIconSpace;
    }

    g.setColour (alert.findColour (juce::AlertWindow::textColourId));
    textLayout.draw (g, { textX, alertTextTop, juce::jmax (0.0f, bounds.getWidth() - textX - alertTextRightMargin),
                          textLayout.getHeight() });
}

int CorvelLookAndFeel::getAlertWindowButtonHeight() { return 28; }
juce::Font CorvelLookAndFeel::getAlertWindowTitleFont() { return boldFont (17.0f); }
juce::Font CorvelLookAndFeel::getAlertWindowMessageFont() { return regularFont (15.0f); }
juce::Font CorvelLookAndFeel::getAlertWindowFont() { return regularFont (14.0f); }
} // namespace corvel
