/*
 * Routes mouse input to dragging, menus, the value-edit bubble and three popup modes: 0 updates
 * the label, 1 shows a popup value display, and 2 shows a value bubble. mouseDown checks modifiers
 * first: alt acts as a double-click, shift opens the value editor and a menu click opens the menu.
 * Only then does it show the mode's popup and call JUCE's own handling. mouseUp, mouseExit and the
 * wheel start timers on the popups so they hide after a delay. Discrete parameters move one step
 * per wheel notch, wrapping at either end.
 */
#include "framework/controls/CorvelKnob.h"

#include "framework/controls/ControlMenuSupport.h"
#include "framework/controls/CorvelKnobPopups.h"

namespace corvel
{
void CorvelKnob::mouseDown (const juce::MouseEvent& e)
{
    // Set before any early return; the menu and editor branches clear it again.
    dragging = true;
    const auto mods = getEffectiveMods (e);
    const auto menuClick = controlmenu::isMenuClick (mods);

    if (mods.isAltDown())
    {
        // An alt-click is handled as JUCE's double-click and skips the drag.
        juce::Slider::mouseDoubleClick (e);
        return;
    }

    if (menuEnabled)
    {
        if (mods.isShiftDown())
        {
            dragging = false;
            showEditValueBubble();
            return;
        }

        if (menuClick)
        {
            dragging = false;
            showPopupMenu();
            return;
        }

        if (editValueBubble != nullptr)
            hideEditValueBubble (150, false);
    }
    else if (menuClick && (lockable || lockTracking || learnable))
    {
        // With the edit menu off, a menu click still opens the menu when locking, tracking or
        // learning needs it.
        dragging = false;
        showPopupMenu();
        return;
    }

    if (popupMode == 1)
    {
        // Mode 1 creates the display once per press; drags then update the existing one.
        if (popupDisplay == nullptr)
            showPopupDisplay (false);
    }
    else if (popupMode == 2)
    {
        if (menuEnabled && editValueBubble != nullptr)
            hideEditValueBubble (250, false);

        showBubbleKnob (false);
    }

    juce::Slider::mouseDown (e);
}

void CorvelKnob::mouseDrag (const juce::MouseEvent& e)
{
    dragging = true;
    juce::Slider::mouseDrag (e);

    if (popupMode == 0)
    {
        // Mode 0 rewrites the label with the value on every drag step.
        valueLabel.setText (getTextFromValue (getValue()), juce::dontSendNotification);
    }
    else if (popupMode == 1)
    {
        showPopupDisplay (true);
    }
    else if (popupMode == 2 && ! e.mods.isShiftDown())
    {
        // Shift-drags skip this, leaving the mode-2 bubble as it is.
        if (menuEnabled && editValueBubble != nullptr)
            hideEditValueBubble (150, false);

        showBubbleKnob (false);
    }

    // Any drag closes the edit-value bubble at once.
    if (menuEnabled && editValueBubble != nullptr)
        hideEditValueBubble (0, true);
}

void CorvelKnob::mouseUp (const juce::MouseEvent& e)
{
    dragging = false;

    // Release starts a 500 ms hide delay on whichever popup the mode uses.
    if (popupMode == 1 && popupDisplay != nullptr)
        popupDisplay->startTimer (500);
    else if (popupMode == 2 && bubbleKnob != nullptr)
        bubbleKnob->startTimer (500);

    juce::Slider::mouseUp (e);
}

void CorvelKnob::mouseDoubleClick (const juce::MouseEvent& e)
{
    // Double-clicks forwarded from the label skip JUCE's handling, and only the bubble refresh
    // applies to them.
    if (e.eventComponent == this)
        juce::Slider::mouseDoubleClick (e);

    if (popupMode == 2 && bubbleKnob != nullptr)
    {
        showBubbleKnob (false);
        bubbleKnob->startTimer (600);
    }
}

void CorvelKnob::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (popupMode == 0)
        showValueText();

    // Whether a popup existed beforehand decides the hide timer below, so a popup first opened by
    // this wheel event gets none here.
    const auto hadPopup = popupDisplay != nullptr;
    const auto hadBubble = bubbleKnob != nullptr;

    if (parameter != nullptr && parameter->isDiscrete() && parameter->getNumSteps() > 1)
    {
        // One step is 1/(steps-1); e.g. 5 steps on a 0–1 range give 0.25, so 0.5 plus a notch up
        // becomes 0.75, while 1.0 plus a notch wraps to the minimum.
        const auto interval = 1.0 / (parameter->getNumSteps() - 1);
        auto delta = wheel.deltaY > 0 ? interval : -interval;
        if (wheel.isReversed)
            delta = -delta;

        auto v = std::round ((getValue() + delta) / interval) * interval;
        if (v > getMaximum())
            v = getMinimum();
        else if (v < getMinimum())
            v = getMaximum();

        // A step is a whole gesture, as JUCE's own wheel handling makes one.
        const juce::Slider::ScopedDragNotification gesture (*this);
        setValue (v, juce::sendNotificationSync);
        labelShowsValue();
    }
    else
    {
        juce::Slider::mouseWheelMove (e, wheel);
    }

    if (popupMode == 1)
    {
        showPopupDisplay (false);
        if (hadPopup && popupDisplay != nullptr)
            popupDisplay->startTimer (500);
    }
    else if (popupMode == 2)
    {
        if (menuEnabled && editValueBubble != nullptr)
            hideEditValueBubble (150, false);

        showBubbleKnob (false);
        if (hadBubble && bubbleKnob != nullptr)
            bubbleKnob->startTimer (600);
    }
}

void CorvelKnob::mouseEnter (const juce::MouseEvent&)
{
    // Hovering in mode 0 starts the label's polling after 200 ms, which switches it to the value.
    if (popupMode == 0)
        startTimer (0, 200);

    if (bubbleOnHover)
    {
        if (menuEnabled && editValueBubble != nullptr)
            hideEditValueBubble (250, false);

        showBubbleKnob (true);
    }
}

void CorvelKnob::mouseExit (const juce::MouseEvent&)
{
    switch (popupMode)
    {
        case 0:
            // Leaving starts the return to the name after 450 ms, unless the label is being
            // edited.
            if (! valueLabel.isBeingEdited())
                startTimer (0, 450);
            break;
        case 1:
            if (popupDisplay != nullptr)
                popupDisplay->startTimer (500);
            break;
        case 2:
            if (bubbleKnob == nullptr)
                break;

            if (bubbleOnHover)
            {
                // A hover bubble fades out at once over 20 ms instead of waiting for its timer.
                bubbleKnob->stopTimer();
                if (bubbleKnob->getAlpha() > 0.0f)
                {
                    if (bubbleKnob->isShowing())
                        bubbleKnob->animator.animateComponent (bubbleKnob.get(), bubbleKnob->getBounds(), 0.0f, 20, true, 1.0, 1.0);
                    bubbleKnob->setVisible (false);
                    bubbleKnob->setAlpha (0.0f);
                }
            }
            else
            {
                bubbleKnob->startTimer (500);
            }
            break;
        default:
            break;
    }
}

} // namespace corvel
