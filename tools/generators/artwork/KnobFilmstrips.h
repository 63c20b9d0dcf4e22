#pragma once

#include "ArtworkWriter.h"
#include "KnobRenderer.h"
#include "resources/PanelLayout.h"

/**
    The 21 knob filmstrips: 65 frames stacked vertically, frame i showing the value i / 64, each
    frame exactly the size of the knob's place on the panel. Pan and pitch knobs light their arc from
    the centre of the sweep; the others from its start.
*/
class KnobFilmstrips
{
public:
    /** The drawing style of one kind of knob at the given frame height. */
    static KnobRenderer::Style styleFor (PanelLayout::KnobKind kind);

    /** The whole strip of one knob. */
    static juce::Image renderStrip (const PanelLayout::KnobPlace& place);

    static void writeAll (ArtworkWriter& writer);
};
