#include "processor/TumbaloAudioProcessor.h"

#include "BinaryData.h"
#include "engine/ClapSound.h"
#include "engine/ClapVoice.h"
#include "processor/EmbeddedTakes.h"

namespace
{
// The instruments' words: take resources are "tumbalo_<word><1..10>_wav", sounds "<word><0..9>".
const char* const sampleWords[] = { "bassdrum", "congalow", "congahigh", "bongo", "claves", "maracas" };
constexpr double maxTakeSeconds = 10.0;

juce::String takeResourceName (int instrument, int take)
{
    return juce::String ("tumbalo_") + sampleWords[instrument] + juce::String (take) + "_wav";
}

// The embedded bytes that a reader reads when it reads the take's own embedded WAV, else nullptr.
const void* embeddedBytesReadBy (int instrument, int take, const juce::AudioFormatReader& reader, size_t& numBytes)
{
    int size = 0;
    const auto* embedded = BinaryData::getNamedResource (takeResourceName (instrument, take + 1).toRawUTF8(), size);
    const auto* stream = dynamic_cast<const juce::MemoryInputStream*> (reader.input);

    if (embedded != nullptr && size > 0 && stream != nullptr
        && stream->getData() == embedded && stream->getDataSize() == (size_t) size)
    {
        numBytes = (size_t) size;
        return embedded;
    }

    return nullptr;
}
} // namespace

void TumbaloAudioProcessor::createSynths()
{
    for (auto& synth : synths)
    {
        synth = std::make_unique<OrlindeCorvel::ClapSynth>();

        for (int v = 0; v < 2; ++v)
            synth->addClapVoice (new OrlindeCorvel::ClapVoice())->setGain (1.0f);
    }

    // The synthesisers learn their rate when the host prepares the processor: a voice's stored
    // release curve is made for that rate then, not for a default one here, which an instance that
    // is made and never played (a host scanning plug-ins) would pay for in vain.
}

void TumbaloAudioProcessor::loadSamples()
{
    suspendProcessing (true);

    for (int instrument = 0; instrument < numInstruments; ++instrument)
    {
        for (int take = 1; take <= takesPerInstrument; ++take)
        {
            const auto resourceName = takeResourceName (instrument, take);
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
        // Readers that still read the embedded takes play the process's shared decode of them;
        // any other reader (a replaced take) is decoded for this instance alone.
        std::vector<EmbeddedTakes::Request> shared;
        std::array<int, numInstruments * takesPerInstrument> sharedIndex {};

        for (size_t slot = 0; slot < sampleReaders.size(); ++slot)
        {
            sharedIndex[slot] = -1;
            auto* reader = sampleReaders[slot].get();
            if (reader == nullptr)
                continue;

            const auto instrument = (int) slot / takesPerInstrument, take = (int) slot % takesPerInstrument;
            size_t numBytes = 0;
            if (const auto* bytes = embeddedBytesReadBy (instrument, take, *reader, numBytes))
            {
                sharedIndex[slot] = (int) shared.size();
                shared.push_back ({ bytes, numBytes, reader });
            }
        }

        const auto sharedTakes = EmbeddedTakes::obtain (shared, maxTakeSeconds);

        for (int take = 0; take < takesPerInstrument; ++take)
        {
            for (int instrument = 0; instrument < numInstruments; ++instrument)
            {
                const auto slot = (size_t) (instrument * takesPerInstrument + take);
                auto* reader = sampleReaders[slot].get();

                if (reader == nullptr)
                    continue;

                auto decoded = sharedIndex[slot] >= 0 ? sharedTakes[(size_t) sharedIndex[slot]]
                                                      : OrlindeCorvel::ClapSound::decodeTake (*reader, maxTakeSeconds);

                synths[(size_t) instrument]->addSound (new OrlindeCorvel::ClapSound (juce::String (sampleWords[instrument]) + juce::String (take),
                                                                                     std::move (decoded), 60));
            }
        }
    }

    suspendProcessing (false);
}
