#include "editor/TumbaloPluginWindow.h"

#include "processor/CorvelParameter.h"
#include "processor/TumbaloAudioProcessor.h"

namespace
{
template <typename Buttons>
int indexIn (const Buttons& buttons, const juce::Button* button)
{
    for (size_t i = 0; i < buttons.size(); ++i)
        if (&buttons[i] == button)
            return (int) i;
    return -1;
}

void setGestured (juce::AudioProcessorParameter* p, float value)
{
    if (p == nullptr)
        return;

    p->beginChangeGesture();
    p->setValueNotifyingHost (value);
    p->endChangeGesture();
}
} // namespace

//==============================================================================
void TumbaloPluginWindow::sliderValueChanged (juce::Slider* slider)
{
    knobWriter.sliderValueChanged (slider);
}

void TumbaloPluginWindow::sliderDragStarted (juce::Slider* slider)
{
    knobWriter.sliderDragStarted (slider);
}

void TumbaloPluginWindow::sliderDragEnded (juce::Slider* slider)
{
    knobWriter.sliderDragEnded (slider);
}

//==============================================================================
void TumbaloPluginWindow::buttonClicked (juce::Button* button)
{
    const bool on = button->getToggleState();

    if (button == &powerButton)
    {
        processor.sequencerPower = on;
        processor.notifyHostOfStateChange();
        return;
    }

    if (button == &playButton)
    {
        processor.sequencerRunning = on;
        processor.freeRunning = true;
        processor.startedByKey = false;
        if (processor.arpReset)
            processor.arpeggiator.reset();
        if (on)
        {
            processor.sequencerPower = true;
            powerButton.setToggleState (true, juce::dontSendNotification);
        }
        return;
    }

    if (const auto track = indexIn (soloButtons, button); track >= 0)
    {
        processor.solo.setSoloed (track, on);
        refreshSwitches();
        return;
    }

    if (const auto track = indexIn (muteButtons, button); track >= 0)
    {
        // During a solo a mute button says whether its track is heard in the solo, and muting a
        // soloed track ends its solo. The click is the user's Mute all the same: it is what plays
        // once the last solo ends.
        if (on && processor.solo.isSoloed (track))
            processor.solo.setSoloed (track, false);
        else
            processor.solo.setHeard (track, ! on);

        if (auto* mute = parameter (4 * track + 3))
            mute->setValueNotifyingHost (on ? 1.0f : 0.0f);

        refreshSwitches();
        return;
    }

    if (const auto track = indexIn (randomCycleButtons, button); track >= 0)
    {
        processor.arpeggiator.randomTrack[(size_t) track] = on;
        processor.notifyHostOfStateChange();
        return;
    }

    if (parameterButtons.contains (static_cast<corvel::CorvelButton*> (button)))
    {
        auto* parameterButton = static_cast<corvel::CorvelButton*> (button);
        setGestured (parameterButton->parameter, on ? 1.0f : 0.0f);
        return;
    }

    if (const auto track = indexIn (randomizeButtons, button); track >= 0)
    {
        sequencerWindow.randomizeTrack (track);
        return;
    }

    if (const auto track = indexIn (clearButtons, button); track >= 0)
    {
        sequencerWindow.clearTrack (track);
        return;
    }

    if (button == &patternMenuButton || button == &tempoMenuButton)
    {
        const bool isPatternMenu = button == &patternMenuButton;
        auto& menu = isPatternMenu ? patternMenus.patternMenu : patternMenus.tempoMenu;
        juce::Component::SafePointer<TumbaloPluginWindow> self (this);

        // Answers that arrive after the window has gone are dropped.
        menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (button),
                            [self, isPatternMenu] (int result)
                            {
                                if (self == nullptr || result == 0)
                                    return;
                                if (isPatternMenu)
                                    self->patternMenus.patternMenuItemChosen (result);
                                else
                                    self->patternMenus.tempoMenuItemChosen (result);
                            });
    }
}

//==============================================================================
void TumbaloPluginWindow::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &presetMenu)
    {
        const auto path = presetMenu.getCurrentPresetPath();
        if (path.isNotEmpty())
            processor.loadPresetFromFile (path);

        refreshControlsFromProcessor();
        return;
    }

    if (source == &sequencerWindow)
    {
        patternMenus.copyGridToPattern();
        return;
    }

    if (source == &stepsWindow)
    {
        patternMenus.applyStripStepCount();
        return;
    }

    if (source == &dragDropMidi)
    {
        dragDropMidi.setExportResult (processor.exportPatternToMidiFile());
        refreshSwitches();
        return;
    }

    if (source == &processor)
    {
        // A state, preset or pattern applied behind the editor's back (host recall, paste, the
        // host's undo): everything it may have changed is shown at once.
        if (processor.patternChanged.exchange (false))
            refreshControlsFromProcessor();
    }
}

void TumbaloPluginWindow::refreshControlsFromProcessor()
{
    for (auto* knob : knobs)
        knob->updateFromParameter();
    for (auto* button : parameterButtons)
        button->updateFromParameter();

    refreshSwitches();
    patternMenus.showProcessorPattern();
    presetMenu.setCurrentPreset (processor.getCurrentPresetName(), false, false);
}

void TumbaloPluginWindow::refreshSwitches()
{
    // setToggleState repaints a button only when its state really changes.
    powerButton.setToggleState (processor.sequencerPower.load(), juce::dontSendNotification);
    playButton.setToggleState (processor.sequencerRunning.load(), juce::dontSendNotification);

    // The mute buttons show what plays: with a solo on, the solo's mix, whatever the Mute
    // parameters hold meanwhile.
    for (size_t track = 0; track < muteButtons.size(); ++track)
    {
        muteButtons[track].setToggleState (processor.isInstrumentSilenced (track), juce::dontSendNotification);
        soloButtons[track].setToggleState (processor.solo.isSoloed ((int) track), juce::dontSendNotification);
        randomCycleButtons[track].setToggleState (processor.arpeggiator.randomTrack[track].load(), juce::dontSendNotification);
    }
}

//==============================================================================
void TumbaloPluginWindow::actionListenerCallback (const juce::String& message)
{
    if (lockLearn != nullptr)
        lockLearn->handleAction (message);

    if (message == "LockParameterUpdate" || message == "LockParameterAll" || message == "unLockParameterAll")
        updateLockedParameters();
    else if (message == "SettingsUpdated")
        applySettingsWindow();
    else if (message == "SavePatternButtonClicked")
    {
        if (auto* window = patternNameWindow.getIfBuilt())
            savePatternNamed (window->getPatternName());
    }
}

void TumbaloPluginWindow::updateLockedParameters()
{
    juce::StringArray names;

    for (auto* knob : knobs)
        if (knob->parameter != nullptr && knob->lockable && knob->locked)
            names.add (knob->parameter->getName (50));

    // A button that cannot be locked by the user counts as locked: "Bypass" is always listed.
    for (auto* button : parameterButtons)
        if (button->parameter != nullptr && button->locked)
            names.add (button->parameter->getName (50));

    processor.setLockedParameters (names);
}

//==============================================================================
void TumbaloPluginWindow::timerCallback (int timerId)
{
    if (timerId == lockTimerId)
    {
        stopTimer (lockTimerId);
        applyStoredLocksToControls();
        return;
    }

    if (timerId == refreshTimerId)
        refreshTick();
}

void TumbaloPluginWindow::refreshTick()
{
    // Read before the refresh: a change notified while it runs keeps the refresh awake.
    const auto changes = processor.shownState.changes();
    ++numRefreshes;

    // The processor hands on nothing its audio thread flagged by itself while an editor is open:
    // a pattern the clock changed is shown from the next refresh.
    processor.handleAudioThreadRequests();

    // A learn the audio thread completed shows in the controls' menus.
    if (lockLearn != nullptr)
        lockLearn->followMap();

    patternMenus.refreshIndicator();
    refreshSwitches();
    bellButton.setToggleState (notificationWindow.isVisible(), juce::dontSendNotification);

    for (auto* knob : knobs)
        knob->updateFromParameter();
    for (auto* button : parameterButtons)
        button->updateFromParameter();

    const auto period = juce::jmax (10, processor.guiRefreshInterval);
    if (changes != refreshedAtChange)
    {
        // Something changed: more may follow (a host's automation, a drag, the playing step).
        refreshedAtChange = changes;
        if (! isTimerRunning (refreshTimerId))
            startTimer (refreshTimerId, period);
        return;
    }

    // Nothing new since the last refresh: sleep until the processor says otherwise.
    stopTimer (refreshTimerId);
    if (processor.shownState.isListening() && ! processor.shownState.sleepUnlessChangedSince (changes))
        startTimer (refreshTimerId, period);
}
