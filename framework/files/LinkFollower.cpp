#include "framework/files/LinkFollower.h"

#include "framework/files/AtomicReplacement.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

#include <unistd.h>

namespace
{
juce::String describe (int errorNumber)
{
    return AtomicReplacement::describeError (errorNumber);
}

/** The components of a path, last first (so that the next one is at the back). A trailing slash
    asks for a folder: it is kept as a final ".". */
void pushComponents (const std::string& path, std::vector<std::string>& pending)
{
    std::vector<std::string> parts;
    size_t start = 0;

    while (start <= path.size())
    {
        const auto slash = path.find ('/', start);
        const auto end = slash == std::string::npos ? path.size() : slash;

        if (end > start)
            parts.push_back (path.substr (start, end - start));

        if (slash == std::string::npos)
            break;

        start = slash + 1;
    }

    if (! path.empty() && path.back() == '/' && ! parts.empty())
        parts.push_back (".");

    pending.insert (pending.end(), parts.rbegin(), parts.rend());
}

bool readLink (const std::string& link, std::string& text, int& error)
{
    std::string buffer (PATH_MAX, '\0');
    const auto length = ::readlink (link.c_str(), buffer.data(), buffer.size());

    if (length < 0)
    {
        error = errno;
        return false;
    }

    if ((size_t) length >= buffer.size())
    {
        error = ENAMETOOLONG;
        return false;
    }

    text.assign (buffer.data(), (size_t) length);
    return true;
}

LinkFollower::Place failure (int error, const std::string& at, const juce::String& cause)
{
    LinkFollower::Place place;
    place.error = error;
    place.failedAt = at;
    place.cause = cause;
    return place;
}

/** A path with the components still to walk appended, as they stand. */
std::string withRest (const std::string& path, const std::vector<std::string>& pending)
{
    auto joined = path;

    for (auto rest = pending.size(); rest-- > 0;)
        joined += "/" + pending[rest];

    return joined;
}

LinkFollower::Place walk (const std::string& name)
{
    // The real folder reached so far, without its trailing slash: "" is the root.
    std::string reached;

    if (name.front() != '/')
    {
        std::string current (PATH_MAX, '\0');

        if (::getcwd (current.data(), current.size()) == nullptr)
            return failure (errno, {}, "the current folder cannot be found: " + describe (errno));

        reached = current.c_str();

        if (reached == "/")
            reached.clear();
    }

    std::vector<std::string> pending;
    pushComponents (name, pending);

    LinkFollower::Place place;

    while (! pending.empty())
    {
        const auto component = pending.back();
        pending.pop_back();
        const auto last = pending.empty();

        if (component == ".")
            continue;

        if (component == "..")
        {
            // reached is a real folder: its parent is the real one above it.
            reached.erase (reached.empty() ? 0 : reached.rfind ('/'));
            continue;
        }

        const auto candidate = reached + "/" + component;
        struct stat info {};

        if (::lstat (candidate.c_str(), &info) != 0)
        {
            const auto error = errno;

            if (error == ENOENT && last)
            {
                place.path = candidate;
                return place;
            }

            const auto folder = reached.empty() ? std::string ("/") : reached;

            if (error == ENOENT)
            {
                auto missing = failure (ENOENT, candidate,
                                        (place.linksFollowed > 0 ? "it is a symbolic link into the missing folder " : "its folder ")
                                            + LinkFollower::quoted (candidate) + (place.linksFollowed > 0 ? "" : " does not exist"));
                missing.unreached = withRest (candidate, pending);
                return missing;
            }

            if (error == EACCES)
                return failure (EACCES, folder, "the folder " + LinkFollower::quoted (folder) + " may not be searched: " + describe (error));

            return failure (error, candidate, LinkFollower::quoted (candidate) + " cannot be reached: " + describe (error));
        }

        if (S_ISLNK (info.st_mode))
        {
            if (++place.linksFollowed > LinkFollower::maximumLinks)
                return failure (ELOOP, candidate,
                                "it is a symbolic link that loops or leads through more than " + juce::String (LinkFollower::maximumLinks)
                                    + " links (the last one read is " + LinkFollower::quoted (candidate) + ")");

            std::string text;
            int error = 0;

            if (! readLink (candidate, text, error))
                return failure (error, candidate, "the symbolic link " + LinkFollower::quoted (candidate) + " cannot be read: " + describe (error));

            if (text.empty())
                return failure (ENOENT, candidate, "the symbolic link " + LinkFollower::quoted (candidate) + " is empty");

            // An absolute link starts again at the root; a relative one goes on from the real folder
            // that holds the link (reached), not from the path that named it.
            if (text.front() == '/')
                reached.clear();

            pushComponents (text, pending);
            continue;
        }

        if (! last && ! S_ISDIR (info.st_mode))
        {
            auto notAFolder = failure (ENOTDIR, candidate, LinkFollower::quoted (candidate) + " is not a folder");
            notAFolder.unreached = withRest (candidate, pending);
            return notAFolder;
        }

        reached = candidate;

        if (last)
        {
            place.path = candidate;
            place.exists = true;
            place.mode = info.st_mode;
            return place;
        }
    }

    // The name ended in ".", ".." or a slash: it names the folder reached.
    place.path = reached.empty() ? std::string ("/") : reached;
    struct stat info {};

    if (::lstat (place.path.c_str(), &info) != 0)
        return failure (errno, place.path, LinkFollower::quoted (place.path) + " cannot be reached: " + describe (errno));

    place.exists = true;
    place.mode = info.st_mode;
    return place;
}
} // namespace

LinkFollower::Place LinkFollower::follow (const std::string& name)
{
    if (name.empty())
        return failure (ENOENT, {}, "it has no name");

    auto place = walk (name);

    // The kernel's magic links (/proc/self/fd/N) lead where their text does not say: where the walk
    // finds nothing but the kernel finds something, the kernel's view holds.
    if (! place.ok() || ! place.exists)
    {
        struct stat info {};

        if (::stat (name.c_str(), &info) == 0 && ! S_ISDIR (info.st_mode))
        {
            place = {};
            place.path = name;
            place.exists = true;
            place.mode = info.st_mode;
        }
    }

    return place;
}

std::string LinkFollower::folderOf (const std::string& path)
{
    const auto slash = path.rfind ('/');

    if (slash == std::string::npos)
        return ".";

    return slash == 0 ? std::string ("/") : path.substr (0, slash);
}

juce::String LinkFollower::printable (const std::string& path)
{
    juce::String shown;
    const auto* bytes = reinterpret_cast<const unsigned char*> (path.data());
    const auto size = path.size();
    size_t i = 0;

    while (i < size)
    {
        const auto lead = bytes[i];
        size_t length = lead < 0x80 ? 1 : (lead >= 0xc2 && lead <= 0xdf) ? 2 : (lead >= 0xe0 && lead <= 0xef) ? 3 : (lead >= 0xf0 && lead <= 0xf4) ? 4 : 0;
        bool valid = length > 0 && i + length <= size;

        for (size_t k = 1; valid && k < length; ++k)
            valid = (bytes[i + k] & 0xc0) == 0x80;

        // No overlong forms, no surrogates, nothing past U+10FFFF.
        if (valid && length == 3)
            valid = ! (lead == 0xe0 && bytes[i + 1] < 0xa0) && ! (lead == 0xed && bytes[i + 1] >= 0xa0);
        if (valid && length == 4)
            valid = ! (lead == 0xf0 && bytes[i + 1] < 0x90) && ! (lead == 0xf4 && bytes[i + 1] >= 0x90);

        if (valid && lead >= 0x20 && lead != 0x7f && lead != '\\')
        {
            shown += juce::String::fromUTF8 (path.data() + i, (int) length);
            i += length;
        }
        else
        {
            // A control character or a stray byte is shown by its value, a backslash doubled, so
            // that what is shown maps back to one name only.
            shown += lead == '\\' ? juce::String ("\\\\") : "\\x" + juce::String::toHexString ((int) lead).paddedLeft ('0', 2);
            ++i;
        }
    }

    return shown;
}

juce::String LinkFollower::quoted (const std::string& path)
{
    return "\"" + printable (path) + "\"";
}
