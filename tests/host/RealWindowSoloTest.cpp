// A solo in the real editor window of each deliverable outlives the window: the host closes the
// editor, as many hosts do whenever its window is hidden, the render plays on with the soloed track
// alone, and the editor the host opens next shows the solo on its button.

#include "RealWindowFixture.h"
#include "processor/NoteMap.h"
#include "resources/PanelLayout.h"

#include <juce_audio_formats/juce_audio_formats.h>

using namespace tumbalo::host;

namespace
{
constexpr int soloInstruments = NoteMap::numInstruments;
constexpr int congaLow = 1;
constexpr int soloSampleRate = 44100;
// One hit a second, the instruments in turn, each alone in its second.
constexpr int hitSpacing = soloSampleRate;
// Hits for this long: far more than the test takes on a busy machine (a give-up bound only).
constexpr int hitsInAll = 900;

/** The hits as a standard MIDI file, timed in milliseconds. */
juce::File writeHits (const TemporaryFolder& temp)
{
    juce::MidiMessageSequence track;
    for (int hit = 0; hit < hitsInAll; ++hit)
    {
        const auto note = NoteMap::defaults[(size_t) (hit % soloInstruments)];
        const auto ms = hit * 1000.0 * hitSpacing / soloSampleRate;
        track.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 127), ms);
        track.addEvent (juce::MidiMessage::noteOff (1, note), ms + 100.0);
    }

    juce::MidiFile file;
    file.setSmpteTimeFormat (25, 40);   // 1000 ticks a second
    file.addTrack (track);

    const auto midi = temp.getFile ("hits.mid");
    juce::FileOutputStream out (midi);
    EXPECT_TRUE (out.openedOk() && file.writeTo (out));
    return midi;
}

/** Which instruments start to sound in the hits that begin at or after a sample: an instrument is
    heard when its hit lifts the level well above what the second before it left ringing. */
juce::String heardFrom (const juce::AudioBuffer<float>& audio, juce::int64 fromSample, juce::StringArray& hitsHeard)
{
    const auto peak = [&audio] (juce::int64 from, juce::int64 to)
    {
        float level = 0.0f;
        for (int channel = 0; channel < audio.getNumChannels(); ++channel)
            level = juce::jmax (level, audio.getMagnitude (channel, (int) from, (int) (to - from)));
        return level;
    };

    juce::String heard = "......";
    const auto window = soloSampleRate / 10;
    for (int hit = 1; hit < hitsInAll; ++hit)
    {
        const auto start = (juce::int64) hit * hitSpacing;
        if (start < fromSample)
            continue;
        if (start + window > audio.getNumSamples())
            break;

        const auto before = peak (start - window, start), after = peak (start, start + window);
        const auto instrument = hit % soloInstruments;
        if (after > 0.01f && after > 2.0f * before)
        {
            heard = heard.replaceSection (instrument, 1, "x");
            hitsHeard.add (juce::String (hit));
        }
    }
    return heard;
}
} // namespace

class RealWindowSolo : public RealWindowFixture
{
};

TEST_P (RealWindowSolo, ASoloLastsThroughTheEditorsClosingAndTheNextEditorShowsIt)
{
    TemporaryFolder temp;
    const auto wav = temp.getFile ("render.wav");

    // The host closes each opening when told; the render plays on for eight seconds after the last
    // closing, longer than a round of the six hits.
    RealEditorWindow tool (toolArguments ({ "--stopped", "--editor", "input", "--editor-openings", "2", "--seconds", "8",
                                            "--midi", writeHits (temp).getFullPathName(), "--out", wav.getFullPathName() }));
    ASSERT_TRUE (tool.waitForLine ("Editor window:").isNotEmpty()) << tool.getOutput() << tool.getErrors();
    ASSERT_TRUE (tool.waitForWholePanel());

    const auto scale = tool.getWindowSize().getWidth() / 915.0;
    const auto at = [scale] (int x, int y) { return juce::Point<int> (juce::roundToInt (x * scale), juce::roundToInt (y * scale)); };
    const auto soloButton = juce::Rectangle<int> (at (PanelLayout::soloX, PanelLayout::trackButtonY[congaLow]),
                                                  at (PanelLayout::soloX + 16, PanelLayout::trackButtonY[congaLow] + 14))
                                .reduced (juce::roundToInt (2 * scale));
    const auto away = at (600, 572);
    const auto moveAway = [&tool, away]
    {
        return tool.xdotool ({ "mousemove", "--window", juce::String (tool.getWindowId()), juce::String (away.x), juce::String (away.y) }) == 0;
    };
    const auto buttonLook = [&soloButton] (const juce::Image& picture) { return picture.getClippedImage (soloButton).createCopy(); };
    const auto sameLook = [] (const juce::Image& a, const juce::Image& b)
    { return a.isValid() && b.isValid() && RealEditorWindow::differingPixels (a, b).isEmpty(); };

    // Conga Low's solo button off, then on; the pointer away from it, so that no hover look or tip
    // is part of what the button shows.
    ASSERT_TRUE (moveAway());
    ASSERT_TRUE (tool.waitForStill (soloButton));
    const auto off = buttonLook (tool.capture());
    ASSERT_TRUE (tool.click (soloButton.getCentre()));
    ASSERT_TRUE (moveAway());
    juce::Image on;
    ASSERT_TRUE (tool.waitForPicture ([&] (const juce::Image& picture)
    {
        auto look = buttonLook (picture);
        const auto settled = ! sameLook (look, off) && sameLook (look, on);
        on = look;
        return settled;
    })) << "the solo button did not light";

    // The host closes the editor.
    ASSERT_TRUE (tool.sendLine ("close"));
    const auto closed = tool.waitForLine ("Editor closed:");
    ASSERT_TRUE (closed.isNotEmpty()) << tool.getOutput() << tool.getErrors();
    const auto closedAt = closed.fromFirstOccurrenceOf ("render at sample ", false, false).getLargeIntValue();
    ASSERT_GT (closedAt, 0) << closed;

    // The next editor shows the solo.
    ASSERT_TRUE (tool.waitForLine ("Editor window:").isNotEmpty()) << tool.getOutput() << tool.getErrors();
    ASSERT_TRUE (tool.waitForWholePanel());
    EXPECT_TRUE (tool.waitForPicture ([&] (const juce::Image& picture) { return sameLook (buttonLook (picture), on); }))
        << "the new editor's solo button is not lit";

    ASSERT_TRUE (tool.sendLine ("close"));
    ASSERT_EQ (tool.finish (120000), 0) << tool.getOutput() << tool.getErrors();

    // From the first closing on (a block later, when the host's close has certainly come between
    // two blocks), Conga Low alone is heard.
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (wav));
    ASSERT_NE (reader, nullptr);
    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    ASSERT_TRUE (reader->read (&audio, 0, audio.getNumSamples(), 0, true, true));

    juce::StringArray hitsHeard;
    EXPECT_EQ (heardFrom (audio, closedAt + 4096, hitsHeard), ".x....") << "hits heard: " << hitsHeard.joinIntoString (" ");
}

INSTANTIATE_TEST_SUITE_P (Deliverables, RealWindowSolo, ::testing::ValuesIn (getDeliverables()), DeliverableName());
