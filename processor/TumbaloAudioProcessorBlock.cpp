#include "processor/TumbaloAudioProcessor.h"

#include <cmath>

namespace
{
struct HostTransport
{
    double bpm = 120.0;
    double ppq = 0.0;
    bool hasPosition = false;
    bool playing = false;
    int numerator = 4;
    int denominator = 4;
};

HostTransport readHostTransport (juce::AudioPlayHead* playHead)
{
    HostTransport host;

    if (playHead != nullptr)
    {
        if (const auto info = playHead->getPosition())
        {
            if (const auto bpm = info->getBpm())
                host.bpm = *bpm;

            if (const auto ppq = info->getPpqPosition())
            {
                host.ppq = *ppq;
                host.hasPosition = true;
            }

            host.playing = info->getIsPlaying();

            if (const auto signature = info->getTimeSignature())
            {
                host.numerator = signature->numerator;
                host.denominator = signature->denominator;
            }
        }
    }

    if (! std::isfinite (host.bpm) || host.bpm < 1.0)
        host.bpm = 120.0;

    if (! std::isfinite (host.ppq))
    {
        host.ppq = 0.0;
        host.hasPosition = false;
    }

    if (host.numerator <= 0)
        host.numerator = 4;

    if (host.denominator <= 0)
        host.denominator = 4;

    return host;
}

/** Length of one step in whole notes for a rate index; a bar is barLength whole notes. */
double stepLengthFor (int rate, bool triplet, double barLength) noexcept
{
    switch (rate)
    {
        case 0: return barLength;
        case 1: return triplet ? 1.0 / 3.0 : 0.5;
        case 2: return triplet ? 1.0 / 6.0 : 0.25;
        case 3: return triplet ? 1.0 / 12.0 : 0.125;
        case 4: return triplet ? 1.0 / 24.0 : 0.0625;
        case 5: return triplet ? 1.0 / 48.0 : 0.03125;
        default: return 0.25;
    }
}

// Raw MIDI bytes are inspected in place: building a juce::MidiMessage from a long system-exclusive
// event would allocate on the audio thread.
int statusOf (const juce::MidiMessageMetadata& event) noexcept
{
    return event.numBytes >= 3 ? (event.data[0] & 0xf0) : 0;
}

bool isController (const juce::MidiMessageMetadata& event) noexcept { return statusOf (event) == 0xb0; }
bool isNoteOnWithVelocity (const juce::MidiMessageMetadata& event) noexcept
{
    return statusOf (event) == 0x90 && event.data[2] != 0;
}
bool isNoteOff (const juce::MidiMessageMetadata& event) noexcept
{
    return statusOf (event) == 0x80 || (statusOf (event) == 0x90 && event.data[2] == 0);
}
int noteOf (const juce::MidiMessageMetadata& event) noexcept { return event.data[1] & 0x7f; }
} // namespace

void TumbaloAudioProcessor::prepareToPlay (double newSampleRate, int maximumExpectedSamplesPerBlock)
{
    sampleRate = (std::isfinite (newSampleRate) && newSampleRate > 0.0) ? newSampleRate : 44100.0;
    blockSize = maximumExpectedSamplesPerBlock >= 1 ? maximumExpectedSamplesPerBlock : 256;

    monoBuffer.setSize (2, blockSize, false, false, true);
    sequencerMidi.ensureSize (Arpeggiator::midiBytesForBlock (blockSize));

    prepareRenderChain (sampleRate, blockSize);

    stepLength = stepLengthFor (currentRate, stepperTriplet, 1.0);
    arpeggiator.setTiming (bpm, stepLength, sampleRate);

    if (arpReset)
        arpeggiator.reset();
}

void TumbaloAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;

    const int numSamples = buffer.getNumSamples();
    const int numChannels = getTotalNumOutputChannels();

    buffer.clear();

    // Learned controllers first, on every block, running or not.
    const auto& parameters = getParameters();

    for (const auto event : midi)
    {
        if (! isController (event))
            continue;

        const int controller = event.data[1] & 0x7f;

        if (midiLearn.captureController (controller))
            midiLearnFileDue = true;

        const int index = midiLearn.parameterForController (controller);

        // Another instance may have learned it: the message thread looks at the file.
        if (index < 0)
            midiLearnUnknownController = true;

        if (juce::isPositiveAndBelow (index, parameters.size()))
            if (auto* parameter = parameters[index])
                parameter->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, (float) (event.data[2] & 0x7f) / 127.0f));
    }

    const auto host = readHostTransport (getPlayHead());
    bpm = host.bpm;
    hostTimeSignature = ((std::uint32_t) juce::jlimit (1, 0xffff, host.numerator) << 16)
                        | (std::uint32_t) juce::jlimit (1, 0xffff, host.denominator);
    stepLength = stepLengthFor (currentRate, stepperTriplet, (double) host.numerator / (double) host.denominator);

    const bool wasRunning = sequencerRunning;
    sequencerMidi.clear();

    const auto flushAt = [&] (int samplePosition)
    {
        arpeggiator.sendNoteOffs (sequencerMidi, juce::jlimit (0, juce::jmax (0, numSamples - 1), samplePosition));
    };

    const auto stop = [&]
    {
        sequencerRunning = false;
        arpeggiator.setRunning (false);
    };

    // Transport update.
    if (! host.playing)
    {
        if (wasRunning)
        {
            if (! (freeRunning || (startWithKey && ! startedByKey)))
            {
                flushAt (0);
                stop();

                if (arpReset)
                    arpeggiator.reset();
            }
        }
        else
        {
            arpeggiator.setRunning (false);

            if (arpReset)
                arpeggiator.reset();
        }
    }

    if (! sequencerPower)
    {
        if (wasRunning)
            flushAt (0);

        stop();
    }
    else
    {
        arpeggiator.setTiming (bpm, stepLength, sampleRate);

        // Only a moving host position can be followed: a stopped host, or one that gives no
        // position, would hold the clock on one spot and re-trigger it in every block.
        const bool followHost = host.playing && host.hasPosition;
        const double quartersPerSample = host.bpm / (60.0 * sampleRate);

        const auto render = [&] (int from, int to)
        {
            if (to <= from)
                return;

            arpeggiator.setRunning (true);

            if (followHost && ! freeRunning)
                arpeggiator.setPpqPosition (host.ppq + from * quartersPerSample);

            arpeggiator.renderSteps (sequencerMidi, from, to - from);
        };

        if (startWithKey)
        {
            int position = 0;

            for (const auto event : midi)
            {
                const int eventPosition = event.samplePosition;

                if (eventPosition >= 0)
                {
                    const int until = juce::jmin (eventPosition, numSamples);

                    if (sequencerRunning && until > position)
                        render (position, until);

                    position = juce::jmax (position, until);
                }

                if (isNoteOnWithVelocity (event))
                {
                    if (noteOf (event) == startNote)
                    {
                        sequencerRunning = true;
                        startedByKey = true;
                        freeRunning = ! host.playing;
                    }

                    if (noteOf (event) == stopNote)
                    {
                        flushAt (eventPosition);
                        stop();
                    }
                }
                else if (isNoteOff (event) && detectNoteOff && noteOf (event) == startNote)
                {
                    flushAt (eventPosition);
                    stop();
                }
            }

            if (sequencerRunning)
                render (position, numSamples);
        }
        else if (host.playing)
        {
            startedByKey = false;
            sequencerRunning = true;
            freeRunning = false;
            render (0, numSamples);
        }
        else if (sequencerRunning)
        {
            render (0, numSamples);
        }
    }

    // While the sequencer has a say in this block, its events replace the host's. They are
    // rendered from the sequencer's own buffer, whose room is reserved: copying them into the
    // host's buffer could make that grow on the audio thread.
    const bool sequencerHasItsSay = wasRunning || sequencerRunning || ! sequencerMidi.isEmpty();

    if (sequencerHasItsSay)
        midi.clear();

    const auto& blockMidi = sequencerHasItsSay ? sequencerMidi : midi;

    if (renderedMidiProbe != nullptr)
    {
        renderedMidiProbe->clear();
        renderedMidiProbe->addEvents (blockMidi, 0, -1, 0);
    }

    const bool bypassNow = bypassed;

    if (bypassNow && ! bypassedInLastBlock)
    {
        // What was sounding ends with a short fade rather than a cut, and nothing is left to
        // resume when the bypass ends. The fade may span several small blocks.
        for (auto& synth : synths)
            if (synth != nullptr)
                synth->fadeOutAllVoices();

        bypassFadePosition = 0;
    }
    else if (! bypassNow)
    {
        bypassFadePosition = -1;
    }

    bypassedInLastBlock = bypassNow;
    const bool bypassFading = bypassNow && bypassFadePosition >= 0;

    // The block's notes are not played once the bypass has begun.
    const auto& renderMidi = bypassFading ? noMidi : blockMidi;

    if (! bypassNow || bypassFading)
    {
        // Never reallocates within the prepared block size; a host that exceeds it gets room.
        reverbBuffer.setSize (2, numSamples, false, false, true);

        if (numChannels == 2 && buffer.getNumChannels() >= 2)
        {
            renderAudio (buffer, renderMidi, numSamples);
        }
        else if (numChannels == 1 && buffer.getNumChannels() >= 1)
        {
            // The mono output is the left channel of the stereo mix.
            monoBuffer.setSize (2, numSamples, false, false, true);
            monoBuffer.clear();
            renderAudio (monoBuffer, renderMidi, numSamples);
            bufferHelper.copyFirstChannel (buffer, monoBuffer, numSamples);
        }

        if (bypassFading)
            fadeOutForBypass (buffer, numSamples);
    }

    midi.clear();

    if (const auto shown = shownByAudioThread(); shown != shownAfterLastBlock)
    {
        shownAfterLastBlock = shown;
        shownState.notify();
    }
}

std::uint64_t TumbaloAudioProcessor::shownByAudioThread() const noexcept
{
    const auto step = (std::uint32_t) arpeggiator.currentStep.load (std::memory_order_relaxed);
    const auto flags = (sequencerRunning.load (std::memory_order_relaxed) ? 1u : 0u)
                     | (sequencerPower.load (std::memory_order_relaxed) ? 2u : 0u)
                     | (arpeggiator.isChangePending() ? 4u : 0u)
                     | (midiLearnFileDue.load (std::memory_order_relaxed) ? 8u : 0u);
    return ((std::uint64_t) flags << 32) | step;
}
