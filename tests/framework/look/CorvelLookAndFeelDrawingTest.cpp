/*
 * Renders parts of CorvelLookAndFeel into blank transparent images and checks pixel counts, alpha
 * and colour at chosen points. It also checks pure geometry: where tooltips go, which component
 * menus open in, and the sizes used for combo boxes, scroll bars and menus. blank makes a cleared
 * ARGB image, and countOpaque counts its pixels with any alpha above zero.
 */
#include <gtest/gtest.h>

#include "framework/look/CorvelLookAndFeel.h"

using corvel::CorvelLookAndFeel;

namespace
{
juce::Image blank (int w, int h) { return juce::Image (juce::Image::ARGB, w, h, true); }

int countOpaque (const juce::Image& image)
{
    int n = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            n += image.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
    return n;
}
} // namespace

TEST (CorvelLookAndFeelDrawing, SeparatorFillsOneRowUnlessTooNarrow)
{
    CorvelLookAndFeel lookAndFeel;
    struct Case { int width; int height; int expectedPixels; };
    // The first two flags passed below are separator and active. A 100-wide item gives 90 opaque
    // pixels, a single row shorter than the item, even when only 1 high; widths 10 and 4 draw
    // nothing.
    for (auto c : { Case { 100, 8, 90 }, Case { 10, 8, 0 }, Case { 4, 8, 0 }, Case { 100, 1, 90 } })
    {
        // Every case here is at least 1 high, so jmax never changes the height.
        auto image = blank (c.width, juce::jmax (c.height, 1));
        juce::Graphics g (image);
        lookAndFeel.drawPopupMenuItem (g, { 0, 0, c.width, c.height }, true, true, false, false, false, {}, {},
                                       nullptr, nullptr);
        EXPECT_EQ (countOpaque (image), c.expectedPixels) << c.width << " x " << c.height;
    }

    auto image = blank (100, 8);
    juce::Graphics g (image);
    lookAndFeel.drawPopupMenuItem (g, { 0, 0, 100, 8 }, true, true, false, false, false, {}, {}, nullptr, nullptr);
    // The middle row, in the menu text colour at 0.3 (stored premultiplied, so the channels round).
    const auto row = image.getPixelAt (50, 4);
    // 0.3 of 255 is 76.5, stored as 76, which is 0x4c.
    EXPECT_EQ (row.getAlpha(), 0x4c);
    EXPECT_NEAR (row.getRed(), 0x20, 3);
    // Row 4 of an 8-high item is the middle one; row 3 staying empty shows the line is a single
    // row.
    EXPECT_EQ (image.getPixelAt (50, 3).getAlpha(), 0);
}

TEST (CorvelLookAndFeelDrawing, HighlightedInactiveItemKeepsItsHighlight)
{
    CorvelLookAndFeel lookAndFeel;
    for (bool active : { true, false })
    {
        auto image = blank (200, 26);
        juce::Graphics g (image);
        lookAndFeel.drawPopupMenuItem (g, { 0, 0, 200, 26 }, false, active, true, false, false, "Lock All", {},
                                       nullptr, nullptr);
        // x 190 lies to the right of the "Lock All" text, so the pixel shows the highlight
        // background, and it must match whether or not the item is active.
        EXPECT_EQ (image.getPixelAt (190, 12), juce::Colour (0xffc6c6c6)) << active;
    }
}

TEST (CorvelLookAndFeelDrawing, ButtonCornersFollowItsConnectionsAndTinyButtonsDrawNothing)
{
    CorvelLookAndFeel lookAndFeel;
    struct Case { int flags; bool squareLeft; bool squareRight; };
    // With no connection both top corners are rounded, so the corner pixel stays mostly
    // transparent (alpha 200 or less). Left connection squares the left corner, right the right
    // one, and top both.
    const Case cases[] = {
        { 0, false, false },
        { juce::Button::ConnectedOnLeft, true, false },
        { juce::Button::ConnectedOnRight, false, true },
        { juce::Button::ConnectedOnTop, true, true },
    };

    for (const auto& c : cases)
    {
        juce::TextButton button ("OK");
        button.setSize (80, 28);
        button.setConnectedEdges (c.flags);
        auto image = blank (80, 28);
        juce::Graphics g (image);
        lookAndFeel.drawButtonBackground (g, button, juce::Colours::white, false, false);
        EXPECT_EQ (image.getPixelAt (1, 1).getAlpha() > 200, c.squareLeft) << c.flags;
        EXPECT_EQ (image.getPixelAt (78, 1).getAlpha() > 200, c.squareRight) << c.flags;
    }

    // A button 1 pixel wide or 1 pixel high draws nothing, even while hovered and pressed.
    for (auto size : { juce::Point<int> (1, 28), juce::Point<int> (80, 1) })
    {
        juce::TextButton button ("OK");
        button.setSize (size.x, size.y);
        auto image = blank (80, 28);
        juce::Graphics g (image);
        lookAndFeel.drawButtonBackground (g, button, juce::Colours::white, true, true);
        EXPECT_EQ (countOpaque (image), 0) << size.toString();
    }
}

TEST (CorvelLookAndFeelDrawing, TooltipOpensAwayFromTheCentreAndStaysInside)
{
    CorvelLookAndFeel lookAndFeel;
    const juce::Rectangle<int> parent (0, 0, 915, 585);

    const auto belowRight = lookAndFeel.getTooltipBounds ("Volume", { 800, 500 }, parent);
    // Near the bottom right of the parent the tooltip ends 12 pixels left of and 6 above the
    // point; near the top left it starts at (124, 106), 24 to the right of and 6 below (100, 100).
    EXPECT_EQ (belowRight.getRight(), 800 - 12);
    EXPECT_EQ (belowRight.getBottom(), 500 - 6);

    const auto aboveLeft = lookAndFeel.getTooltipBounds ("Volume", { 100, 100 }, parent);
    EXPECT_EQ (aboveLeft.getPosition(), juce::Point<int> (124, 106));

    // Sixty repeats are far wider than the 300-wide parent, so the width is clamped to 300 and the
    // box kept inside.
    const auto wide = lookAndFeel.getTooltipBounds (juce::String::repeatedString ("Shift-drag ", 60), { 100, 10 },
                                                    { 0, 0, 300, 585 });
    EXPECT_EQ (wide.getWidth(), 300);
    EXPECT_TRUE (juce::Rectangle<int> (0, 0, 300, 585).contains (wide));
}

TEST (CorvelLookAndFeelDrawing, MenusOpenInsideTheTargetsParent)
{
    CorvelLookAndFeel lookAndFeel;
    juce::Component window, other;
    juce::Component control;
    window.addChildComponent (control);

    // The menu's parent is the target's parent; a target with no parent gives null, and a parent
    // set in the options is used as given.
    EXPECT_EQ (lookAndFeel.getParentComponentForMenuOptions (juce::PopupMenu::Options().withTargetComponent (&control)),
               &window);

    juce::Component orphan;
    EXPECT_EQ (lookAndFeel.getParentComponentForMenuOptions (juce::PopupMenu::Options().withTargetComponent (&orphan)),
               nullptr);
    EXPECT_EQ (lookAndFeel.getParentComponentForMenuOptions (
                   juce::PopupMenu::Options().withTargetComponent (&orphan).withParentComponent (&other)),
               &other);
}

TEST (CorvelLookAndFeelDrawing, SmallPlacementRules)
{
    CorvelLookAndFeel lookAndFeel;

    juce::ScrollBar bar (true);
    bar.setSize (12, 200);
    EXPECT_EQ (lookAndFeel.getMinimumScrollbarThumbSize (bar), 24);
    EXPECT_EQ (lookAndFeel.getPopupMenuBorderSize(), 2);
    EXPECT_EQ (lookAndFeel.getDefaultMenuBarHeight(), 24);

    juce::ComboBox box;
    box.setSize (200, 24);
    juce::Label label;
    label.setSize (150, 20);
    lookAndFeel.positionComboBoxText (box, label);
    // In a 200 by 24 box the label starts at (1, 1), keeps the box's full 200 width and is 24 - 2
    // = 22 high.
    EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (1, 1, 200, 22));
    EXPECT_FLOAT_EQ (label.getFont().getHeight(), 14.0f);

    const auto options = lookAndFeel.getOptionsForComboBoxPopupMenu (box, label);
    EXPECT_EQ (options.getTargetComponent(), &box);
    EXPECT_EQ (options.getMinimumWidth(), 200);
    EXPECT_EQ (options.getMaximumNumColumns(), 1);
    EXPECT_EQ (options.getStandardItemHeight(), 22);
    // The combo box menu is at least as wide as the box, has one column and 22-pixel items, and
    // must show item 0.
    EXPECT_EQ (options.getItemThatMustBeVisible(), 0);
}

TEST (CorvelLookAndFeelDrawing, ResizeCornerLightensUnderTheMouse)
{
    CorvelLookAndFeel lookAndFeel;
    // Brightest alpha for each state: index 0 not hovered, index 1 hovered.
    int brightest[2] = {};
    for (bool over : { false, true })
    {
        auto image = blank (16, 16);
        juce::Graphics g (image);
        lookAndFeel.drawCornerResizer (g, 16, 16, over, false);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                brightest[over ? 1 : 0] = juce::jmax (brightest[over ? 1 : 0], (int) image.getPixelAt (x, y).getAlpha());
    }
    EXPECT_GT (brightest[0], 0);
    // Not hovered, the corner stays at or below 0x4c, the same 0.3 of 255 as the separator;
    // hovered, it reaches full alpha.
    EXPECT_LE (brightest[0], 0x4c);
    EXPECT_EQ (brightest[1], 255);
}
