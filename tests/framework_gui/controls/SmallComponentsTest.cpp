#include <gtest/gtest.h>

#include "../GuiTestSupport.h"

#include "framework/controls/CorvelBubble.h"
#include "framework/controls/CorvelTopBox.h"
#include "framework/look/CorvelLookAndFeel.h"
#include "framework/notifications/CorvelTopNotificationAmount.h"
#include "framework/windows/LoadingOverlay.h"

using namespace tumbalo::test;

namespace
{
int countMatchingPixels (const juce::Image& image, std::function<bool (juce::Colour)> matches)
{
    int n = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (matches (image.getPixelAt (x, y)))
                ++n;
    return n;
}

struct ChangeCounter : juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    int count = 0;
};
} // namespace

TEST (LoadingOverlay, DotsCountUpToThreeThenStartAgain)
{
    corvel::LoadingOverlay overlay;
    const char* expected[] = { ".", "..", "...", "", ".", ".." };

    EXPECT_TRUE (overlay.getDots().isEmpty());
    for (auto* dots : expected)
    {
        overlay.timerCallback();
        EXPECT_EQ (overlay.getDots(), juce::String (dots));
    }
    EXPECT_TRUE (overlay.isAlwaysOnTop());
}

TEST (LoadingOverlay, HidingStopsTheAnimation)
{
    juce::Component window;
    window.setSize (915, 585);
    corvel::LoadingOverlay overlay;
    window.addChildComponent (overlay);
    overlay.setBounds (window.getLocalBounds());

    overlay.setVisible (true);
    overlay.startTimer (350);
    EXPECT_TRUE (overlay.isTimerRunning());

    overlay.setVisible (false);
    EXPECT_FALSE (overlay.isTimerRunning());
}

TEST (CorvelTopNotificationAmount, DrawsOnlyWhileTheCountIsAboveZero)
{
    corvel::CorvelTopNotificationAmount badge;
    badge.setSize (11, 16);
    EXPECT_EQ (interceptsMouseClicks (badge), std::make_pair (false, false));

    struct Case { int count; bool drawn; };
    for (auto c : { Case { 0, false }, Case { -1, false }, Case { 1, true } })
    {
        badge.count = c.count;
        for (auto scale : { 1.0f, 2.0f })
        {
            const auto image = renderComponent (badge, scale);
            const auto red = countMatchingPixels (image, [] (juce::Colour p) { return p == juce::Colour (0xffe74f47); });
            const auto white = countMatchingPixels (image, [] (juce::Colour p) { return p.getAlpha() == 255 && p.getBrightness() > 0.85f; });
            EXPECT_EQ (red > 0, c.drawn) << c.count << " at " << scale;
            EXPECT_EQ (white > 0, c.drawn) << c.count << " at " << scale;
            if (! c.drawn)
            {
                EXPECT_EQ (countMatchingPixels (image, [] (juce::Colour p) { return p.getAlpha() != 0; }), 0);
            }
        }
    }
}

TEST (CorvelTopBox, DefaultsAndFillLeaveClicksToTheControlsAbove)
{
    corvel::CorvelTopBox box;
    EXPECT_EQ (box.cornerSize, 3);
    EXPECT_EQ (box.fillColour, juce::Colour (0xff1f2020));
    EXPECT_EQ (box.outlineColour, juce::Colour (0xff232526).darker (0.1f));
    EXPECT_EQ (box.innerOutlineColour, juce::Colour (0xff000000));
    EXPECT_EQ (interceptsMouseClicks (box), std::make_pair (false, false));

    box.setSize (92, 29);
    box.fillColour = juce::Colour (0xff232323);
    const auto image = renderComponent (box, 1.0f);
    EXPECT_EQ (image.getPixelAt (46, 14), juce::Colour (0xff232323));
}

TEST (CorvelBubble, AClickFadesAVisibleBubbleOutAndTellsItsListeners)
{
    corvel::CorvelLookAndFeel lookAndFeel;
    juce::Component window;
    window.setLookAndFeel (&lookAndFeel);
    window.setSize (240, 300);
    corvel::CorvelBubble bubble;
    window.addChildComponent (bubble);
    bubble.setBounds (15, 78, 210, 38);
    ChangeCounter listener;
    bubble.addChangeListener (&listener);

    EXPECT_TRUE (bubble.isAlwaysOnTop());
    EXPECT_FALSE (bubble.isVisible());
    EXPECT_EQ (bubble.getAlpha(), 0.0f);

    // Transparent: a click changes nothing.
    bubble.mouseDown (makeMouseEvent (bubble));
    runMessagesFor (30);
    EXPECT_EQ (listener.count, 0);

    bubble.setAlpha (1.0f);
    bubble.setVisible (true);
    bubble.mouseDown (makeMouseEvent (bubble));
    EXPECT_FALSE (bubble.isVisible());
    ASSERT_TRUE (runMessagesUntil ([&] { return listener.count == 1; }));

    bubble.removeChangeListener (&listener);
    window.setLookAndFeel (nullptr);
}

TEST (CorvelBubble, PaintsTheLookAndFeelsBubbleColours)
{
    corvel::CorvelLookAndFeel lookAndFeel;
    corvel::CorvelBubble bubble;
    bubble.setLookAndFeel (&lookAndFeel);
    bubble.setSize (210, 38);
    bubble.setAlpha (1.0f);
    bubble.text = "You are uncommonly curious!";
    bubble.font = juce::Font (14.0f);

    const auto image = renderComponent (bubble, 1.0f);
    const auto fill = image.getPixelAt (5, 19);
    EXPECT_EQ (fill.getAlpha(), 0xf2);
    EXPECT_NEAR (fill.getRed(), 0xd2, 1);   // premultiplied storage rounds by one step
    EXPECT_GT (countMatchingPixels (image, [] (juce::Colour p) { return p.getBrightness() < 0.3f && p.getAlpha() > 200; }), 50);
    bubble.setLookAndFeel (nullptr);
}
