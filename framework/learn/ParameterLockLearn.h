#pragma once

// framework/learn: MIDI Learn and Parameter Lock as the controls' right-click menus offer them, and
// the two lists the plug-in keeps for them (MidiLearnTarget, LockedParameterList). The top room:
// built on framework/controls.

#include "framework/learn/LockedParameterList.h"
#include "framework/learn/MidiLearnTarget.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace corvel
{
class CorvelKnob;
class CorvelButton;

/**
    Carries the knobs' and parameter buttons' menu choices into the plug-in: its locked-parameter
    list and its MIDI-learn map, which the plug-in passes in through their interfaces. The plug-in window registers its controls once and hands every
    action string it receives to handleAction().

    Action strings carry no sender, so the controls' own state tells which one acted: the menu has
    already set the chosen control's lock flag or learn state when the string arrives, and it is
    compared with the state this object last showed on the control. Call refreshLearnState() once
    after the controls are registered, so that they show the map's state.

    - "LockParameterUpdate": the list is rebuilt from every lockable and locked control (names as
      getName (50) gives them).
    - "LockParameterAll" / "unLockParameterAll": every control is locked or unlocked, then the list
      is rebuilt.
    - "midiLearning": the control now in learn state 1 whose parameter is not armed yet becomes the
      map's learning index (a learn that was armed for another control is dropped).
    - "midiLearnCancel": an armed control back in state 0 disarms the map.
    - "removeMidiLearned": a control back in state 0 whose parameter still has a controller loses it,
      and the MIDI-learn file is rewritten.
    Afterwards every control shows the map's state (1 while armed, 2 with the controller number,
    0 otherwise). refreshLearnState() does the same after the audio thread completed a learn. As a
    control's menu opens, the map first takes up what other instances stored in the file.

    Threads: message thread only. The map's learning index and tables are atomics that the audio
    thread reads and completes.
*/
class ParameterLockLearn
{
public:
    ParameterLockLearn (LockedParameterList& lockedList, MidiLearnTarget& learnMap, juce::File learnFile);
    /** Must go before the controls it was given. */
    ~ParameterLockLearn();

    void addControl (CorvelKnob* knob);
    void addControl (CorvelButton* button);

    /** True when the string was one of the controls' action strings. */
    bool handleAction (const juce::String& action);

    /** Locks every control whose parameter name is in the plug-in's list. */
    void applyProcessorLocks();

    /** Rebuilds the plug-in's list from the controls' flags. */
    void rebuildLockedList();

    void setAllLocked (bool shouldBeLocked);

    /** Shows the map's state on every control, the file's changes by other instances taken up. */
    void refreshLearnState();

    /** What a control's menu calls as it opens: the map takes up what other instances stored in
        the file since, and the controls show it. */
    void takeUpStoredLearns();

    /** For a periodic refresh: shows the map's state on the controls where it changed (a learn the
        audio thread completed), leaving alone a control whose menu choice has not reached
        handleAction yet (action strings arrive asynchronously) and those that show it already. */
    void followMap();

private:
    struct Control
    {
        CorvelKnob* knob = nullptr;
        CorvelButton* button = nullptr;
        int shownState = 0;   // the learn state this object last gave the control
        int shownController = -1;

        juce::AudioProcessorParameter* parameter() const;
        bool isLockable() const;
        bool isLocked() const;
        void setLocked (bool) const;
        int learnState() const;
        void showLearnState (int state, int controller);
    };

    int indexOf (juce::AudioProcessorParameter* p) const;
    void armLearn();
    void cancelLearn();
    void removeLearned();
    void showMapState (bool keepPendingChoices);

    LockedParameterList& lockedList;
    MidiLearnTarget& learnMap;
    juce::File learnFile;
    std::vector<Control> controls;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterLockLearn)
};
} // namespace corvel
