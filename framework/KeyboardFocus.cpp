// The X11 declarations come with JUCE's own headers only when asked for before their first inclusion.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "framework/KeyboardFocus.h"

namespace corvel
{
namespace
{
/** True when the X focus is on none of the windows, or on one around the peer's window (the
    host's window, the root): where a window manager leaves it when a focused window goes. Never
    for a window of another program beside ours. */
bool focusIsAround (juce::ComponentPeer& peer)
{
#if JUCE_LINUX || JUCE_BSD
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    if (display == nullptr)
        return false;

    auto* x11 = juce::X11Symbols::getInstance();
    juce::XWindowSystemUtilities::ScopedXLock lock;
    ::Window focus = None;
    int revert = 0;
    x11->xGetInputFocus (display, &focus, &revert);
    if (focus == None || focus == PointerRoot)
        return true;

    // A bound on the depth guards against a tree that changes while it is walked.
    auto window = (::Window) peer.getNativeHandle();
    for (int depth = 0; depth < 64 && window != None; ++depth)
    {
        ::Window root = None, parent = None, *children = nullptr;
        unsigned int numChildren = 0;
        if (x11->xQueryTree (display, window, &root, &parent, &children, &numChildren) == 0)
            return false;
        if (children != nullptr)
            x11->xFree (children);
        if (parent == focus)
            return true;
        if (parent == root || parent == None)
            return false;
        window = parent;
    }
#else
    juce::ignoreUnused (peer);
#endif
    return false;
}

/** Watches for a short while after a window of ours went, and gives the keyboard back once if the
    window manager has moved the X focus to the window around ours. Deletes itself. */
class FocusWatch : private juce::Timer
{
public:
    explicit FocusWatch (juce::Component& t) : target (&t)
    {
        startTimer (intervalMs);
    }

private:
    // A window manager answers a window's going at once; a busy machine may take it a while.
    static constexpr int intervalMs = 20;
    static constexpr int watchMs = 2000;

    void timerCallback() override
    {
        elapsedMs += intervalMs;
        auto* t = target.getComponent();
        auto* peer = t != nullptr ? t->getPeer() : nullptr;
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        const auto stillOurs = t != nullptr && t->isShowing() && (focused == nullptr || focused == t);

        if (stillOurs && peer != nullptr && ! peer->isFocused() && focusIsAround (*peer))
        {
            KeyboardFocus::give (*t);
            return finish();
        }

        if (! stillOurs || elapsedMs >= watchMs)
            finish();
    }

    void finish()
    {
        stopTimer();
        delete this;
    }

    juce::Component::SafePointer<juce::Component> target;
    int elapsedMs = 0;
};
} // namespace

KeyboardFocus::KeyboardFocus (juce::Component& w) : window (w)
{
    window.addMouseListener (this, true);
}

KeyboardFocus::~KeyboardFocus()
{
    window.removeMouseListener (this);
}

void KeyboardFocus::give (juce::Component& target)
{
    auto* peer = target.getPeer();

    if (peer == nullptr || ! target.isShowing())
        return;

    // Asked of X whatever JUCE believes: JUCE skips the request for a component it counts as focused.
    if (! peer->isFocused())
        peer->grabFocus();

    target.grabKeyboardFocus();

    // The window restores its last focused component when the X focus next arrives (the X event
    // for the request above may come only now): that must be the one focused here. Told through
    // a loss and a gain of the window's focus, only when it remembers another component.
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    auto* remembered = peer->getLastFocusedSubcomponent();

    if (focused != nullptr && remembered != focused && remembered != &peer->getComponent() && peer->isFocused())
    {
        peer->handleFocusLoss();
        peer->handleFocusGain();
    }
}

void KeyboardFocus::giveAfterWindowGoes (juce::Component& target)
{
    give (target);

    if (target.isShowing())
        new FocusWatch (target);
}

void KeyboardFocus::mouseDown (const juce::MouseEvent&)
{
    // Runs after the clicked component's own handling, which has moved JUCE's focus where it goes.
    auto* peer = window.getPeer();
    auto* focused = juce::Component::getCurrentlyFocusedComponent();

    if (peer != nullptr && focused != nullptr && (focused == &window || window.isParentOf (focused)) && ! peer->isFocused())
        give (*focused);
}
} // namespace corvel
