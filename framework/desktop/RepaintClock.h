#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <optional>

namespace corvel
{
/**
    Draws the plug-in's windows only while something in them is being redrawn, instead of looking
    for work on every display tick.

    JUCE gives every window a timer at its display's refresh rate (100 Hz where the X server
    reports none) that looks for areas to repaint whether or not any were asked for: an editor at
    rest would wake JUCE's timer thread and the message thread sixty times a second each, for
    nothing. While a clock exists, windows are made with that timer at 1 Hz (JUCE reads the rate
    from its list of displays when it makes a window), and this clock paints the pending areas of
    every window at the display's own rate (60 Hz where it does not say) instead, but only while
    repaints are being asked for in a watched window, and for as long as any window that is not
    watched is up (a menu or a box of its own, whose repaints it cannot see). Watched windows are
    the top-level windows of the editors that hold a Watch.

    The watch sees every repaint of its window and of everything in it: they all pass through the
    top-level component on their way to the window, and it is hooked there as the component's
    cached image, which only passes the repaints on (a window's own picture is drawn without it).
    If anything else takes that place (OpenGL drawing, say), the window counts as unwatched and the
    clock runs for as long as it is up.

    Threads: message thread only.
*/
class RepaintClock final : private juce::Timer
{
public:
    /** The display rate assumed where the display does not say. */
    static constexpr double fallbackRateHz = 60.0;
    /** JUCE's own repaint tick of every window while a clock exists. */
    static constexpr double restingRateHz = 1.0;
    /** Ticks the clock goes on after the last repaint asked for: a repaint that an animation asks
        in each frame keeps it going without a stop and start between. */
    static constexpr int framesAfterLastRepaint = 3;

    /** Keeps the clock (made with the first watch, gone with the last) and watches the top-level
        window of one component while it has one. Call update() when the component may have moved
        to another window (parentHierarchyChanged). */
    class Watch final
    {
    public:
        explicit Watch (juce::Component& component);
        ~Watch();

        void update();

        /** True while the component's top-level window is watched. */
        bool isWatching() const noexcept;

    private:
        friend class RepaintClock;
        class Hook;

        juce::Component& component;
        std::shared_ptr<RepaintClock> clock;
        juce::Component::SafePointer<juce::Component> watched;

        JUCE_DECLARE_NON_COPYABLE (Watch)
    };

    ~RepaintClock() override;

    /** The clock while one exists, else nullptr. */
    static RepaintClock* current() noexcept;

    /** True while the clock ticks. */
    bool isTicking() const noexcept { return isTimerRunning(); }
    /** Ticks so far (for tests: an idle editor adds none). */
    int ticks() const noexcept { return numTicks; }
    int periodMs() const noexcept { return framePeriodMs; }

private:
    RepaintClock();
    static std::shared_ptr<RepaintClock> acquire();

    void repaintAsked();
    /** Every window made or moved from now on ticks at restingRateHz. */
    void restWindowTicks();
    void timerCallback() override;
    /** True when a window is up whose repaints no watch sees. */
    bool unwatchedWindowIsUp() const;

    struct SavedRate
    {
        juce::Rectangle<int> area;
        std::optional<double> rate;
    };
    juce::Array<SavedRate> savedRates;
    int framePeriodMs = 16;
    int framesLeft = 0;
    int numTicks = 0;

    JUCE_DECLARE_NON_COPYABLE (RepaintClock)
};
} // namespace corvel
