// A host's reset (on seek and loop) through the built Tumbalo.clap: every voice is silent at once
// and the reverb holds nothing, while later notes play as before.

#include "ClapBinaryFixture.h"

#include "wrappers/clap/ClapParameterIds.h"

using ClapBinaryReset = ClapBinaryFixture;

namespace
{
float blockPeak (const juce::AudioBuffer<float>& audio)
{
    return juce::jmax (audio.getMagnitude (0, 0, audio.getNumSamples()), audio.getMagnitude (1, 0, audio.getNumSamples()));
}
} // namespace

TEST_F (ClapBinaryReset, SilencesEverySoundingVoiceAndTheReverbAtOnce)
{
    struct Case
    {
        const char* name;
        double reverb; // normalised "Reverb"
    };

    const Case cases[] = { { "dry", 0.0 }, { "with reverb", 0.8 } };

    for (const auto& c : cases)
    {
        auto* plugin = makeInstance();
        ASSERT_NE (plugin, nullptr) << c.name;
        ASSERT_TRUE (start (plugin, 44100.0, 256)) << c.name;

        ClapInputEventList in;
        in.addParamValue (0, ClapParameterIds::hashOf ("25"), c.reverb);
        in.addNote (clapabi::eventNoteOn, 0, 60, 1.0);
        in.addNote (clapabi::eventNoteOn, 10, 62, 1.0);
        processBlock (plugin, 256, &in);

        for (int b = 0; b < 8; ++b)
            processBlock (plugin, 256);

        EXPECT_GT (blockPeak (block.audio), 0.01f) << c.name << ": the hits ring";

        {
            const ClapHost::AudioThreadScope audioThread;
            plugin->reset (plugin);
        }

        for (int b = 0; b < 20; ++b)
        {
            processBlock (plugin, 256);
            // The reverb's filters carry a constant of 1e-25 against denormals; nothing else remains.
            ASSERT_LE (blockPeak (block.audio), 1.0e-20f) << c.name << ", block " << b << " after the reset";
        }

        // A later note plays as before.
        ClapInputEventList next;
        next.addNote (clapabi::eventNoteOn, 0, 60, 1.0);
        processBlock (plugin, 256, &next);
        EXPECT_GT (blockPeak (block.audio), 0.01f) << c.name;

        stop (plugin);
        destroy (plugin);
    }
}
