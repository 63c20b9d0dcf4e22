// The X11 declarations come with JUCE's own headers only when asked for before their first inclusion.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "framework/desktop/KeyboardFocus.h"
#include "framework/desktop/ModifierKeysCheck.h"
#include "framework/desktop/XWindowTree.h"

namespace corvel
{
namespace
{
// A window gives the X focus's return to the component it keeps in a private member, and JUCE's
// only way to set it, handleFocusLoss(), first tells the focused component that it lost the
// keyboard (the browser's fields commit or drop their edits on that). An explicit instantiation may
// name a private member, so the member is reached through one.
struct LastFocusedMember
{
    using Type = juce::WeakReference<juce::Component> juce::ComponentPeer::*;
    friend Type memberOf (LastFocusedMember);
};

template <typename Tag, typename Tag::Type member>
struct MemberOf
{
    friend typename Tag::Type memberOf (Tag) { return member; }
};

template struct MemberOf<LastFocusedMember, &juce::ComponentPeer::lastFocusedComponent>;

/** Makes the window of peer give the keyboard to component when the X focus next comes back. */
void rememberAsFocused (juce::ComponentPeer& peer, juce::Component& component)
{
    if (&component != &peer.getComponent() && peer.getComponent().isParentOf (&component))
        peer.*memberOf (LastFocusedMember {}) = &component;
}

#if JUCE_LINUX || JUCE_BSD
::Window focusWindow (::Display* display)
{
    ::Window focus = None;
    int revert = 0;
    juce::X11Symbols::getInstance()->xGetInputFocus (display, &focus, &revert);
    return focus;
}

/** Where the pointer is on the screen, and whether a button is held; false when it is on another screen. */
bool pointerState (::Display* display, juce::Point<int>& position, bool& buttonHeld, unsigned int& mask)
{
    auto* x11 = juce::X11Symbols::getInstance();
    ::Window root = None, child = None;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    mask = 0;

    if (x11->xQueryPointer (display, x11->xRootWindow (display, x11->xDefaultScreen (display)), &root, &child,
                            &rootX, &rootY, &x, &y, &mask) == False)
        return false;

    position = { rootX, rootY };
    buttonHeld = (mask & (Button1Mask | Button2Mask | Button3Mask)) != 0;
    return true;
}

#endif

/** Watches the X focus for a moment after a window of ours goes, and gives the keyboard back once
    should the window manager's answer to its going be to move the X focus around ours; any other
    change ends the watch. Deletes itself. */
class FocusWatch : private juce::Timer
{
public:
    FocusWatch (juce::Component& t, juce::Component& going) : target (&t)
    {
#if JUCE_LINUX || JUCE_BSD
        if (auto* display = XWindowTree::display())
        {
            juce::XWindowSystemUtilities::ScopedXLock lock;
            focusSeen = focusWindow (display);
            if (auto* peer = going.getPeer())
                goneArea = XWindowTree::screenArea (display, (::Window) peer->getNativeHandle());
        }
#else
        juce::ignoreUnused (going);
#endif
        startTimer (10);
    }

private:
    void timerCallback() override
    {
        auto* t = target.getComponent();
        auto* peer = t != nullptr ? t->getPeer() : nullptr;
        auto* focused = juce::Component::getCurrentlyFocusedComponent();

        // Another component of ours took the keyboard, or the target went: nothing to watch for.
        if (peer == nullptr || ! t->isShowing() || (focused != nullptr && focused != t))
            return finish();

#if JUCE_LINUX || JUCE_BSD
        auto* display = XWindowTree::display();
        if (display == nullptr)
            return finish();

        bool giveBack = false;
        {
            juce::XWindowSystemUtilities::ScopedXLock lock;
            const auto focus = focusWindow (display);

            if (focus != focusSeen)
            {
                // The first change seen is the only one answered: the window manager's, when it
                // puts the focus around ours while the user's pointer is still on our windows
                // with no button held elsewhere. A click elsewhere shows as the pointer elsewhere.
                const auto window = (::Window) peer->getNativeHandle();
                juce::Point<int> pointer;
                bool buttonHeld = false;
                unsigned int mask = 0;

                if (XWindowTree::focusIsAround (display, focus, window) && pointerState (display, pointer, buttonHeld, mask))
                {
                    const auto overOurs = XWindowTree::screenArea (display, window).contains (pointer);
                    giveBack = overOurs || (goneArea.contains (pointer) && ! buttonHeld);
                }

                stopTimer();
                done = true;
            }
        }

        if (done)
        {
            if (giveBack)
                KeyboardFocus::give (*t);
            return finish();
        }
#endif

        // The clock, not a count of ticks: a busy message thread ticks late.
        if (juce::Time::getMillisecondCounterHiRes() - started > KeyboardFocus::watchMs)
            finish();
    }

    void finish()
    {
        stopTimer();
        delete this;
    }

    juce::Component::SafePointer<juce::Component> target;
    const double started = juce::Time::getMillisecondCounterHiRes();
    juce::uint64 focusSeen = 0;
    juce::Rectangle<int> goneArea;
    bool done = false;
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

    // The window restores its remembered component when the X focus next arrives (the X event for
    // the request above may come only now): that must be the one focused here.
    if (auto* focused = juce::Component::getCurrentlyFocusedComponent())
        rememberAsFocused (*peer, *focused);

    ModifierKeysCheck::readAfresh();
}

void KeyboardFocus::giveAfterWindowGoes (juce::Component& target, juce::Component& goingWindow)
{
    give (target);

    if (target.isShowing())
        new FocusWatch (target, goingWindow);
}

void KeyboardFocus::mouseDown (const juce::MouseEvent&)
{
    // Runs after the clicked component's own handling, which has moved JUCE's focus where it goes.
    // Under a window manager the click first moved the X focus to the host's window: the window
    // has forgotten its focused component, and gives the keyboard back, when the X focus returns,
    // to the one it remembers. That is the one the click left focused.
    auto* peer = window.getPeer();
    auto* focused = juce::Component::getCurrentlyFocusedComponent();

    if (peer == nullptr || focused == nullptr || ! (focused == &window || window.isParentOf (focused)))
        return;

    if (! peer->isFocused())
        give (*focused);
    else
        rememberAsFocused (*peer, *focused);
}
} // namespace corvel
