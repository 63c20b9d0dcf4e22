// Mute and solo as a musician uses them: after every click the mute buttons, the sound and the
// state the host saves (and loads again) tell one story. A solo is the one thing the host does not
// save; it lasts while the instance does, editor or not, and once the last solo is off, every track
// follows its own Mute parameter again.

#include "EditorTestSupport.h"
#include "tests/SyntheticTakes.h"
#include "TestSupport.h"

#include <array>
#include <functional>
#include <string>

using namespace tumbalo::editortest;

namespace
{
constexpr double sampleRate = 44100.0;
constexpr int blockSize = 256;

using Tracks = std::array<bool, 6>;

std::string describe (const Tracks& tracks)
{
    std::string text;
    for (bool on : tracks)
        text += on ? 'x' : '.';
    return text;
}

/** Which tracks sound when each instrument's note is played on its own, one after the other. */
Tracks heardTracks (TumbaloAudioProcessor& processor)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    const auto renderBlock = [&]
    {
        processor.processBlock (buffer, midi);
        midi.clear();
        return buffer.getMagnitude (0, blockSize);
    };

    // Every voice has died away before the next note starts (a generous cap: the longest take is
    // well under this).
    const auto waitForSilence = [&]
    {
        for (int block = 0; block < (int) (20.0 * sampleRate) / blockSize; ++block)
            if (renderBlock() == 0.0f)
                return true;
        return false;
    };

    Tracks heard {};
    for (size_t t = 0; t < heard.size(); ++t)
    {
        EXPECT_TRUE (waitForSilence());
        midi.addEvent (juce::MidiMessage::noteOn (1, processor.instrumentNote[t].load(), (juce::uint8) 127), 0);

        float peak = 0.0f;
        for (int block = 0; block < 16; ++block)
            peak = juce::jmax (peak, renderBlock());
        heard[t] = peak > 1.0e-3f;
    }
    return heard;
}

class MuteSoloMix : public EditorFixture
{
protected:
    void SetUp() override
    {
        tumbalo::test::fillMissingTakes (processor);
        processor.prepareToPlay (sampleRate, blockSize);
        EditorFixture::SetUp();
    }

    void click (const char kind, int track)
    {
        auto& buttons = kind == 'M' ? window().muteButtons : window().soloButtons;
        buttons[(size_t) track].triggerClick();
        pumpPendingMessages();
    }

    /** A new instance with the state the host saved from this one, ready to play. */
    static std::unique_ptr<TumbaloAudioProcessor> reloadedFrom (TumbaloAudioProcessor& saved)
    {
        juce::MemoryBlock state;
        saved.getStateInformation (state);

        auto reloaded = std::make_unique<TumbaloAudioProcessor>();
        tumbalo::test::fillMissingTakes (*reloaded);
        reloaded->prepareToPlay (sampleRate, blockSize);
        reloaded->setStateInformation (state.getData(), (int) state.getSize());
        return reloaded;
    }

    Tracks shownMutes()
    {
        Tracks shown {};
        for (size_t t = 0; t < shown.size(); ++t)
            shown[t] = window().muteButtons[t].getToggleState();
        return shown;
    }
};
} // namespace

TEST_F (MuteSoloMix, ButtonsSoundAndTheReloadedStateAgreeThroughASoloSequence)
{
    struct Step
    {
        const char* what;
        char kind;      // 'M' mute button, 'S' solo button
        int track;
        Tracks shown;   // mute buttons lit, and so the tracks silenced
        Tracks saved;   // Mute parameters, what a reload gives
    };

    // Instrument order: Bass Drum, Conga Low, Conga High, Bongo, Claves, Maracas.
    const Step steps[] {
        { "mute Bass Drum", 'M', 0, { 1, 0, 0, 0, 0, 0 }, { 1, 0, 0, 0, 0, 0 } },
        { "solo Conga Low", 'S', 1, { 1, 0, 1, 1, 1, 1 }, { 1, 0, 0, 0, 0, 0 } },
        { "un-solo Conga Low", 'S', 1, { 1, 0, 0, 0, 0, 0 }, { 1, 0, 0, 0, 0, 0 } },
        { "solo Claves", 'S', 4, { 1, 1, 1, 1, 0, 1 }, { 1, 0, 0, 0, 0, 0 } },
        { "Bongo's mute off: it joins the solo", 'M', 3, { 1, 1, 1, 0, 0, 1 }, { 1, 0, 0, 0, 0, 0 } },
        { "un-solo Claves", 'S', 4, { 1, 0, 0, 0, 0, 0 }, { 1, 0, 0, 0, 0, 0 } },
        { "mute Maracas", 'M', 5, { 1, 0, 0, 0, 0, 1 }, { 1, 0, 0, 0, 0, 1 } },
        { "solo the muted Bass Drum", 'S', 0, { 0, 1, 1, 1, 1, 1 }, { 1, 0, 0, 0, 0, 1 } },
        { "mute Bass Drum again: its solo ends", 'M', 0, { 1, 0, 0, 0, 0, 1 }, { 1, 0, 0, 0, 0, 1 } },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        click (step.kind, step.track);

        Tracks muteParameters {}, sounding {};
        for (size_t t = 0; t < 6; ++t)
        {
            muteParameters[t] = parameter (4 * (int) t + 3).getValue() > 0.5f;
            sounding[t] = ! step.shown[t];
        }

        EXPECT_EQ (describe (shownMutes()), describe (step.shown)) << "mute buttons";
        EXPECT_EQ (describe (heardTracks (processor)), describe (sounding)) << "tracks heard";
        EXPECT_EQ (describe (muteParameters), describe (step.saved)) << "Mute parameters";

        // The refresh keeps what the click showed.
        window().timerCallback (TumbaloPluginWindow::refreshTimerId);
        EXPECT_EQ (describe (shownMutes()), describe (step.shown)) << "mute buttons after a refresh";

        // The host's saved project, loaded into a new instance with its editor open.
        auto reloadedInstance = reloadedFrom (processor);
        auto& reloaded = *reloadedInstance;
        pumpPendingMessages();

        Tracks reloadedSounding {}, reloadedShown {};
        {
            std::unique_ptr<TumbaloProcessorEditor> reloadedEditor (dynamic_cast<TumbaloProcessorEditor*> (reloaded.createEditor()));
            ASSERT_NE (reloadedEditor, nullptr);
            ASSERT_TRUE (pumpMessagesUntil ([&] { return ! reloadedEditor->getPluginWindow().graphicsPending; }));
            for (size_t t = 0; t < 6; ++t)
            {
                reloadedShown[t] = reloadedEditor->getPluginWindow().muteButtons[t].getToggleState();
                reloadedSounding[t] = ! step.saved[t];
            }
        }

        EXPECT_EQ (describe (reloadedShown), describe (step.saved)) << "mute buttons after reload";
        EXPECT_EQ (describe (heardTracks (reloaded)), describe (reloadedSounding)) << "tracks heard after reload";
    }
}

TEST_F (MuteSoloMix, ASoloOutlivesTheEditorAndTheNextEditorShowsIt)
{
    click ('M', 2);
    click ('S', 5);
    ASSERT_EQ (describe (heardTracks (processor)), ".....x");

    // Hosts destroy the editor whenever its window is hidden: what plays stays as it was.
    editor.reset();
    EXPECT_EQ (describe (heardTracks (processor)), ".....x") << "tracks heard with the editor closed";

    openEditor();
    Tracks solos {};
    for (size_t t = 0; t < solos.size(); ++t)
        solos[t] = window().soloButtons[t].getToggleState();
    EXPECT_EQ (describe (solos), ".....x") << "solo buttons of the new editor";
    EXPECT_EQ (describe (shownMutes()), "xxxxx.") << "mute buttons of the new editor";
    EXPECT_EQ (describe (heardTracks (processor)), ".....x") << "tracks heard with the new editor";

    // The new editor's button ends it, and the Mute parameters take over again.
    click ('S', 5);
    EXPECT_EQ (describe (shownMutes()), "..x...");
    EXPECT_EQ (describe (heardTracks (processor)), "xx.xxx") << "tracks heard after the solo";
}

TEST_F (MuteSoloMix, ASoloDecidesWhatPlaysWhateverTheMutesAreToldUntilTheLastSoloEnds)
{
    // Instrument order: Bass Drum, Conga Low, Conga High, Bongo, Claves, Maracas. Each case starts
    // with the Bass Drum muted and Conga Low soloed, then changes the Mute parameters behind the
    // solo; the solo holds, and its end gives the mix of the new Mute parameters.
    const auto folder = tumbalo::test::createUniqueTemporaryFolder ("mute-solo");

    const auto writeMutes = [this] (TumbaloAudioProcessor& target, const char* mutes)
    {
        for (int t = 0; t < 6; ++t)
            target.params[(size_t) (4 * t + 3)]->setValue (mutes[t] == 'x' ? 1.0f : 0.0f);
    };

    struct Case
    {
        const char* what;
        std::function<void()> change;
        const char* mutesAfter;   // the Mute parameters, and so what plays once the solo ends
    };

    const Case cases[] {
        { "host automation of the Bass Drum's Mute to 0", [this] { parameter (3).setValue (0.0f); }, "......" },
        { "host automation of Claves' Mute to 1", [this] { parameter (19).setValue (1.0f); }, "x...x." },
        { "host automation with the Bass Drum's unchanged value", [this] { parameter (3).setValue (1.0f); }, "x....." },
        { "host automation of the soloed Conga Low's own Mute to 1", [this] { parameter (7).setValue (1.0f); }, "xx...." },
        { "a preset load",
          [&]
          {
              TumbaloAudioProcessor source;
              writeMutes (source, "..x..x");
              const auto file = folder.getChildFile ("Mutes.olp");
              ASSERT_TRUE (source.savePresetToFile (file).wasOk());
              ASSERT_TRUE (processor.loadPresetFromFile (file.getFullPathName()).wasOk());
          },
          "..x..x" },
        { "a state load",
          [&]
          {
              TumbaloAudioProcessor source;
              writeMutes (source, ".x.x..");
              juce::MemoryBlock state;
              source.getStateInformation (state);
              processor.setStateInformation (state.getData(), (int) state.getSize());
          },
          ".x.x.." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        writeMutes (processor, "x.....");
        pumpPendingMessages();
        click ('S', 1);
        ASSERT_EQ (describe (heardTracks (processor)), ".x....");

        c.change();
        pumpPendingMessages();
        window().timerCallback (TumbaloPluginWindow::refreshTimerId);

        Tracks solos {};
        for (size_t t = 0; t < 6; ++t)
            solos[t] = window().soloButtons[t].getToggleState();
        EXPECT_EQ (describe (solos), ".x....") << "solo buttons during the solo";
        EXPECT_EQ (describe (shownMutes()), "x.xxxx") << "mute buttons during the solo";
        EXPECT_EQ (describe (heardTracks (processor)), ".x....") << "tracks heard during the solo";

        click ('S', 1);
        Tracks muteParameters {};
        for (size_t t = 0; t < 6; ++t)
            muteParameters[t] = parameter (4 * (int) t + 3).getValue() > 0.5f;
        EXPECT_EQ (describe (muteParameters), c.mutesAfter) << "Mute parameters after the solo";
        EXPECT_EQ (describe (shownMutes()), c.mutesAfter) << "mute buttons after the solo";

        Tracks sounding {};
        for (size_t t = 0; t < 6; ++t)
            sounding[t] = c.mutesAfter[t] != 'x';
        EXPECT_EQ (describe (heardTracks (processor)), describe (sounding)) << "tracks heard after the solo";

        // What the host saves plays the same.
        EXPECT_EQ (describe (heardTracks (*reloadedFrom (processor))), describe (sounding)) << "tracks heard after a reload";
    }

    folder.deleteRecursively();
}
