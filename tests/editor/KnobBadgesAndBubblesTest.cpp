// Lock badges and value bubbles of the panel's knobs: each sits against its own knob at every
// editor scale, never over a caption painted on the panel (under a knob, the pitch knobs' -12 and
// +12 marks, the pan knobs' L and R marks) and never across a border between its sections.
// Screenshots go to <build>/screenshots/editor/knob-badges-*.png.

#include "OverlaySupport.h"

#include "framework/controls/CorvelKnobPopups.h"
#include "resources/PanelLayout.h"

using namespace tumbalo::editortest;

namespace
{
/** The bottom edges of the instruments' plate and of the master plate (761 to 899 across), in
    design pixels, less their rounded rims. */
constexpr int instrumentPlateBottom = 346, masterPlateBottom = 398;

class KnobBadgesAndBubblesTest : public EditorFixture
{
protected:
    /** The knob's slot in the panel layout. */
    const PanelLayout::KnobPlace& placeOf (const corvel::CorvelKnob& knob)
    {
        for (const auto& place : PanelLayout::knobs)
            if (knob.getX() == place.x && knob.getY() == place.y)
                return place;
        ADD_FAILURE() << "a knob at " << knob.getPosition().toString() << " is in no layout slot";
        return PanelLayout::knobs[0];
    }

    /** The section (instrument column or master plate) the knob's centre lies in. */
    static juce::Range<int> columnOf (const corvel::CorvelKnob& knob)
    {
        const auto& edges = PanelLayout::columnEdges;
        for (size_t i = 0; i + 1 < edges.size(); ++i)
            if (knob.getBounds().getCentreX() >= edges[i] && knob.getBounds().getCentreX() < edges[i + 1])
                return { edges[i], edges[i + 1] };
        return { 761, 899 };
    }

    /** The widest value text the knob shows (at its ends and in the middle). */
    static int widestValueText (corvel::CorvelKnob& knob)
    {
        int widest = 0;
        auto* bubble = knob.getBubbleKnob();
        for (auto value : { knob.getMinimum(), (knob.getMinimum() + knob.getMaximum()) / 2, knob.getMaximum() })
            widest = juce::jmax (widest, bubble->font.getStringWidth (knob.getTextFromValue (value)));
        return widest;
    }
};
} // namespace

TEST_F (KnobBadgesAndBubblesTest, BadgesAndBubblesStayAgainstTheirKnobOffCaptionsAndBordersAtEveryScale)
{
    for (auto scale : { 0.5, 1.0, 1.5, 2.0 })
    {
        const auto context = "scale " + juce::String (scale);
        editor->setSize (juce::roundToInt (915 * scale), juce::roundToInt (585 * scale));
        ASSERT_TRUE (pumpMessagesUntil ([this] { return ! window().graphicsPending; })) << context;

        for (auto* knob : window().knobs)
        {
            knob->setLocked (true);
            const auto& place = placeOf (*knob);
            const auto knobArea = knob->getBounds();
            const auto column = columnOf (*knob);
            const auto what = context + " knob at " + knobArea.toString();
            const auto pan = place.kind == PanelLayout::KnobKind::pan;
            // The dial: the knob's height across, centred in its width.
            const auto dial = knobArea.withSizeKeepingCentre (juce::jmin (knobArea.getWidth(), knobArea.getHeight()), knobArea.getHeight());

            // The badge: inside the knob's area, touching the dial's square, above a pan knob's marks.
            const auto badge = knob->lockIcon.getBounds();
            EXPECT_TRUE (knob->lockIcon.isVisible()) << what;
            EXPECT_EQ (knob->lockIcon.getParentComponent(), knob->getParentComponent()) << what;
            EXPECT_TRUE (knobArea.contains (badge)) << what << " badge " << badge.toString();
            EXPECT_TRUE (badge.intersects (dial.expanded (2))) << what << " badge " << badge.toString() << " dial " << dial.toString();
            if (pan)
            {
                EXPECT_LE (badge.getBottom(), knobArea.getCentreY() - 2) << what;
            }

            // The bubble, for the widest text the knob can show.
            const auto bubble = knob->getBubbleBounds (widestValueText (*knob), 25);
            EXPECT_GE (bubble.getX(), column.getStart()) << what << " bubble " << bubble.toString();
            EXPECT_LE (bubble.getRight(), column.getEnd()) << what << " bubble " << bubble.toString();
            EXPECT_LE (bubble.getBottom(), place.instrument < 0 ? masterPlateBottom : instrumentPlateBottom) << what << " bubble " << bubble.toString();
            if (pan)
            {
                // Just under the pan knob, over the next knob's dial, clear of the L and R marks.
                EXPECT_LE (std::abs (bubble.getY() - knobArea.getBottom()), 3) << what << " bubble " << bubble.toString();
                EXPECT_FALSE (bubble.intersects (juce::Rectangle<int> (knobArea.getX(), knobArea.getCentreY() - 2, knobArea.getWidth(), 6))) << what;
            }
            else
            {
                // Inside the knob's own area (the captions are under it), above its bottom corners' marks.
                EXPECT_TRUE (knobArea.contains (bubble)) << what << " bubble " << bubble.toString();
                EXPECT_LE (bubble.getBottom(), knobArea.getBottom() - 7) << what << " bubble " << bubble.toString();
            }
        }

        // The picture, with a bubble on a pan, a pitch, a volume and the master knob.
        for (int index : { 0, 1, 2, 20 })
        {
            window().knobs[index]->showBubbleKnob (true);
            window().knobs[index]->bubbleKnob->animator.cancelAllAnimations (true);
            window().knobs[index]->bubbleKnob->setAlpha (0.95f);
        }
        writePng (editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f), "knob-badges-" + juce::String (scale, 1));
        for (int index : { 0, 1, 2, 20 })
            window().knobs[index]->hideBubbleKnob();
    }
}

TEST_F (KnobBadgesAndBubblesTest, ABadgeFollowsItsKnobWhenTheKnobMoves)
{
    auto* knob = window().knobs[0];
    knob->setLocked (true);
    const auto offset = knob->lockIcon.getPosition() - knob->getPosition();

    knob->setTopLeftPosition (knob->getPosition() + juce::Point<int> (7, -3));
    EXPECT_EQ (knob->lockIcon.getPosition() - knob->getPosition(), offset);

    knob->setLockIconPosition (1, 1);
    knob->setTopLeftPosition (knob->getPosition() + juce::Point<int> (-7, 3));
    EXPECT_EQ (knob->lockIcon.getPosition() - knob->getPosition(), juce::Point<int> (1, 1));
}
