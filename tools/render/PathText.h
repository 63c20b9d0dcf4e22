#pragma once

#include <juce_core/juce_core.h>

#include <string>

/**
    A file name as the system knows it, a string of bytes, and its text in a message.

    Linux takes any byte but '/' and zero in a name, UTF-8 or not; juce::String does not: it reads
    what is not UTF-8 as something else, so a name passed through it may name another file. The
    tool's outputs keep their names as bytes from the command line to the system call; these turn
    them into text only to show them.

    Threads: stateless; any thread.
*/
struct PathText
{
    /** The name for a message: valid UTF-8 as it is, every other byte as \xNN (and a backslash as
        \\ then, so that the text says which bytes the name holds). */
    static juce::String show (const std::string& bytes);

    /** True when the name is valid UTF-8, so that juce::String and juce::File keep it exactly. */
    static bool isUtf8 (const std::string& bytes);
};
