/*
 * Holds a render's MIDI as a vector of events sorted by absolute sample position. addNote and both
 * addMidiFile overloads feed addEvent, which inserts each event in order. fillBlock then slices
 * one block's share into a juce::MidiBuffer by binary search.
 */
#include "MidiSchedule.h"

#include <algorithm>
#include <cmath>

namespace
{
// A MIDI file larger than this is certainly not one that a render of at most an hour needs.
constexpr juce::int64 maximumMidiFileSize = 64 * 1024 * 1024;
} // namespace

void MidiSchedule::addEvent (const juce::MidiMessage& message, juce::int64 samplePosition)
{
    const auto numBytes = message.getRawDataSize();
    // Drops anything outside [0, maximumPosition) or not 1 to 3 bytes long. This keeps positions
    // within int and bytes within the fixed three-byte array.
    if (samplePosition < 0 || samplePosition >= maximumPosition || numBytes < 1 || numBytes > 3)
        return;

    Event event { (int) samplePosition, numBytes, {} };
    std::copy_n (message.getRawData(), numBytes, event.bytes.begin());

    // After every event at the same position; a file's events come in time order, so this is
    // nearly always the end.
    const auto later = std::upper_bound (events.begin(), events.end(), event.position,
                                         [] (int position, const Event& e) { return position < e.position; });
    events.insert (later, event);
}

void MidiSchedule::addNote (juce::int64 startSample, int noteNumber, juce::int64 lengthInSamples, juce::uint8 velocity)
{
    jassert (juce::isPositiveAndBelow (noteNumber, 128) && lengthInSamples > 0);
    addEvent (juce::MidiMessage::noteOn (1, noteNumber, velocity), startSample);
    // The note-off may land at or beyond maximumPosition and be dropped while its note-on stays.
    // For example, start 0 and length 48000 put the note-off at 48000, in the block that begins
    // there.
    addEvent (juce::MidiMessage::noteOff (1, noteNumber, (juce::uint8) 0), startSample + lengthInSamples);
}

juce::Result MidiSchedule::addMidiFile (const juce::File& file, double sampleRate)
{
    if (file.isDirectory())
        return juce::Result::fail ("The MIDI file " + file.getFullPathName() + " is a folder, not a file");

    if (! file.existsAsFile())
        return juce::Result::fail ("No MIDI file at " + file.getFullPathName());

    // The size is checked before anything is read, so a file over 64 MiB fails without being
    // parsed.
    if (file.getSize() > maximumMidiFileSize)
        return juce::Result::fail ("MIDI file too large: " + file.getFullPathName());

    juce::FileInputStream input (file);
    if (! input.openedOk())
        return juce::Result::fail ("Cannot read MIDI file " + file.getFullPathName() + ": " + input.getStatus().getErrorMessage());

    auto result = addMidiFile (input, sampleRate);
    // Only the file overload names the file in its message; the stream overload's reason gets the
    // path appended here.
    if (result.failed())
        return juce::Result::fail (result.getErrorMessage() + ": " + file.getFullPathName());

    return result;
}

juce::Result MidiSchedule::addMidiFile (juce::InputStream& input, double sampleRate)
{
    juce::MidiFile midiFile;
    if (! midiFile.readFrom (input, true))
        return juce::Result::fail ("Not a standard MIDI file");

    // From here on, timestamps are seconds under the file's tempo map, so multiplying by
    // sampleRate gives sample positions.
    midiFile.convertTimestampTicksToSeconds();

    for (int track = 0; track < midiFile.getNumTracks(); ++track)
    {
        for (const auto* holder : *midiFile.getTrack (track))
        {
            const auto& message = holder->message;
            if (message.isMetaEvent() || message.isSysEx() || message.getRawDataSize() > 3)
                continue;

            const auto seconds = message.getTimeStamp();
            // A NaN, infinite or negative time would give no valid position and is skipped.
            if (! std::isfinite (seconds) || seconds < 0.0)
                continue;

            const auto position = seconds * sampleRate;
            // Compared as double before rounding, so a huge time never reaches llround. At 48000
            // Hz, 1.5 s becomes position 72000.
            if (position < (double) maximumPosition)
                addEvent (message, (juce::int64) std::llround (position));
        }
    }

    return juce::Result::ok();
}

void MidiSchedule::fillBlock (juce::int64 blockStart, int numSamples, juce::MidiBuffer& block) const
{
    block.clear();

    if (blockStart >= maximumPosition || numSamples <= 0)
        return;

    const auto start = (int) blockStart;
    // For blockStart 0 and numSamples 512, the range is [0, 512), and an event at 512 goes to the
    // next block.
    const auto end = (int) juce::jmin (blockStart + numSamples, maximumPosition);

    auto it = std::lower_bound (events.begin(), events.end(), start,
                                [] (const Event& e, int position) { return e.position < position; });

    // Positions become offsets from the block's first sample.
    for (; it != events.end() && it->position < end; ++it)
        block.addEvent (it->bytes.data(), it->numBytes, it->position - start);
}

int MidiSchedule::getNumEvents() const noexcept
{
    return (int) events.size();
}
