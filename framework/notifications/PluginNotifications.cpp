#include "framework/notifications/PluginNotifications.h"

#include "framework/files/AtomicFile.h"
#include "framework/files/Utf8Text.h"
#include "framework/ThreadNames.h"

#include <cstring>
#include <limits>

namespace corvel
{
namespace
{
constexpr double maxCacheAgeHours = 36.0;
constexpr int maxAttributeLength = 64;

// JUCE's URL streams load libcurl on first use and dereference the symbol table without checking it,
// so a machine without libcurl would crash the host. Load it the same way first and stay away from
// the network when any symbol is missing.
bool curlIsAvailable()
{
    static const bool available = []
    {
        static juce::DynamicLibrary library;

        for (auto* name : { "libcurl.so", "libcurl.so.4", "libcurl.so.3" })
            if (library.open (name))
                break;

        if (library.getNativeHandle() == nullptr)
            return false;

        for (auto* symbol : { "curl_easy_init", "curl_easy_setopt", "curl_easy_cleanup", "curl_easy_getinfo",
                              "curl_multi_add_handle", "curl_multi_cleanup", "curl_multi_fdset",
                              "curl_multi_info_read", "curl_multi_init", "curl_multi_perform",
                              "curl_multi_remove_handle", "curl_multi_timeout", "curl_slist_append",
                              "curl_slist_free_all", "curl_version_info" })
            if (library.getFunction (symbol) == nullptr)
                return false;

        return true;
    }();

    return available;
}

// The host part of an address: no user information, no port, lower case, no trailing dot.
juce::String hostOf (const juce::String& address)
{
    auto authority = address.fromFirstOccurrenceOf ("://", false, false)
                         .upToFirstOccurrenceOf ("/", false, false)
                         .upToFirstOccurrenceOf ("?", false, false)
                         .upToFirstOccurrenceOf ("#", false, false)
                         .fromLastOccurrenceOf ("@", false, false);

    auto host = authority.startsWithChar ('[') ? authority.upToFirstOccurrenceOf ("]", true, false)
                                               : authority.upToFirstOccurrenceOf (":", false, false);

    return host.toLowerCase().trimCharactersAtEnd (".");
}

// Text from bytes that must be UTF-8 without NUL characters; false for anything else.
bool textFromUtf8 (const juce::MemoryBlock& bytes, juce::String& text)
{
    const auto* data = static_cast<const char*> (bytes.getData());
    const auto size = bytes.getSize();

    // An empty block has no data pointer at all (and an empty cache file is the usual first state).
    if (size == 0)
    {
        text.clear();
        return true;
    }

    if (size > (size_t) std::numeric_limits<int>::max() || std::memchr (data, 0, size) != nullptr
        || ! Utf8Text::isWellFormed (data, size))
        return false;

    text = juce::String::fromUTF8 (data, (int) size);
    return true;
}

// A version field's leading decimal integer: blanks skipped, an optional sign, then digits; 0 when
// there are none. Saturates instead of overflowing.
juce::int64 leadingNumber (const juce::String& field)
{
    auto p = field.getCharPointer().findEndOfWhitespace();
    const bool negative = *p == '-';

    if (*p == '-' || *p == '+')
        ++p;

    constexpr auto limit = std::numeric_limits<juce::int64>::max() / 10 - 10;
    juce::int64 value = 0;

    for (; juce::CharacterFunctions::isDigit (*p); ++p)
        value = juce::jmin (limit, value * 10 + (juce::int64) (*p - '0'));

    return negative ? -value : value;
}

struct RegisteredStream
{
    RegisteredStream (juce::CriticalSection& l, juce::WebInputStream*& s, juce::WebInputStream& stream)
        : streamLock (l), slot (s)
    {
        const juce::ScopedLock sl (streamLock);
        slot = &stream;
    }

    ~RegisteredStream()
    {
        const juce::ScopedLock sl (streamLock);
        slot = nullptr;
    }

    juce::CriticalSection& streamLock;
    juce::WebInputStream*& slot;
};
} // namespace

//==============================================================================
PluginNotifications::PluginNotifications (const juce::String& id)
    : PluginNotifications (id, Options())
{
}

PluginNotifications::PluginNotifications (const juce::String& id, Options opts)
    : juce::Thread (ThreadNames::notifications),
      productId (id),
      options (opts)
{
    addListener (this);
    publishNotifications ({});
}

PluginNotifications::~PluginNotifications()
{
    stopThread (-1);
    removeListener (this);
}

void PluginNotifications::exitSignalSent()
{
    // Runs on the thread that asks for the exit: cancelling the connection from here ends a wait for
    // a silent or slow server at once instead of after the transfer's own time-outs.
    const juce::ScopedLock sl (streamLock);

    if (activeStream != nullptr)
        activeStream->cancel();
}

//==============================================================================
void PluginNotifications::checkNotifications()
{
    if (isThreadRunning())
        return;

    publishNotifications ({});

    settings.loadVendorSettings();
    settings.loadProductSettings();

    if (! settings.getVendorBool (switchKey, true))
        return;

    requestUrl = makeRequestUrl (settings.getVendorString (endpointKey, defaultEndpoint), productId);

    const juce::File cache (settings.getNotificationsCacheFile());

    if (cache.existsAsFile())
    {
        const auto ageHours = (juce::Time::getCurrentTime() - cache.getLastModificationTime()).inHours();

        if (ageHours <= maxCacheAgeHours)
            parseNotifications();
    }
    else
    {
        cache.create();
    }

    startThread();
}

void PluginNotifications::run()
{
    juce::MemoryBlock reply;
    juce::String text;

    if (! download (reply) || threadShouldExit() || ! isGoodReply (reply, text))
        return;

    // A failed write keeps the previous cache, which is then parsed again.
    AtomicFile::replaceWithText (juce::File (settings.getNotificationsCacheFile()), text, "\r\n");
    parseNotifications();
}

bool PluginNotifications::download (juce::MemoryBlock& reply)
{
    if (requestUrl.isEmpty() || ! curlIsAvailable())
        return false;

    // The stream is made here rather than through juce::URL::createInputStream, which connects before
    // it hands the stream out: only a stream that exitSignalSent can reach can be cancelled while it
    // waits for the server.
    juce::WebInputStream stream (requestUrl, true);
    stream.withConnectionTimeout (options.connectionTimeoutMs)
        .withNumRedirectsToFollow (options.maxRedirects);

    const RegisteredStream registered (streamLock, activeStream, stream);

    // An exit asked for before the stream was registered cancelled nothing.
    if (threadShouldExit())
        return false;

    if (! stream.connect (nullptr) || threadShouldExit() || stream.getStatusCode() != 200)
        return false;

    const auto deadline = juce::Time::getMillisecondCounterHiRes() + options.transferTimeLimitMs;
    char chunk[512];

    while (! stream.isExhausted())
    {
        if (threadShouldExit() || juce::Time::getMillisecondCounterHiRes() > deadline)
            return false;

        const auto numRead = stream.read (chunk, (int) sizeof (chunk));

        if (numRead <= 0)
            break;

        if (reply.getSize() + (size_t) numRead > (size_t) options.maxReplyBytes)
            return false;

        reply.append (chunk, (size_t) numRead);
    }

    // A transfer that broke off (time-out, reset, cancel) leaves an error even after a partial body.
    return ! threadShouldExit() && ! stream.isError() && stream.isExhausted();
}

bool PluginNotifications::isGoodReply (const juce::MemoryBlock& reply, juce::String& text) const
{
    if (reply.isEmpty() || ! textFromUtf8 (reply, text))
        return false;

    if (text.contains ("error"))
        return false;

    return GlobalSettings::parseDocumentText (text) != nullptr;
}

//==============================================================================
void PluginNotifications::parseNotifications()
{
    NotificationList list;
    bool isNew = false;

    const juce::File cache (settings.getNotificationsCacheFile());
    std::unique_ptr<juce::XmlElement> root;

    // Line ends grow from "\n" to "\r\n" in the cache, so it may be up to twice the reply limit.
    if (cache.existsAsFile() && cache.getSize() <= 2 * (juce::int64) options.maxReplyBytes)
    {
        juce::MemoryBlock bytes;
        juce::String text;

        if (cache.loadFileAsData (bytes) && textFromUtf8 (bytes, text))
            root = GlobalSettings::parseDocumentText (text);
    }

    if (root != nullptr && root->getTagName().equalsIgnoreCase (rootTag))
    {
        const auto version = root->getStringAttribute (versionAttribute);
        const auto type = root->getStringAttribute (typeAttribute);

        if (version.length() <= maxAttributeLength && type.length() <= maxAttributeLength
            && isNewerVersion (version, JucePlugin_VersionString))
        {
            list.add ({ "New Version Available: v." + version,
                        "Log in to your account to download the new version.",
                        noticeLink(),
                        type });
            isNew = type.contains (typeToken);
        }
    }

    if (threadShouldExit())
        return;

    newNotifications = isNew;
    publishNotifications (std::move (list));
}

void PluginNotifications::publishNotifications (NotificationList&& list)
{
    const juce::ScopedLock sl (lock);
    latest = snapshots.add (new NotificationList (std::move (list)));
}

int PluginNotifications::getNumNotifications() const
{
    const juce::ScopedLock sl (lock);
    return latest != nullptr ? latest->size() : 0;
}

const PluginNotifications::NotificationList* PluginNotifications::getLatestNotifications() const
{
    const juce::ScopedLock sl (lock);
    return latest;
}

bool PluginNotifications::hasNewNotifications() const noexcept
{
    return newNotifications;
}

void PluginNotifications::clearNewNotifications() noexcept
{
    newNotifications = false;
}

//==============================================================================
juce::String PluginNotifications::noticeLink()
{
    return juce::String (siteAddress) + "/account/?source=pni";
}

bool PluginNotifications::isNewerVersion (const juce::String& latestVersion, const juce::String& own)
{
    juce::StringArray a, b;
    a.addTokens (latestVersion, ".", "");
    b.addTokens (own, ".", "");

    while (a.size() < b.size())
        a.add ("0");

    while (b.size() < a.size())
        b.add ("0");

    for (int i = 0; i < a.size(); ++i)
    {
        const auto x = leadingNumber (a[i]);
        const auto y = leadingNumber (b[i]);

        if (x != y)
            return x > y;
    }

    return false;
}

juce::URL PluginNotifications::makeRequestUrl (const juce::String& endpoint, const juce::String& id)
{
    for (auto c : endpoint)
        if (c <= ' ' || c == 0x7f)
            return {};

    const auto scheme = endpoint.upToFirstOccurrenceOf ("://", false, false).toLowerCase();

    if (! endpoint.contains ("://") || (scheme != "http" && scheme != "https"))
        return {};

    // Names under ".invalid" never resolve (RFC 6761); asking the resolver would only leak traffic.
    const auto host = hostOf (endpoint);

    if (host.isEmpty() || host == "invalid" || host.endsWith (".invalid"))
        return {};

    return juce::URL (endpoint + id + ".oln");
}
} // namespace corvel
