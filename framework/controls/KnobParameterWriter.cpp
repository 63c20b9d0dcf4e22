/*
 * Turns slider notifications from CorvelKnob sliders into parameter writes that the host sees
 * inside change gestures. sliderDragStarted opens a gesture on each target and records it in a
 * per-slider Drag entry, sliderValueChanged writes each target that differs, and sliderDragEnded
 * or endAllGestures ends the recorded gestures and drops the entry. Outside a drag, each write
 * gets a begin/end pair of its own. The depth field makes nested drag starts count as one drag.
 */
#include "framework/controls/KnobParameterWriter.h"

#include "framework/controls/CorvelKnob.h"

#include <cmath>

namespace corvel
{
KnobParameterWriter::~KnobParameterWriter()
{
    // Any gesture a drag left open is ended here, so the host is not left inside one.
    endAllGestures();
}

bool KnobParameterWriter::isShiftHeld() noexcept
{
    return juce::ModifierKeys::currentModifiers.isShiftDown();
}

juce::AudioProcessorParameter* KnobParameterWriter::parameterOf (juce::Slider* slider)
{
    if (auto* knob = dynamic_cast<CorvelKnob*> (slider))
        return knob->parameter;

    return nullptr;
}

juce::Array<juce::AudioProcessorParameter*> KnobParameterWriter::targetsFor (juce::AudioProcessorParameter* p) const
{
    juce::Array<juce::AudioProcessorParameter*> targets;

    // Shift is read on every call, so the set of targets can change mid-drag; p is added last, so
    // it is always a target exactly once, even when the finder leaves it out or repeats members.
    if (isShiftHeld() && groupFinder)
        for (auto* member : groupFinder (p))
            if (member != nullptr)
                targets.addIfNotAlreadyThere (member);

    targets.addIfNotAlreadyThere (p);
    return targets;
}

bool KnobParameterWriter::writeInGesture (juce::AudioProcessorParameter* p, float value)
{
    if (p == nullptr || ! std::isfinite (value))
        return false;

    const auto clamped = juce::jlimit (0.0f, 1.0f, value);
    // For example, 1.7 clamps to 1.0; a parameter already at exactly 1.0 gets no gesture and the
    // call returns false.
    if (p->getValue() == clamped)
        return false;

    p->beginChangeGesture();
    p->setValueNotifyingHost (clamped);
    p->endChangeGesture();
    return true;
}

void KnobParameterWriter::write (juce::AudioProcessorParameter* p, float value)
{
    // This neither clamps nor checks for null; every caller passes a target and a value already
    // clamped to 0..1.
    if (p->getValue() != value)
        p->setValueNotifyingHost (value);
}

void KnobParameterWriter::sliderValueChanged (juce::Slider* slider)
{
    auto* p = parameterOf (slider);
    const auto raw = slider->getValue();

    if (p == nullptr || ! std::isfinite (raw))
        return;

    const auto value = (float) juce::jlimit (0.0, 1.0, raw);
    auto found = drags.find (slider);

    for (auto* target : targetsFor (p))
    {
        if (target->getValue() == value)
            continue;

        // During a drag, a target that shift added after the drag began gets its gesture opened
        // here and recorded, so sliderDragEnded ends it exactly once.
        if (found != drags.end() && found->second.depth > 0)
        {
            if (! found->second.open.contains (target))
            {
                target->beginChangeGesture();
                found->second.open.add (target);
            }

            write (target, value);
        }
        else
        {
            target->beginChangeGesture();
            write (target, value);
            target->endChangeGesture();
        }
    }
}

void KnobParameterWriter::sliderDragStarted (juce::Slider* slider)
{
    auto* p = parameterOf (slider);

    if (p == nullptr)
        return;

    auto& drag = drags[slider];

    // Post-increment: the first start sees 0 and opens gestures; a nested start takes depth from 1
    // to 2 and returns.
    if (drag.depth++ > 0)
        return;

    for (auto* target : targetsFor (p))
    {
        target->beginChangeGesture();
        drag.open.add (target);
    }
}

void KnobParameterWriter::sliderDragEnded (juce::Slider* slider)
{
    auto found = drags.find (slider);

    // Pre-decrement: a nested end takes depth from 2 to 1 and returns, and only the outermost end
    // closes the gestures; an end with no recorded start is ignored.
    if (found == drags.end() || --found->second.depth > 0)
        return;

    for (auto* target : found->second.open)
        target->endChangeGesture();

    drags.erase (found);
}

void KnobParameterWriter::endAllGestures()
{
    for (auto& [slider, drag] : drags)
        for (auto* target : drag.open)
            target->endChangeGesture();

    drags.clear();
}
} // namespace corvel
