// How the settings window looks at every editor scale: every note name whole and centred in its
// field, ticks clearly visible, everything in the panel's colours. Screenshots go to
// <build>/screenshots/editor/settings-look-*.png.

#include "OverlaySupport.h"

#include "editor/lAndF.h"
#include "framework/look/PanelPalette.h"

using namespace tumbalo::editortest;

namespace
{
struct Ink
{
    int pixels = 0;
    juce::Rectangle<int> bounds;
};

/** Light pixels (text) in an area of an image. */
Ink lightInk (const juce::Image& image, juce::Rectangle<int> area)
{
    Ink ink;
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y).getBrightness() > 0.55f)
            {
                ++ink.pixels;
                ink.bounds = ink.bounds.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : ink.bounds.getUnion ({ x, y, 1, 1 });
            }
    return ink;
}

int amberPixels (const juce::Image& image, juce::Rectangle<int> area)
{
    const juce::Colour amber (lAndF::enabledTickColour);
    int n = 0;
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = image.getPixelAt (x, y);
            n += (std::abs (p.getRed() - amber.getRed()) < 40 && std::abs (p.getGreen() - amber.getGreen()) < 40
                  && std::abs (p.getBlue() - amber.getBlue()) < 40) ? 1 : 0;
        }
    return n;
}

class SettingsWindowLookTest : public EditorFixture
{
protected:
    SettingsWindow& settings() { return window().settingsWindow.get(); }
};
} // namespace

TEST_F (SettingsWindowLookTest, EveryNoteNameFitsItsFieldWithRoomToSpare)
{
    window().openSettingsWindow();
    pumpPendingMessages();
    auto* field = settings().noteEditor (0);
    ASSERT_NE (field, nullptr);

    for (int note = 0; note < 128; ++note)
    {
        const auto name = SettingsWindow::noteName (note);
        EXPECT_LE (field->getFont().getStringWidthFloat (name), (float) field->getWidth() - 6.0f) << name;
    }
}

TEST_F (SettingsWindowLookTest, NamesSitWholeAndCentredAndTicksShowAtEveryScale)
{
    window().openSettingsWindow();
    pumpPendingMessages();
    auto& s = settings();

    // The widest names, and one tick of each kind.
    s.noteEditor (1)->setText ("C#-1", true);
    s.noteEditor (SettingsWindow::startSlot)->setText ("Bb-2", true);
    s.resetToggle->setToggleState (true, juce::dontSendNotification);
    s.noteOffToggle->setToggleState (false, juce::dontSendNotification);
    pumpPendingMessages();
    EXPECT_EQ (s.notes[1], 13);

    for (auto scale : { 0.5f, 1.0f, 1.5f, 2.0f })
    {
        const auto context = "scale " + juce::String (scale);
        const auto image = s.createComponentSnapshot (s.getLocalBounds(), true, scale);
        writePng (image, "settings-look-" + juce::String (scale, 1));

        const auto scaled = [scale] (juce::Rectangle<int> r) { return (r.toFloat() * scale).getSmallestIntegerContainer(); };

        for (auto slot : { 1, SettingsWindow::startSlot })
        {
            const auto field = scaled (s.noteEditor (slot)->getBounds());
            // Light text inside the field, clear of both side edges, centred up and down.
            const auto ink = lightInk (image, field.reduced (1));
            EXPECT_GT (ink.pixels, (int) (20 * scale * scale)) << context << " slot " << slot;
            EXPECT_GE (ink.bounds.getX() - field.getX(), juce::roundToInt (2 * scale)) << context << " slot " << slot;
            EXPECT_GE (field.getRight() - ink.bounds.getRight(), juce::roundToInt (2 * scale)) << context << " slot " << slot;
            EXPECT_NEAR (ink.bounds.toFloat().getCentreY(), field.toFloat().getCentreY(), 2.0f * scale + 1.0f)
                << context << " slot " << slot;
            // A dark well, not a white box.
            EXPECT_LT (image.getPixelAt (field.getX() + juce::roundToInt (3 * scale), field.getY() + juce::roundToInt (3 * scale)).getBrightness(),
                       0.2f) << context;
        }

        // The ticked box has a bold amber mark; the unticked one has none.
        const auto tickArea = [&] (juce::ToggleButton& t) { return scaled (t.getBounds().withWidth (t.getHeight())); };
        EXPECT_GT (amberPixels (image, tickArea (*s.resetToggle)), juce::jmax (4, (int) (20 * scale * scale))) << context;
        EXPECT_EQ (amberPixels (image, tickArea (*s.noteOffToggle)), 0) << context;

        // The box is the panel's warm plate.
        const auto plate = image.getPixelAt (juce::roundToInt ((s.boxX + 4) * scale), juce::roundToInt ((s.boxY + s.boxHeight / 2) * scale));
        EXPECT_LT (plate.getBrightness(), 0.25f) << context;
        EXPECT_GE (plate.getRed(), plate.getBlue()) << context;
    }
}
