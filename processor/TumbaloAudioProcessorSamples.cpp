#include "processor/TumbaloAudioProcessor.h"

#include "BinaryData.h"
#include "engine/ClapSound.h"
#include "engine/ClapVoice.h"

namespace
{
// The instruments' words: take resources are "tumbalo_<word><1..10>_wav", sounds "<word><0..9>".
const char* const sampleWords[] = { "bassdrum", "congalow", "congahigh", "bongo", "claves", "maracas" };
constexpr int defaultNotes[] = { 60, 62, 64, 65, 67, 69 };
} // namespace

void TumbaloAudioProcessor::createSynths()
{
    for (auto& synth : synths)
    {
        synth = std::make_unique<OrlindeCorvel::ClapSynth>();

        for (int v = 0; v < 2; ++v)
            synth->addClapVoice (new OrlindeCorvel::ClapVoice())->setGain (1.0f);
    }

    for (auto& synth : synths)
        synth->setCurrentPlaybackSampleRate (sampleRate);
}

void TumbaloAudioProcessor::loadSamples()
{
    suspendProcessing (true);

    for (int instrument = 0; instrument < numInstruments; ++instrument)
    {
        for (int take = 1; take <= takesPerInstrument; ++take)
        {
            const auto resourceName = juce::String ("tumbalo_") + sampleWords[instrument] + juce::String (take) + "_wav";
            int size = 0;
            const auto* data = BinaryData::getNamedResource (resourceName.toRawUTF8(), size);

            std::unique_ptr<juce::AudioFormatReader> reader;

            // A take that is missing or does not open as WAV leaves its slot empty; buildSounds
            // then leaves that sound out.
            if (data != nullptr && size > 0)
                reader.reset (wavFormat.createReaderFor (new juce::MemoryInputStream (data, (size_t) size, false), true));

            sampleReaders[(size_t) (instrument * takesPerInstrument + take - 1)] = std::move (reader);
        }
    }

    buildSounds();
}

void TumbaloAudioProcessor::buildSounds()
{
    const juce::ScopedLock sl (getCallbackLock());
    suspendProcessing (true);

    for (auto& synth : synths)
        if (synth != nullptr)
            synth->clearSounds();

    const bool allSynthsExist = std::all_of (synths.begin(), synths.end(), [] (const auto& s) { return s != nullptr; });

    if (allSynthsExist)
    {
        for (int take = 0; take < takesPerInstrument; ++take)
        {
            for (int instrument = 0; instrument < numInstruments; ++instrument)
            {
                auto* reader = sampleReaders[(size_t) (instrument * takesPerInstrument + take)].get();

                if (reader == nullptr)
                    continue;

                juce::BigInteger notes;
                notes.setBit (defaultNotes[instrument]);

                synths[(size_t) instrument]->addSound (new OrlindeCorvel::ClapSound (juce::String (sampleWords[instrument]) + juce::String (take),
                                                                                     *reader, notes, 60, 0.0001, 0.0001, 10.0));
            }
        }
    }

    suspendProcessing (false);
}
