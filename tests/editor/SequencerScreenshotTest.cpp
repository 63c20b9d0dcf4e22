#include <gtest/gtest.h>

#include "TestSupport.h"
#include "editor/SequencerWindow.h"
#include "editor/StepsWindow.h"
#include "resources/ArtworkResources.h"

namespace
{
/** The sequencer section of the window: the painted panel with the grid and the strip on it. */
struct SequencerPreview : juce::Component
{
    SequencerPreview()
    {
        const auto slot = tumbalo::artwork::storeSlots()[0];
        background = juce::ImageCache::getFromMemory (slot.data, slot.size);
        setSize (915, 585);
        addAndMakeVisible (grid);
        grid.setBounds (SequencerWindow::designBounds());
        addAndMakeVisible (strip);
        strip.setBounds (StepsWindow::designBounds());
    }

    void paint (juce::Graphics& g) override { g.drawImageAt (background, 0, 0); }

    juce::Image background;
    SequencerWindow grid;
    StepsWindow strip;
};
} // namespace

TEST (SequencerScreenshots, GridAndStripWithAPatternAtEveryScale)
{
    SequencerPreview preview;
    preview.grid.loadStylePattern (4);
    preview.grid.setStep (2, 20, true, juce::dontSendNotification);
    preview.strip.setStepCount (24);
    preview.grid.setActiveSteps (24);
    preview.strip.showPlayingStep (5);

    const auto folder = tumbalo::test::screenshotFolder ("sequencer");
    ASSERT_TRUE (folder.isDirectory());
    const juce::Rectangle<int> section (0, 340, 915, 245);

    for (float scale : { 0.5f, 1.0f, 2.0f })
    {
        const auto image = preview.createComponentSnapshot (section, true, scale);
        EXPECT_EQ (image.getWidth(), juce::roundToInt (915 * scale));

        // A lit step of the first colour group at its place in the window.
        const auto step = image.getPixelAt (juce::roundToInt ((148 + 2 + 9) * scale), juce::roundToInt ((410 + 122 + 9 - 340) * scale));
        EXPECT_EQ (step.getARGB(), 0xffd79012u) << scale;

        // The grounds of a lit and an unlit number, beside their digits.
        const auto numberPixel = [&] (int number) { return image.getPixelAt (juce::roundToInt ((146 + 4 + 20 * (number - 1) + 1) * scale),
                                                                             juce::roundToInt ((413 + 1 - 340) * scale)); };
        EXPECT_EQ (numberPixel (3).getARGB(), 0xff424140u) << scale;
        EXPECT_EQ (numberPixel (30).getARGB(), 0xff2d2c2bu) << scale;

        const auto file = folder.getChildFile ("sequencer_scale" + juce::String (scale, 1) + ".png");
        file.deleteFile();
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
    }
}
