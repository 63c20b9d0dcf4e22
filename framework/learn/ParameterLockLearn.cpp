/*
 * Carries the menu choices of registered knobs and buttons into the plug-in's locked-parameter
 * list and MIDI-learn map, and writes the map's state back onto the controls. Each Control entry
 * holds either a knob or a button, and its helpers forward to whichever one it holds. An action
 * string does not say which control sent it, so handleAction's learn branches find the control
 * whose learnState() now differs from shownState, the state last written by showLearnState.
 * showMapState then writes the map's state to the controls and records it in shownState, so the
 * next choice can be told apart.
 */
#include "framework/learn/ParameterLockLearn.h"

#include "framework/controls/ControlMenuSupport.h"
#include "framework/controls/CorvelButton.h"
#include "framework/controls/CorvelKnob.h"

namespace corvel
{
juce::AudioProcessorParameter* ParameterLockLearn::Control::parameter() const
{
    // addControl only stores entries with exactly one non-null pointer, so a null knob means the
    // button is set.
    return knob != nullptr ? knob->parameter : button->parameter;
}

bool ParameterLockLearn::Control::isLockable() const  { return knob != nullptr ? knob->lockable : button->lockable; }
bool ParameterLockLearn::Control::isLocked() const    { return knob != nullptr ? knob->locked : button->locked; }
int ParameterLockLearn::Control::learnState() const   { return knob != nullptr ? knob->midiLearnState : button->midiLearnState; }

void ParameterLockLearn::Control::setLocked (bool shouldBeLocked) const
{
    if (knob != nullptr)
        knob->setLocked (shouldBeLocked);
    else
        button->setLocked (shouldBeLocked);
}

void ParameterLockLearn::Control::showLearnState (int state, int controller)
{
    // Remembered so that a later menu change shows up as learnState() differing from shownState.
    shownState = state;
    shownController = controller;

    if (knob != nullptr)
    {
        knob->midiLearnState = state;
        knob->midiLearnCC = controller;
        knob->updatePopupMenu();
    }
    else
    {
        button->midiLearnState = state;
        button->midiLearnCC = controller;
        button->updatePopupMenu();
    }
}

//==============================================================================
ParameterLockLearn::ParameterLockLearn (LockedParameterList& list, MidiLearnTarget& map, juce::File file)
    : lockedList (list), learnMap (map), learnFile (std::move (file))
{
}

ParameterLockLearn::~ParameterLockLearn()
{
    // The callbacks capture this, so they are cleared before the object goes; the controls must
    // still exist here.
    for (auto& c : controls)
        (c.knob != nullptr ? c.knob->onMenuOpening : c.button->onMenuOpening) = nullptr;
}

void ParameterLockLearn::addControl (CorvelKnob* knob)
{
    if (knob != nullptr)
    {
        // shownState starts at the control's present state, so no choice looks pending before the
        // first refresh.
        controls.push_back ({ knob, nullptr, knob->midiLearnState });
        knob->onMenuOpening = [this] { takeUpStoredLearns(); };
    }
}

void ParameterLockLearn::addControl (CorvelButton* button)
{
    if (button != nullptr)
    {
        controls.push_back ({ nullptr, button, button->midiLearnState });
        button->onMenuOpening = [this] { takeUpStoredLearns(); };
    }
}

void ParameterLockLearn::takeUpStoredLearns()
{
    // Another instance may have learned or removed a controller since: the menu shows the file's map.
    learnMap.takeUpFile (learnFile);
    followMap();
}

int ParameterLockLearn::indexOf (juce::AudioProcessorParameter* p) const
{
    if (p == nullptr)
        return -1;

    const auto index = p->getParameterIndex();
    // A parameter outside the map's range gives -1, which makes every learn action and
    // showMapState skip that control.
    return index >= 0 && index < learnMap.getLearnableParameterCount() ? index : -1;
}

bool ParameterLockLearn::handleAction (const juce::String& action)
{
    using namespace controlmenu;

    if (action == lockParameterUpdate)
        rebuildLockedList();
    else if (action == lockParameterAll)
        setAllLocked (true);
    else if (action == unlockParameterAll)
        setAllLocked (false);
    else if (action == midiLearning)
        armLearn();
    else if (action == midiLearnCancel)
        cancelLearn();
    else if (action == removeMidiLearned)
        removeLearned();
    else
        return false;

    return true;
}

void ParameterLockLearn::rebuildLockedList()
{
    juce::StringArray names;

    for (const auto& c : controls)
        if (auto* p = c.parameter(); p != nullptr && c.isLockable() && c.isLocked())
            names.addIfNotAlreadyThere (p->getName (50));

    lockedList.setLockedParameters (names);
}

void ParameterLockLearn::setAllLocked (bool shouldBeLocked)
{
    for (const auto& c : controls)
        if (c.parameter() != nullptr && c.isLockable())
            c.setLocked (shouldBeLocked);

    // Rebuilt after the flags change, so the plug-in's list matches what the controls now show.
    rebuildLockedList();
}

void ParameterLockLearn::applyProcessorLocks()
{
    const auto names = lockedList.getLockedParameters();

    for (const auto& c : controls)
        if (auto* p = c.parameter(); p != nullptr && c.isLockable())
            c.setLocked (names.contains (p->getName (50)));
}

void ParameterLockLearn::armLearn()
{
    for (auto& c : controls)
    {
        const auto index = indexOf (c.parameter());

        // The menu has set this control to 1 while this object last showed something else, so this
        // is the control that asked to learn. Only the first such control is armed.
        if (index >= 0 && c.shownState != 1 && c.learnState() == 1)
        {
            // One learn at a time: arming another control drops the earlier request.
            learnMap.startLearning (index);
            break;
        }
    }

    refreshLearnState();
}

void ParameterLockLearn::cancelLearn()
{
    for (auto& c : controls)
    {
        const auto index = indexOf (c.parameter());

        // Only the request still pending is cancelled; a learn the audio thread completed stays.
        if (index >= 0 && c.shownState == 1 && c.learnState() == 0)
            learnMap.cancelLearning (index);
    }

    refreshLearnState();
}

void ParameterLockLearn::removeLearned()
{
    bool changed = false;

    for (auto& c : controls)
    {
        const auto index = indexOf (c.parameter());

        // A control last shown with a controller (2) that the menu has set back to 0.
        if (index >= 0 && c.shownState == 2 && c.learnState() == 0
            && learnMap.getLearnedController (index) >= 0)
        {
            learnMap.forgetController (index);
            changed = true;
        }
    }

    // The file is rewritten only when at least one controller was forgotten.
    if (changed)
        learnMap.saveToFile (learnFile);

    refreshLearnState();
}

void ParameterLockLearn::refreshLearnState()
{
    learnMap.takeUpFile (learnFile);
    // false: the action has just been handled, so every control, including one whose choice
    // differs from shownState, is overwritten with the map's state.
    showMapState (false);
}

void ParameterLockLearn::followMap()
{
    showMapState (true);
}

void ParameterLockLearn::showMapState (bool keepPendingChoices)
{
    const auto armed = learnMap.getLearningParameter();

    for (auto& c : controls)
    {
        const auto index = indexOf (c.parameter());
        if (index < 0)
            continue;

        // A control whose menu choice has not reached handleAction yet still differs from
        // shownState; overwriting it would hide that choice from the next action.
        if (keepPendingChoices && c.learnState() != c.shownState)
            continue;

        const auto controller = learnMap.getLearnedController (index);
        // For example, a parameter that is not armed and has controller 7 gets state 2, showing 7;
        // with controller -1 it gets state 0, showing -1.
        const auto state = index == armed ? 1 : controller >= 0 ? 2 : 0;
        const auto shownController = state == 0 ? -1 : controller;

        // Unchanged controls are left alone, so their popup menus are not rebuilt on every
        // periodic refresh.
        if (keepPendingChoices && state == c.shownState && shownController == c.shownController)
            continue;

        c.showLearnState (state, shownController);
    }
}
} // namespace corvel
