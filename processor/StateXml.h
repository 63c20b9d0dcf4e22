#pragma once

#include "processor/Arpeggiator.h"

#include <juce_core/juce_core.h>

#include <memory>

/**
    The pieces that the host state, preset files, pattern files and the clipboard text have in
    common: the step keys, the range-checked readers and the careful decoding of host chunks.
    Document files themselves are read and written through XmlDocumentFile.

    Everything read from outside (a host's chunk, a file, the clipboard) passes through these
    readers, so a damaged or hostile document can never put a value into the processor that the
    sequencer or the parameters cannot handle: numbers are checked to be numbers, non-finite
    values are refused and everything is limited to its range.

    Threads: stateless; any thread.
*/
struct StateXml
{
    /** The track words of the step and random keys, in instrument order. */
    static const char* trackWord (int track) noexcept;

    /** "BassDrumStep0" ... "MaracasStep31". */
    static juce::String stepKey (int track, int step);

    /** "BassDrumRandom" ... "MaracasRandom". */
    static juce::String randomKey (int track);

    /** The 192 step keys, step outer and track inner, each 0 or 1. */
    static void writeSteps (juce::XmlElement& xml, const Arpeggiator& arpeggiator);

    /** Reads every step key with JUCE's boolean rule (missing = off), so each step byte is 0 or 1. */
    static void readSteps (const juce::XmlElement& xml, Arpeggiator& arpeggiator);

    /** An integer attribute limited to [minimum, maximum]. A missing key, or text that is not a
        finite number, gives fallback; a fraction is truncated as getIntAttribute would. */
    static int readLimitedInt (const juce::XmlElement& xml, const juce::String& key,
                               int fallback, int minimum, int maximum);

    /** "SequencerSteps": 32 when missing or not a number, else limited to 1..32 (the clock divides
        by it and indexes 32-step tracks). */
    static int readStepCount (const juce::XmlElement& xml);

    /** "CurrentRate": 2 (a quarter note) when missing or not a number, else limited to 0..5. */
    static int readRate (const juce::XmlElement& xml);

    /** A normalised parameter value: missing, non-numeric or non-finite (also after narrowing to
        float) gives fallback; anything else is limited to 0..1. */
    static float readParameterValue (const juce::XmlElement& xml, const juce::String& key, float fallback);

    /** The element inside a host chunk made by juce::AudioProcessor::copyXmlToBinary; null when the
        chunk is not one, is cut short or does not hold a complete XML document. */
    static std::unique_ptr<juce::XmlElement> decodeBinary (const void* data, int sizeInBytes);
};
