// The X11 declarations come with JUCE's own headers only when asked for before their first inclusion.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "framework/desktop/RepaintClock.h"

namespace corvel
{
namespace
{
std::weak_ptr<RepaintClock>& sharedClock()
{
    static std::weak_ptr<RepaintClock> clock;
    return clock;
}

RepaintClock* currentClock = nullptr;

juce::Displays& displays()
{
    // JUCE hands its list of displays out read-only, but reads each window's tick rate from it.
    return const_cast<juce::Displays&> (juce::Desktop::getInstance().getDisplays());
}

/** Paints what the peer's window was asked to repaint, as JUCE's own tick does; true while the X
    server has not yet confirmed a picture put into the window (its next paint waits for that).
    Nothing here asks the X server anything: a window that is not shown has nothing pending. */
bool paintPending (juce::ComponentPeer& peer)
{
#if JUCE_LINUX || JUCE_BSD
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    if (windowSystem == nullptr)
        return false;

    const auto window = (::Window) peer.getNativeHandle();
    windowSystem->processPendingPaintsForWindow (window);
    peer.performAnyPendingRepaintsNow();
    return windowSystem->getNumPaintsPendingForWindow (window) > 0;
#else
    peer.performAnyPendingRepaintsNow();
    return false;
#endif
}

/** Hands what the ticks painted to the X server: a host-driven loop may not flush before its next
    idle call. */
void flushPaints()
{
#if JUCE_LINUX || JUCE_BSD
    if (auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating(); windowSystem != nullptr && windowSystem->getDisplay() != nullptr)
    {
        juce::XWindowSystemUtilities::ScopedXLock xLock;
        juce::X11Symbols::getInstance()->xFlush (windowSystem->getDisplay());
    }
#endif
}
} // namespace

/** Hooked into a watched top-level component as its cached image: sees its repaints and passes
    them on. A component with a window of its own is drawn without its cached image; one drawn
    inside another is drawn through it, as it would be without it. */
class RepaintClock::Watch::Hook final : public juce::CachedComponentImage
{
public:
    Hook (juce::Component& c, std::shared_ptr<RepaintClock> k) : owner (c), clock (std::move (k)) {}

    void paint (juce::Graphics& g) override { owner.paintEntireComponent (g, false); }
    bool invalidateAll() override { clock->repaintAsked(); return true; }
    bool invalidate (const juce::Rectangle<int>&) override { clock->repaintAsked(); return true; }
    void releaseResources() override {}

    static bool isHooked (const juce::Component& c) { return dynamic_cast<const Hook*> (c.getCachedComponentImage()) != nullptr; }

private:
    juce::Component& owner;
    const std::shared_ptr<RepaintClock> clock;
};

//==============================================================================
RepaintClock::Watch::Watch (juce::Component& c) : component (c), clock (RepaintClock::acquire())
{
    update();
}

RepaintClock::Watch::~Watch()
{
    if (auto* c = watched.getComponent(); c != nullptr && Hook::isHooked (*c))
        c->setCachedComponentImage (nullptr);
}

void RepaintClock::Watch::update()
{
    auto* peer = component.getPeer();
    auto* top = peer != nullptr ? &peer->getComponent() : nullptr;

    if (auto* c = watched.getComponent(); c != nullptr && c != top && Hook::isHooked (*c))
        c->setCachedComponentImage (nullptr);

    watched = top;
    clock->restWindowTicks();

    // A place someone else holds (OpenGL drawing) is left to them: the window is then unwatched.
    if (top != nullptr && top->getCachedComponentImage() == nullptr)
        top->setCachedComponentImage (new Hook (*top, clock));

    // What a new window shows is drawn at the next tick.
    clock->repaintAsked();
}

bool RepaintClock::Watch::isWatching() const noexcept
{
    auto* c = watched.getComponent();
    return c != nullptr && Hook::isHooked (*c);
}

//==============================================================================
std::shared_ptr<RepaintClock> RepaintClock::acquire()
{
    if (auto clock = sharedClock().lock())
        return clock;

    std::shared_ptr<RepaintClock> clock (new RepaintClock());
    sharedClock() = clock;
    return clock;
}

RepaintClock* RepaintClock::current() noexcept
{
    return currentClock;
}

RepaintClock::RepaintClock()
{
    JUCE_ASSERT_MESSAGE_THREAD

    // The clock keeps the fastest rate of the displays; each window's own tick rests. Windows made
    // before the clock keep their tick (they are drawn twice as often as needed, no harm done).
    double rate = 0.0;
    for (auto& display : displays().displays)
    {
        savedRates.add ({ display.totalArea, display.verticalFrequencyHz });
        rate = juce::jmax (rate, display.verticalFrequencyHz.value_or (0.0));
    }

    restWindowTicks();
    framePeriodMs = juce::roundToInt (1000.0 / (rate >= 1.0 ? rate : fallbackRateHz));
    currentClock = this;
}

RepaintClock::~RepaintClock()
{
    currentClock = nullptr;

    // Windows made from now on tick as JUCE makes them, unless the displays were read anew meanwhile.
    for (auto& display : displays().displays)
        for (const auto& saved : savedRates)
            if (saved.area == display.totalArea && display.verticalFrequencyHz == restingRateHz)
                display.verticalFrequencyHz = saved.rate;
}

void RepaintClock::restWindowTicks()
{
    // Read afresh when the X server reports a change of screens or settings: set again each time a
    // watched window changes, before JUCE's window reads it as its bounds settle.
    for (auto& display : displays().displays)
        display.verticalFrequencyHz = restingRateHz;
}

void RepaintClock::repaintAsked()
{
    framesLeft = framesAfterLastRepaint;

    if (! isTimerRunning())
        startTimer (framePeriodMs);
}

bool RepaintClock::unwatchedWindowIsUp() const
{
    for (int i = juce::ComponentPeer::getNumPeers(); --i >= 0;)
        if (auto* peer = juce::ComponentPeer::getPeer (i))
            if (! Watch::Hook::isHooked (peer->getComponent()) && peer->getComponent().isVisible())
                return true;

    return false;
}

void RepaintClock::timerCallback()
{
    ++numTicks;
    bool waiting = false;

    // Painting may close a window (a box's callback): the list is read afresh at each step.
    for (int i = juce::ComponentPeer::getNumPeers(); --i >= 0;)
    {
        // An area left over because the previous picture was not yet confirmed is painted at a
        // later tick, not at the window's own one a second away.
        if (auto* peer = juce::ComponentPeer::getPeer (i))
            waiting = paintPending (*peer) || waiting;
    }

    flushPaints();

    if (waiting || unwatchedWindowIsUp())
        framesLeft = juce::jmax (framesLeft, 1);
    else
        --framesLeft;

    if (framesLeft <= 0)
        stopTimer();
}
} // namespace corvel
