#include "processor/TrackSolo.h"

std::uint32_t TrackSolo::soloBit (int track) noexcept
{
    return track >= 0 && track < numTracks ? 1u << track : 0u;
}

bool TrackSolo::State::silences (int track, bool muteParameterOn) const noexcept
{
    if (! isActive())
        return muteParameterOn;
    return (bits & heardBit (track)) == 0;
}

void TrackSolo::setSoloed (int track, bool soloed) noexcept
{
    auto now = load();
    if (soloed)
        now |= soloBit (track) | heardBit (track);
    else
        now &= ~(soloBit (track) | heardBit (track));

    // Nothing heard is held over from a solo that has ended.
    bits.store ((now & allSolos) != 0 ? now : 0u);
}

void TrackSolo::setHeard (int track, bool heard) noexcept
{
    const auto now = load();
    if ((now & allSolos) == 0 || (now & soloBit (track)) != 0)
        return;

    bits.store (heard ? now | heardBit (track) : now & ~heardBit (track));
}
