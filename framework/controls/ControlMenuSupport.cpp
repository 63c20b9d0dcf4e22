/*
 * Holds the right-click menu logic that knobs and buttons share. A press's modifiers go through
 * withHandedness, then isMenuClick decides whether the menu opens. addLockItems and addLearnItems
 * fill the menu, and applySharedItem carries out the chosen item, or returns false so the control
 * handles it. The learn state stays in the control and is passed by reference, so the next menu
 * shows the items for the state the last choice left.
 */
#include "framework/controls/ControlMenuSupport.h"

#include "BinaryData.h"

namespace corvel::controlmenu
{
juce::ModifierKeys withHandedness (juce::ModifierKeys mods, bool leftHandedMouse) noexcept
{
    if (! leftHandedMouse)
        return mods;

    auto flags = mods.getRawFlags();

    // Only the two button bits change; ctrl, shift and the other flags pass through, so a
    // left-handed ctrl press still opens the menu. A press with both buttons comes out as a left
    // press alone.
    if ((flags & juce::ModifierKeys::rightButtonModifier) != 0)
        flags = (flags & ~juce::ModifierKeys::rightButtonModifier) | juce::ModifierKeys::leftButtonModifier;
    else
        flags = (flags & ~juce::ModifierKeys::leftButtonModifier) | juce::ModifierKeys::rightButtonModifier;

    return juce::ModifierKeys (flags);
}

bool isMenuClick (juce::ModifierKeys swappedMods) noexcept
{
    return swappedMods.isRightButtonDown() || swappedMods.isCtrlDown();
}

juce::String removeLearnedText (int controller)
{
    return "Remove CC(" + juce::String (controller) + ")";
}

std::unique_ptr<juce::Drawable> makeLockIcon (bool closed, juce::Colour colour)
{
    auto icon = closed ? juce::Drawable::createFromImageData (BinaryData::locksolid_svg, (size_t) BinaryData::locksolid_svgSize)
                       : juce::Drawable::createFromImageData (BinaryData::unlocksolid_svg, (size_t) BinaryData::unlocksolid_svgSize);

    // Decoding can fail and give null; then no recolouring is tried and null is returned.
    // Otherwise the icon's black is drawn in the given colour.
    if (icon != nullptr)
        icon->replaceColour (juce::Colours::black, colour);

    return icon;
}

juce::Image lockBadgeImage()
{
    // Every knob and button shows it: decoded once and shared (nobody draws into it).
    return juce::ImageCache::getFromMemory (BinaryData::lock_png, BinaryData::lock_pngSize);
}

void addLockItems (juce::PopupMenu& menu, bool locked, juce::Colour iconColour)
{
    if (locked)
        menu.addItem (unlockItem, "Unlock", true, false, makeLockIcon (true, iconColour));
    else
        menu.addItem (lockItem, "Lock", true, false, makeLockIcon (false, iconColour));

    menu.addSeparator();
    menu.addItem (lockAllItem, "Lock All");
    menu.addItem (unlockAllItem, "Unlock All");
}

void addLearnItems (juce::PopupMenu& menu, int learnState, int controller)
{
    // State 1 shows a greyed "Learning..." item with "Stop Learning" below it; any state other
    // than 0, 1 or 2 adds nothing.
    switch (learnState)
    {
        case 0:
            menu.addItem (learnItem, "Learn...");
            break;
        case 1:
            menu.addItem (learnItem, "Learning...", false);
            menu.addItem (stopLearningItem, "Stop Learning");
            break;
        case 2:
            menu.addItem (removeLearnedItem, removeLearnedText (controller));
            break;
        default:
            break;
    }
}
bool applySharedItem (int item, int& learnState, juce::ActionBroadcaster& control)
{
    switch (item)
    {
        case lockAllItem:       control.sendActionMessage (lockParameterAll); return true;
        case unlockAllItem:     control.sendActionMessage (unlockParameterAll); return true;
        // Learn sets the state to 1, and stopping or removing sets it back to 0, so the next menu
        // matches.
        case learnItem:         learnState = 1; control.sendActionMessage (midiLearning); return true;
        case stopLearningItem:  learnState = 0; control.sendActionMessage (midiLearnCancel); return true;
        case removeLearnedItem: learnState = 0; control.sendActionMessage (removeMidiLearned); return true;
        default:                return false;
    }
}
} // namespace corvel::controlmenu
