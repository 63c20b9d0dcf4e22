#pragma once

#include <juce_core/juce_core.h>

namespace corvel
{
/**
    Reads the rating, tags and author texts of a preset document without building its element tree.

    A preset's root carries a few hundred attributes, and building the tree spends most of its time
    on them; the scanner reads every preset, so it takes this path. The reader walks the UTF-8 bytes
    once, checks that the document is one well-formed root element (balanced tags, quoted attributes,
    known entities, nothing but white space, comments and processing instructions around it) and picks
    the texts by the same rules as the tree-based reader: the first child element of the root named
    "OrlindePresetMetadata", "PresetMetadata" or "Metadata" (any letter case) with its "rating", "tags"
    and "author" attributes, else the root's "presetRating", "presetTags" and "presetAuthor"; an exact
    attribute name first, then the first one equal ignoring case.

    Whatever it is not sure about (a document type declaration, CDATA at the top, an entity other than
    the five named ones, invalid UTF-8, any structural surprise) makes it answer "undecided",
    and the caller parses the document in full instead. So it never accepts a document that the full
    parse would refuse as damaged, and never answers differently when it does decide.

    Threads: stateless; any thread.
*/
struct PresetMetadataReader
{
    enum class Outcome { found, undecided };

    struct Texts
    {
        juce::String rating, tags, author;
    };

    static Outcome read (const char* data, size_t numBytes, Texts& texts);
};
} // namespace corvel
