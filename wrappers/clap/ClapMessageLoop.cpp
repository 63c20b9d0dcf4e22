// JUCE's Linux message thread helper needs the X11 declarations of juce_gui_basics.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "wrappers/clap/ClapMessageLoop.h"
#include "framework/ThreadNames.h"
#include "wrappers/common/MessageLoopWait.h"
#include "wrappers/common/PendingMessages.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace
{
// Every message, timer and X event reaches a host-driven loop through the file descriptors the
// host watches (X events that Xlib has already read are handed on after each dispatch); the timer
// only picks up what arrives without a descriptor waking (descriptors JUCE opened since), so it
// can be slow.
constexpr uint32_t hostTimerPeriodMs = 50;

// A dedicated thread sleeps in poll until one of JUCE's descriptors or its own wake-up descriptor
// is readable; the timeout only bounds how long a descriptor JUCE opened meanwhile goes unwatched.
constexpr int dedicatedIdleWaitMs = 500;

// A host-driven dispatch never keeps the host's main thread for more than this many messages.
constexpr int maximumMessagesPerTick = 256;

/**
    JUCE's message loop on a thread of our own, for hosts that do not drive it.

    JUCE's own plug-in message thread looks at its queue every millisecond, a thousand wake-ups a
    second whether or not anything happens; this one sleeps until there is work. It stops and starts
    again as hosts take over and give up the loop; like JUCE's, it never stops the message manager's
    dispatch loop, so messages can still be posted while it is paused.

    Threads: start and stop on the host's main thread (never on this thread); run on its own.
*/
class DedicatedMessageThread final : public juce::Thread
{
public:
    DedicatedMessageThread() : juce::Thread (corvel::ThreadNames::messageLoop)
    {
        start();
    }

    ~DedicatedMessageThread() override
    {
        stop();
    }

    void start()
    {
        startThread (Priority::high);
        // The thread is JUCE's message thread before anyone posts to it.
        initialised.wait (10000);
    }

    void stop()
    {
        signalThreadShouldExit();
        idleWait.wake();
        stopThread (-1);
    }

    bool isRunning() const noexcept { return isThreadRunning(); }

private:
    void run() override
    {
        // JUCE's X connection is not opened here: it opens with the first editor (see EditorDisplay.h).
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
        initialised.signal();

        while (! threadShouldExit())
        {
            if (PendingMessages::dispatchNext())
                continue;

            idleWait.waitForWork (dedicatedIdleWaitMs);
        }
    }

    MessageLoopWait idleWait;
    juce::WaitableEvent initialised;
};
} // namespace

bool ClapMessageLoop::HostDriver::canDrive() const noexcept
{
    return host != nullptr && timers != nullptr && fds != nullptr
        && timers->registerTimer != nullptr && timers->unregisterTimer != nullptr
        && fds->registerFd != nullptr && fds->unregisterFd != nullptr;
}

struct ClapMessageLoop::Impl final : private juce::LinuxEventLoopInternal::Listener
{
    struct Client
    {
        const void* key;
        HostDriver driver;
    };

    Impl()
    {
        juce::LinuxEventLoopInternal::registerLinuxEventLoopListener (*this);
    }

    ~Impl() override
    {
        juce::LinuxEventLoopInternal::deregisterLinuxEventLoopListener (*this);
        dedicatedThread.reset();
    }

    void attach (const void* key, HostDriver driver)
    {
        clients.push_back ({ key, driver });

        if (drivingClient != nullptr)
            return;

        if (driver.canDrive())
            startDrivingWith (clients.back());
        else
            runDedicatedThread();
    }

    void detach (const void* key)
    {
        const auto it = std::find_if (clients.begin(), clients.end(), [key] (const Client& c) { return c.key == key; });
        if (it == clients.end())
            return;

        const bool wasDriving = drivingClient == key;
        const auto driver = it->driver;
        clients.erase (it);

        if (! wasDriving)
            return;

        stopDriving (driver);

        const auto next = std::find_if (clients.begin(), clients.end(), [] (const Client& c) { return c.driver.canDrive(); });

        if (next != clients.end())
            startDrivingWith (*next);
        else if (! clients.empty())
            runDedicatedThread();
    }

    void onTimer (const void* key, clapabi::ClapId id)
    {
        if (key != drivingClient || id != timerId)
            return;

        becomeMessageThread();

        if (fdsChanged.exchange (false))
            synchroniseFds();

        for (int i = 0; i < maximumMessagesPerTick; ++i)
            if (! PendingMessages::dispatchNext())
                break;
    }

    void onFd (const void* key, int fd)
    {
        if (key != drivingClient)
            return;

        becomeMessageThread();
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (fd);
        // What that dispatched may have read X events without handing them on.
        PendingMessages::dispatchXEventsAlreadyRead();
    }

    bool isHostDriven() const noexcept { return drivingClient != nullptr; }

private:
    const HostDriver* currentDriver() const
    {
        const auto it = std::find_if (clients.begin(), clients.end(), [this] (const Client& c) { return c.key == drivingClient; });
        return it != clients.end() ? &it->driver : nullptr;
    }

    void runDedicatedThread()
    {
        if (dedicatedThread == nullptr)
            dedicatedThread = std::make_unique<DedicatedMessageThread>();
        else if (! dedicatedThread->isRunning())
            dedicatedThread->start();
    }

    static void becomeMessageThread()
    {
        auto* mm = juce::MessageManager::getInstance();
        if (! mm->isThisTheMessageThread())
            mm->setCurrentThreadAsMessageThread();
    }

    void startDrivingWith (const Client& client)
    {
        // The dedicated thread is paused, not deleted, so that it can take over again later.
        if (dedicatedThread != nullptr && dedicatedThread->isRunning())
            dedicatedThread->stop();

        becomeMessageThread();
        drivingClient = client.key;

        const auto& driver = client.driver;
        timerRegistered = driver.timers->registerTimer (driver.host, hostTimerPeriodMs, &timerId);
        if (! timerRegistered)
            timerId = clapabi::invalidId;

        registeredFds.clear();
        synchroniseFds();
    }

    void stopDriving (const HostDriver& driver)
    {
        if (timerRegistered)
            driver.timers->unregisterTimer (driver.host, timerId);

        for (auto fd : registeredFds)
            driver.fds->unregisterFd (driver.host, fd);

        timerRegistered = false;
        timerId = clapabi::invalidId;
        registeredFds.clear();
        drivingClient = nullptr;
    }

    // Registers JUCE's current file descriptors with the driving host and drops the ones JUCE closed.
    void synchroniseFds()
    {
        const auto* driver = currentDriver();
        if (driver == nullptr)
            return;

        auto wanted = juce::LinuxEventLoopInternal::getRegisteredFds();
        std::sort (wanted.begin(), wanted.end());

        for (auto fd : registeredFds)
            if (! std::binary_search (wanted.begin(), wanted.end(), fd))
                driver->fds->unregisterFd (driver->host, fd);

        std::vector<int> nowRegistered;

        for (auto fd : wanted)
        {
            const bool known = std::find (registeredFds.begin(), registeredFds.end(), fd) != registeredFds.end();
            if (known || driver->fds->registerFd (driver->host, fd, clapabi::posixFdRead | clapabi::posixFdError))
                nowRegistered.push_back (fd);
        }

        registeredFds = std::move (nowRegistered);
    }

    // JUCE calls this on whichever thread opened or closed a descriptor; only the host's main
    // thread may talk to the host, so other threads leave the work to the next timer tick.
    void fdCallbacksChanged() override
    {
        if (drivingClient != nullptr && juce::MessageManager::getInstance()->isThisTheMessageThread())
            synchroniseFds();
        else
            fdsChanged = true;
    }

    std::vector<Client> clients;
    std::unique_ptr<DedicatedMessageThread> dedicatedThread;
    const void* drivingClient = nullptr;
    clapabi::ClapId timerId = clapabi::invalidId;
    bool timerRegistered = false;
    std::vector<int> registeredFds;
    std::atomic<bool> fdsChanged { false };
};

//==============================================================================
// JUCE must be initialised before the loop's parts exist and shut down after they are gone.
struct ClapMessageLoop::Runtime
{
    juce::ScopedJuceInitialiser_GUI initialiser;
};

namespace
{
std::mutex sharedLoopMutex;
std::weak_ptr<ClapMessageLoop> sharedLoop;
} // namespace

std::shared_ptr<ClapMessageLoop> ClapMessageLoop::acquire()
{
    const std::lock_guard<std::mutex> lock (sharedLoopMutex);

    if (auto loop = sharedLoop.lock())
        return loop;

    std::shared_ptr<ClapMessageLoop> loop (new ClapMessageLoop());
    sharedLoop = loop;
    return loop;
}

ClapMessageLoop::ClapMessageLoop()
    : runtime (std::make_unique<Runtime>()), impl (std::make_unique<Impl>())
{
}

ClapMessageLoop::~ClapMessageLoop() = default;

void ClapMessageLoop::attach (const void* client, HostDriver driver) { impl->attach (client, driver); }
void ClapMessageLoop::detach (const void* client) { impl->detach (client); }
void ClapMessageLoop::onTimer (const void* client, clapabi::ClapId timerId) { impl->onTimer (client, timerId); }
void ClapMessageLoop::onFd (const void* client, int fd, uint32_t) { impl->onFd (client, fd); }
bool ClapMessageLoop::isHostDriven() const noexcept { return impl->isHostDriven(); }
