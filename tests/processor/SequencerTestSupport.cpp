/*
 * Helpers for the sequencer tests: a scripted host transport, a runner that feeds blocks to the
 * processor and logs the sequencer's MIDI at absolute sample positions, and small setup helpers
 * for patterns, parameters and learn maps. BlockRunner::block drives processBlock, then advances
 * its own elapsed count and, only while the head is playing, the head's samplePosition, so
 * currentPpq follows the processed audio. SequencerFixture's members are built first, then its
 * constructor sets transport, rate and pattern before calling prepareToPlay.
 */
#include "SequencerTestSupport.h"

namespace tumbalo::test
{
double FakePlayHead::currentPpq() const
{
    // A frozen position wins over the running one, so a test can hold the host still while samples
    // advance.
    if (frozenPpq)
        return *frozenPpq;

    // Quarter notes elapsed are samples * bpm / (60 * rate); at 120 bpm and 44100 Hz, 22050
    // samples add exactly 1.0 to ppqAtStart.
    return ppqAtStart + (double) samplePosition * bpm / (60.0 * sampleRate);
}

juce::Optional<juce::AudioPlayHead::PositionInfo> FakePlayHead::getPosition() const
{
    // With hasPosition false the host reports no position info at all, not even tempo.
    if (! hasPosition)
        return {};

    PositionInfo info;
    info.setBpm (bpm);
    info.setTimeSignature (TimeSignature { numerator, denominator });
    info.setIsPlaying (playing);

    // Without hasPpq the info carries tempo, time signature and playing state but no position.
    if (hasPpq)
        info.setPpqPosition (currentPpq());

    return info;
}

BlockRunner::BlockRunner (TumbaloAudioProcessor& processorToUse, FakePlayHead& headToUse, int channels)
    : processor (processorToUse), head (headToUse), buffer (channels, 8192)
{
    // The processor keeps only the head's address, so head must outlive the processor's use of it.
    processor.setPlayHead (&head);
}

void BlockRunner::block (int n, const juce::MidiBuffer& hostMidi)
{
    buffer.setSize (buffer.getNumChannels(), n, false, false, true);
    midi.clear();
    // Copies all host events (end -1 means to the buffer's end) with no offset, since their
    // positions are already block-relative.
    midi.addEvents (hostMidi, 0, -1, 0);

    processor.processBlock (buffer, midi);

    // The sequencer's output is read from processor.sequencerMidi after the block, not from midi,
    // and shifted by elapsed to an absolute sample.
    for (const auto event : processor.sequencerMidi)
    {
        const auto message = event.getMessage();
        events.push_back ({ elapsed + event.samplePosition, message.isNoteOn(), message.getNoteNumber(),
                            (int) message.getVelocity() });
    }

    elapsed += n;

    // A stopped host keeps its position while blocks still run.
    if (head.playing)
        head.samplePosition += n;
}

void BlockRunner::run (juce::int64 total, int blockSize)
{
    while (total > 0)
    {
        // The last block is shorter when total isn't a multiple: 1000 samples at 256 run as 256,
        // 256, 256 and 232.
        const auto n = (int) juce::jmin ((juce::int64) blockSize, total);
        block (n);
        total -= n;
    }
}

std::vector<juce::int64> BlockRunner::onsets (int note) const
{
    std::vector<juce::int64> result;
    // Note-ons for note in the order they were recorded, which is block order.
    for (const auto& e : events)
        if (e.noteOn && e.note == note)
            result.push_back (e.sample);
    return result;
}

std::vector<juce::int64> BlockRunner::releases (int note) const
{
    std::vector<juce::int64> result;
    for (const auto& e : events)
        if (! e.noteOn && e.note == note)
            result.push_back (e.sample);
    return result;
}

SequencerFixture::SequencerFixture (bool hostPlaying, int blockSize, int rate)
{
    head.playing = hostPlaying;
    processor.currentRate = rate;
    // Track 0 sounds on every step and every other track stays silent.
    soundOnEveryStep (processor.arpeggiator, 0);
    processor.prepareToPlay (44100.0, blockSize);
}

void soundOnEveryStep (Arpeggiator& arpeggiator, int track)
{
    for (size_t t = 0; t < (size_t) Arpeggiator::numTracks; ++t)
        for (auto& step : arpeggiator.steps[t])
            step = (int) t == track ? 1 : 0;
}

const juce::StringArray& parameterNames()
{
    // Built once, on the first call: 6 instruments x 4 controls give 24 names, then 4 global ones,
    // 28 in ID order.
    static const juce::StringArray names = []
    {
        juce::StringArray result;
        for (auto instrument : { "Bass Drum", "Conga Low", "Conga High", "Bongo", "Claves", "Maracas" })
            for (auto control : { "Volume", "Pan", "Pitch", "Mute" })
                result.add (juce::String (instrument) + " " + control);
        result.addArray ({ "Drive", "Reverb", "Master Gain", "Bypass" });
        return result;
    }();
    return names;
}

std::map<int, int> mappingOf (const MidiLearnMap& map)
{
    std::map<int, int> result;
    for (int p = 0; p < map.getNumParameters(); ++p)
        if (map.parameterToController[(size_t) p] >= 0)
            result[p] = map.parameterToController[(size_t) p];
    return result;
}

void ensureParameters (TumbaloAudioProcessor& processor)
{
    // Adds parameters only when the processor has none, so a second call adds no duplicates; each
    // gets its index as ID text, range 0..1 and default 0.
    if (processor.getParameters().isEmpty())
        for (int i = 0; i < parameterNames().size(); ++i)
            processor.addParameter (new juce::AudioParameterFloat (juce::ParameterID { juce::String (i), 1 },
                                                                   parameterNames()[i],
                                                                   juce::NormalisableRange<float> (0.0f, 1.0f), 0.0f));

    // Runs in both cases, so the learn map is always sized to the processor's parameter count.
    processor.midiLearn.setNumParameters (processor.getParameters().size());
}

juce::MidiBuffer midiOf (std::initializer_list<std::pair<juce::MidiMessage, int>> events)
{
    juce::MidiBuffer result;
    // Positions are sample offsets within the block.
    for (const auto& [message, position] : events)
        result.addEvent (message, position);
    return result;
}
} // namespace tumbalo::test
