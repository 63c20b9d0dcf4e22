#pragma once

#include "wrappers/clap/ClapAbi.h"

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

/**
    Our side of the CLAP host interface for one plug-in instance: the host struct and the host
    extensions a headless host can honour.

    The plug-in's request_resize is answered as setResizeAnswer says; an accepted size waits for
    the host's main thread (takeAcceptedResize), since the request may come from another thread.

    It offers thread-check (the main thread is the one that made the host; a thread is an audio
    thread while an AudioThreadScope lives on it), params, state, latency, gui and log, whose
    requests it records, and, when asked, timer-support and posix-fd-support, which pump serves.
    Without those two a plug-in runs its own message loop.

    Threads: made, pumped and destroyed on the host's main thread; the plug-in may call the
    thread-safe functions (request_*, log, thread checks) from any thread.
*/
class ClapHost
{
public:
    struct Options
    {
        bool offerThreadCheck = true;
        bool offerEventLoop = false;    // timer-support and posix-fd-support
        // False: the thread-check calls no thread an audio thread, not even inside an
        // AudioThreadScope, as hosts that render an offline export on a worker thread do.
        bool scopedThreadsAreAudioThreads = true;
    };

    ClapHost();
    explicit ClapHost (Options options);

    const clapabi::Host* get() const noexcept { return &host; }

    /** The instance that timers, descriptors and main-thread callbacks go to. */
    void setPlugin (const clapabi::Plugin* plugin) noexcept { target = plugin; }

    /** Marks the calling thread as the audio thread while it lives. */
    class AudioThreadScope
    {
    public:
        AudioThreadScope() noexcept;
        ~AudioThreadScope();

    private:
        bool previous;
    };

    /** Main thread: delivers a requested main-thread callback, every registered timer once and the
        descriptors that are ready. */
    void pump();

    // What the plug-in asked for.
    int flushRequests() const noexcept { return flushes; }
    int callbackRequests() const noexcept { return callbacks; }
    int restartRequests() const noexcept { return restarts; }
    int valueRescans() const noexcept { return valueRescanCount; }
    int dirtyMarks() const noexcept { return dirty; }
    int latencyChangeCalls() const noexcept { return latencyChanges; }
    size_t timerCount() const;
    size_t fdCount() const;
    std::vector<std::string> logMessages() const;
    std::vector<int32_t> logSeverities() const;     // one per message, in the same order

    struct ResizeRequest
    {
        uint32_t width = 0, height = 0;
        bool accepted = false;
    };

    /** How the plug-in's gui resize requests are answered (declined unless set). Any thread. */
    void setResizeAnswer (bool accept) noexcept { acceptResizes = accept; }
    /** The resize requests since the last call, in order. Any thread. */
    std::vector<ResizeRequest> takeResizeRequests();
    /** The size of the last request accepted since the last call, once. Any thread. */
    std::optional<std::pair<uint32_t, uint32_t>> takeAcceptedResize();

private:
    static ClapHost& of (const clapabi::Host* host) noexcept { return *static_cast<ClapHost*> (host->hostData); }
    static const void* extension (const clapabi::Host* host, const char* id);

    static const clapabi::HostThreadCheck threadCheck;
    static const clapabi::HostParams params;
    static const clapabi::HostState state;
    static const clapabi::HostLatency latency;
    static const clapabi::HostGui gui;
    static const clapabi::HostLog log;
    static const clapabi::HostTimerSupport timers;
    static const clapabi::HostPosixFdSupport fds;

    Options options;
    clapabi::Host host {};
    const clapabi::Plugin* target = nullptr;
    std::thread::id mainThread;

    std::atomic<int> flushes { 0 }, callbacks { 0 }, restarts { 0 }, valueRescanCount { 0 }, dirty { 0 }, latencyChanges { 0 };
    std::atomic<bool> callbackPending { false };
    std::atomic<bool> acceptResizes { false };
    std::vector<ResizeRequest> resizeRequests;                     // under lock
    std::optional<std::pair<uint32_t, uint32_t>> acceptedResize;   // under lock

    mutable std::mutex lock;
    std::vector<std::string> messages;
    std::vector<int32_t> severities;
    std::vector<clapabi::ClapId> timerIds;
    std::vector<int> registeredFds;
    clapabi::ClapId nextTimerId = 1;
};
