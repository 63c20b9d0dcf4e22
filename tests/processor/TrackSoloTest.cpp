#include <gtest/gtest.h>

#include "processor/TrackSolo.h"

#include <array>
#include <string>

namespace
{
using Flags = std::array<bool, 6>;

/** What plays, as x for a silent track and . for a heard one (by the solo, or by one reading of it). */
template <typename Solo>
std::string silenced (const Solo& solo, const Flags& muteParameters)
{
    std::string text;
    for (int t = 0; t < 6; ++t)
        text += solo.silences (t, muteParameters[(size_t) t]) ? 'x' : '.';
    return text;
}
} // namespace

TEST (TrackSolo, ASoloSilencesTheOthersWhateverTheirMutesAndWithNoSoloEachTrackFollowsItsMute)
{
    struct Case { Flags solo, muteParameters; const char* silenced; };
    const Flags none {};
    const Flags bassDrumAndClaves { true, false, false, false, true, false };
    const Case cases[] = {
        { none, none, "......" },
        { none, bassDrumAndClaves, "x...x." },
        { { true, false, false, false, false, false }, none, ".xxxxx" },
        { { true, false, false, false, false, false }, bassDrumAndClaves, ".xxxxx" },
        { { false, false, true, false, false, true }, bassDrumAndClaves, "xx.xx." },
        { { true, true, true, true, true, true }, bassDrumAndClaves, "......" },
    };

    for (const auto& c : cases)
    {
        TrackSolo solo;
        for (int t = 0; t < 6; ++t)
            if (c.solo[(size_t) t])
                solo.setSoloed (t, true);
        EXPECT_EQ (silenced (solo, c.muteParameters), c.silenced);
    }
}

TEST (TrackSolo, TracksHeardDuringASoloAreForgottenWhenTheLastSoloEnds)
{
    TrackSolo solo;
    const Flags mutes { true, false, false, true, false, false };

    solo.setHeard (3, true);   // no solo: nothing to join
    EXPECT_FALSE (solo.isActive());

    solo.setSoloed (4, true);
    solo.setSoloed (1, true);
    solo.setHeard (3, true);   // Bongo joins the solo although its Mute is on
    solo.setHeard (4, false);  // a soloed track stays heard: only its solo ends it
    EXPECT_EQ (silenced (solo, mutes), "x.x..x");

    solo.setSoloed (4, false); // its solo ended, others last: Claves is silent now
    EXPECT_EQ (silenced (solo, mutes), "x.x.xx");
    EXPECT_TRUE (solo.isSoloed (1));
    EXPECT_FALSE (solo.isSoloed (4));

    solo.setSoloed (1, false); // the last solo: every track follows its Mute again
    EXPECT_FALSE (solo.isActive());
    EXPECT_EQ (silenced (solo, mutes), "x..x..");

    solo.setSoloed (0, true);  // a new solo starts with only its own track heard
    EXPECT_EQ (silenced (solo, mutes), ".xxxxx");

    solo.clear();
    EXPECT_EQ (silenced (solo, mutes), "x..x..");
    solo.setSoloed (7, true);  // out of range: no solo
    EXPECT_FALSE (solo.isActive());
}

TEST (TrackSolo, AReadingKeepsTheSoloOfItsMomentThroughLaterChanges)
{
    // A block reads the solo once: whatever the buttons do meanwhile, all its tracks hear one solo.
    TrackSolo solo;
    const Flags mutes { false, false, true, false, false, false };

    const auto before = solo.read();
    solo.setSoloed (1, true);
    const auto during = solo.read();
    solo.setHeard (3, true);
    solo.setSoloed (1, false);

    EXPECT_FALSE (before.isActive());
    EXPECT_EQ (silenced (before, mutes), "..x...");
    EXPECT_TRUE (during.isSoloed (1));
    EXPECT_EQ (silenced (during, mutes), "x.xxxx");
    EXPECT_EQ (silenced (solo.read(), mutes), "..x...");
}
