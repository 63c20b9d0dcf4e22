#include "framework/desktop/MenuClickShield.h"

namespace corvel
{
MenuClickShield::MenuClickShield()
{
    setInterceptsMouseClicks (true, false);
    setWantsKeyboardFocus (false);
    setAccessible (false);
    // Above the window's other always-on-top children too (its overlays); menus, which come to
    // the front after it, still lie above it.
    setAlwaysOnTop (true);
}

MenuClickShield::~MenuClickShield()
{
    for (auto* menu : openMenus)
        menu->removeComponentListener (this);
}

MenuClickShield* MenuClickShield::shieldOf (const juce::Component& window)
{
    for (auto* child : window.getChildren())
        if (auto* shield = dynamic_cast<MenuClickShield*> (child))
            return shield;
    return nullptr;
}

juce::Component* MenuClickShield::parentForMenu (const juce::PopupMenu::Options& options)
{
    // A sub-menu names its parent menu's window as its parent, which finds the same window.
    const juce::Component* from = options.getParentComponent();
    if (from == nullptr)
        from = options.getTargetComponent();
    if (from == nullptr)
        from = juce::Component::getCurrentlyFocusedComponent();

    for (auto* c = from; c != nullptr; c = c->getParentComponent())
        if (shieldOf (*c) != nullptr)
            return const_cast<juce::Component*> (c);

    return nullptr;
}

void MenuClickShield::menuWindowOpened (juce::Component& menuWindow)
{
    if (auto* window = menuWindow.getParentComponent())
        if (auto* shield = shieldOf (*window))
            shield->cover (menuWindow);
}

void MenuClickShield::cover (juce::Component& menuWindow)
{
    if (openMenus.contains (&menuWindow))
        return;

    openMenus.add (&menuWindow);
    menuWindow.addComponentListener (this);

    if (auto* window = getParentComponent())
        setBounds (window->getLocalBounds());

    // In front of everything but the menu: JUCE brings a new menu window to the front once it
    // has built it, after this.
    if (! isVisible())
    {
        setVisible (true);
        toFront (false);
    }
}

void MenuClickShield::uncoverWhenDone()
{
    // A closing click's drag and release still belong to the shield.
    if (openMenus.isEmpty() && ! isMouseButtonDown())
        setVisible (false);
}

void MenuClickShield::componentBeingDeleted (juce::Component& menuWindow)
{
    // A closed menu's window is hidden at once but deleted only after the event that closed it
    // has been handled; leaving then, the shield has surely taken that event's press.
    openMenus.removeFirstMatchingValue (&menuWindow);
    uncoverWhenDone();
}

void MenuClickShield::mouseUp (const juce::MouseEvent&)
{
    uncoverWhenDone();
}
} // namespace corvel
