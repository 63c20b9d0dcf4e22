#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace corvel
{
/** The small padlock that marks a locked control. The badge lives in the control's parent, not in
    the control, so that it can overlap the control's edge and stay on top of its neighbours. */
namespace LockBadge
{
/** Moves the badge into the control's parent (into the control itself while it has none), gives it
    its picture, keeps it on top and lets clicks through to the control. Returns the control's top
    left in the badge's parent, where the control's own badge offset starts from. */
juce::Point<int> attach (juce::ImageComponent& badge, juce::Component& control, const juce::Image& picture);
} // namespace LockBadge
} // namespace corvel
