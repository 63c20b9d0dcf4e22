#include "editor/MenuClickShield.h"

MenuClickShield::MenuClickShield()
{
    setInterceptsMouseClicks (true, false);
    setWantsKeyboardFocus (false);
}

void MenuClickShield::cover()
{
    if (auto* parent = getParentComponent())
        setBounds (parent->getLocalBounds());

    setVisible (true);
    toFront (false);
}

void MenuClickShield::uncover()
{
    setVisible (false);
}

void MenuClickShield::mouseUp (const juce::MouseEvent&)
{
    // The click that closed the menu is over; the menu's answer may still be on its way.
    uncover();
}
