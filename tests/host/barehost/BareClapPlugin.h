#pragma once

#include "AudioLoop.h"
#include "BarePlugin.h"

#include "wrappers/clap/ClapAbi.h"

#include <atomic>
#include <chrono>
#include <vector>

/**
    A CLAP plug-in under the bare host: dlopen, clap_entry, the factory's one plug-in, and a host
    of the bare host's own that offers thread-check, gui, state, params and log, and, when it
    drives the plug-in's event loop, timer-support and posix-fd-support: its idle turn then polls
    the descriptors the plug-in registered and fires its timers, as hosts with their own event
    loop do. Without them the plug-in runs its loop on a thread of its own.

    Threads: as BarePlugin. requestCallback, requestProcess, requestRestart, the log and the
    params' requestFlush may come on any thread; the rest on the host's main thread.
*/
class BareClapPlugin final : public BarePlugin
{
public:
    static std::unique_ptr<BarePlugin> load (const std::string& file, bool hostDrivesLoop, std::string& error);
    ~BareClapPlugin() override;

    bool activate (double sampleRate, int blockSize, std::string& error) override;
    void deactivate() override;
    void startAudio() override;
    void stopAudio() override;
    bool exerciseWithoutEditor (std::string& error) override;
    bool openEditor (HostParentWindow& parent, std::string& error) override;
    bool editorIsRefused() override;
    void closeEditor() override;
    void idle (int maxWaitMs) override;
    void holdMainThreadCallbacks (bool hold) override { callbacksHeld = hold; }
    bool hasCallbackWaiting() const override { return callbackRequested.load(); }
    int editorClosedReports() const override { return closedReports.load(); }
    void close() override;
    void unload() override;

private:
    explicit BareClapPlugin (bool hostDrivesLoop);

    template <typename Extension>
    const Extension* extension (const char* id) const;
    void renderBlock (int64_t position);
    void wake() noexcept;
    static BareClapPlugin& of (const clapabi::Host* host);
    static const void* hostExtension (const clapabi::Host* host, const char* id);

    struct Timer
    {
        clapabi::ClapId id;
        std::chrono::milliseconds period;
        std::chrono::steady_clock::time_point due;
    };

    const bool drivesLoop;
    clapabi::Host host {};
    void* library = nullptr;
    const clapabi::PluginEntry* entry = nullptr;
    const clapabi::Plugin* plugin = nullptr;
    const clapabi::PluginGui* gui = nullptr;
    const clapabi::PluginTimerSupport* pluginTimers = nullptr;
    const clapabi::PluginPosixFdSupport* pluginFds = nullptr;
    std::thread::id mainThread;
    std::thread::id audioThread;
    int wakeFd = -1;
    std::atomic<bool> callbackRequested { false };
    bool callbacksHeld = false;
    std::atomic<int> closedReports { 0 };
    std::vector<int> fds;
    std::vector<Timer> timers;
    clapabi::ClapId nextTimerId = 1;

    double sampleRate = 48000.0;
    int blockSize = 256;
    bool active = false;
    AudioLoop audio;
    std::vector<float> left, right;
    HostParentWindow* editorParent = nullptr;
    std::atomic<long> requestedSize { 0 };   // width << 16 | height; 0 for none
};
