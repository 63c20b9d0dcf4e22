#pragma once

#include "ArtworkFonts.h"
#include "ArtworkWriter.h"

/**
    The sequencer's power switch (64 x 41, a slide switch) and play switch (41 x 41, a round key with
    a light ring), each as a down image (on) and a normal image (off).
*/
class SequencerSwitchArtwork
{
public:
    explicit SequencerSwitchArtwork (const ArtworkFonts& fonts);

    juce::Image powerSwitch (bool on) const;
    juce::Image playSwitch (bool on) const;

    void writeAll (ArtworkWriter& writer) const;

private:
    const ArtworkFonts& fonts;
};
