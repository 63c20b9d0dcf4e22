/*
 * Places a lock badge in its control's parent, so it can overlap the control, and returns the
 * origin that the badge's offset is measured from.
 */
#include "framework/controls/LockBadge.h"

namespace corvel::LockBadge
{
juce::Point<int> attach (juce::ImageComponent& badge, juce::Component& control, const juce::Image& picture)
{
    auto* parent = control.getParentComponent();
    auto* badgeParent = parent != nullptr ? parent : &control;

    if (badge.getParentComponent() != badgeParent)
    {
        if (auto* old = badge.getParentComponent())
            old->removeChildComponent (&badge);

        badgeParent->addChildComponent (badge);
    }

    badge.setImage (picture);
    badge.setInterceptsMouseClicks (false, false);
    badge.setAlwaysOnTop (true);
    // With no parent, the badge sits inside the control itself, so its offset starts from (0,0).
    return parent != nullptr ? control.getPosition() : juce::Point<int>();
}
} // namespace corvel::LockBadge
