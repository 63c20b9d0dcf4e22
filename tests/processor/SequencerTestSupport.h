#pragma once

#include "processor/TumbaloAudioProcessor.h"

#include <map>
#include <optional>
#include <vector>

namespace tumbalo::test
{
/** A host transport for tests: tempo, time signature, playing flag and a position that follows
    the samples processed, or is frozen, or is missing altogether. */
struct FakePlayHead : juce::AudioPlayHead
{
    double bpm = 120.0;
    double sampleRate = 44100.0;
    int numerator = 4;
    int denominator = 4;
    bool playing = true;
    bool hasPosition = true;
    bool hasPpq = true;
    /** The position (in quarter notes) of sample 0 of the run. */
    double ppqAtStart = 0.0;
    /** When set, the host reports this position whatever the time. */
    std::optional<double> frozenPpq;
    /** Samples since the run started; the host's position follows it while playing. */
    juce::int64 samplePosition = 0;

    double currentPpq() const;
    juce::Optional<PositionInfo> getPosition() const override;
};

struct SequencerEvent
{
    juce::int64 sample;
    bool noteOn;
    int note;
    int velocity;
};

/** Runs blocks through a processor and records the sequencer's events at absolute positions. */
struct BlockRunner
{
    BlockRunner (TumbaloAudioProcessor& processorToUse, FakePlayHead& headToUse, int channels = 2);

    /** One block of n samples with the given host MIDI (positions relative to the block). */
    void block (int n, const juce::MidiBuffer& hostMidi = {});
    /** Blocks of blockSize samples until total samples have run. */
    void run (juce::int64 total, int blockSize);

    std::vector<juce::int64> onsets (int note) const;
    std::vector<juce::int64> releases (int note) const;

    TumbaloAudioProcessor& processor;
    FakePlayHead& head;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    juce::int64 elapsed = 0;
    std::vector<SequencerEvent> events;
};

/** A processor at 44.1 kHz with a host at 120 bpm, 4/4, its pattern one bass drum on every step. */
struct SequencerFixture
{
    explicit SequencerFixture (bool hostPlaying = true, int blockSize = 256, int rate = 4);

    TumbaloAudioProcessor processor;
    FakePlayHead head;
    BlockRunner runner { processor, head };
};

/** Sets the pattern to a single track that sounds on every step. */
void soundOnEveryStep (Arpeggiator& arpeggiator, int track);

/** Gives the processor the 28 parameters (IDs "0".."27", their table names) when it has none yet,
    and sizes its learn map to them. */
void ensureParameters (TumbaloAudioProcessor& processor);

/** The learn map's entries, parameter index to controller. */
std::map<int, int> mappingOf (const MidiLearnMap& map);

/** The parameter names in ID order. */
const juce::StringArray& parameterNames();

juce::MidiBuffer midiOf (std::initializer_list<std::pair<juce::MidiMessage, int>> events);
} // namespace tumbalo::test
