/*
 * Checks ClapStateTransfer's writeAll and readAll against test streams that move a set number of
 * bytes per call, fail on cue, or misreport progress. Each transfer must return false rather than
 * loop or accept short data. It also checks isAcceptable, which judges an incoming state against
 * the processor's current one.
 */
#include <gtest/gtest.h>

#include "ClapMemoryStreams.h"
#include "ClapTestProcessor.h"
#include "wrappers/clap/ClapStateTransfer.h"

namespace
{
// Fills the block with a deterministic, varying pattern (i * 7 + 3, truncated to char), so any
// dropped or reordered byte changes the comparison.
juce::MemoryBlock bytes (size_t size)
{
    juce::MemoryBlock block (size);
    for (size_t i = 0; i < size; ++i)
        block[i] = (char) (i * 7 + 3);
    return block;
}
} // namespace

TEST (ClapStateTransfer, WritesAndReadsEverythingWhenTheHostMovesOneBytePerCall)
{
    const auto state = bytes (1000);

    ClapMemoryOutputStream out (1);
    ASSERT_TRUE (ClapStateTransfer::writeAll (out.get(), state.getData(), state.getSize()));
    EXPECT_EQ (out.getData(), state);
    // One call per byte shows that writeAll keeps looping until everything has been written.
    EXPECT_EQ (out.getNumCalls(), 1000);

    ClapMemoryInputStream in (state, 1);
    juce::MemoryBlock read;
    ASSERT_TRUE (ClapStateTransfer::readAll (in.get(), read));
    EXPECT_EQ (read, state);
    // There is one more read call than bytes: the final call returns nothing and marks the end of
    // the stream.
    EXPECT_EQ (in.getNumCalls(), 1001);
}

TEST (ClapStateTransfer, ReadsLargeStatesInChunks)
{
    // The state is read with the stream's default per-call size, and the whole 200000 bytes must
    // arrive intact.
    const auto state = bytes (200000);
    ClapMemoryInputStream in (state);
    juce::MemoryBlock read;
    ASSERT_TRUE (ClapStateTransfer::readAll (in.get(), read));
    EXPECT_EQ (read, state);
}

TEST (ClapStateTransfer, StreamErrorsAndMissingStreamsFail)
{
    const auto state = bytes (100);

    ClapMemoryOutputStream failingOut (7);
    // This writer moves 7 bytes per call and is told to fail part-way; a null stream must fail
    // outright too.
    failingOut.failAfter (50);
    EXPECT_FALSE (ClapStateTransfer::writeAll (failingOut.get(), state.getData(), state.getSize()));
    EXPECT_FALSE (ClapStateTransfer::writeAll (nullptr, state.getData(), state.getSize()));

    ClapMemoryInputStream failingIn (state, 9);
    failingIn.failAt (40);
    juce::MemoryBlock read;
    EXPECT_FALSE (ClapStateTransfer::readAll (failingIn.get(), read));
    EXPECT_FALSE (ClapStateTransfer::readAll (nullptr, read));
}

TEST (ClapStateTransfer, StreamsThatMakeNoProgressOrOverreportFail)
{
    // A writer reporting zero bytes makes no progress, so writeAll must give up instead of calling
    // it forever.
    clapabi::OStream stuck { nullptr, [] (const clapabi::OStream*, const void*, uint64_t) -> int64_t { return 0; } };
    EXPECT_FALSE (ClapStateTransfer::writeAll (&stuck, "abc", 3));

    // Reporting one byte more than requested also counts as a failure.
    clapabi::OStream boasting { nullptr, [] (const clapabi::OStream*, const void*, uint64_t size) -> int64_t { return (int64_t) size + 1; } };
    EXPECT_FALSE (ClapStateTransfer::writeAll (&boasting, "abc", 3));

    // A reader that always fills the whole request never reaches an end, so with 1000000 as the
    // third argument the read must fail.
    clapabi::IStream endless { nullptr, [] (const clapabi::IStream*, void*, uint64_t size) -> int64_t { return (int64_t) size; } };
    juce::MemoryBlock read;
    EXPECT_FALSE (ClapStateTransfer::readAll (&endless, read, 1000000));
}

TEST (ClapStateTransfer, OnlyAStateLikeTheProcessorsOwnIsAcceptable)
{
    // A chunk in the binary-XML layout around text given byte by byte.
    const auto withText = [] (const std::string& text)
    {
        // The leading int is the marker the binary-XML chunk begins with. It is followed by the
        // text length, the text and a terminating zero.
        juce::MemoryOutputStream out;
        out.writeInt (0x21324356);
        out.writeInt ((int) text.size());
        out.write (text.data(), text.size());
        out.writeByte (0);
        return out.getMemoryBlock();
    };

    const auto own = ClapTestProcessor::stateWithTag ("CLAP_TEST_SETTINGS", 0.5f);
    const auto other = ClapTestProcessor::stateWithTag ("CLAP_TEST_SETTINGS", 0.25f);
    // Half of a valid state, cut off mid-chunk.
    juce::MemoryBlock truncated (own.getData(), own.getSize() / 2);

    struct Case { const char* name; juce::MemoryBlock incoming; juce::MemoryBlock current; bool acceptable; };
    // An incoming state is accepted when it matches the current one's kind: same tag, complete,
    // valid UTF-8 XML. When the current state is not in the XML layout, a non-empty incoming state
    // is accepted, but an empty one never is.
    const Case cases[] = {
        { "same kind", other, own, true },
        { "empty", {}, own, false },
        { "truncated", truncated, own, false },
        { "another tag", ClapTestProcessor::stateWithTag ("SOMEONE_ELSE", 0.5f), own, false },
        { "not XML", bytes (64), own, false },
        { "processor without XML state decides", bytes (64), bytes (10), true },
        { "text ending inside a UTF-8 sequence", withText ("<CLAP_TEST_SETTINGS/><a b=\"\xf0"), own, false },
        { "malformed UTF-8", withText ("<CLAP_TEST_SETTINGS v=\"\xff\xfe\"/>"), own, false },
        { "empty, processor without XML state", {}, {}, false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (ClapStateTransfer::isAcceptable (c.incoming, c.current), c.acceptable) << c.name;
}
