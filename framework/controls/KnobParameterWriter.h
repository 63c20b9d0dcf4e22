#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>

namespace corvel
{
/**
    The owner's side of a knob: turns a corvel::CorvelKnob's slider notifications into parameter
    writes that hosts record correctly. The plug-in window can be the knobs' slider listener itself
    and forward the three calls here.

    - Every write is setValueNotifyingHost inside a beginChangeGesture / endChangeGesture pair on the
      parameter written; a write that arrives outside a drag gets a pair of its own.
    - With shift held (juce::ModifierKeys::currentModifiers), a value is written to every parameter
      of the knob's group (see setGroupFinder); each of them gets its gesture opened when first
      written and closed when the drag ends, so pressing or releasing shift mid-drag never leaves
      a gesture open or ends one twice.
    - Values are clamped to 0..1 (a value that is not finite is dropped), and a parameter that
      already holds the value is not written again.
    - Nested drag notifications (JUCE sends one for a double-click inside a press) count as one.

    Threads: message thread only.
*/
class KnobParameterWriter : public juce::Slider::Listener
{
public:
    /** The parameters that shift moves together with p (p included). */
    using GroupFinder = std::function<juce::Array<juce::AudioProcessorParameter*> (juce::AudioProcessorParameter* p)>;

    KnobParameterWriter() = default;
    ~KnobParameterWriter() override;

    void setGroupFinder (GroupFinder finder) { groupFinder = std::move (finder); }

    void sliderValueChanged (juce::Slider* slider) override;
    void sliderDragStarted (juce::Slider* slider) override;
    void sliderDragEnded (juce::Slider* slider) override;

    /** Closes every open gesture (the window is going away mid-drag). */
    void endAllGestures();

    static bool isShiftHeld() noexcept;

    /** One write inside a gesture of its own, as a button click or a typed value makes it: the value
        is clamped to 0..1 and nothing is sent when it is not finite or the parameter already holds
        it. True when the parameter was written. */
    static bool writeInGesture (juce::AudioProcessorParameter* p, float value);

private:
    struct Drag
    {
        int depth = 0;
        juce::Array<juce::AudioProcessorParameter*> open;
    };

    static juce::AudioProcessorParameter* parameterOf (juce::Slider* slider);
    juce::Array<juce::AudioProcessorParameter*> targetsFor (juce::AudioProcessorParameter* p) const;
    static void write (juce::AudioProcessorParameter* p, float value);

    GroupFinder groupFinder;
    std::map<juce::Slider*, Drag> drags;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KnobParameterWriter)
};
} // namespace corvel
