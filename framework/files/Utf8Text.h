#pragma once

#include <juce_core/juce_core.h>

/**
    The check that bytes from outside (files, archives, replies, hosts) are well-formed UTF-8 before
    they become a juce::String.

    JUCE's own check lets through overlong forms, surrogates and code points past U+10FFFF. A string
    made from them keeps their bytes, while JUCE sizes every later copy of it from the characters
    they decode to, so the first substring or concatenation writes past its buffer. Only the forms
    the Unicode standard calls well-formed pass here, and those JUCE decodes and re-encodes to the
    same bytes.

    Threads: stateless; any thread.
*/
struct Utf8Text
{
    /** True when the numBytes bytes are well-formed UTF-8 (NUL bytes count as characters). */
    static bool isWellFormed (const void* data, size_t numBytes) noexcept;
};
