/*
 * Runs the About overlay. resized centres the fixed-size panel, and updateLayout rebuilds the
 * logo, labels and hidden bubble at offsets from that panel; paint draws the panel behind them.
 * mouseDown sorts each click by where it landed: clicks on the logo strip drive the bubble, a
 * click on a showing bubble fades it out, and any other click counts toward closing. show lays the
 * panel out afresh, resets the counters, fades the window in and fades out a bubble left from the
 * last opening; each bubble fade is followed by a change message from the bubble.
 */
#include "editor/AboutWindow.h"

#include "framework/look/CorvelLookAndFeel.h"

#include "BinaryData.h"

namespace
{
const char* const firstBubbleText = "You are uncommonly curious!";

// Click counts at which the bubble's text changes; between them the last text stays, so from click
// 42 on it keeps showing "42".
const std::pair<int, const char*> bubbleTexts[] {
    { 6, "Look behind you,\na Three-Headed Monkey!" },
    { 8, "Banana Hammock." },
    { 10, "What happens if you\nclick it 42 times?" },
    { 38, "The answer is..." },
    { 42, "42" },
};

struct Line
{
    const char* text;
    int y;
    bool bold;
};

// y is measured from the panel's top; updateLayout indexes this array for every creditLabels
// entry, so both must stay at 7.
const Line creditLines[7] {
    { "Sound and Code", 125, true },   { "The Orlinde Team", 141, false },
    { "Artwork", 170, true },          { "Drawn in Code", 186, false },
    { "Typeface", 215, true },         { "Open Sans", 231, false },
    { "Thank you for playing!", 267, false },
};

// Builds are reproducible, so the build text names the target rather than a date.
const char* const buildText = "Linux x86-64";
} // namespace

AboutWindow::AboutWindow()
{
    bubble.showArrow = false;
    bubble.setAlwaysOnTop (true);
    bubble.setAlpha (0.0f);
    bubble.setVisible (false);
    setAlwaysOnTop (true);
}

AboutWindow::~AboutWindow()
{
    bubble.removeMouseListener (this);
    animator.cancelAllAnimations (false);
    bubble.animator.cancelAllAnimations (false);
}

juce::String AboutWindow::versionText()
{
    return "Version " + juce::String ("1.7.0") + " (build " + juce::String (buildText) + ")";
}

void AboutWindow::resized()
{
    // Centres the panel, e.g. a window 800 wide gives panelX = (800 - 240) / 2 = 280.
    panelX = (getWidth() - panelWidth) / 2;
    panelY = (getHeight() - panelHeight) / 2;
    updateLayout();
}

void AboutWindow::updateLayout()
{
    const auto at = [this] (juce::Component& child, int x, int y, int w, int h) { child.setBounds (panelX + x, panelY + y, w, h); };
    const auto textColour = findColour (juce::Label::textColourId);

    // Each layout builds a new logo, so the old one is taken out of the child list first.
    if (logo != nullptr)
        removeChildComponent (logo.get());
    logo = juce::Drawable::createFromImageData (BinaryData::orlindelogo_svg, (size_t) BinaryData::orlindelogo_svgSize);
    if (logo != nullptr)
    {
        addAndMakeVisible (*logo);
        logo->setTransformToFit (juce::Rectangle<int> (panelX, panelY + 11, panelWidth, 48).toFloat(), juce::RectanglePlacement::centred);
        // The SVG's black is recoloured to the label text colour, so the logo follows the
        // look-and-feel.
        logo->replaceColour (juce::Colour (0xff000000), textColour);
        logo->setInterceptsMouseClicks (false, false);
    }

    const auto setUp = [&] (juce::Label& label, const juce::String& text, int y, int h, float height, bool bold)
    {
        addAndMakeVisible (label);
        at (label, 0, y, panelWidth, h);
        label.setText (text, juce::dontSendNotification);
        label.setFont (bold ? corvel::CorvelLookAndFeel::boldFont (height) : corvel::CorvelLookAndFeel::regularFont (height));
        label.setJustificationType (juce::Justification::centred);
        label.setColour (juce::Label::textColourId, textColour);
        label.setInterceptsMouseClicks (false, false);
    };

    setUp (productLabel, "Tumbalo", 73, 20, 16.0f, true);
    setUp (versionLabel, versionText(), 93, 20, 12.0f, false);
    for (size_t i = 0; i < creditLabels.size(); ++i)
        setUp (creditLabels[i], creditLines[i].text, creditLines[i].y, 22, 14.0f, creditLines[i].bold);

    addChildComponent (bubble);
    // addChildComponent leaves the bubble hidden; mouseDown fades it in. Each layout resets its
    // text to the first one.
    at (bubble, 15, 78, 210, 38);
    bubble.text = firstBubbleText;
    bubble.repaint();
    if (bubble.font != corvel::CorvelLookAndFeel::regularFont (14.0f))
    {
        bubble.font = corvel::CorvelLookAndFeel::regularFont (14.0f);
        bubble.repaint();
    }
    // Removing first keeps repeated layouts from registering this listener twice; with true,
    // clicks on the bubble's children reach mouseDown too.
    bubble.removeMouseListener (this);
    bubble.addMouseListener (this, true);
}

void AboutWindow::paint (juce::Graphics& g)
{
    const auto panel = juce::Rectangle<int> (panelX, panelY, panelWidth - 2, panelHeight - 2).toFloat();
    g.setColour (juce::Colour (panelColour));
    g.fillRoundedRectangle (panel, 9.0f);
    g.setColour (juce::Colour (0xffd2d2d2).darker (0.4f).withAlpha (0.45f));
    g.drawRoundedRectangle (panel, 9.0f, 1.0f);
}

void AboutWindow::mouseDown (const juce::MouseEvent& e)
{
    const auto position = e.getPosition();

    // The strip from panelY + 11 to panelY + 59 matches the logo's area (top 11, height 48).
    // Clicks on labels also arrive with this window as the event component.
    if (e.eventComponent == this && position.x >= panelX && position.x <= panelX + panelWidth
        && position.y > panelY + 10 && position.y <= panelY + 59)
    {
        ++logoClicks;
        // The fourth click shows firstBubbleText; later counts in bubbleTexts only swap the text.
        if (logoClicks == 4)
        {
            bubble.animator.fadeIn (&bubble, fadeMs);
            bubble.sendChangeMessage();
            return;
        }

        for (const auto& [count, text] : bubbleTexts)
        {
            if (logoClicks == count)
            {
                bubble.text = text;
                bubble.repaint();
            }
        }
        return;
    }

    // Bubble clicks arrive here through the listener added in updateLayout.
    if (e.eventComponent == &bubble)
    {
        // The bubble's own mouseDown has faded it already when it showed.
        if (bubble.getAlpha() > 0.0f && bubble.isVisible())
        {
            bubble.animator.fadeOut (&bubble, fadeMs);
            bubble.sendChangeMessage();
        }
        return;
    }

    // A click that lands anywhere else counts toward closing, and the fade starts only while the
    // window still has some alpha.
    if (++closeClicks >= clicksToClose && getAlpha() > 0.0f)
        animator.fadeOut (this, fadeMs);
}

void AboutWindow::show (int newClicksToClose)
{
    // Recomputes the position and rebuilds the layout before the window fades in.
    resized();
    animator.fadeIn (this, openMs);
    clicksToClose = newClicksToClose;
    closeClicks = 0;
    logoClicks = 0;

    // A bubble still fading in counts as showing, or it would finish its fade in the new opening.
    if (bubble.getAlpha() > 0.0f || bubble.isVisible())
    {
        bubble.animator.cancelAllAnimations (false);
        bubble.animator.fadeOut (&bubble, fadeMs);
        bubble.sendChangeMessage();
    }
}
