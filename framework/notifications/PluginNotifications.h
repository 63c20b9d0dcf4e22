#pragma once

// framework/notifications: the maker's news: fetched and kept (PluginNotifications), listed and shown
// in its window (NotificationList, NotificationWindow), and the count on the bell. Built on
// framework/look, framework/settings and framework/files.

#include "framework/settings/GlobalSettings.h"

#include <atomic>

namespace corvel
{
/**
    Fetches the maker's small notifications document for this product, keeps the last good reply in
    the cache file "Temp/News/<product>.oln", and turns it into the list behind the editor's bell.
    The only notice it can produce says that a newer version of the product exists.

    The request is a POST to the maker-wide setting "OL-pnEndpoint" followed by the product id and
    ".oln". The default endpoint lies under the reserved ".invalid" domain, and an endpoint whose host
    is there is never contacted, so nothing leaves the machine until the maker's server exists. Only
    http and https endpoints are used; https certificates are always verified.

    A reply replaces the cache only when it is complete, came with status 200, is UTF-8 XML without a
    DTD, fits the size limit and does not contain "error". Anything else leaves the cache and the
    published list as they were and is reported to nobody.

    The whole feature follows the maker-wide switch "OL-pn1" (default on).

    Threads:
    - message thread: construction, destruction, checkNotifications, hasNewNotifications,
      clearNewNotifications, and the readers getNumNotifications and getLatestNotifications.
    - "OrlindePN": run, and from it parseNotifications and publishNotifications.
    - Publication and the readers take `lock`; a published list is never changed or freed before this
      object dies, so a reader may keep using the pointer it got. The flag is atomic.
    - The destructor asks the thread to exit and waits for it. The exit signal also cancels the
      download from the destroying thread, so once connected the wait ends at once even while a
      server is silent or trickles; while the connection is being made it ends within the connection
      time-out (2 s by default).
    - The own `settings` object is used by checkNotifications only while the thread is not running;
      the thread touches it only for the cache path.
*/
class PluginNotifications : public juce::Thread,
                            private juce::Thread::Listener
{
public:
    struct Notification
    {
        juce::String title, text, link, type;
    };

    using NotificationList = juce::Array<Notification>;

    /** Network limits of one download. */
    struct Options
    {
        // Whole seconds, rounded up. JUCE's transfer loop waits on the socket for as long as libcurl
        // allows while a connection is being made, and closing the socket does not wake that wait, so
        // this also bounds how long the destructor can wait for a host that never answers. It is also
        // the time a transfer may stall below 100 bytes/s before it is abandoned.
        int connectionTimeoutMs = 2000;
        int maxRedirects = 5;
        int maxReplyBytes = 64 * 1024;
        int transferTimeLimitMs = 30000;  // the whole download, however the server paces it
    };

    // The reply's format, shared with the maker's server.
    static constexpr const char* rootTag = "ORLINDE_NOTIFICATIONS";
    static constexpr const char* versionAttribute = "LatestVersion";
    static constexpr const char* typeAttribute = "NoticeType";
    static constexpr const char* typeToken = "update";

    // Maker-wide settings keys.
    static constexpr const char* switchKey = "OL-pn1";
    static constexpr const char* endpointKey = "OL-pnEndpoint";
    static constexpr const char* defaultEndpoint = "https://notifications.orlinde.invalid/pn/";

    /** The maker's own site; the notice's link is always built from it, never from a reply. */
    static constexpr const char* siteAddress = "https://orlinde.invalid";

    /** The one link a notice carries: the account page on the maker's site. */
    static juce::String noticeLink();

    explicit PluginNotifications (const juce::String& productId);
    PluginNotifications (const juce::String& productId, Options options);
    ~PluginNotifications() override;

    /** Called once at the end of the processor's construction (message thread). */
    void checkNotifications();

    void run() override;

    void parseNotifications();
    void publishNotifications (NotificationList&& list);

    int getNumNotifications() const;
    const NotificationList* getLatestNotifications() const;

    bool hasNewNotifications() const noexcept;
    void clearNewNotifications() noexcept;

    /** True when `latest` is a newer version than `own`: fields split at ".", the shorter padded with
        "0", compared as numbers from the first (a field that is not a number counts as 0). */
    static bool isNewerVersion (const juce::String& latest, const juce::String& own);

    /** The address to ask, or an empty URL when the endpoint is unusable or never resolves. */
    static juce::URL makeRequestUrl (const juce::String& endpoint, const juce::String& productId);

    const juce::String productId;
    std::atomic<bool> newNotifications { false };
    GlobalSettings settings;
    juce::CriticalSection lock;
    juce::OwnedArray<NotificationList> snapshots;
    NotificationList* latest = nullptr;

private:
    void exitSignalSent() override;
    bool download (juce::MemoryBlock& reply);
    bool isGoodReply (const juce::MemoryBlock& reply, juce::String& text) const;

    const Options options;
    juce::URL requestUrl;   // written by checkNotifications before the thread starts

    juce::CriticalSection streamLock;
    juce::WebInputStream* activeStream = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginNotifications)
};
} // namespace corvel
