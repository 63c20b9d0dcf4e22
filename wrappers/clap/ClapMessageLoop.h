#pragma once

#include "wrappers/clap/ClapAbi.h"

#include <memory>

/**
    Keeps JUCE initialised inside the plug-in library, and its message loop running, for as long as
    any plug-in instance lives.

    JUCE on Linux needs its messages dispatched (timers, asynchronous updates, X11 events). When an
    instance's host offers both timer-support and posix-fd-support, the host drives the loop: its
    main thread becomes JUCE's message thread, JUCE's file descriptors are registered with the host
    and a slow host timer catches whatever arrived without waking a descriptor. Otherwise a
    dedicated thread runs the loop, sleeping in poll on JUCE's descriptors until there is work (an
    open, idle editor costs next to nothing). When the driving instance goes, another capable
    instance takes over, or the dedicated thread starts again.

    Either way, work that must run on JUCE's message thread is done through
    juce::MessageManager::callFunctionOnMessageThread, which runs it directly on a host-driven loop
    and hands it to the dedicated thread otherwise.

    Threads: acquire on any thread; attach, detach, onTimer and onFd on the host's main thread.
*/
class ClapMessageLoop
{
public:
    /** The host side of one plug-in instance. */
    struct HostDriver
    {
        const clapabi::Host* host = nullptr;
        const clapabi::HostTimerSupport* timers = nullptr;
        const clapabi::HostPosixFdSupport* fds = nullptr;

        bool canDrive() const noexcept;
    };

    /** The loop shared by every live instance, made (with JUCE initialised) on first use. */
    static std::shared_ptr<ClapMessageLoop> acquire();

    ~ClapMessageLoop();

    void attach (const void* client, HostDriver driver);
    void detach (const void* client);

    void onTimer (const void* client, clapabi::ClapId timerId);
    void onFd (const void* client, int fd, uint32_t flags);

    /** True while some host drives the loop (for tests and diagnostics). */
    bool isHostDriven() const noexcept;

    struct Runtime;
    struct Impl;

private:
    ClapMessageLoop();

    // Declared in this order so that JUCE outlives the loop's parts.
    std::unique_ptr<Runtime> runtime;
    std::unique_ptr<Impl> impl;
};
