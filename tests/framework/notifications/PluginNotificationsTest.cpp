/*
 * Tests the background notification fetcher: how it compares version strings and builds the
 * request address, and then, against a local test server run as a child process, what each kind of
 * reply does to the published list, the new-notice flag and the on-disk cache. Each fixture test
 * gets a fresh data folder from SetUp and deletes it in TearDown. A test usually writes the
 * endpoint into the vendor settings, seeds the cache with a back-dated file time, constructs a
 * fetcher, calls checkNotifications, and then either waits for its thread to exit or destroys it
 * and times the destructor.
 */
#include <gtest/gtest.h>

#include "TestPaths.h"
#include "TestSupport.h"
#include "framework/notifications/PluginNotifications.h"
#include "processor/TumbaloAudioProcessor.h"

#include <memory>

using corvel::PluginNotifications;

namespace
{
using tumbalo::test::giveUpMs;
using tumbalo::test::hangBoundMs;

// Generous bound on the destructor's wait: the exit signal cancels the transfer, so it normally
// returns in well under a second, and only a hang on a busy machine reaches this; without the
// cancel a silent server would hold it for the patient time-outs, far longer.
const double maxDestructionMs = giveUpMs (20000);

// How long a transfer may take before the test calls it hung; every time-out of the fetcher's a
// test does not mean to reach lies well inside it.
const int threadExitBoundMs = giveUpMs (hangBoundMs);

// The cases treat 1.7 as the running version, so this reply's 1.8.0 yields one notice with the
// flag set.
const juce::String goodReply = "<ORLINDE_NOTIFICATIONS LatestVersion=\"1.8.0\" NoticeType=\"update\"/>";
// Holds a different version from goodReply, so the cache check can tell a replaced cache from an
// untouched one; it already ends in "\r\n", the line end seedCache writes.
const juce::String seededCache = "<ORLINDE_NOTIFICATIONS LatestVersion=\"1.9.0\" NoticeType=\"update\"/>\r\n";

// Short time-outs, for the cases that are about reaching them.
PluginNotifications::Options quickOptions()
{
    PluginNotifications::Options options;
    options.connectionTimeoutMs = 1000;
    // With two redirects allowed, the "redirect/2/" case is expected to succeed and the
    // "redirect/3/" case to fail.
    options.maxRedirects = 2;
    // The "over the size limit" body is 4100 spaces plus the tags, which is more than these 4096
    // bytes.
    options.maxReplyBytes = 4096;
    options.transferTimeLimitMs = 1500;
    return options;
}

// The same limits on redirects and size, with time-outs that only a hung server reaches: a local
// server on a busy machine may take seconds to connect and answer, and a verdict about the reply
// must not depend on how long that takes.
PluginNotifications::Options roomyOptions()
{
    // Copies the redirect and size limits from quickOptions and changes only the two time-outs.
    auto options = quickOptions();
    options.connectionTimeoutMs = giveUpMs (30000);
    options.transferTimeLimitMs = giveUpMs (60000);
    return options;
}

// Long time-outs, far beyond maxDestructionMs, so that only the exit signal's cancel can end a wait
// quickly.
PluginNotifications::Options patientOptions()
{
    PluginNotifications::Options options;
    // Both time-outs rest on hangBoundMs, and the transfer limit is twice the connection one, so
    // neither can end a wait before maxDestructionMs.
    options.connectionTimeoutMs = giveUpMs (hangBoundMs);
    options.transferTimeLimitMs = 2 * giveUpMs (hangBoundMs);
    return options;
}

// The test server (notifications_server.py) in a child process on 127.0.0.1: an http port, an https
// port with a self-signed certificate that nothing trusts, and a port that never accepts a connection.
class NotificationServer
{
public:
    // If the child process cannot start, every port stays 0 and isRunning() is false, which each
    // test asserts before going on.
    NotificationServer()
    {
        const juce::File files (TUMBALO_FRAMEWORK_TEST_FILES);

        // Debian's own interpreter (the setup installs it) rather than whatever shim leads PATH.
        const juce::File systemPython ("/usr/bin/python3");
        // Falls back to whatever "python3" resolves to when the absolute interpreter path does not
        // exist.
        const juce::StringArray command { systemPython.existsAsFile() ? systemPython.getFullPathName() : "python3",
                                          files.getChildFile ("notifications_server.py").getFullPathName(),
                                          files.getChildFile ("notifications_test_cert.pem").getFullPathName() };

        if (! process.start (command, juce::ChildProcess::wantStdOut))
            return;

        juce::String line;
        char c = 0;

        // Reads one byte at a time so that it stops at the first newline without consuming later
        // output; it also stops when a read returns anything but 1 byte, for example once the
        // child has exited.
        while (! line.endsWithChar ('\n') && process.readProcessOutput (&c, 1) == 1)
            line += c;

        // The server prints its three ports on a single line separated by spaces; a missing token
        // reads as an empty string, which gives 0 and so fails isRunning().
        const auto ports = juce::StringArray::fromTokens (line.trim(), " ", "");
        port = ports[0].getIntValue();
        securePort = ports[1].getIntValue();
        unansweredPort = ports[2].getIntValue();
    }

    // Killing the child here keeps the server from outliving the test that started it.
    ~NotificationServer() { process.kill(); }

    bool isRunning() const { return port > 0 && securePort > 0 && unansweredPort > 0; }

    juce::String address (const juce::String& path) const
    {
        return "http://127.0.0.1:" + juce::String (port) + "/" + path;
    }

    juce::String secureAddress (const juce::String& path) const
    {
        return "https://127.0.0.1:" + juce::String (securePort) + "/" + path;
    }

    /** An address whose connection attempt is never answered. */
    juce::String unansweredAddress() const { return "http://127.0.0.1:" + juce::String (unansweredPort) + "/"; }

private:
    juce::ChildProcess process;
    int port = 0, securePort = 0, unansweredPort = 0;
};

// Turns a body into one path segment: standard base64 with '+' and '/' swapped for '-' and '_' and
// the '=' padding dropped, so "a" gives "YQ==" and then "YQ"; an empty body becomes "-" so that
// the segment is never empty.
juce::String base64Url (const juce::String& text)
{
    if (text.isEmpty())
        return "-";

    return juce::Base64::toBase64 (text.toRawUTF8(), text.getNumBytesAsUTF8())
        .replaceCharacter ('+', '-')
        .replaceCharacter ('/', '_')
        .trimCharactersAtEnd ("=");
}

// For example replyPath (404, body) gives "reply/404/<encoded body>/", which asks the server for
// that status with that body.
juce::String replyPath (int status, const juce::String& body)
{
    return "reply/" + juce::String (status) + "/" + base64Url (body) + "/";
}

// Binds a listener to an ephemeral loopback port only to learn a port number; the socket closes
// when it goes out of scope, so the returned port is left with nothing listening and a connection
// to it is refused.
int closedPort()
{
    juce::StreamingSocket socket;
    socket.createListener (0, "127.0.0.1");
    return socket.getBoundPort();
}

// Times only the destructor: reset runs it and leaves the pointer null, so a caller must not use
// the fetcher afterwards.
double millisecondsToDestroy (std::unique_ptr<PluginNotifications>& fetcher)
{
    const auto start = juce::Time::getMillisecondCounterHiRes();
    fetcher.reset();
    return juce::Time::getMillisecondCounterHiRes() - start;
}

class PluginNotificationsTest : public ::testing::Test
{
protected:
    void SetUp() override { dataHome = tumbalo::test::useFreshDataFolder(); }
    void TearDown() override { dataHome.deleteRecursively(); }

    static void setVendor (const juce::String& key, const juce::String& value)
    {
        GlobalSettings settings;
        settings.loadVendorSettings();
        settings.setVendorString (key, value, true);
    }

    static void setEndpoint (const juce::String& endpoint) { setVendor (PluginNotifications::endpointKey, endpoint); }

    static juce::File cacheFile() { return juce::File (GlobalSettings().getNotificationsCacheFile()); }

    // A negative age moves the modification time into the future. The ASSERTs in this void helper
    // abort only the helper, not the calling test.
    static void seedCache (const juce::String& text, juce::RelativeTime age)
    {
        ASSERT_TRUE (cacheFile().replaceWithText (text, false, false, "\r\n"));
        ASSERT_TRUE (cacheFile().setLastModificationTime (juce::Time::getCurrentTime() - age));
    }

    // Dereferences without a check; the construction test asserts that the pointer is never null
    // even before any check.
    static const PluginNotifications::NotificationList& latestOf (const PluginNotifications& fetcher)
    {
        return *fetcher.getLatestNotifications();
    }

    juce::File dataHome;
};
} // namespace

TEST (PluginNotificationsVersions, LatestVersionIsComparedFieldByFieldAsNumbers)
{
    // The expectations show that missing fields count as zero ("1.7" is not newer), that fields
    // compare as numbers ("1.10.0" beats "1.7.0"), that text after a number or leading space still
    // counts ("1.8beta", " 1.8"), that a non-numeric field stops the comparison ("1.x.9"), and
    // that a field too large for any integer still counts as newer.
    const std::pair<const char*, bool> cases[] = {
        { "1.7", false },    { "1.7.0", false },   { "1.7.1", true },   { "1.10.0", true },
        { "2", true },       { "1.6.9", false },   { "1.7.0.1", true }, { "", false },
        { "abc", false },    { "1.x.9", false },   { "1.8beta", true }, { "0.99", false },
        { " 1.8", true },    { "1.7.-1.5", false }, { "99999999999999999999999.0", true },
    };

    for (const auto& [latest, newer] : cases)
        EXPECT_EQ (PluginNotifications::isNewerVersion (latest, "1.7.0"), newer) << latest;
}

TEST (PluginNotificationsAddress, OnlyHttpEndpointsOutsideTheInvalidDomainAreAsked)
{
    // A request URL is the endpoint followed by the product id and ".oln". Only http and https, in
    // any letter case, are accepted; hosts in the invalid top-level domain are refused even with a
    // trailing dot, user info, a port or upper case, as are an empty host, a space, a missing
    // scheme and the default endpoint itself.
    const std::pair<const char*, const char*> cases[] = {
        { "http://127.0.0.1:8080/pn/", "http://127.0.0.1:8080/pn/tumbalo.oln" },
        { "https://news.orlinde.example/pn/", "https://news.orlinde.example/pn/tumbalo.oln" },
        { "HTTPS://news.orlinde.example/", "HTTPS://news.orlinde.example/tumbalo.oln" },
        { PluginNotifications::defaultEndpoint, "" },
        { "https://orlinde.invalid./pn/", "" },
        { "https://user@x.INVALID:443/", "" },
        { "https://invalid/", "" },
        { "file:///etc/", "" },
        { "ftp://news.orlinde.example/", "" },
        { "news.orlinde.example/", "" },
        { "https://news.orlinde.example/a b/", "" },
        { "https:///pn/", "" },
        { "", "" },
    };

    for (const auto& [endpoint, expected] : cases)
        EXPECT_EQ (PluginNotifications::makeRequestUrl (endpoint, "tumbalo").toString (false), expected) << endpoint;

    EXPECT_TRUE (juce::String (PluginNotifications::defaultEndpoint).startsWith ("https://"));
}

TEST_F (PluginNotificationsTest, ConstructionPublishesAnEmptyListAndStartsNothing)
{
    PluginNotifications fetcher ("tumbalo");

    EXPECT_EQ (fetcher.getThreadName(), "OrlindePN");
    ASSERT_NE (fetcher.getLatestNotifications(), nullptr);
    EXPECT_EQ (fetcher.getNumNotifications(), 0);
    EXPECT_FALSE (fetcher.hasNewNotifications());
    EXPECT_FALSE (fetcher.isThreadRunning());
    EXPECT_FALSE (cacheFile().exists());
}

TEST_F (PluginNotificationsTest, SwitchedOffTheCheckReadsNoCacheAndStartsNoThread)
{
    setVendor (PluginNotifications::switchKey, "0");
    // With the switch at "0" the check must neither start the thread nor recreate any file, which
    // the deleted folder makes visible.
    ASSERT_TRUE (GlobalSettings().getNewsFolder().deleteRecursively());

    PluginNotifications fetcher ("tumbalo", quickOptions());
    fetcher.checkNotifications();

    EXPECT_FALSE (fetcher.isThreadRunning());
    EXPECT_EQ (fetcher.getNumNotifications(), 0);
    EXPECT_FALSE (juce::File (GlobalSettings().getTempFolder().getChildFile ("News/Tumbalo.oln")).exists());
}

TEST_F (PluginNotificationsTest, TheDefaultEndpointIsNeverContacted)
{
    // Patient time-outs would keep a real connection attempt alive far past maxDestructionMs, so a
    // prompt thread exit shows that no request was made.
    auto fetcher = std::make_unique<PluginNotifications> ("tumbalo", patientOptions());
    fetcher->checkNotifications();

    // The thread starts as on every check, and ends at once without a request.
    EXPECT_TRUE (fetcher->waitForThreadToExit ((int) maxDestructionMs));
    // The run still leaves an empty cache file behind.
    EXPECT_TRUE (cacheFile().existsAsFile());
    EXPECT_EQ (cacheFile().getSize(), 0);
    EXPECT_EQ (fetcher->getNumNotifications(), 0);
    EXPECT_LT (millisecondsToDestroy (fetcher), maxDestructionMs);
}

TEST_F (PluginNotificationsTest, RequestIsAPostOfTheProductIdToTheEndpoint)
{
    NotificationServer server;
    ASSERT_TRUE (server.isRunning());
    setEndpoint (server.address ("echo/"));

    PluginNotifications fetcher ("tumbalo", roomyOptions());
    fetcher.checkNotifications();
    ASSERT_TRUE (fetcher.waitForThreadToExit (threadExitBoundMs));

    ASSERT_EQ (fetcher.getNumNotifications(), 1);
    EXPECT_EQ (latestOf (fetcher)[0].type, "POST /echo/tumbalo.oln");
}

TEST_F (PluginNotificationsTest, RepliesReplaceTheCacheOnlyWhenTheyAreGood)
{
    NotificationServer server;
    ASSERT_TRUE (server.isRunning());

    const juce::String link = juce::String (PluginNotifications::siteAddress) + "/account/?source=pni";
    const auto tooLong = "<ORLINDE_NOTIFICATIONS LatestVersion=\"1.8.0\" NoticeType=\"update\">"
                         + juce::String::repeatedString (" ", 4100) + "</ORLINDE_NOTIFICATIONS>";
    const auto refused = "http://127.0.0.1:" + juce::String (closedPort()) + "/";

    struct Case
    {
        const char* name;
        juce::String endpoint;
        juce::String body;   // what a good reply leaves in the cache (before line ends become "\r\n")
        int notices;
        bool flag;
        juce::String title;
        // Only the cases that end by reaching a time-out use the short limits; the others get
        // roomy ones so that a slow machine cannot change their verdict.
        bool aboutATimeOut = false;   // ends by reaching a time-out: quickOptions, else roomyOptions
    };

    const auto reply = [&] (const juce::String& body) { return server.address (replyPath (200, body)); };

    const Case cases[] = {
        { "newer version with the type token", reply (goodReply), goodReply, 1, true, "New Version Available: v.1.8.0" },
        { "newer version without the type token",
          reply ("<ORLINDE_NOTIFICATIONS LatestVersion=\"2\" NoticeType=\"news\" Link=\"https://elsewhere.example\"/>"),
          "<ORLINDE_NOTIFICATIONS LatestVersion=\"2\" NoticeType=\"news\" Link=\"https://elsewhere.example\"/>", 1, false,
          "New Version Available: v.2" },
        { "newer version without a type", reply ("<ORLINDE_NOTIFICATIONS LatestVersion=\"1.7.0.1\"/>"),
          "<ORLINDE_NOTIFICATIONS LatestVersion=\"1.7.0.1\"/>", 1, false, "New Version Available: v.1.7.0.1" },
        { "root tag in another case", reply ("<orlinde_notifications LatestVersion=\"1.10\" NoticeType=\"update!\"/>"),
          "<orlinde_notifications LatestVersion=\"1.10\" NoticeType=\"update!\"/>", 1, true, "New Version Available: v.1.10" },
        { "reply of several lines", reply ("<ORLINDE_NOTIFICATIONS\n  LatestVersion=\"1.8\"\n  NoticeType=\"update\"/>\n"),
          "<ORLINDE_NOTIFICATIONS\n  LatestVersion=\"1.8\"\n  NoticeType=\"update\"/>\n", 1, true, "New Version Available: v.1.8" },
        { "equal version", reply ("<ORLINDE_NOTIFICATIONS LatestVersion=\"1.7\" NoticeType=\"update\"/>"),
          "<ORLINDE_NOTIFICATIONS LatestVersion=\"1.7\" NoticeType=\"update\"/>", 0, false, {} },
        { "older version", reply ("<ORLINDE_NOTIFICATIONS LatestVersion=\"1.6.9\" NoticeType=\"update\"/>"),
          "<ORLINDE_NOTIFICATIONS LatestVersion=\"1.6.9\" NoticeType=\"update\"/>", 0, false, {} },
        { "wrong root tag", reply ("<NEWS LatestVersion=\"9.0\" NoticeType=\"update\"/>"),
          "<NEWS LatestVersion=\"9.0\" NoticeType=\"update\"/>", 0, false, {} },
        { "redirects within the limit", server.address ("redirect/2/" + replyPath (200, goodReply)), goodReply, 1, true,
          "New Version Available: v.1.8.0" },

        { "a body containing error", reply ("<ORLINDE_NOTIFICATIONS LatestVersion=\"1.8.0\" NoticeType=\"error\"/>"), {}, 0, false, {} },
        { "status 404", server.address (replyPath (404, goodReply)), {}, 0, false, {} },
        { "status 500", server.address (replyPath (500, goodReply)), {}, 0, false, {} },
        { "empty body", reply ({}), {}, 0, false, {} },
        { "not XML", reply ("New version 1.8.0 is out"), {}, 0, false, {} },
        { "a DTD", reply ("<!DOCTYPE x [<!ENTITY e \"1.8\">]><ORLINDE_NOTIFICATIONS LatestVersion=\"&e;\"/>"), {}, 0, false, {} },
        { "over the size limit", reply (tooLong), {}, 0, false, {} },
        { "redirects beyond the limit", server.address ("redirect/3/" + replyPath (200, goodReply)), {}, 0, false, {} },
        { "refused connection", refused, {}, 0, false, {} },
        { "connection never accepted", server.unansweredAddress(), {}, 0, false, {}, true },
        { "https server with an untrusted certificate", server.secureAddress (replyPath (200, goodReply)), {}, 0, false, {} },
        { "server that never answers", server.address ("silent/"), {}, 0, false, {}, true },
        { "slow trickle", server.address ("trickle/100/2/"), {}, 0, false, {}, true },
        { "trickle past the size limit", server.address ("trickle/10/200/"), {}, 0, false, {} },
        { "trickle past the time limit", server.address ("trickle/100/20/"), {}, 0, false, {}, true },
    };

    for (const auto& c : cases)
    {
        setEndpoint (c.endpoint);
        // Forty hours is past the 36-hour freshness window, so the seeded cache is not shown at
        // once and the list starts empty; afterwards it is intact only if the reply was rejected.
        seedCache (seededCache, juce::RelativeTime::hours (40));

        auto fetcher = std::make_unique<PluginNotifications> ("tumbalo", c.aboutATimeOut ? quickOptions() : roomyOptions());
        fetcher->checkNotifications();
        // Read straight after the check, before the thread can have finished: a stale cache
        // publishes nothing.
        EXPECT_EQ (fetcher->getNumNotifications(), 0) << c.name;
        ASSERT_TRUE (fetcher->waitForThreadToExit (threadExitBoundMs)) << c.name;

        const auto& list = latestOf (*fetcher);
        ASSERT_EQ (list.size(), c.notices) << c.name;
        EXPECT_EQ (fetcher->hasNewNotifications(), c.flag) << c.name;

        if (c.notices > 0)
        {
            EXPECT_EQ (list[0].title, c.title) << c.name;
            EXPECT_EQ (list[0].text, "Log in to your account to download the new version.") << c.name;
            EXPECT_EQ (list[0].link, link) << c.name;
        }

        // A good reply is stored with "\r\n" line ends; every rejected reply must leave the seeded
        // text byte for byte.
        const auto expectedCache = c.body.isNotEmpty() ? c.body.replace ("\n", "\r\n") : seededCache;
        EXPECT_EQ (cacheFile().loadFileAsString(), expectedCache) << c.name;

        EXPECT_LT (millisecondsToDestroy (fetcher), maxDestructionMs) << c.name;
    }
}

TEST_F (PluginNotificationsTest, DestroyingDuringADownloadReturnsPromptly)
{
    NotificationServer server;
    ASSERT_TRUE (server.isRunning());

    struct Case
    {
        const char* name;
        juce::String endpoint;
        PluginNotifications::Options options;
    };

    // While the server is silent or trickles, the exit signal cancels the transfer, however long the
    // time-outs. While a connection is being made nothing can wake JUCE's wait, so there the default
    // connection time-out is what bounds it.
    const Case cases[] = {
        { "silent server", server.address ("silent/"), patientOptions() },
        { "trickle below the low-speed limit", server.address ("trickle/100/1/"), patientOptions() },
        { "trickle above the low-speed limit", server.address ("trickle/20/40/"), patientOptions() },
        { "connection never accepted", server.unansweredAddress(), PluginNotifications::Options() },
    };

    for (const auto& c : cases)
    {
        setEndpoint (c.endpoint);
        seedCache (seededCache, juce::RelativeTime::hours (40));

        auto fetcher = std::make_unique<PluginNotifications> ("tumbalo", c.options);
        fetcher->checkNotifications();
        // Gives the thread time to reach the connection or the transfer, so the destructor has a
        // running download to stop.
        juce::Thread::sleep (300);
        EXPECT_TRUE (fetcher->isThreadRunning()) << c.name;

        EXPECT_LT (millisecondsToDestroy (fetcher), maxDestructionMs) << c.name;
        // A cancelled download must not touch the cache.
        EXPECT_EQ (cacheFile().loadFileAsString(), seededCache) << c.name;
    }
}

TEST_F (PluginNotificationsTest, ACacheUpTo36HoursOldIsShownAtOnceAndTheDownloadStartsAnyway)
{
    NotificationServer server;
    ASSERT_TRUE (server.isRunning());
    setEndpoint (server.address ("silent/"));

    // Just under 36 hours is shown at once, just over is not, and a modification time one hour in
    // the future still counts as fresh.
    const std::pair<juce::RelativeTime, int> cases[] = {
        { juce::RelativeTime::hours (36) - juce::RelativeTime::minutes (1), 1 },
        { juce::RelativeTime::hours (36) + juce::RelativeTime::minutes (1), 0 },
        { juce::RelativeTime::hours (-1), 1 },
    };

    for (const auto& [age, notices] : cases)
    {
        seedCache (seededCache, age);

        auto fetcher = std::make_unique<PluginNotifications> ("tumbalo", patientOptions());
        fetcher->checkNotifications();

        EXPECT_EQ (fetcher->getNumNotifications(), notices) << age.getDescription();
        EXPECT_EQ (fetcher->hasNewNotifications(), notices == 1) << age.getDescription();
        EXPECT_TRUE (fetcher->isThreadRunning()) << age.getDescription();
        EXPECT_LT (millisecondsToDestroy (fetcher), maxDestructionMs);
        // The silent server never answers, so the cache must be the seeded text even after
        // destruction.
        EXPECT_EQ (cacheFile().loadFileAsString(), seededCache);
    }
}

TEST_F (PluginNotificationsTest, ACheckWhileTheDownloadRunsChangesNothing)
{
    NotificationServer server;
    ASSERT_TRUE (server.isRunning());
    setEndpoint (server.address ("silent/"));
    seedCache (seededCache, juce::RelativeTime::hours (1));

    auto fetcher = std::make_unique<PluginNotifications> ("tumbalo", patientOptions());
    fetcher->checkNotifications();
    // Keeps the pointer so that the second check can be shown to publish no new list while the
    // thread still runs.
    const auto* first = fetcher->getLatestNotifications();
    ASSERT_EQ (first->size(), 1);

    fetcher->checkNotifications();
    EXPECT_EQ (fetcher->getLatestNotifications(), first);
    EXPECT_LT (millisecondsToDestroy (fetcher), maxDestructionMs);
}

TEST_F (PluginNotificationsTest, PublishedListsStayValidUntilDestructionAndTheFlagClears)
{
    NotificationServer server;
    ASSERT_TRUE (server.isRunning());
    setEndpoint (server.address (replyPath (200, goodReply)));

    PluginNotifications fetcher ("tumbalo", roomyOptions());
    fetcher.checkNotifications();
    ASSERT_TRUE (fetcher.waitForThreadToExit (threadExitBoundMs));

    const auto* withNotice = fetcher.getLatestNotifications();
    ASSERT_EQ (withNotice->size(), 1);
    EXPECT_TRUE (fetcher.hasNewNotifications());
    fetcher.clearNewNotifications();
    EXPECT_FALSE (fetcher.hasNewNotifications());

    // With the switch off, a check publishes a fresh empty list without starting a download.
    setVendor (PluginNotifications::switchKey, "0");
    fetcher.checkNotifications();

    EXPECT_EQ (fetcher.getNumNotifications(), 0);
    // A new list is published at another address while the old one stays readable with its
    // contents, which is what lets a caller hold a pointer from getLatestNotifications.
    EXPECT_NE (fetcher.getLatestNotifications(), withNotice);
    EXPECT_EQ (withNotice->size(), 1);
    EXPECT_EQ ((*withNotice)[0].title, "New Version Available: v.1.8.0");
}

TEST_F (PluginNotificationsTest, TheProcessorChecksAtTheEndOfConstructionAndStopsTheDownloadPromptly)
{
    NotificationServer server;
    ASSERT_TRUE (server.isRunning());

    setEndpoint (server.address (replyPath (200, goodReply)));
    {
        // The processor starts its check during construction; the good reply gives one notice and
        // refreshes the cache for the next block.
        TumbaloAudioProcessor processor;
        ASSERT_TRUE (processor.notifications.waitForThreadToExit (threadExitBoundMs));
        EXPECT_EQ (processor.notifications.getNumNotifications(), 1);
        EXPECT_TRUE (processor.notifications.hasNewNotifications());
    }

    setEndpoint (server.address ("silent/"));
    auto processor = std::make_unique<TumbaloAudioProcessor>();
    // The cache written by the previous processor is under 36 hours old, so it is shown while the
    // silent server keeps the new download running.
    EXPECT_EQ (processor->notifications.getNumNotifications(), 1);   // the fresh cache, shown at once
    juce::Thread::sleep (300);
    EXPECT_TRUE (processor->notifications.isThreadRunning());

    const auto start = juce::Time::getMillisecondCounterHiRes();
    // Destroying the processor must stop its download within the same bound as destroying a
    // fetcher on its own.
    processor.reset();
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, maxDestructionMs);
}
