#pragma once

#include "ArtworkFonts.h"

#include <juce_graphics/juce_graphics.h>

/**
    The lower plate of the panel: the transport row (places of the power and play switches, the two
    menu labels and the MIDI drag icon) and the step sequencer (track names, the step-number rail,
    empty cells behind the step grid, beat marks and the headings of the per-track buttons).
*/
class SequencerPanelPainter
{
public:
    explicit SequencerPanelPainter (const ArtworkFonts& fonts);

    /** The outline of the plate: the full width under the grid, narrower beside the master plate. */
    static juce::Path plateOutline();

    void paint (juce::Graphics& g) const;

private:
    void paintTransportRow (juce::Graphics& g) const;
    void paintMidiDragIcon (juce::Graphics& g) const;
    void paintGridWell (juce::Graphics& g) const;
    void paintTrackNames (juce::Graphics& g) const;
    void paintButtonHeadings (juce::Graphics& g) const;

    const ArtworkFonts& fonts;
};
