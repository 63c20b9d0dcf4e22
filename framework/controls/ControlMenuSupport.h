#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/**
    What the framework's knobs and buttons share about their right-click menu: which press opens
    it, the lock pictures and the item ids and action strings that the owner receives.

    Threads: message thread only.
*/
namespace corvel::controlmenu
{
// Item ids, the same on knobs and buttons.
enum ItemId
{
    lockItem = 1,
    unlockItem = 2,
    lockAllItem = 3,
    unlockAllItem = 4,
    learnItem = 5,
    stopLearningItem = 6,
    removeLearnedItem = 7,
    editValueItem = 8
};

// Action strings sent to the controls' action listeners.
inline constexpr const char* lockParameterUpdate = "LockParameterUpdate";
inline constexpr const char* lockParameterAll = "LockParameterAll";
inline constexpr const char* unlockParameterAll = "unLockParameterAll";
inline constexpr const char* midiLearning = "midiLearning";
inline constexpr const char* midiLearnCancel = "midiLearnCancel";
inline constexpr const char* removeMidiLearned = "removeMidiLearned";

/** The press's modifiers with the left-handed swap applied: a press with the right button counts
    as a left press, any other press as a right press. */
juce::ModifierKeys withHandedness (juce::ModifierKeys mods, bool leftHandedMouse) noexcept;

/** True when the (already swapped) modifiers ask for the menu: the right button, or ctrl with the
    left button. JUCE counts ctrl + click as a menu click only on macOS, so the ctrl rule is ours. */
bool isMenuClick (juce::ModifierKeys swappedMods) noexcept;

/** The "Remove CC" item text for a controller: Remove CC(74). */
juce::String removeLearnedText (int controller);

/** The closed (locked) or open padlock icon for a menu item, drawn in the given colour. */
std::unique_ptr<juce::Drawable> makeLockIcon (bool closed, juce::Colour colour);

/** The 13 x 13 lock badge that a locked control shows over its corner. */
juce::Image lockBadgeImage();

/** The "Parameter Lock" items (Lock or Unlock, a separator, Lock All, Unlock All). */
void addLockItems (juce::PopupMenu& menu, bool locked, juce::Colour iconColour);

/** The "MIDI Learn" items for a learn state (0 none, 1 learning, 2 learned). */
void addLearnItems (juce::PopupMenu& menu, int learnState, int controller);

/** Carries out the items that knobs and buttons handle alike (Lock All, Unlock All and the three
    learn items): updates the learn state and sends the item's action string. False for any other
    item, which the control handles itself. */
bool applySharedItem (int item, int& learnState, juce::ActionBroadcaster& control);
} // namespace corvel::controlmenu
