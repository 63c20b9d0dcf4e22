#pragma once

#include <atomic>
#include <cstdint>

/**
    The solo of the six tracks: which tracks are soloed, and which are heard while a solo lasts.

    While any solo is on, it alone decides what plays: the soloed tracks, and the tracks that the
    user un-muted during the solo, are heard; every other track is silent, whatever its Mute
    parameter says. The Mute parameters keep whatever the host, a preset or a state load writes
    into them meanwhile, and take over again when the last solo ends. A solo is no parameter and is
    never saved: what the host saves is always the mix the Mute parameters give. It lasts as long as
    the instance, whether an editor is open or not: what plays never changes because a window closed.

    Threads: the message thread changes it (the editor's buttons); the audio thread reads it. The
    whole solo is one atomic word, and a block reads it once (read()), so that no block mixes the
    solo of before a change for some tracks with the one after it for others.
*/
class TrackSolo
{
public:
    static constexpr int numTracks = 6;

    /** The solo at one moment; later changes do not reach it. */
    class State
    {
    public:
        bool isActive() const noexcept { return (bits & allSolos) != 0; }
        bool isSoloed (int track) const noexcept { return (bits & soloBit (track)) != 0; }

        /** What plays: whether a track is silent, given its own Mute parameter. */
        bool silences (int track, bool muteParameterOn) const noexcept;

    private:
        friend class TrackSolo;
        explicit State (std::uint32_t word) noexcept : bits (word) {}
        std::uint32_t bits;
    };

    /** The solo now, read once for everything that must agree on it (a whole block). */
    State read() const noexcept { return State (bits.load (std::memory_order_relaxed)); }

    bool isActive() const noexcept { return read().isActive(); }
    bool isSoloed (int track) const noexcept { return read().isSoloed (track); }
    bool silences (int track, bool muteParameterOn) const noexcept { return read().silences (track, muteParameterOn); }

    /** A solo switched on or off. A soloed track is heard; one whose solo ends is not, while other
        solos last; the last solo to end ends the solo, and every track follows its Mute again. */
    void setSoloed (int track, bool soloed) noexcept;

    /** During a solo: a track that is not soloed is heard in it, or not (the mute buttons). */
    void setHeard (int track, bool heard) noexcept;

    /** Ends the solo. */
    void clear() noexcept { bits.store (0); }

private:
    static constexpr std::uint32_t allSolos = (1u << numTracks) - 1u;
    static constexpr int heardShift = 8;

    static std::uint32_t soloBit (int track) noexcept;
    static std::uint32_t heardBit (int track) noexcept { return soloBit (track) << heardShift; }
    std::uint32_t load() const noexcept { return bits.load (std::memory_order_relaxed); }

    /** Solos in the low bits, the tracks heard during the solo from heardShift on. */
    std::atomic<std::uint32_t> bits { 0 };
};
