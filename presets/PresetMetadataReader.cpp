#include "presets/PresetMetadataReader.h"

#include "framework/files/Utf8Text.h"
#include "framework/settings/GlobalSettings.h"

#include <string_view>
#include <vector>

namespace corvel
{
namespace
{
struct Attribute
{
    std::string_view name, rawValue;
};

struct Parser
{
    const char* p;
    const char* end;
    bool failed = false;

    bool atEnd() const { return p >= end; }
    bool startsWith (std::string_view s) const { return (size_t) (end - p) >= s.size() && std::string_view (p, s.size()) == s; }

    static bool isSpace (char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

    void skipSpace()
    {
        while (p < end && isSpace (*p))
            ++p;
    }

    bool skipPast (std::string_view terminator)
    {
        for (; p < end; ++p)
        {
            if (startsWith (terminator))
            {
                p += terminator.size();
                return true;
            }
        }

        return false;
    }

    /** Skips white space, comments and processing instructions; false on anything else but '<' or the end. */
    bool skipMisc()
    {
        for (;;)
        {
            skipSpace();

            if (atEnd())
                return true;

            if (startsWith ("<?"))
            {
                if (! skipPast ("?>"))
                    return false;
            }
            else if (startsWith ("<!--"))
            {
                if (! skipPast ("-->"))
                    return false;
            }
            else
            {
                return true;
            }
        }
    }

    std::string_view readName()
    {
        const auto* start = p;

        // Plain ASCII names only; anything else is left to the full parser.
        while (p < end && (juce::CharacterFunctions::isLetterOrDigit (*p) || *p == '_' || *p == '-' || *p == ':' || *p == '.'))
            ++p;

        if (p > start && (juce::CharacterFunctions::isDigit (*start) || *start == '-' || *start == '.'))
            return {};

        return { start, (size_t) (p - start) };
    }

    /** After '<': the name, the attributes and whether the tag closes itself. */
    bool readStartTag (std::string_view& name, std::vector<Attribute>* attributes, bool& selfClosing)
    {
        name = readName();

        if (name.empty())
            return false;

        for (;;)
        {
            const auto hadSpace = p < end && isSpace (*p);
            skipSpace();

            if (atEnd())
                return false;

            if (*p == '>')
            {
                ++p;
                selfClosing = false;
                return true;
            }

            if (*p == '/')
            {
                if (! startsWith ("/>"))
                    return false;

                p += 2;
                selfClosing = true;
                return true;
            }

            if (! hadSpace)
                return false;

            const auto attributeName = readName();
            skipSpace();

            if (attributeName.empty() || atEnd() || *p != '=')
                return false;

            ++p;
            skipSpace();

            if (atEnd() || (*p != '"' && *p != '\''))
                return false;

            const auto quote = *p++;
            const auto* start = p;

            while (p < end && *p != quote)
            {
                if (*p == '<')
                    return false;

                ++p;
            }

            if (atEnd())
                return false;

            const std::string_view value (start, (size_t) (p - start));
            ++p;

            // A repeated name is kept twice, as the full parser keeps it; both answer the first.
            if (attributes != nullptr)
                attributes->push_back ({ attributeName, value });
        }
    }
};

bool equalsIgnoreCase (std::string_view a, const char* b)
{
    const auto length = std::char_traits<char>::length (b);

    if (a.size() != length)
        return false;

    for (size_t i = 0; i < length; ++i)
        if (juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) (unsigned char) a[i])
            != juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) (unsigned char) b[i]))
            return false;

    return true;
}

bool isMetadataTag (std::string_view name)
{
    return equalsIgnoreCase (name, "OrlindePresetMetadata") || equalsIgnoreCase (name, "PresetMetadata")
           || equalsIgnoreCase (name, "Metadata");
}

/** The attribute's text with entities decoded; false when an entity is not one the reader knows. */
bool decode (std::string_view raw, juce::String& text)
{
    std::string out;
    out.reserve (raw.size());

    for (size_t i = 0; i < raw.size(); ++i)
    {
        if (raw[i] != '&')
        {
            out.push_back (raw[i]);
            continue;
        }

        const auto semicolon = raw.find (';', i);

        if (semicolon == std::string_view::npos)
            return false;

        const auto entity = raw.substr (i + 1, semicolon - i - 1);
        i = semicolon;

        if (entity == "amp")       out.push_back ('&');
        else if (entity == "lt")   out.push_back ('<');
        else if (entity == "gt")   out.push_back ('>');
        else if (entity == "quot") out.push_back ('"');
        else if (entity == "apos") out.push_back ('\'');
        else
            return false;   // numeric references and anything else: the full parser decides
    }

    if (! Utf8Text::isWellFormed (out.data(), out.size()))
        return false;

    text = juce::String::fromUTF8 (out.data(), (int) out.size());
    return true;
}

bool lookUp (const std::vector<Attribute>& attributes, const char* name, juce::String& text)
{
    for (const auto& a : attributes)
        if (a.name == name)
            return decode (a.rawValue, text);

    for (const auto& a : attributes)
        if (equalsIgnoreCase (a.name, name))
            return decode (a.rawValue, text);

    text = {};
    return true;
}
} // namespace

PresetMetadataReader::Outcome PresetMetadataReader::read (const char* data, size_t numBytes, Texts& texts)
{
    // The full reader refuses any zero byte and any processing instruction after the declaration, so
    // the quick one never decides on them.
    const std::string_view all (data, numBytes);

    if (all.find ('\0') != std::string_view::npos)
        return Outcome::undecided;

    // Nor on bytes the full reader would not take as text (malformed UTF-8 in any attribute).
    if (juce::String unused; ! GlobalSettings::decodeText (data, numBytes, unused))
        return Outcome::undecided;

    // The full reader refuses a document for a broken entity in any attribute, not only in the
    // ones read here.
    for (auto amp = all.find ('&'); amp != std::string_view::npos; amp = all.find ('&', amp + 1))
    {
        const auto next = all.substr (amp + 1, 5);
        const bool named = next.substr (0, 4) == "amp;" || next.substr (0, 3) == "lt;" || next.substr (0, 3) == "gt;"
                        || next == "quot;" || next == "apos;";

        if (! named)
            return Outcome::undecided;
    }

    {
        auto rest = all.substr (all.find_first_not_of (" \t\r\n\xef\xbb\xbf") == std::string_view::npos
                                    ? all.size() : all.find_first_not_of (" \t\r\n\xef\xbb\xbf"));

        if (rest.substr (0, 2) == "<?")
        {
            const auto end = rest.find ("?>");
            rest = end == std::string_view::npos ? std::string_view ("<?") : rest.substr (end + 2);
        }

        if (rest.find ("<?") != std::string_view::npos)
            return Outcome::undecided;
    }

    Parser parser { data, data + numBytes };

    if (parser.startsWith ("\xef\xbb\xbf"))
        parser.p += 3;

    if (! parser.skipMisc() || parser.atEnd() || *parser.p != '<' || parser.startsWith ("<!"))
        return Outcome::undecided;

    ++parser.p;
    std::vector<Attribute> rootAttributes, metadataAttributes;
    std::string_view rootName;
    bool selfClosing = false;

    if (! parser.readStartTag (rootName, &rootAttributes, selfClosing))
        return Outcome::undecided;

    bool foundMetadata = false;
    std::vector<std::string_view> open;

    if (! selfClosing)
        open.push_back (rootName);

    while (! open.empty())
    {
        while (parser.p < parser.end && *parser.p != '<')
            ++parser.p;

        if (parser.atEnd())
            return Outcome::undecided;

        if (parser.startsWith ("<!--"))
        {
            if (! parser.skipPast ("-->"))
                return Outcome::undecided;
        }
        else if (parser.startsWith ("<![CDATA["))
        {
            if (! parser.skipPast ("]]>"))
                return Outcome::undecided;
        }
        else if (parser.startsWith ("<?"))
        {
            if (! parser.skipPast ("?>"))
                return Outcome::undecided;
        }
        else if (parser.startsWith ("<!"))
        {
            return Outcome::undecided;
        }
        else if (parser.startsWith ("</"))
        {
            parser.p += 2;
            const auto name = parser.readName();
            parser.skipSpace();

            if (name != open.back() || parser.atEnd() || *parser.p != '>')
                return Outcome::undecided;

            ++parser.p;
            open.pop_back();
        }
        else
        {
            ++parser.p;
            std::string_view name;
            const auto wanted = open.size() == 1 && ! foundMetadata;
            std::vector<Attribute> attributes;

            if (! parser.readStartTag (name, &attributes, selfClosing))
                return Outcome::undecided;

            if (wanted && isMetadataTag (name))
            {
                foundMetadata = true;
                metadataAttributes = std::move (attributes);
            }

            if (! selfClosing)
                open.push_back (name);
        }
    }

    if (! parser.skipMisc() || ! parser.atEnd())
        return Outcome::undecided;

    const auto& source = foundMetadata ? metadataAttributes : rootAttributes;
    const auto ok = foundMetadata
                        ? lookUp (source, "rating", texts.rating) && lookUp (source, "tags", texts.tags) && lookUp (source, "author", texts.author)
                        : lookUp (source, "presetRating", texts.rating) && lookUp (source, "presetTags", texts.tags)
                              && lookUp (source, "presetAuthor", texts.author);

    return ok ? Outcome::found : Outcome::undecided;
}
} // namespace corvel
