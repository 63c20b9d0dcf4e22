/*
 * Checks the size and the painted pixels of two drawn buttons, the switch and the circular button.
 * paintOf renders a button into a transparent image of its own size, and near compares colours
 * channel by channel within a tolerance. The tests read actual pixels at fixed points and compare
 * them with the colours the buttons expose or with a fixed expected colour.
 */
#include <gtest/gtest.h>

#include "ControlsTestSupport.h"
#include "framework/controls/CorvelCircularButton.h"
#include "framework/controls/CorvelSwitch.h"

using namespace tumbalo::test;

namespace
{
juce::Image paintOf (juce::Button& b)
{
    // The image matches the button's size, so pixel coordinates are local to the button.
    juce::Image image (juce::Image::ARGB, b.getWidth(), b.getHeight(), true);
    juce::Graphics g (image);
    b.paintEntireComponent (g, false);
    return image;
}

bool near (juce::Colour a, juce::Colour b, int tolerance = 12)
{
    // Alpha is not compared. Each of red, green and blue must lie within the tolerance: with the
    // default of 12, a red of 100 against 110 passes and against 115 fails.
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
           && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}
} // namespace

TEST (DrawnButtons, SwitchSlidesItsThumbToTheRightWhenOn)
{
    juce::Component window;
    window.setBounds (0, 0, 100, 100);
    corvel::CorvelSwitch toggle;
    window.addAndMakeVisible (toggle);
    // Placed at (10, 10), the switch takes 38x21.
    toggle.setupSwitch (10, 10, nullptr);
    EXPECT_EQ (toggle.getBounds(), juce::Rectangle<int> (10, 10, 38, 21));

    const auto off = paintOf (toggle);
    EXPECT_TRUE (near (off.getPixelAt (9, 9), toggle.thumbOffColour));

    // The click lands at (19, 10), inside the 38x21 switch, and turns it on.
    toggle.mouseDown (mouseEvent (toggle, { 19.0f, 10.0f }, juce::ModifierKeys::leftButtonModifier, { 19.0f, 10.0f }));
    toggle.mouseUp (mouseEvent (toggle, { 19.0f, 10.0f }, {}, { 19.0f, 10.0f }));
    ASSERT_TRUE (toggle.getToggleState());
    const auto on = paintOf (toggle);
    // On, the thumb colour appears at (28, 9) and the off colour has left (9, 9), so the thumb has
    // moved right.
    EXPECT_TRUE (near (on.getPixelAt (28, 9), toggle.thumbOnColour));
    EXPECT_FALSE (near (on.getPixelAt (9, 9), toggle.thumbOffColour));

    toggle.setSwitchSize (5, 5, true);
    EXPECT_EQ (toggle.getBounds(), juce::Rectangle<int> (10, 10, 12, 12));
}

TEST (DrawnButtons, CircularButtonDiameterIsAtLeast18AndOdd)
{
    struct Case { int requested, used; };
    // Requests below 19 become 19, and even requests rise by one to the next odd number: 10 and 18
    // give 19, 20 gives 21, 33 stays 33.
    for (auto c : { Case { 10, 19 }, Case { 18, 19 }, Case { 19, 19 }, Case { 20, 21 }, Case { 33, 33 } })
        EXPECT_EQ (corvel::CorvelCircularButton::usableDiameter (c.requested), c.used) << c.requested;

    corvel::CorvelCircularButton button;
    button.setupCircular (4, 5, 2, nullptr, 30);
    // A request of 30 gives 31x31 bounds at the requested position.
    EXPECT_EQ (button.getBounds(), juce::Rectangle<int> (4, 5, 31, 31));
    EXPECT_TRUE (button.getClickingTogglesState());
}

TEST (DrawnButtons, CircularButtonFaceTakesTheAccentWhenOn)
{
    juce::Component window;
    window.setBounds (0, 0, 100, 100);
    corvel::CorvelCircularButton button;
    window.addAndMakeVisible (button);
    button.setupCircular (0, 0, 99, nullptr, 41);   // kind 99: no icon over the face

    // The same pixel is sampled off, on, and on with a custom blue colour. Off must lie within 30
    // per channel of the expected colour, on must be red-heavy, and the custom colour must be
    // blue-heavy, each by more than 60.
    const auto off = paintOf (button).getPixelAt (20, 16);
    button.setToggleState (true, juce::dontSendNotification);
    const auto on = paintOf (button).getPixelAt (20, 16);
    button.setCustomColour (juce::Colour (0xff3080ff));
    const auto custom = paintOf (button).getPixelAt (20, 16);

    EXPECT_TRUE (near (off, juce::Colour (0xffa19c96), 30));
    EXPECT_GT (on.getRed(), on.getBlue() + 60);      // the warm default accent
    EXPECT_GT (custom.getBlue(), custom.getRed() + 60);
}
