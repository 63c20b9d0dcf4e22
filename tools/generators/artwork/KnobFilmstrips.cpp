#include "KnobFilmstrips.h"

KnobRenderer::Style KnobFilmstrips::styleFor (PanelLayout::KnobKind kind)
{
    using Kind = PanelLayout::KnobKind;

    KnobRenderer::Style style;
    style.arcMode = true;
    style.bipolar = kind == Kind::pan || kind == Kind::pitch;

    if (kind == Kind::pan)
    {
        // A 35-pixel knob cannot show 25 ticks apart; every fourth of the full scale stays legible.
        style.tickCount = 7;
        style.tickThickness = 0.03f;
        style.tickLength = 0.07f;
    }
    return style;
}

juce::Image KnobFilmstrips::renderStrip (const PanelLayout::KnobPlace& place)
{
    const int frames = PanelLayout::framesPerStrip;
    juce::Image strip (juce::Image::ARGB, place.frameWidth, place.frameHeight * frames, true);
    juce::Graphics g (strip);
    const auto style = styleFor (place.kind);

    for (int i = 0; i < frames; ++i)
    {
        const juce::Rectangle<int> frame (0, i * place.frameHeight, place.frameWidth, place.frameHeight);
        juce::Graphics::ScopedSaveState save (g);
        g.reduceClipRegion (frame);   // shadows must not spill into the neighbouring frame
        KnobRenderer::render (g, style, frame.toFloat(), (float) i / (float) (frames - 1));
    }
    return strip;
}

void KnobFilmstrips::writeAll (ArtworkWriter& writer)
{
    for (const auto& place : PanelLayout::knobs)
        writer.write (place.fileStem, renderStrip (place), place.frameWidth, place.frameHeight * PanelLayout::framesPerStrip);
}
