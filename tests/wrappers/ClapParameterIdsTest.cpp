/*
 * Checks that CLAP parameter ids are a 32-bit hash of the parameter id string: per character,
 * multiply by 31 and add the character code, wrapping on overflow.
 */
#include <gtest/gtest.h>

#include "wrappers/clap/ClapParameterIds.h"

#include <set>

TEST (ClapParameterIds, IdIsThe31MultiplierHashOfTheIdString)
{
    struct Case { const char* id; uint32_t hash; };
    const Case cases[] = {
        { "", 0u },
        { "0", 48u },
        { "9", 57u },
        { "10", 49u * 31u + 48u },
        { "27", 50u * 31u + 55u },
        { "abc", 96354u },               // as Java's "abc".hashCode()
        { "Master Gain", 0xa8a65a7du },  // wraps past 32 bits: Java gives -1465492867
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (ClapParameterIds::hashOf (c.id), c.hash) << c.id;
        EXPECT_EQ (ClapParameterIds::forParameterId (c.id), c.hash) << c.id;
    }
}

TEST (ClapParameterIds, TheTwentyEightParameterIdsHaveDistinctKnownIds)
{
    std::set<uint32_t> seen;

    for (uint32_t i = 0; i < 28; ++i)
    {
        // For i of 10 and up the string has two digits, so 27 gives '2' (50) times 31 plus '7'
        // (55), which is 1605.
        const auto expected = i < 10 ? 48u + i : (48u + i / 10u) * 31u + (48u + i % 10u);
        const auto id = ClapParameterIds::forParameterId (juce::String ((int) i));
        EXPECT_EQ (id, expected) << i;
        // Inserting into the set fails on a repeat, so any collision among the 28 ids is caught.
        EXPECT_TRUE (seen.insert (id).second) << i;
    }
}
