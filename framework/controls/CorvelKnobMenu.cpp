/*
 * Builds and handles the knob's right-click menu. updatePopupMenu rebuilds the menu from scratch
 * on each call, with an edit item, a MIDI learn submenu and a lock submenu, each present only when
 * its flag is on. showPopupMenu shows it asynchronously, and the static menuItemChosen forwards
 * the result to the knob, skipping it if the knob has been deleted meanwhile.
 */
#include "framework/controls/CorvelKnob.h"

#include "framework/controls/ControlMenuSupport.h"

namespace corvel
{
//==============================================================================
// The menu.

void CorvelKnob::updatePopupMenu()
{
    popupMenu.clear();

    if (menuEnabled)
    {
        popupMenu.addItem (controlmenu::editValueItem, "Edit Value");

        if (learnable || lockable)
            popupMenu.addSeparator();
    }

    if (learnable)
    {
        juce::PopupMenu learnMenu;
        controlmenu::addLearnItems (learnMenu, midiLearnState, midiLearnCC);
        popupMenu.addSubMenu ("MIDI Learn", learnMenu, true);
        popupMenu.addSeparator();
    }

    if (lockable)
    {
        juce::PopupMenu lockMenu;
        controlmenu::addLockItems (lockMenu, locked, findColour (juce::Label::textColourId));
        popupMenu.addSubMenu ("Parameter Lock", lockMenu, true);
    }
}

void CorvelKnob::showPopupMenu()
{
    // onMenuOpening runs before the rebuild, so it can change flags that shape the menu.
    if (onMenuOpening)
        onMenuOpening();

    updatePopupMenu();
    popupMenu.showMenuAsync (juce::PopupMenu::Options()
                                 .withTargetComponent (getMenuTarget())
                                 .withMousePosition()
                                 .withStandardItemHeight (24),
                             juce::ModalCallbackFunction::forComponent (menuItemChosen, this));
}

void CorvelKnob::menuItemChosen (int result, CorvelKnob* knob)
{
    if (knob != nullptr)
        knob->menuItemChosen (result);
}

void CorvelKnob::menuItemChosen (int result)
{
    using namespace controlmenu;

    switch (result)
    {
        case editValueItem:
            showEditValueBubble();
            break;
        case lockItem:
        case unlockItem:
            // Lock and unlock share a branch, and the chosen id sets locked.
            locked = result == lockItem;
            if (lockable)
                lockIcon.setVisible (locked);
            applyLockIconVisibility();
            if (lockTracking)
                trackedLocked = locked;
            // Listeners get lockParameterUpdate after the badge and tracked state are updated.
            sendActionMessage (lockParameterUpdate);
            break;
        default:
            // Any other id, learn items included, goes to the shared handler along with the learn
            // state.
            applySharedItem (result, midiLearnState, *this);
            break;
    }
}

juce::Component* CorvelKnob::getMenuTarget()
{
    // Falls back to the knob itself when the grandparent option is off or either ancestor is
    // missing.
    if (menuTargetIsGrandparent)
        if (auto* parent = getParentComponent())
            if (auto* grandparent = parent->getParentComponent())
                return grandparent;

    return this;
}

bool CorvelKnob::wantsMenu (juce::ModifierKeys mods) const
{
    // A menu click counts only when at least one menu feature is enabled.
    return controlmenu::isMenuClick (mods) && (menuEnabled || lockable || lockTracking || learnable);
}

void CorvelKnob::setLearnedController (int cc)
{
    // An unchanged cc returns without rebuilding; otherwise -1 sets the learn state to 0 and any
    // other cc sets it to 2.
    if (cc == midiLearnCC)
        return;

    midiLearnCC = cc;
    midiLearnState = cc == -1 ? 0 : 2;
    updatePopupMenu();
}

void CorvelKnob::setMidiLearnEnabled (bool enabled)
{
    // Only disabling has an effect; enabling leaves the state as it is.
    if (! enabled)
        midiLearnState = 0;
}
} // namespace corvel
