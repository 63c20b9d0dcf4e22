#include "editor/TumbaloPluginWindow.h"

#include "processor/CorvelParameter.h"
#include "processor/TumbaloAudioProcessor.h"
#include "resources/PanelLayout.h"


namespace
{
constexpr int framesPerKnob = PanelLayout::framesPerStrip;
constexpr int rotaryDragBothWays = juce::Slider::RotaryHorizontalVerticalDrag;
constexpr juce::uint32 labelColour = 0xffb5bac0;

// Image-store slots of the body's buttons: pressed picture first, normal picture next.
constexpr int powerSlot = 22, playSlot = 24, muteSlot = 26, soloSlot = 28, randomizeSlot = 30, randomCycleSlot = 32, clearSlot = 34;

/** Parameter ID of the knob in image-store slot order (0..20): Volume, Pan, Pitch per instrument,
    then Drive, Reverb, Master Gain. */
int parameterIdOfKnob (int knobIndex)
{
    if (knobIndex < 18)
        return 4 * (knobIndex / 3) + knobIndex % 3;
    return 24 + (knobIndex - 18);
}

} // namespace

juce::String TumbaloPluginWindow::tempoText (int rateIndex, bool triplet)
{
    static const char* const rates[] { "BAR", "1/2", "1/4", "1/8", "1/16", "1/32" };
    const auto index = juce::jlimit (0, 5, rateIndex);
    // A bar has no triplet form.
    return juce::String ("Tempo: ") + rates[index] + (triplet && index > 0 ? "T" : "");
}

void TumbaloPluginWindow::initMainPanel()
{
    using namespace PanelLayout;

    initSequencerViews();

    addAndMakeVisible (powerButton);
    powerButton.setupWithParameter (nullptr, storeImage (powerSlot + 1), storeImage (powerSlot), powerX, powerY);
    powerButton.addListeners (this, nullptr);
    addAndMakeVisible (playButton);
    playButton.setupWithParameter (nullptr, storeImage (playSlot + 1), storeImage (playSlot), playX, playY);
    playButton.addListeners (this, nullptr);
    refreshSwitches();

    for (auto* label : { &patternLabel, &tempoLabel })
    {
        addAndMakeVisible (*label);
        label->setColour (juce::Label::textColourId, juce::Colour (labelColour));
        label->setJustificationType (juce::Justification::centred);
        label->setFont (juce::Font (14.0f, juce::Font::plain));
        label->setInterceptsMouseClicks (false, false);
    }
    patternLabel.setBounds (patternLabelX, menuLabelY, menuLabelWidth, menuLabelHeight);
    patternLabel.setText ("Patterns", juce::dontSendNotification);
    tempoLabel.setBounds (tempoLabelX, menuLabelY, menuLabelWidth, menuLabelHeight);
    tempoLabel.setText (tempoText (processor.currentRate, processor.stepperTriplet), juce::dontSendNotification);

    for (auto* hotSpot : { &patternMenuButton, &tempoMenuButton })
    {
        addAndMakeVisible (*hotSpot);
        hotSpot->addListener (this);
    }
    addChildComponent (menuClickShield);
    patternMenuButton.setBounds (patternHotSpotX, hotSpotY, hotSpotWidth, hotSpotHeight);
    patternMenuButton.setTooltip ("Sequencer Menu");
    tempoMenuButton.setBounds (tempoHotSpotX, hotSpotY, hotSpotWidth, hotSpotHeight);
    tempoMenuButton.setTooltip ("Tempo Values");

    setupTrackButtons();
    setupKnobs();
    applyLockState();

    startTimer (lockTimerId, lockTimerMs);
}

void TumbaloPluginWindow::setupTrackButtons()
{
    using namespace PanelLayout;

    struct Kind
    {
        std::array<corvel::CorvelButton, 6>& buttons;
        int x, slot;
        bool toggles;
        const char* tooltip;
    };

    const Kind kinds[] {
        { muteButtons, muteX, muteSlot, true, "Mute" },
        { soloButtons, soloX, soloSlot, true, "Solo" },
        { randomCycleButtons, randomCycleX, randomCycleSlot, true, "Randomize at every cycle" },
        { randomizeButtons, randomizeX, randomizeSlot, false, "Randomize" },
        { clearButtons, clearX, clearSlot, false, "Clear track" },
    };

    for (const auto& kind : kinds)
    {
        for (int track = 0; track < TumbaloAudioProcessor::numInstruments; ++track)
        {
            auto& button = kind.buttons[(size_t) track];
            // The maracas mute sits one pixel lower than its row.
            const auto y = trackButtonY[(size_t) track] + (&kind.buttons == &muteButtons && track == 5 ? 1 : 0);
            addAndMakeVisible (button);

            if (kind.toggles)
            {
                button.setupWithParameter (nullptr, storeImage (kind.slot + 1), storeImage (kind.slot), kind.x, y);
                button.addListeners (this, nullptr);
            }
            else
            {
                button.setup (storeImage (kind.slot + 1), storeImage (kind.slot), kind.x, y, this);
            }

            button.setTooltip (kind.tooltip);
        }
    }

    refreshSwitches();
}

void TumbaloPluginWindow::setupKnobs()
{
    // Instrument by instrument its Pan, Pitch and Volume knob, then Drive, Reverb, Master Gain.
    juce::Array<int> order;
    for (int instrument = 0; instrument < TumbaloAudioProcessor::numInstruments; ++instrument)
        order.addArray ({ 3 * instrument + 1, 3 * instrument + 2, 3 * instrument });
    order.addArray ({ 18, 19, 20 });

    for (const auto index : order)
    {
        auto& knob = parameterKnobs[(size_t) index];
        const auto& place = PanelLayout::knobs[(size_t) index];
        knobs.add (&knob);
        addAndMakeVisible (knob);
        knob.setup (parameter (parameterIdOfKnob (index)), storeImage (index + 1), framesPerKnob, place.x, place.y, rotaryDragBothWays);

        // The value bubble stays against its own knob and off the painted captions and borders:
        // under a small pan knob (only the next knob's dial lies there; its L and R marks sit
        // beside it), else over the lower part of the knob's own dial, above the pitch knobs'
        // -12 / +12 marks in the frame's bottom corners.
        if (place.kind == PanelLayout::KnobKind::pan)
        {
            knob.setBubblePlace (corvel::CorvelKnob::BubblePlace::belowKnob);
            knob.setBubbleOffset (0, -3);
        }
        else
        {
            knob.setBubblePlace (corvel::CorvelKnob::BubblePlace::overDialBottom);
            knob.setBubbleOffset (0, -7);
        }
    }

    for (auto* knob : knobs)
    {
        knob->setPopupDisplay (2, this);
        knob->addListeners (this, this);
        knob->setPopupPlacement (2);
        knob->setPopupAlpha (0.95f);
        knob->setLockable (true);
        // The badge sits on the upper-left of the dial, which is the knob's height across and
        // centred in its width: a wide pan knob has its L and R marks beside its small dial.
        const auto dialLeft = (knob->getWidth() - juce::jmin (knob->getWidth(), knob->getHeight())) / 2;
        knob->setLockIconPosition (juce::jmax (2, dialLeft - corvel::CorvelKnob::lockIconSize / 2 + 4), 2);
        knob->setLeftHandedMouse (processor.leftHandedMouse);
    }

    // Shift moves a whole row: the six Volume, Pan or Pitch parameters together.
    knobWriter.setGroupFinder ([this] (juce::AudioProcessorParameter* p)
    {
        juce::Array<juce::AudioProcessorParameter*> group;
        const auto id = p != nullptr ? p->getParameterIndex() : -1;
        if (id < 0 || id >= 24 || id % 4 == 3)
        {
            group.add (p);
            return group;
        }

        for (int instrument = 0; instrument < TumbaloAudioProcessor::numInstruments; ++instrument)
            group.add (parameter (4 * instrument + id % 4));
        return group;
    });
}

void TumbaloPluginWindow::applyLockState()
{
    lockLearn = std::make_unique<corvel::ParameterLockLearn> (processor, processor.midiLearn, processor.midiLearnFile());
    for (auto* knob : knobs)
    {
        knob->learnable = true;
        lockLearn->addControl (knob);
    }

    for (auto* button : parameterButtons)
    {
        button->setLockable (true);
        button->learnable = true;
        lockLearn->addControl (button);
    }

    // The bypass is never locked by the user, and no preset ever changes it.
    bypassButton.setLockable (false);

    lockLearn->refreshLearnState();
    for (auto* button : parameterButtons)
        button->updatePopupMenu();

    applyStoredLocksToControls();

    for (auto* knob : knobs)
        knob->setLeftHandedMouse (processor.leftHandedMouse);
    for (auto* button : parameterButtons)
        button->leftHandedMouse = processor.leftHandedMouse;
}

void TumbaloPluginWindow::applyStoredLocksToControls()
{
    // Names compare exactly, blanks included; controls whose names are not listed keep their state.
    const auto locked = processor.getLockedParameters();

    for (auto* knob : knobs)
        if (knob->parameter != nullptr && locked.contains (knob->parameter->getName (50)))
            knob->setLocked (true);

    for (auto* button : parameterButtons)
        if (button->parameter != nullptr && locked.contains (button->parameter->getName (50)))
            button->setLocked (true);
}
