/*
 * Checks whether a byte string is well-formed UTF-8 and turns a file name into text for messages.
 * sequenceAt measures one valid sequence, refusing overlong forms, surrogates and values past
 * U+10FFFF; isUtf8 steps through the bytes with it. show converts a valid name unchanged, or
 * rebuilds it, keeping valid sequences and writing every other byte as \xNN.
 */
#include "PathText.h"

namespace
{
// The length of the valid UTF-8 sequence at bytes[i], or 0 when none starts there (overlong
// forms, surrogates and code points past U+10FFFF included).
size_t sequenceAt (const std::string& bytes, size_t i)
{
    const auto byte = [&bytes] (size_t at) { return (unsigned char) bytes[at]; };
    const auto lead = byte (i);
    if (lead < 0x80)
        return 1;

    size_t length = 0;
    unsigned char low = 0x80, high = 0xbf;   // the range of the second byte
    if (lead >= 0xc2 && lead <= 0xdf)
        length = 2;
    else if (lead >= 0xe0 && lead <= 0xef)
    {
        length = 3;
        // E0 needs a second byte of A0 or more, which refuses overlong forms; ED stops at 9F,
        // which refuses surrogates.
        low = lead == 0xe0 ? 0xa0 : 0x80;
        high = lead == 0xed ? 0x9f : 0xbf;
    }
    else if (lead >= 0xf0 && lead <= 0xf4)
    {
        length = 4;
        // F0 starts at 90 against overlong forms; F4 stops at 8F, so no value exceeds U+10FFFF.
        low = lead == 0xf0 ? 0x90 : 0x80;
        high = lead == 0xf4 ? 0x8f : 0xbf;
    }
    else
        return 0;

    if (i + length > bytes.size() || byte (i + 1) < low || byte (i + 1) > high)
        return 0;
    for (size_t k = 2; k < length; ++k)
        if (byte (i + k) < 0x80 || byte (i + k) > 0xbf)
            return 0;
    return length;
}
} // namespace

bool PathText::isUtf8 (const std::string& bytes)
{
    for (size_t i = 0; i < bytes.size();)
    {
        const auto length = sequenceAt (bytes, i);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

juce::String PathText::show (const std::string& bytes)
{
    if (isUtf8 (bytes))
        return juce::String::fromUTF8 (bytes.data(), (int) bytes.size());

    std::string text;
    for (size_t i = 0; i < bytes.size();)
    {
        if (const auto length = sequenceAt (bytes, i); length > 0)
        {
            text += bytes[i] == '\\' ? std::string ("\\\\") : bytes.substr (i, length);
            i += length;
            continue;
        }

        static const char* const digits = "0123456789abcdef";
        const auto byte = (unsigned char) bytes[i++];
        // Byte 0xE9 becomes \xe9: 0xE9 >> 4 is 14 and 0xE9 & 15 is 9.
        text += { '\\', 'x', digits[byte >> 4], digits[byte & 15] };
    }
    return juce::String::fromUTF8 (text.data(), (int) text.size());
}
