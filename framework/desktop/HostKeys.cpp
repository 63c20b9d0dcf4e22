// The X11 declarations come with JUCE's own headers only when asked for before their first inclusion.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "framework/desktop/HostKeys.h"
#include "framework/desktop/KeyboardFocus.h"
#include "framework/desktop/QuietPress.h"
#include "framework/desktop/XWindowTree.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace corvel
{
namespace
{
bool isInside (const juce::Component& window, const juce::Component* c)
{
    return c != nullptr && (c == &window || window.isParentOf (c));
}

/** A menu or a box of ours is up: it takes the keys of whatever window has JUCE's keyboard. */
bool modalIsUp()
{
    return juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0;
}

/** A component that types, or takes keys for its own use: what a click may give the keyboard to. */
bool usesKeys (const juce::Component& c)
{
    if (auto* field = dynamic_cast<const juce::TextEditor*> (&c))
        return ! field->isReadOnly() && field->isEnabled();

    // A button's keys (Space and Return press it) are the ones a host's shortcuts use most.
    return c.getWantsKeyboardFocus() && c.isEnabled() && dynamic_cast<const juce::Button*> (&c) == nullptr;
}

#if JUCE_LINUX || JUCE_BSD
// X's names of these event types clash with juce::KeyPress, so JUCE takes them away.
constexpr int xKeyPress = 2, xKeyRelease = 3;

/** What is known of one watched window beyond JUCE's own memory. */
struct Watched
{
    juce::Component::SafePointer<juce::Component> window;
    /** The component that had the keyboard when the X focus left, while it is to get it back. */
    juce::Component::SafePointer<juce::Component> toRestore;
    /** Where the X focus was when the last press found it elsewhere than on our window. */
    ::Window hostFocus = None;
    /** The component that had JUCE's focus when the last press came. */
    juce::Component::SafePointer<juce::Component> focusedAtPress;
    /** Something of ours has been using the keyboard since it was last seen to (a field, the
        browser, or a menu that took the X focus from the host), so the X focus is to go back to
        the host once nothing does. */
    bool keysInUse = false;

    /** Set from a press until its release: whether the press found the X focus in our window.
        The click's own hand-back then needs no second look at the focus. */
    bool pressSeen = false;
    bool pressFoundFocusInOurs = false;
    /** The press was handled without JUCE's bring-to-front and focus grab (QuietPress). */
    bool pressQuiet = false;

    /** Our window and the windows around it out to the root, for the window they were read for
        (read again once it is reparented): a focus on one of them lies outside ours. */
    std::vector<::Window> outToRoot;
    /** The last focus that was neither ours nor around ours, and whether it lay inside ours. */
    ::Window otherFocus = None;
    bool otherFocusInOurs = false;
};

std::vector<Watched>& watchedWindows()
{
    static std::vector<Watched> windows;
    return windows;
}

/** The X window of the watched window's peer; None when it has none. */
::Window nativeWindowOf (const juce::Component& window)
{
    auto* peer = window.getPeer();
    return peer != nullptr ? (::Window) peer->getNativeHandle() : None;
}

Watched* findWatched (::Window window)
{
    if (window == None)
        return nullptr;

    for (auto& watched : watchedWindows())
        if (auto* c = watched.window.getComponent(); c != nullptr && nativeWindowOf (*c) == window)
            return &watched;

    return nullptr;
}

::Window currentFocus (::Display* display)
{
    ::Window focus = None;
    int revert = 0;
    juce::X11Symbols::getInstance()->xGetInputFocus (display, &focus, &revert);
    return focus;
}

/** Our window and the windows around it, out to the root (read once per parent). */
const std::vector<::Window>& outToRootOf (::Display* display, Watched& watched, ::Window ours)
{
    if (watched.outToRoot.empty() || watched.outToRoot.front() != ours)
        watched.outToRoot = XWindowTree::outToRoot (display, ours);
    return watched.outToRoot;
}

/** The window around ours (the host's); None when the tree cannot be read. */
::Window parentOfOurs (::Display* display, Watched& watched, ::Window ours)
{
    const auto& windows = outToRootOf (display, watched, ours);
    return windows.size() > 1 ? windows[1] : None;
}

/** True when focus is our window or lies inside it. Asks the X server nothing when the focus is
    ours or one of the windows around ours (where a host keeps it), or the same other window as
    last time: a press, whose focus this judges, then costs the one request that read the focus. */
bool focusIsInOurs (::Display* display, Watched& watched, ::Window focus, ::Window ours)
{
    if (focus == ours)
        return true;
    if (focus == None || focus == PointerRoot)
        return false;

    const auto& around = outToRootOf (display, watched, ours);
    if (std::find (around.begin(), around.end(), focus) != around.end())
        return false;

    if (focus != watched.otherFocus)
    {
        watched.otherFocus = focus;
        watched.otherFocusInOurs = XWindowTree::liesIn (display, focus, ours);
    }

    return watched.otherFocusInOurs;
}

/** Where the keys that arrive with the host's focus go: the field that had them, if any. */
juce::Component* fieldToRestore (Watched& watched)
{
    auto* window = watched.window.getComponent();
    auto* focused = juce::Component::getCurrentlyFocusedComponent();

    if (window == nullptr)
        return nullptr;

    if (isInside (*window, focused) && focused != window && usesKeys (*focused))
        return focused;

    auto* restore = watched.toRestore.getComponent();
    return restore != nullptr && restore->isShowing() && isInside (*window, restore) && usesKeys (*restore) ? restore : nullptr;
}

/** Sends a key that reached our window while the host has the X focus on to the host's window
    around ours, as X itself would have had we not taken keys for that window. */
void passToHost (::Display* display, Watched& watched, XEvent& event)
{
    auto* x11 = juce::X11Symbols::getInstance();
    const auto parent = parentOfOurs (display, watched, event.xany.window);

    if (parent != None)
    {
        XEvent copy = event;
        copy.xkey.window = parent;
        copy.xkey.subwindow = None;
        x11->xSendEvent (display, parent, True, event.type == xKeyPress ? KeyPressMask : KeyReleaseMask, &copy);
        x11->xFlush (display);
    }

    // JUCE leaves alone an event without a window.
    event.xany.window = None;
}

/** The component of window that a press at the event's place goes to, as JUCE finds it. */
juce::Component* clickedBy (const juce::Component& window, const XButtonEvent& event)
{
    auto* peer = window.getPeer();
    if (peer == nullptr)
        return nullptr;

    auto& top = peer->getComponent();
    const auto position = juce::Point<float> ((float) event.x, (float) event.y) / (float) (peer->getPlatformScaleFactor() * top.getDesktopScaleFactor());
    return top.contains (position) ? top.getComponentAt (position.roundToInt()) : nullptr;
}

/** True when a left press on clicked will need no keys and open nothing that does: it is a
    component of window that takes no keys and is no button (a button may open a menu, whose keys
    a window manager leaves with our window only when JUCE took them on the press), and no menu or
    box of ours is up to take the press. */
bool pressNeedsNoKeys (const juce::Component& window, const juce::Component* clicked, unsigned int button)
{
    if (button != Button1 || clicked == nullptr || ! isInside (window, clicked) || HostKeys::clickNeedsKeys (*clicked) || modalIsUp())
        return false;

    for (auto* c = clicked; c != nullptr && c != &window; c = c->getParentComponent())
        if (dynamic_cast<const juce::Button*> (c) != nullptr)
            return false;

    return true;
}

void look (::Display* display, XEvent& event)
{
    auto* watched = findWatched (event.xany.window);
    if (watched == nullptr)
        return;

    auto* window = watched->window.getComponent();
    auto* focused = juce::Component::getCurrentlyFocusedComponent();

    switch (event.type)
    {
        case ButtonPress:
            if (event.xbutton.button >= Button1 && event.xbutton.button <= Button3)
            {
                // The press's one question to the X server; JUCE's own handling of the press,
                // which comes next, moves the X focus to our window.
                watched->focusedAtPress = focused;
                const auto focus = currentFocus (display);
                watched->pressSeen = true;
                watched->pressFoundFocusInOurs = focusIsInOurs (display, *watched, focus, event.xany.window);
                if (! watched->pressFoundFocusInOurs)
                    watched->hostFocus = focus;

                // A click that needs no keys leaves the focus where it is: JUCE need not move it
                // to our window first, and the focus events of two moves need no answers.
                auto* clicked = window != nullptr ? clickedBy (*window, event.xbutton) : nullptr;
                watched->pressQuiet = window != nullptr && pressNeedsNoKeys (*window, clicked, event.xbutton.button);
                if (watched->pressQuiet)
                    QuietPress::begin (event.xbutton, *clicked);
            }
            break;

        case ButtonRelease:
            watched->pressSeen = false;
            break;

        case MapNotify:
        case ReparentNotify:
            // The windows around ours are read as it comes on screen or moves into another, so
            // that no press needs to read them.
            watched->outToRoot = XWindowTree::outToRoot (display, event.xany.window);
            watched->otherFocus = None;
            break;

        case FocusOut:
            if (event.xfocus.detail != NotifyInferior && event.xfocus.detail != NotifyPointer && isInside (*window, focused))
                watched->toRestore = usesKeys (*focused) ? focused : nullptr;
            break;

        case FocusIn:
            // JUCE gives the focus that arrives to the component it remembered when the focus left;
            // one focused since (a field a click's mouse-up opened) is the one that is to type.
            if (event.xfocus.detail != NotifyInferior && event.xfocus.detail != NotifyPointer
                && isInside (*window, focused) && focused != window)
                if (auto* peer = window->getPeer(); peer != nullptr && peer->isFocused())
                    KeyboardFocus::give (*focused);
            break;

        case xKeyPress:
        case xKeyRelease:
            if (! focusIsInOurs (display, *watched, currentFocus (display), event.xany.window))
            {
                if (auto* field = fieldToRestore (*watched))
                {
                    // Given the key's own time: X refuses a focus request older than the last
                    // change of the focus, and JUCE's carries the time of our last click.
                    if (event.type == xKeyPress)
                    {
                        watched->hostFocus = currentFocus (display);
                        juce::X11Symbols::getInstance()->xSetInputFocus (display, event.xany.window, RevertToParent, event.xkey.time);
                        KeyboardFocus::give (*field);
                    }
                }
                else
                {
                    passToHost (display, *watched, event);
                }
            }
            break;

        default:
            break;
    }
}

juce::X11Symbols::XNextEvent originalNextEvent = nullptr;
juce::X11Symbols* hookedSymbols = nullptr;

int nextEvent (::Display* display, XEvent* event)
{
    const auto result = originalNextEvent (display, event);
    static bool looking = false;

    if (! looking && event != nullptr)
    {
        const juce::ScopedValueSetter<bool> once (looking, true);
        // The last press has been handled by the time the next event is read.
        QuietPress::end();
        look (display, *event);
    }

    return result;
}

/** JUCE reads every X event of its windows through its table's XNextEvent: ours looks first. */
void hookEvents()
{
    auto* x11 = juce::X11Symbols::getInstance();

    if (hookedSymbols == x11 && x11->xNextEvent == &nextEvent)
        return;

    originalNextEvent = x11->xNextEvent;
    x11->xNextEvent = &nextEvent;
    hookedSymbols = x11;
    QuietPress::hook();
}

void unhookEvents()
{
    auto* x11 = juce::X11Symbols::getInstance();

    if (hookedSymbols == x11 && x11->xNextEvent == &nextEvent)
        x11->xNextEvent = originalNextEvent;

    hookedSymbols = nullptr;
    QuietPress::unhook();
}

::Display* xDisplay()
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    return windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
}

Watched* watchedFor (const juce::Component& window)
{
    for (auto& candidate : watchedWindows())
        if (candidate.window == &window)
            return &candidate;

    return nullptr;
}
#endif
} // namespace

HostKeys::HostKeys (juce::Component& w) : window (&w)
{
    w.addMouseListener (this, true);
    juce::Desktop::getInstance().addFocusChangeListener (this);

#if JUCE_LINUX || JUCE_BSD
    // Hooking only swaps a pointer in JUCE's table of Xlib functions: it needs no display yet, and
    // the editor may well be made before its window system connects.
    Watched watched;
    watched.window = &w;
    watchedWindows().push_back (std::move (watched));
    hookEvents();
#endif
}

HostKeys::~HostKeys()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);

    if (auto* w = window.getComponent())
        w->removeMouseListener (this);

#if JUCE_LINUX || JUCE_BSD
    auto& windows = watchedWindows();
    windows.erase (std::remove_if (windows.begin(), windows.end(),
                                   [this] (const Watched& w) { return w.window == window || w.window == nullptr; }),
                   windows.end());

    if (windows.empty() && hookedSymbols != nullptr)
        unhookEvents();
#endif
}

namespace
{
/** The modal component on top is a window of its own that a window manager gives the keyboard
    (a box), rather than one inside our window or a menu's pop-up that no manager can focus. */
bool modalHasItsOwnWindow (const juce::Component& window)
{
    auto* modal = juce::ModalComponentManager::getInstance()->getModalComponent (0);
    auto* peer = modal != nullptr ? modal->getPeer() : nullptr;
    return peer != nullptr && peer != window.getPeer()
        && (peer->getStyleFlags() & juce::ComponentPeer::windowIsTemporary) == 0;
}

#if JUCE_LINUX || JUCE_BSD
/** Gives the X focus to our window for a menu of ours that is up, unless it has it. After a quiet
    press this goes through JUCE's own grab, which the press left out: it also counts the
    application as active at once, where a focus that only arrives later leaves JUCE's menu to
    close itself as one of an application in the background. */
void focusForMenu (::Display* display, Watched& watched, juce::ComponentPeer& peer)
{
    juce::XWindowSystemUtilities::ScopedXLock lock;
    const auto ours = (::Window) peer.getNativeHandle();
    if (focusIsInOurs (display, watched, currentFocus (display), ours))
        return;

    if (watched.pressQuiet)
        peer.grabFocus();
    else
        juce::X11Symbols::getInstance()->xSetInputFocus (display, ours, RevertToParent, CurrentTime);
    juce::X11Symbols::getInstance()->xFlush (display);
}
#endif
} // namespace

void HostKeys::mouseUp (const juce::MouseEvent&)
{
#if JUCE_LINUX || JUCE_BSD
    auto* w = window.getComponent();
    auto* display = xDisplay();
    auto* peer = w != nullptr ? w->getPeer() : nullptr;

    // A box's own window gets the keyboard from the window manager as it maps (or takes it then,
    // where none runs): focusing ours here would take it from the box as it comes.
    if (peer == nullptr || display == nullptr || ! modalIsUp() || modalHasItsOwnWindow (*w))
        return;

    auto* watched = watchedFor (*w);
    if (watched == nullptr)
        return;

    focusForMenu (display, *watched, *peer);

    // The menu uses the keys now, whether this gave them or the press did (a menu that opens on
    // the press). Its own callbacks run as it closes, and what they open (a field, the save
    // window) may take the keyboard: whether anything still uses it is asked after them.
    watched->keysInUse = true;

    juce::ModalComponentManager::getInstance()->attachCallback (
        juce::ModalComponentManager::getInstance()->getModalComponent (0),
        juce::ModalCallbackFunction::create ([safe = window] (int)
        {
            juce::MessageManager::callAsync ([safe]
            {
                if (auto* c = safe.getComponent())
                    returnUnusedKeys (*c);
            });
        }));
#endif
}

void HostKeys::globalFocusChanged (juce::Component*)
{
    if (auto* w = window.getComponent())
        returnUnusedKeys (*w);
}

void HostKeys::returnUnusedKeys (juce::Component& w)
{
#if JUCE_LINUX || JUCE_BSD
    auto* watched = watchedFor (w);
    if (watched == nullptr || modalIsUp())
        return;

    // A key of a window of ours that takes keys (the pattern name's, reached with Tab) counts as
    // that window's: it still uses them.
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    if (isInside (w, focused))
        for (auto* c = focused; c != nullptr && c != &w; c = c->getParentComponent())
            if (usesKeys (*c))
            {
                watched->keysInUse = true;
                return;
            }

    if (! std::exchange (watched->keysInUse, false) || watched->hostFocus == None)
        return;

    auto* display = xDisplay();
    auto* peer = w.getPeer();
    if (display == nullptr || peer == nullptr)
        return;

    // Only the X focus that is still ours goes back: one the window manager or the user moved on
    // since stays where it went.
    juce::XWindowSystemUtilities::ScopedXLock lock;
    if (focusIsInOurs (display, *watched, currentFocus (display), (::Window) peer->getNativeHandle()))
    {
        watched->toRestore = nullptr;
        juce::X11Symbols::getInstance()->xSetInputFocus (display, watched->hostFocus, RevertToParent, CurrentTime);
        juce::X11Symbols::getInstance()->xFlush (display);
    }
#else
    juce::ignoreUnused (w);
#endif
}

void HostKeys::mouseDown (const juce::MouseEvent& e)
{
#if JUCE_LINUX || JUCE_BSD
    // The clicked component has had the press.
    QuietPress::end();
#endif

    auto* w = window.getComponent();

#if JUCE_LINUX || JUCE_BSD
    // A menu that the press opened takes the keys that JUCE's grab, left out for the press, would
    // have given our window.
    if (auto* watched = w != nullptr ? watchedFor (*w) : nullptr;
        watched != nullptr && watched->pressSeen && watched->pressQuiet && modalIsUp() && ! modalHasItsOwnWindow (*w))
        if (auto* display = xDisplay(); display != nullptr && w->getPeer() != nullptr)
            focusForMenu (display, *watched, *w->getPeer());
#endif

    if (w == nullptr || e.eventComponent == nullptr || clickNeedsKeys (*e.eventComponent) || modalIsUp())
        return;

#if JUCE_LINUX || JUCE_BSD
    // A field that the click itself opened (the top bar's Save opens the save window on the
    // press) has the keyboard for what is typed next.
    if (auto* focused = juce::Component::getCurrentlyFocusedComponent(); isInside (*w, focused) && usesKeys (*focused))
        for (auto& watched : watchedWindows())
            if (watched.window == w && watched.focusedAtPress != focused)
                return;
#endif

    leaveKeysToHost (*w);
}

bool HostKeys::clickNeedsKeys (const juce::Component& clicked)
{
    for (auto* c = &clicked; c != nullptr; c = c->getParentComponent())
        if (usesKeys (*c))
            return true;

    return false;
}

void HostKeys::leaveKeysToHost (juce::Component& w)
{
#if JUCE_LINUX || JUCE_BSD
    auto* display = xDisplay();
    auto* peer = w.getPeer();
    auto* watched = watchedFor (w);

    if (watched == nullptr || display == nullptr || peer == nullptr)
        return;

    watched->toRestore = nullptr;

    if (auto* focused = juce::Component::getCurrentlyFocusedComponent(); isInside (w, focused))
        focused->giveAwayKeyboardFocus();

    juce::XWindowSystemUtilities::ScopedXLock lock;
    const auto ours = (::Window) peer->getNativeHandle();

    // Within a press, the focus is ours now if the press found it there or its handling asked for
    // it (JUCE's own bring-to-front does, unless the press was a quiet one, and so may what the
    // click opened). Should that request have been refused, setting the focus back to where the
    // press found it changes nothing. So a click asks the X server nothing more here.
    const bool pressOfThisClick = std::exchange (watched->pressSeen, false);
    const bool focusMovedByPress = watched->pressFoundFocusInOurs || ! watched->pressQuiet || QuietPress::focusRequested();
    if (pressOfThisClick ? focusMovedByPress : focusIsInOurs (display, *watched, currentFocus (display), ours))
    {
        auto target = watched->hostFocus;
        if (target == None)
            target = parentOfOurs (display, *watched, ours);
        if (target != None)
            juce::X11Symbols::getInstance()->xSetInputFocus (display, target, RevertToParent, CurrentTime);
    }
    juce::X11Symbols::getInstance()->xFlush (display);
#else
    juce::ignoreUnused (w);
#endif
}
} // namespace corvel
