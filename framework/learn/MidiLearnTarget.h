#pragma once

#include <juce_core/juce_core.h>

namespace corvel
{
/**
    The plug-in's MIDI-learn map, as the controls' learn choices reach it. Parameters are named by
    their index, 0 to getLearnableParameterCount() - 1.

    Threads: the framework calls these on the message thread. A learn that was started completes
    on the audio thread, so the learning parameter and the controllers may change between calls.
*/
class MidiLearnTarget
{
public:
    virtual ~MidiLearnTarget() = default;

    virtual int getLearnableParameterCount() const = 0;

    /** The parameter waiting for its controller, or -1. */
    virtual int getLearningParameter() const = 0;

    /** The next controller moved goes to this parameter; a learn waiting for another is dropped. */
    virtual void startLearning (int parameterIndex) = 0;

    /** Drops the learn only while it still waits for this parameter: one the audio thread has
        completed meanwhile stays. */
    virtual void cancelLearning (int parameterIndex) = 0;

    /** The parameter's controller (0..127), or -1. */
    virtual int getLearnedController (int parameterIndex) const = 0;

    /** The parameter loses its controller. */
    virtual void forgetController (int parameterIndex) = 0;

    /** Stores the map's changes in the file; a failure (the old file stays) names the system's cause. */
    virtual juce::Result saveToFile (const juce::File& file) = 0;

    /** Takes up what other instances stored in the file since the map last read or wrote it. */
    virtual void takeUpFile (const juce::File& file) = 0;
};
} // namespace corvel
