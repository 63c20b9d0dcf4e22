/*
 * Implements the callbacks a loaded plug-in makes into its host. Each callback finds its ClapHost
 * through hostData (via of) and records the request, either in atomic counters or in lists guarded
 * by lock. The extension tables are static and shared by every instance; only the object behind
 * hostData differs. Timers and descriptors that the plug-in registers are only recorded here.
 * pump, run on the main thread, then delivers the pending main-thread callback, fires each
 * recorded timer and polls the recorded descriptors for the plug-in set with setPlugin.
 */
#include "ClapHost.h"

#include <algorithm>
#include <utility>
#include <cstring>

#include <poll.h>

namespace
{
// The flag is per thread, so an AudioThreadScope marks only the thread it lives on. Scopes nest,
// because each one restores the value it found.
thread_local bool isAudioThreadNow = false;
} // namespace

ClapHost::AudioThreadScope::AudioThreadScope() noexcept : previous (isAudioThreadNow)
{
    isAudioThreadNow = true;
}

ClapHost::AudioThreadScope::~AudioThreadScope()
{
    isAudioThreadNow = previous;
}

// The main-thread check compares against the thread that constructed the host. The audio-thread
// check needs both a live scope on the calling thread and the option, so with the option off every
// thread reports as non-audio.
const clapabi::HostThreadCheck ClapHost::threadCheck {
    [] (const clapabi::Host* h) { return std::this_thread::get_id() == of (h).mainThread; },
    [] (const clapabi::Host* h) { return isAudioThreadNow && of (h).options.scopedThreadsAreAudioThreads; },
};

const clapabi::HostParams ClapHost::params {
    [] (const clapabi::Host* h, uint32_t flags)
    {
        // Only a rescan that includes value changes is counted. Other rescan flags and clear
        // requests are accepted without any record.
        if ((flags & clapabi::paramRescanValues) != 0)
            ++of (h).valueRescanCount;
    },
    [] (const clapabi::Host*, clapabi::ClapId, uint32_t) {},
    [] (const clapabi::Host* h) { ++of (h).flushes; },
};

const clapabi::HostState ClapHost::state { [] (const clapabi::Host* h) { ++of (h).dirty; } };
const clapabi::HostLatency ClapHost::latency { [] (const clapabi::Host* h) { ++of (h).latencyChanges; } };

// The host alone shows and hides its editor window: those requests are declined. A resize request
// gets the answer the host was given; the window follows an accepted one on the main thread.
const clapabi::HostGui ClapHost::gui {
    [] (const clapabi::Host*) {},
    [] (const clapabi::Host* h, uint32_t width, uint32_t height)
    {
        auto& self = of (h);
        // A zero width or height is always declined, even when resizes are accepted. The answer is
        // read before locking, so it reflects setResizeAnswer at the moment of the call.
        const auto accept = self.acceptResizes.load() && width > 0 && height > 0;

        const std::lock_guard<std::mutex> guard (self.lock);
        self.resizeRequests.push_back ({ width, height, accept });
        // Every request is recorded, but only the latest accepted size is kept. A later accepted
        // request overwrites an earlier one that has not yet been taken.
        if (accept)
            self.acceptedResize = std::make_pair (width, height);
        return accept;
    },
    [] (const clapabi::Host*) { return false; },
    [] (const clapabi::Host*) { return false; },
    [] (const clapabi::Host*, bool) {},
};

const clapabi::HostLog ClapHost::log {
    [] (const clapabi::Host* h, int32_t severity, const char* message)
    {
        auto& self = of (h);
        const std::lock_guard<std::mutex> guard (self.lock);
        // A null message is stored as an empty string, so messages and severities stay the same
        // length and aligned by index.
        self.messages.emplace_back (message != nullptr ? message : "");
        self.severities.push_back (severity);
    },
};

const clapabi::HostTimerSupport ClapHost::timers {
    [] (const clapabi::Host* h, uint32_t, clapabi::ClapId* id)
    {
        auto& self = of (h);
        // Registration is refused off the main thread or when there is nowhere to write the id.
        // The period is ignored, because pump fires every timer on each call.
        if (id == nullptr || std::this_thread::get_id() != self.mainThread)
            return false;

        const std::lock_guard<std::mutex> guard (self.lock);
        *id = self.nextTimerId++;
        // Ids start at 1 and only increase for the host's lifetime, so an unregistered id is never
        // handed out again.
        self.timerIds.push_back (*id);
        return true;
    },
    [] (const clapabi::Host* h, clapabi::ClapId id)
    {
        auto& self = of (h);
        const std::lock_guard<std::mutex> guard (self.lock);
        // An unknown or already removed id returns false.
        const auto it = std::find (self.timerIds.begin(), self.timerIds.end(), id);
        if (it == self.timerIds.end())
            return false;

        self.timerIds.erase (it);
        return true;
    },
};

const clapabi::HostPosixFdSupport ClapHost::fds {
    [] (const clapabi::Host* h, int fd, uint32_t)
    {
        auto& self = of (h);
        const std::lock_guard<std::mutex> guard (self.lock);
        // Negative descriptors and descriptors already registered are refused. The requested flags
        // are ignored, because pump always polls for input.
        if (fd < 0 || std::find (self.registeredFds.begin(), self.registeredFds.end(), fd) != self.registeredFds.end())
            return false;

        self.registeredFds.push_back (fd);
        return true;
    },
    [] (const clapabi::Host* h, int fd, uint32_t)
    {
        auto& self = of (h);
        const std::lock_guard<std::mutex> guard (self.lock);
        // Modifying only confirms that the descriptor is registered; the new flags are not stored.
        return std::find (self.registeredFds.begin(), self.registeredFds.end(), fd) != self.registeredFds.end();
    },
    [] (const clapabi::Host* h, int fd)
    {
        auto& self = of (h);
        const std::lock_guard<std::mutex> guard (self.lock);
        const auto it = std::find (self.registeredFds.begin(), self.registeredFds.end(), fd);
        if (it == self.registeredFds.end())
            return false;

        self.registeredFds.erase (it);
        return true;
    },
};

ClapHost::ClapHost() : ClapHost (Options {})
{
}

ClapHost::ClapHost (Options o)
    : options (o), mainThread (std::this_thread::get_id())
{
    host.clapVersion = clapabi::ourVersion;
    // Every callback reaches this object through this pointer, so callbacks stay valid only while
    // this object lives.
    host.hostData = this;
    host.name = "tumbalo-render";
    host.vendor = "Orlinde";
    host.url = "https://orlinde.invalid";
    host.version = "1.7.0";
    host.getExtension = extension;
    host.requestRestart = [] (const clapabi::Host* h) { ++of (h).restarts; };
    host.requestProcess = [] (const clapabi::Host*) {};
    host.requestCallback = [] (const clapabi::Host* h)
    {
        ++of (h).callbacks;
        // The flag is atomic, so a request from any thread is seen by the next pump, which clears
        // it. Several requests before one pump produce a single callback.
        of (h).callbackPending = true;
    };
}

// Returns the static tables by string id. Thread-check and the two event-loop extensions are
// withheld when their options are off, so the plug-in sees them as unsupported.
const void* ClapHost::extension (const clapabi::Host* h, const char* id)
{
    if (id == nullptr)
        return nullptr;

    const auto& self = of (h);
    const auto is = [id] (const char* name) { return std::strcmp (id, name) == 0; };

    if (is (clapabi::ids::threadCheck))
        return self.options.offerThreadCheck ? &threadCheck : nullptr;

    if (is (clapabi::ids::timerSupport))
        return self.options.offerEventLoop ? &timers : nullptr;

    if (is (clapabi::ids::posixFdSupport))
        return self.options.offerEventLoop ? &fds : nullptr;

    if (is (clapabi::ids::params)) return &params;
    if (is (clapabi::ids::state)) return &state;
    if (is (clapabi::ids::latency)) return &latency;
    if (is (clapabi::ids::gui)) return &gui;
    if (is (clapabi::ids::log)) return &log;
    return nullptr;
}

void ClapHost::pump()
{
    if (target == nullptr)
        return;

    // exchange clears the flag before onMainThread runs, so a request made during that callback is
    // kept for the next pump instead of being lost.
    if (callbackPending.exchange (false) && target->onMainThread != nullptr)
        target->onMainThread (target);

    std::vector<clapabi::ClapId> dueTimers;
    std::vector<pollfd> watched;
    {
        // Copies are taken under lock and the lock is released before calling the plug-in. onTimer
        // or onFd may register or unregister, which takes the same non-recursive mutex.
        const std::lock_guard<std::mutex> guard (lock);
        dueTimers = timerIds;
        for (auto fd : registeredFds)
            watched.push_back ({ fd, POLLIN, 0 });
    }

    // The plug-in's timer extension is looked up on every pump. Without it, recorded timers are
    // skipped.
    const auto* timerSupport = static_cast<const clapabi::PluginTimerSupport*> (target->getExtension (target, clapabi::ids::timerSupport));
    for (auto id : dueTimers)
        if (timerSupport != nullptr)
            timerSupport->onTimer (target, id);

    const auto* fdSupport = static_cast<const clapabi::PluginPosixFdSupport*> (target->getExtension (target, clapabi::ids::posixFdSupport));
    // A zero timeout means poll never waits. A readable descriptor gets a read event; one flagged
    // only with error or hang-up gets an error event.
    if (fdSupport != nullptr && ! watched.empty() && ::poll (watched.data(), (nfds_t) watched.size(), 0) > 0)
        for (const auto& w : watched)
            if ((w.revents & (POLLIN | POLLERR | POLLHUP)) != 0)
                fdSupport->onFd (target, w.fd, (w.revents & POLLIN) != 0 ? clapabi::posixFdRead : clapabi::posixFdError);
}

std::vector<ClapHost::ResizeRequest> ClapHost::takeResizeRequests()
{
    const std::lock_guard<std::mutex> guard (lock);
    // exchange hands out the list and leaves an empty one, so each request is returned exactly
    // once.
    return std::exchange (resizeRequests, {});
}

std::optional<std::pair<uint32_t, uint32_t>> ClapHost::takeAcceptedResize()
{
    const std::lock_guard<std::mutex> guard (lock);
    return std::exchange (acceptedResize, std::nullopt);
}

size_t ClapHost::timerCount() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return timerIds.size();
}

size_t ClapHost::fdCount() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return registeredFds.size();
}

// Returns copies taken under lock, because log may append from another thread at the same time.
std::vector<std::string> ClapHost::logMessages() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return messages;
}

std::vector<int32_t> ClapHost::logSeverities() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return severities;
}
