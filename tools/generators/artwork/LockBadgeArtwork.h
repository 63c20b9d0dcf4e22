#pragma once

#include "ArtworkWriter.h"
#include "SvgArtwork.h"

/**
    The 13 x 13 lock badges shown over the top-left corner of a locked control (lock.png) and its
    open counterpart (unlock.png), drawn from the same padlock shapes as the menus' vector icons.
*/
class LockBadgeArtwork
{
public:
    LockBadgeArtwork (const SvgArtwork& lockIcon, const SvgArtwork& unlockIcon);

    juce::Image render (bool locked) const;

    void writeAll (ArtworkWriter& writer) const;

private:
    const SvgArtwork& lockIcon;
    const SvgArtwork& unlockIcon;
};
