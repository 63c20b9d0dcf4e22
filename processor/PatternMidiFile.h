#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "processor/NoteMap.h"

#include <array>

class Arpeggiator;

/**
    The pattern as a standard MIDI file (type 1, one track): the host's tempo and time signature at
    tick 0, then a note-on and note-off per active step and track, each step as long as the
    sequencer plays it, and the end of the track at the end of the last step, so the clip is as long
    as one cycle of the pattern, trailing empty steps included.

    Timing: a step is 96 ticks wherever that gives a whole number of ticks per quarter note (every
    straight and triplet rate, and a bar of 4/4, 3/4, 2/4, 6/8 and most others); for the bars whose
    length in quarter notes has another odd factor (5/4, 7/8, ...) the step becomes a multiple of 96
    ticks so that the division stays exact. A bar step is one bar of the host's time signature with
    or without the triplet flag, as the sequencer plays it.

    Threads: any; it only reads the atomics it is given.
*/
struct PatternMidiFile
{
    static constexpr int baseTicksPerStep = 96;

    struct Timing
    {
        int ticksPerQuarterNote;
        int ticksPerStep;
    };

    struct Settings
    {
        int rate = 2;            // 0 a bar, 1 1/2, ... 5 1/32; other values play quarter notes
        bool triplet = false;
        double bpm = 120.0;
        int numerator = 4;
        int denominator = 4;
        std::array<int, 6> notes = NoteMap::instrumentDefaults();
    };

    /** Ticks per quarter note and per step for a rate; bar length from the time signature (values
        outside 1..64 and denominators that are not powers of two count as 4/4). */
    static Timing timingFor (int rate, bool triplet, int numerator, int denominator) noexcept;

    /** The time signature the file states and the bar step uses: the given one when it is valid,
        else 4/4. */
    static std::pair<int, int> sanitiseTimeSignature (int numerator, int denominator) noexcept;

    /** The time-signature meta event (FF 58 04) for a sanitised signature: a click every quarter
        note (24 MIDI clocks) and 8 thirty-second notes to the quarter. */
    static constexpr int midiClocksPerClick = 24, thirtySecondsPerQuarter = 8;
    static juce::MidiMessage timeSignatureEvent (int numerator, int denominator);

    /** The file for the pattern's active steps (Arpeggiator::numSteps). */
    static juce::MidiFile build (const Arpeggiator& pattern, const Settings& settings);

    /** The file's bytes, as juce::MidiFile::writeTo writes them for type 1. */
    static juce::MemoryBlock write (const juce::MidiFile& file);
};
