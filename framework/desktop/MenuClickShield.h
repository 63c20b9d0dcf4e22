#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace corvel
{
/**
    An invisible cover over a window while one of its pop-up menus is open, just below the menu.

    A click outside an open menu closes it, and JUCE then hands the same click on to whatever lies
    under the pointer: a step, a mute button, the power switch. With the shield in front, the
    closing click (and the drag and release that follow it) lands on the shield and does nothing
    else.

    A window takes part by owning one as a child. From then on every pop-up menu shown for a
    component inside it, whichever control shows it, opens inside that window (so it scales with
    it and is never cut to a smaller part of it), and the shield covers the window from the
    opening until the menu has gone and the press that closed it is over. Every look-and-feel of
    the plug-in routes its menus here (ShieldedMenus, below), so no control does anything of its
    own for it.

    Threads: message thread only.
*/
class MenuClickShield : public juce::Component,
                        private juce::ComponentListener
{
public:
    MenuClickShield();
    ~MenuClickShield() override;

    /** The window a menu with these options opens in: the nearest one owning a shield around the
        menu's parent, its target or, for a menu shown without either (a text field's own menu),
        the focused component; nullptr when there is none. */
    static juce::Component* parentForMenu (const juce::PopupMenu::Options& options);

    /** A menu window (a sub-menu's too) has been built: its parent's shield, if it has one, covers
        the parent until every menu window there has gone. */
    static void menuWindowOpened (juce::Component& menuWindow);

    /** True while the shield lies over its window. */
    bool isCovering() const noexcept { return isVisible(); }

    void mouseUp (const juce::MouseEvent&) override;

private:
    static MenuClickShield* shieldOf (const juce::Component& window);

    void cover (juce::Component& menuWindow);
    void uncoverWhenDone();
    void componentBeingDeleted (juce::Component&) override;

    juce::Array<juce::Component*> openMenus;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MenuClickShield)
};

/**
    A look-and-feel whose pop-up menus open inside their window, behind its MenuClickShield. A
    menu whose window has no shield opens inside its target's parent, so that it still scales with
    the editor and never becomes a window of its own on the host's desktop.
*/
template <typename LookAndFeelBase>
class ShieldedMenus : public LookAndFeelBase
{
public:
    using LookAndFeelBase::LookAndFeelBase;

    juce::Component* getParentComponentForMenuOptions (const juce::PopupMenu::Options& options) override
    {
        if (auto* window = MenuClickShield::parentForMenu (options))
            return window;

        if (auto* target = options.getTargetComponent())
            if (auto* parent = target->getParentComponent())
                return parent;

        return options.getParentComponent();
    }

    void preparePopupMenuWindow (juce::Component& menuWindow) override
    {
        LookAndFeelBase::preparePopupMenuWindow (menuWindow);
        MenuClickShield::menuWindowOpened (menuWindow);
    }
};
} // namespace corvel
