/*
 * Checks the UTF-8 validator and the text decoder against one table of byte sequences, each marked
 * well formed or not. The first test asks Utf8Text::isWellFormed directly. The second puts the
 * same bytes inside an attribute of a small XML document and passes it to
 * GlobalSettings::decodeText, which must refuse exactly the damaged rows and return accepted ones
 * byte for byte. Every table row becomes one named instance of both tests.
 */
#include <gtest/gtest.h>

#include "framework/files/Utf8Text.h"
#include "framework/settings/GlobalSettings.h"

#include <string>

namespace
{
// One table row: the name gtest gives the instance, the raw bytes, and whether they must be
// accepted.
struct Utf8Case
{
    const char* name;
    std::string bytes;
    bool wellFormed;
};

class Utf8TextCases : public testing::TestWithParam<Utf8Case>
{
};

TEST_P (Utf8TextCases, AreWellFormedExactlyWhenUnicodeSaysSo)
{
    const auto& c = GetParam();
    EXPECT_EQ (Utf8Text::isWellFormed (c.bytes.data(), c.bytes.size()), c.wellFormed);
}

// Every outside document goes through decodeText; a refused one is damaged, an accepted one must
// survive the string operations that follow (under the sanitizers, this is where the bytes that
// JUCE's own check lets through wrote past their buffer).
TEST_P (Utf8TextCases, DecodeTextRefusesWhatIsNotWellFormedAndKeepsTheRestWhole)
{
    const auto& c = GetParam();
    // The prefix up to and including the opening quote is plain ASCII, so the row's bytes are the
    // first non-ASCII the decoder meets.
    const auto document = "<?xml version=\"1.0\"?> <Root a=\"" + c.bytes + "\"/>";

    juce::String text;
    ASSERT_EQ (GlobalSettings::decodeText (document.data(), document.size(), text), c.wellFormed);

    if (c.wellFormed)
    {
        EXPECT_EQ (std::string (text.toRawUTF8()), document);
        // Index 22 is the '<' of <Root, just after the ASCII prolog, so character index and byte
        // offset agree there; the substring must then walk every decoded character to the end and
        // give back the tail unchanged.
        EXPECT_EQ (std::string (text.substring (22).toRawUTF8()), document.substr (22));
    }
}

// The lambda names each instance after its row, so a failure reads like
// Sequences/Utf8TextCases.<test>/surrogate; every row name is a plain identifier, as gtest
// requires.
INSTANTIATE_TEST_SUITE_P (
    Sequences,
    Utf8TextCases,
    testing::Values (Utf8Case { "ascii", "Tumbalo 1.0", true },
                     Utf8Case { "twoBytes", "caf\xc3\xa9", true },
                     Utf8Case { "threeBytes", "\xe2\x82\xac 5", true },
                     Utf8Case { "fourBytes", "\xf0\x9f\x98\x80", true },
                     Utf8Case { "lastCodePoint", "\xf4\x8f\xbf\xbf", true },
                     Utf8Case { "lastBeforeSurrogates", "\xed\x9f\xbf", true },
                     Utf8Case { "overlongTwoBytes", "\xc1\x85ml", false },
                     Utf8Case { "overlongNul", "\xc0\x80", false },
                     Utf8Case { "overlongThreeBytes", "\xe0\x81\x81", false },
                     Utf8Case { "overlongFourBytes", "\xf0\x8f\xbf\xbf", false },
                     Utf8Case { "surrogate", "\xed\xa0\x80", false },
                     Utf8Case { "pastLastCodePoint", "\xf4\x90\x80\x80", false },
                     Utf8Case { "leadByteF5", "\xf5\x80\x80\x80", false },
                     Utf8Case { "strayContinuation", "a\x80z", false },
                     Utf8Case { "cutShort", "caf\xc3", false },
                     Utf8Case { "cutShortFourBytes", "\xf0\x9f\x98", false },
                     Utf8Case { "continuationMissing", "\xe2\x82z", false }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });
} // namespace
