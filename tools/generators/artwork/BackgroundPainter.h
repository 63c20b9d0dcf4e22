#pragma once

#include "ArtworkFonts.h"
#include "ArtworkWriter.h"
#include "SvgArtwork.h"

/**
    The 915 x 585 panel behind the whole editor (background_new.png): the top bar with the maker's
    logo and the product name, the instrument plate with a column for each instrument (names, knob
    wells and scale captions), the master plate, and the sequencer plate (see SequencerPanelPainter).
    The controls themselves are separate pictures placed over it by the editor.
*/
class BackgroundPainter
{
public:
    BackgroundPainter (const ArtworkFonts& fonts, const SvgArtwork& makerLogo);

    juce::Image paint() const;

    void writeAll (ArtworkWriter& writer) const;

private:
    void paintBase (juce::Graphics& g) const;
    void paintTopBar (juce::Graphics& g) const;
    void paintInstrumentPlate (juce::Graphics& g) const;
    void paintMasterPlate (juce::Graphics& g) const;
    void paintKnobSurroundings (juce::Graphics& g) const;

    const ArtworkFonts& fonts;
    const SvgArtwork& logo;
};
