#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/**
    A small window of the main window that exists only while the user needs it.

    Text fields are what makes a hidden window costly: every juce::TextEditor registers a global
    mouse listener, and while one exists, juce::Desktop polls the pointer through the X server ten
    times a second, even with the editor idle. So the window is built by the first get() (the opening
    that needs it) and, for Lifetime::whileOpen, destroyed again once it has closed: after it hides,
    a message posted from the hide destroys it, so it never goes from inside one of its own callbacks
    (an action message it sent before hiding is delivered first). A close that is still fading
    (isClosing) is left to finish before the window goes.

    Lifetime::fromFirstOpening keeps the window after its first opening, for a window whose state
    between openings the user sees (scroll position, selection, search).

    setUp runs once per new window, before get() returns it: the owner adds it as a child, lays it
    out and connects its callbacks.

    Threads: message thread only.
*/
template <typename WindowType>
class LazyWindow final : private juce::ComponentListener
{
public:
    enum class Lifetime { whileOpen, fromFirstOpening };

    /** How often a close that is still fading is looked at again. */
    static constexpr int fadeCheckMs = 50;

    LazyWindow (Lifetime lifetimeToUse,
                std::function<void (WindowType&)> setUpFunction,
                std::function<bool (const WindowType&)> isClosingFunction = {})
        : lifetime (lifetimeToUse), setUp (std::move (setUpFunction)), isClosing (std::move (isClosingFunction))
    {
    }

    ~LazyWindow() override { reset(); }

    /** The window, built now if it does not exist. */
    WindowType& get()
    {
        if (window == nullptr)
        {
            window = std::make_unique<WindowType>();
            window->addComponentListener (this);
            if (setUp != nullptr)
                setUp (*window);
        }
        return *window;
    }

    /** The window if it exists, without building it. */
    WindowType* getIfBuilt() const noexcept { return window.get(); }

    /** Destroys the window now (the owner's destructor; never from inside the window's callbacks). */
    void reset()
    {
        if (window != nullptr)
        {
            window->removeComponentListener (this);
            window.reset();
        }
    }

private:
    void componentVisibilityChanged (juce::Component& component) override
    {
        if (lifetime == Lifetime::whileOpen && ! component.isVisible())
            releaseLater (0);
    }

    void releaseLater (int delayMs)
    {
        // The safe pointer going null means the window (and so possibly this owner) is gone; while
        // it is set, this object, which owns the window, is alive too.
        juce::Component::SafePointer<WindowType> closed (window.get());
        auto release = [this, closed]
        {
            if (closed != nullptr)
                releaseIfClosed (*closed);
        };

        if (delayMs > 0)
            juce::Timer::callAfterDelay (delayMs, release);
        else
            juce::MessageManager::callAsync (release);
    }

    void releaseIfClosed (WindowType& closed)
    {
        if (closed.isVisible() || &closed != window.get())
            return;

        if (isClosing != nullptr && isClosing (closed))
            releaseLater (fadeCheckMs);
        else
            reset();
    }

    const Lifetime lifetime;
    std::function<void (WindowType&)> setUp;
    std::function<bool (const WindowType&)> isClosing;
    std::unique_ptr<WindowType> window;

    JUCE_DECLARE_NON_COPYABLE (LazyWindow)
};
