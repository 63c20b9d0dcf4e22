#include "SequencerPanelPainter.h"

#include "resources/PanelLayout.h"
#include "PanelStyle.h"

namespace
{
using namespace PanelStyle;
using Weight = ArtworkFonts::Weight;

constexpr int numRows = 6, numColumns = 32;

float rowTop (int row) { return (float) (PanelLayout::firstCellY + row * PanelLayout::cellPitch); }
float columnLeft (int column) { return (float) (PanelLayout::firstCellX + column * PanelLayout::cellPitch); }
} // namespace

SequencerPanelPainter::SequencerPanelPainter (const ArtworkFonts& f) : fonts (f)
{
}

juce::Path SequencerPanelPainter::plateOutline()
{
    juce::Path p;
    p.startNewSubPath (16.0f, 354.0f);
    p.lineTo (756.0f, 354.0f);
    p.lineTo (756.0f, 406.0f);
    p.lineTo (899.0f, 406.0f);
    p.lineTo (899.0f, 575.0f);
    p.lineTo (16.0f, 575.0f);
    p.closeSubPath();
    return p.createPathWithRoundedCorners (6.0f);
}

void SequencerPanelPainter::paint (juce::Graphics& g) const
{
    drawPlate (g, plateOutline());

    const juce::Point<float> screws[] = { { 23.0f, 361.0f }, { 749.0f, 361.0f }, { 892.0f, 413.0f },
                                          { 23.0f, 568.0f }, { 892.0f, 568.0f } };
    for (size_t i = 0; i < std::size (screws); ++i)
        drawScrew (g, screws[i], 2.0f + 0.9f * (float) i);
    paintTransportRow (g);
    paintMidiDragIcon (g);
    paintGridWell (g);
    paintTrackNames (g);
    paintButtonHeadings (g);
}

void SequencerPanelPainter::paintTransportRow (juce::Graphics& g) const
{
    using namespace PanelLayout;

    // Wells that the pattern and tempo labels sit in; the labels centre their text in them.
    for (const int x : { patternLabelX, tempoLabelX })
    {
        const juce::Rectangle<float> well ((float) x - 3.0f, (float) menuLabelY - 6.0f,
                                           (float) menuLabelWidth + 6.0f, (float) menuLabelHeight + 12.0f);
        drawRecess (g, well, 4.0f);
    }

    drawText (g, fonts.get (Weight::bold, 7.0f, 0.2f), "STEP SEQUENCER", 742.0f, 386.0f, Align::right, Colours::heading);
    g.setColour (Colours::amber);
    g.fillRect (742.0f - PanelStyle::textWidth (fonts.get (Weight::bold, 7.0f, 0.2f), "STEP SEQUENCER") - 14.0f, 378.0f, 6.0f, 6.0f);
}

void SequencerPanelPainter::paintMidiDragIcon (juce::Graphics& g) const
{
    using namespace PanelLayout;
    const juce::Rectangle<float> box ((float) midiIconX, (float) midiIconY, (float) midiIconWidth, (float) midiIconHeight);
    drawRecess (g, box, 4.0f, Colours::recessDeep);

    // A 5 x 3 grid of little steps, some lit, like a pattern waiting to be dragged out.
    constexpr int lit[3][5] = { { 1, 0, 0, 1, 0 }, { 0, 0, 1, 0, 1 }, { 1, 1, 0, 1, 0 } };
    const float cell = 6.0f, gap = 3.0f;
    const float gridW = 5.0f * cell + 4.0f * gap, gridH = 3.0f * cell + 2.0f * gap;
    const float x0 = std::round (box.getCentreX() - gridW / 2.0f), y0 = std::round (box.getCentreY() - gridH / 2.0f);
    for (int r = 0; r < 3; ++r)
    {
        for (int c = 0; c < 5; ++c)
        {
            const juce::Rectangle<float> sq (x0 + (float) c * (cell + gap), y0 + (float) r * (cell + gap), cell, cell);
            g.setColour (lit[r][c] != 0 ? Colours::amber : juce::Colour (0xff3a3733));
            g.fillRoundedRectangle (sq, 1.0f);
        }
    }

    const float textX = box.getRight() + 8.0f;
    drawText (g, fonts.get (Weight::bold, 7.0f, 0.1f), "MIDI", textX, 381.0f, Align::left, Colours::heading);
    drawText (g, fonts.get (Weight::semibold, 5.0f, 0.12f), "DRAG TO DAW", textX, 393.0f, Align::left, Colours::label);
}

void SequencerPanelPainter::paintGridWell (juce::Graphics& g) const
{
    using namespace PanelLayout;
    drawRecess (g, { (float) gridX - 4.0f, (float) stripY - 5.0f, (float) gridWidth + 6.0f, 149.0f }, 4.0f, Colours::recessDeep);

    // Empty cells show where steps beyond the current step count would be.
    for (int r = 0; r < numRows; ++r)
    {
        for (int c = 0; c < numColumns; ++c)
        {
            juce::Rectangle<float> cellArea (columnLeft (c), rowTop (r), (float) cellSize, (float) cellSize);
            g.setColour (juce::Colour (0xff1e1c1a));
            g.fillRect (cellArea);
            g.setColour (juce::Colours::white.withAlpha (0.04f));
            g.fillRect (cellArea.removeFromBottom (1.0f));
        }
    }

    // Beat bars under the grid, one per group of four steps.
    const float barY = rowTop (numRows) + 2.0f;
    for (int group = 0; group < numColumns / 4; ++group)
    {
        g.setColour (group % 2 == 0 ? Colours::amberDim : Colours::amberDim.darker (0.5f));
        g.fillRect (columnLeft (group * 4), barY, 4.0f * (float) cellPitch - 1.0f, 2.0f);
    }
}

void SequencerPanelPainter::paintTrackNames (juce::Graphics& g) const
{
    const auto font = fonts.get (Weight::semibold, 6.0f, 0.06f);
    for (int r = 0; r < numRows; ++r)
    {
        const float top = rowTop (r);
        if (r % 2 == 0)
        {
            g.setColour (juce::Colours::white.withAlpha (0.025f));
            g.fillRect (22.0f, top, 122.0f, (float) PanelLayout::cellSize);
            g.fillRect (797.0f, top, 96.0f, (float) PanelLayout::cellSize);
        }

        const int instrument = numRows - 1 - r;   // the top row is the last instrument
        drawText (g, font, PanelLayout::instrumentNames[(size_t) instrument], 95.0f, top + 13.0f, Align::right,
                  Colours::heading.withAlpha (0.85f));
    }
}

void SequencerPanelPainter::paintButtonHeadings (juce::Graphics& g) const
{
    using namespace PanelLayout;
    const auto font = fonts.get (Weight::semibold, 5.0f, 0.06f);
    const float baseline = (float) stripY + 12.0f;

    // The numbers above the grid set how many steps the pattern plays.
    drawText (g, font, "STEPS", (float) stripX - 6.0f, baseline, Align::right, Colours::label);

    drawText (g, font, "CYCLE", (float) randomCycleX + 10.5f, baseline, Align::centre, Colours::label);
    drawText (g, font, "RAND", (float) randomizeX + 11.5f, baseline, Align::centre, Colours::label);
    drawText (g, font, "CLEAR", (float) clearX + 10.0f, baseline, Align::centre, Colours::label);
}
