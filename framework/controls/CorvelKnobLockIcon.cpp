/*
 * Keeps a lock badge in step with the knob's lockable and locked flags. The badge is shown only
 * while the knob is visible, lockable and locked. It is placed at the knob's position plus an
 * offset, and moves and reparenting place it again. A separate tracked lock state mirrors locked
 * while lock tracking is on.
 */
#include "framework/controls/CorvelKnob.h"
#include "framework/controls/LockBadge.h"

namespace corvel
{
void CorvelKnob::setLockable (bool shouldBeLockable)
{
    lockable = shouldBeLockable;

    if (! lockable)
        lockIcon.setVisible (false);
    else
        placeLockIcon();

    applyLockIconVisibility();
}

void CorvelKnob::setLocked (bool shouldBeLocked)
{
    locked = shouldBeLocked;

    if (lockable)
    {
        lockIcon.setVisible (locked);
        if (locked)
            lockIcon.toFront (false);
        // The visibility rule then also hides the badge when the knob itself is hidden.
        applyLockIconVisibility();
    }
    else
    {
        lockIcon.setVisible (false);
    }

    if (lockTracking)
        trackedLocked = shouldBeLocked;
}

void CorvelKnob::setLockTracking (bool shouldTrack)
{
    lockTracking = shouldTrack;

    // Turning tracking off clears the tracked state.
    if (! shouldTrack)
        trackedLocked = false;
}

void CorvelKnob::setTrackedLocked (bool isLocked)
{
    if (lockTracking)
        trackedLocked = isLocked;
}

void CorvelKnob::setLockIconPosition (int x, int y)
{
    lockIconOffset = juce::Point<int> (x, y);
    // Without a parent, the offset is measured from the origin instead of the knob's position.
    const auto origin = getParentComponent() != nullptr ? getPosition() : juce::Point<int>();
    lockIcon.setBounds (origin.x + x, origin.y + y, lockIconSize, lockIconSize);
}

juce::Point<int> CorvelKnob::getLockIconOffset() const
{
    // Defaults to 2,2 until setLockIconPosition stores an offset.
    return lockIconOffset.value_or (juce::Point<int> (2, 2));
}

void CorvelKnob::moved()
{
    juce::Slider::moved();

    // The badge lives in the parent: it follows the knob wherever the knob goes.
    if (lockable && lockIcon.getParentComponent() == getParentComponent() && getParentComponent() != nullptr)
        lockIcon.setTopLeftPosition (getPosition() + getLockIconOffset());
}

void CorvelKnob::refreshLockIcon()
{
    if (lockable)
        placeLockIcon();
}

void CorvelKnob::placeLockIcon()
{
    // LockBadge::attach returns the origin the badge is placed from, and the offset is added to
    // it.
    const auto origin = LockBadge::attach (lockIcon, *this, lockImage);
    lockIcon.setBounds (juce::Rectangle<int> (lockIconSize, lockIconSize) + origin + getLockIconOffset());
}

void CorvelKnob::applyLockIconVisibility()
{
    lockIcon.setVisible (isVisible() && lockable && locked);
}

void CorvelKnob::parentHierarchyChanged()
{
    juce::Slider::parentHierarchyChanged();

    // A knob set up before it was added to its window moves its badge into the window.
    if (lockable && lockIcon.getParentComponent() != nullptr && lockIcon.getParentComponent() != getParentComponent()
        && getParentComponent() != nullptr)
    {
        // This runs only for a badge already parented elsewhere, once the knob has a parent of its
        // own.
        placeLockIcon();
        applyLockIconVisibility();
    }
}

void CorvelKnob::visibilityChanged()
{
    applyLockIconVisibility();
}
} // namespace corvel
