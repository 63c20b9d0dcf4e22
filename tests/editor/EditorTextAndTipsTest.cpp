// The main window's text in any script and its tooltips: the preset box draws names in Chinese,
// Japanese or emoji with real glyphs (Latin exactly as before), and hovering a control shows its tip.

#include "GlyphInk.h"
#include "OverlaySupport.h"

#include "framework/look/CorvelLookAndFeel.h"
#include "framework/look/FallbackTypeface.h"

using namespace tumbalo::editortest;
using tumbalo::test::inkOf;
using tumbalo::test::innerInk;

namespace
{
/** The preset box's label drawn on black at a scale, as its window draws it. */
juce::Image drawLabel (juce::Label& label, float scale)
{
    // The image is sized in device pixels, the label's size times the scale, and starts
    // transparent; for example, a 100x20 label at scale 3.0 gives a 300x60 image.
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) label.getWidth() * scale),
                       juce::roundToInt ((float) label.getHeight() * scale), true);
    juce::Graphics g (image);
    // A black ground, so every pixel the label paints can be counted as ink against a known
    // colour.
    g.fillAll (juce::Colours::black);
    // The scale goes on before painting, so the label paints in its own coordinates and lands at
    // the image's resolution.
    g.addTransform (juce::AffineTransform::scale (scale));
    label.paintEntireComponent (g, false);
    return image;
}

using EditorTextAndTips = EditorFixture;
} // namespace

// A codepoint without a glyph is drawn first: it must leave ink, but none inside its outline. The
// real names must then have ink inside, which tells glyphs apart from the empty box.
TEST_F (EditorTextAndTips, ThePresetBoxDrawsChineseAndEmojiWithRealGlyphs)
{
    auto& box = window().presetMenu;
    auto& label = box.presetLabel;
    const auto boxStandIn = juce::String::charToString (0xe000);   // no font has it: the missing box

    box.setCurrentPreset (boxStandIn, true, false);
    const auto missing = drawLabel (label, 3.0f);
    // This is an ASSERT, because with no ink at all the following "empty inside" check would pass
    // for nothing.
    ASSERT_GT (inkOf (missing, missing.getBounds()).pixels, 0);
    EXPECT_EQ (innerInk (missing), 0) << "the stand-in box is empty inside";

    struct Case { const char* name; juce::String text; };
    const Case cases[] = {
        { "drum (Chinese)", juce::String::fromUTF8 ("\xe9\xbc\x93") },
        { "drum emoji", juce::String::charToString (0x1f941) },
    };

    for (const auto& c : cases)
    {
        // The label must hold the exact text set; otherwise the ink checks would measure some
        // other string.
        box.setCurrentPreset (c.text, true, false);
        ASSERT_EQ (box.getLabelText(), c.text) << c.name;
        const auto image = drawLabel (label, 3.0f);
        EXPECT_GT (inkOf (image, image.getBounds()).pixels, 150) << c.name;
        // More than 20 inner pixels means strokes within the glyph's area, which the empty box
        // never has (its inner ink is 0 above).
        EXPECT_GT (innerInk (image), 20) << c.name << ": strokes inside, not an empty box";
    }

    // The whole name: its label font is the fallback face, whatever the look-and-feel resolves.
    box.setCurrentPreset (juce::String::fromUTF8 ("\xe9\xbc\x93 \xe3\x83\x86\xe3\x82\xb9\xe3\x83\x88 \xf0\x9f\xa5\x81"), true, false);
    // The snapshot covers the top box plus 4 pixels on every side, at 2x, and is written as a PNG
    // to inspect.
    writePng (window().createComponentSnapshot (window().presetTopBox.getBounds().expanded (4), true, 2.0f), "preset-box-cjk-x2");
    // This asks the label's look-and-feel for its font; a dynamic_cast to FallbackTypeface that
    // gives null means some other typeface was chosen.
    const auto font = label.getLookAndFeel().getLabelFont (label);
    EXPECT_NE (dynamic_cast<corvel::FallbackTypeface*> (font.getTypefacePtr().get()), nullptr);
}

// This compares every pixel of the real label with a reference label, which a plain LookAndFeel_V4
// draws in the fallback face's primary typeface with the same point height, justification, colour
// and bounds. One differing pixel fails.
TEST_F (EditorTextAndTips, ThePresetBoxDrawsLatinNamesExactlyAsOpenSans)
{
    auto& label = window().presetMenu.presetLabel;
    window().presetMenu.setCurrentPreset ("AVAWAY Kit 808", true, false);

    // The same label drawn by JUCE's own look-and-feel with the embedded Open Sans face itself.
    auto* fallback = dynamic_cast<corvel::FallbackTypeface*> (corvel::CorvelLookAndFeel::getRegularTypeface().get());
    // This is an ASSERT, because fallback is dereferenced just below.
    ASSERT_NE (fallback, nullptr);
    juce::LookAndFeel_V4 plain;
    juce::Label reference ({}, label.getText());
    reference.setLookAndFeel (&plain);
    reference.setFont (juce::Font (fallback->getPrimary()).withPointHeight (label.getFont().getHeightInPoints()));
    reference.setJustificationType (label.getJustificationType());
    reference.setColour (juce::Label::textColourId, label.findColour (juce::Label::textColourId));
    // With the same bounds, both images come out the same size, so the pixel loop reads matching
    // coordinates.
    reference.setBounds (label.getBounds());

    for (auto scale : { 1.0f, 2.0f })
    {
        const auto expected = drawLabel (reference, scale);
        const auto actual = drawLabel (label, scale);
        // This guards against two blank images that would match trivially.
        ASSERT_GT (inkOf (actual, actual.getBounds()).pixels, 50);
        for (int y = 0; y < expected.getHeight(); ++y)
            for (int x = 0; x < expected.getWidth(); ++x)
                ASSERT_EQ (expected.getPixelAt (x, y).getARGB(), actual.getPixelAt (x, y).getARGB())
                    << x << "," << y << " at scale " << scale;
    }
    // The look-and-feel pointer is cleared before the locals go out of scope.
    reference.setLookAndFeel (nullptr);
}

TEST_F (EditorTextAndTips, HoveringAMuteButtonShowsItsTipInTheWindowsTooltipColours)
{
    // The editor must be on the desktop and showing before the tooltip window reacts to the
    // pointer.
    editor->addToDesktop (0);
    editor->setVisible (true);
    ASSERT_TRUE (pumpMessagesUntil ([this] { return editor->isShowing(); }));

    auto& mute = window().muteButtons[2];
    ASSERT_EQ (mute.getTooltip(), "Mute");
    // This moves the real pointer to the button's centre, since the tooltip window follows the
    // actual mouse position.
    juce::Desktop::setMousePosition (mute.getScreenBounds().getCentre());

    ASSERT_TRUE (pumpMessagesUntil ([this] { return window().tooltips.getShownTip() != nullptr; }))
        << "the tip shows after the settings window's delay";

    auto& tips = *window().tooltips.getShownTip();
    // The tip is a child of the plug-in window, not a separate desktop window, so the window's
    // transform scales it.
    EXPECT_EQ (tips.getParentComponent(), &window()) << "inside the window, scaled with it";

    // The tip is "Mute", drawn by the window's look-and-feel in its tooltip colours.
    auto& lookAndFeel = window().getLookAndFeel();
    // The expected width comes from the look-and-feel for "Mute" inside a 2000x2000 parent area,
    // large enough that no edge clamps it.
    EXPECT_EQ (tips.getWidth(), lookAndFeel.getTooltipBounds ("Mute", {}, { 0, 0, 2000, 2000 }).getWidth());
    const auto image = tips.createComponentSnapshot (tips.getLocalBounds());
    // The pixel at x = 3, half-way down, is taken to be background, left of where the text starts.
    EXPECT_EQ (image.getPixelAt (3, tips.getHeight() / 2).getARGB(),
               lookAndFeel.findColour (juce::TooltipWindow::backgroundColourId).getARGB());
    int textPixels = 0;
    const auto textColour = lookAndFeel.findColour (juce::TooltipWindow::textColourId);
    // This counts pixels no brighter than the text colour's brightness plus 0.1. More than 10 of
    // them means the text's strokes were drawn.
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            textPixels += image.getPixelAt (x, y).getBrightness() < textColour.getBrightness() + 0.1f ? 1 : 0;
    EXPECT_GT (textPixels, 10);
    writePng (window().createComponentSnapshot (tips.getBounds().getUnion (mute.getBounds()).expanded (40), true, 2.0f),
              "tooltip-mute-x2");

    // Away from the editor, the tip goes.
    juce::Desktop::setMousePosition (editor->getScreenBounds().getBottomRight() + juce::Point<int> (200, 200));
    EXPECT_TRUE (pumpMessagesUntil ([this] { return window().tooltips.getShownTip() == nullptr; }));
}
