#include "LockBadgeArtwork.h"

#include "PanelStyle.h"

LockBadgeArtwork::LockBadgeArtwork (const SvgArtwork& lock, const SvgArtwork& unlock) : lockIcon (lock), unlockIcon (unlock)
{
}

juce::Image LockBadgeArtwork::render (bool locked) const
{
    using namespace PanelStyle;
    juce::Image image (juce::Image::ARGB, 13, 13, true);
    juce::Graphics g (image);

    const auto badge = image.getBounds().toFloat().reduced (0.5f);
    g.setColour (juce::Colour (0xf0141312));
    g.fillRoundedRectangle (badge, 3.0f);
    g.setColour (locked ? Colours::amber : Colours::faint);
    g.drawRoundedRectangle (badge, 3.0f, 1.0f);

    (locked ? lockIcon : unlockIcon).draw (g, { 2.0f, 1.5f, 9.0f, 9.5f }, locked ? Colours::iconLit : Colours::iconIdle);
    return image;
}

void LockBadgeArtwork::writeAll (ArtworkWriter& writer) const
{
    writer.write ("lock", render (true), 13, 13);
    writer.write ("unlock", render (false), 13, 13);
}
