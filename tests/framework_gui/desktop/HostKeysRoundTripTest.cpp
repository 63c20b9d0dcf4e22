// A click that needs no keys hands the keyboard back to the host around the plug-in's window at
// the cost of one round trip to the X server per press: the focus is read once, when the press
// comes, and nothing else of the window tree is asked each time. A click on a component that is
// no button (a step cell) costs no more than that in all: JUCE's press neither maps the window
// again nor asks for its activation, its focus or the pointer, so the X focus never moves and no
// focus event needs an answer.

// Before Xlib's macros (None, Bool), which clash with its names.
#include <gtest/gtest.h>

// The X11 declarations come with JUCE's own headers only when asked for before their first inclusion.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "framework/desktop/HostKeys.h"
#include "../GuiTestSupport.h"
#include "SyntheticButtonEvent.h"

#include <cstdlib>
#include <map>

namespace
{
/** The X requests that wait for the server's reply, counted by the type of the X event being
    handled when they are made (0 outside any), and the requests that move or show windows, which
    wait for nothing (sent). */
struct RoundTrips
{
    static inline int eventType = 0;
    static inline std::map<int, int> counts;
    /** JUCE's questions where the pointer is, apart: a press asks once with or without a hand-back. */
    static inline std::map<int, int> pointerQueries;
    static inline int sent = 0;

    static inline juce::X11Symbols::XNextEvent nextEvent = nullptr;
    static inline juce::X11Symbols::XGetInputFocus getInputFocus = nullptr;
    static inline juce::X11Symbols::XQueryTree queryTree = nullptr;
    static inline juce::X11Symbols::XGetWindowAttributes getWindowAttributes = nullptr;
    static inline juce::X11Symbols::XGetWindowProperty getWindowProperty = nullptr;
    static inline juce::X11Symbols::XTranslateCoordinates translateCoordinates = nullptr;
    static inline juce::X11Symbols::XSync sync = nullptr;
    static inline juce::X11Symbols::XQueryPointer queryPointer = nullptr;
    static inline juce::X11Symbols::XMapWindow mapWindow = nullptr;
    static inline juce::X11Symbols::XSendEvent sendEvent = nullptr;
    static inline juce::X11Symbols::XSetInputFocus setInputFocus = nullptr;

    static int countedNextEvent (::Display* d, XEvent* e)
    {
        const auto result = nextEvent (d, e);
        eventType = e != nullptr ? e->type : 0;
        return result;
    }
    static void countedGetInputFocus (::Display* d, ::Window* w, int* r) { ++counts[eventType]; getInputFocus (d, w, r); }
    static Status countedQueryTree (::Display* d, ::Window w, ::Window* a, ::Window* b, ::Window** c, unsigned int* n)
    {
        ++counts[eventType];
        return queryTree (d, w, a, b, c, n);
    }
    static Status countedGetWindowAttributes (::Display* d, ::Window w, XWindowAttributes* a) { ++counts[eventType]; return getWindowAttributes (d, w, a); }
    static int countedGetWindowProperty (::Display* d, ::Window w, Atom p, long o, long l, Bool del, Atom t, Atom* at, int* f,
                                         unsigned long* n, unsigned long* b, unsigned char** data)
    {
        ++counts[eventType];
        return getWindowProperty (d, w, p, o, l, del, t, at, f, n, b, data);
    }
    static Bool countedTranslateCoordinates (::Display* d, ::Window s, ::Window t, int x, int y, int* ox, int* oy, ::Window* c)
    {
        ++counts[eventType];
        return translateCoordinates (d, s, t, x, y, ox, oy, c);
    }
    static void countedSync (::Display* d, Bool discard) { ++counts[eventType]; sync (d, discard); }
    static Bool countedQueryPointer (::Display* d, ::Window w, ::Window* r, ::Window* c, int* rx, int* ry, int* x, int* y, unsigned int* m)
    {
        ++pointerQueries[eventType];
        return queryPointer (d, w, r, c, rx, ry, x, y, m);
    }
    static void countedMapWindow (::Display* d, ::Window w) { ++sent; mapWindow (d, w); }
    static Status countedSendEvent (::Display* d, ::Window w, Bool p, long m, XEvent* e) { ++sent; return sendEvent (d, w, p, m, e); }
    static void countedSetInputFocus (::Display* d, ::Window w, int r, ::Time t) { ++sent; setInputFocus (d, w, r, t); }

    /** Installed beneath anything that hooks the table later (HostKeys looks at each event after
        this has read it, so what it asks counts for that event). */
    RoundTrips()
    {
        auto* x11 = juce::X11Symbols::getInstance();
        nextEvent = std::exchange (x11->xNextEvent, &countedNextEvent);
        getInputFocus = std::exchange (x11->xGetInputFocus, &countedGetInputFocus);
        queryTree = std::exchange (x11->xQueryTree, &countedQueryTree);
        getWindowAttributes = std::exchange (x11->xGetWindowAttributes, &countedGetWindowAttributes);
        getWindowProperty = std::exchange (x11->xGetWindowProperty, &countedGetWindowProperty);
        translateCoordinates = std::exchange (x11->xTranslateCoordinates, &countedTranslateCoordinates);
        sync = std::exchange (x11->xSync, &countedSync);
        queryPointer = std::exchange (x11->xQueryPointer, &countedQueryPointer);
        mapWindow = std::exchange (x11->xMapWindow, &countedMapWindow);
        sendEvent = std::exchange (x11->xSendEvent, &countedSendEvent);
        setInputFocus = std::exchange (x11->xSetInputFocus, &countedSetInputFocus);
    }

    ~RoundTrips()
    {
        auto* x11 = juce::X11Symbols::getInstance();
        x11->xNextEvent = nextEvent;
        x11->xGetInputFocus = getInputFocus;
        x11->xQueryTree = queryTree;
        x11->xGetWindowAttributes = getWindowAttributes;
        x11->xGetWindowProperty = getWindowProperty;
        x11->xTranslateCoordinates = translateCoordinates;
        x11->xSync = sync;
        x11->xQueryPointer = queryPointer;
        x11->xMapWindow = mapWindow;
        x11->xSendEvent = sendEvent;
        x11->xSetInputFocus = setInputFocus;
    }
};

/** A button on the left half, a step cell (a component that takes no keys and is no button) on
    the right; each counts the presses (the cell: the clicks) it has had. */
struct Panel final : juce::Component
{
    Panel()
    {
        addAndMakeVisible (button);
        addAndMakeVisible (cell);
        setSize (300, 200);
        button.setBounds (0, 0, 150, 200);
        cell.setBounds (150, 0, 150, 200);
        button.addListener (&presses);
    }

    struct Presses final : juce::Button::Listener
    {
        void buttonClicked (juce::Button*) override {}
        void buttonStateChanged (juce::Button* b) override { downs += b->isDown() ? 1 : 0; }
        int downs = 0;
    } presses;

    struct Cell final : juce::Component
    {
        void mouseUp (const juce::MouseEvent&) override { ++clicks; }
        int clicks = 0;
    };

    juce::TextButton button { "button" };
    Cell cell;
};

::Window focusOf (::Display* display)
{
    ::Window focus = None;
    int revert = 0;
    XGetInputFocus (display, &focus, &revert);
    return focus;
}

} // namespace

TEST (HostKeys, AClickHandsTheKeyboardBackToTheHostForOneRoundTripPerPress)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display";

    auto* own = juce::XWindowSystem::getInstance()->getDisplay();
    ASSERT_NE (own, nullptr);
    auto* host = XOpenDisplay (nullptr);
    ASSERT_NE (host, nullptr);

    // The host's window, with the keyboard, and the plug-in's window inside it.
    const auto hostWindow = XCreateSimpleWindow (host, DefaultRootWindow (host), 0, 0, 400, 300, 0, 0, 0);
    XSelectInput (host, hostWindow, StructureNotifyMask);
    XMapWindow (host, hostWindow);
    XSync (host, False);

    const RoundTrips counter;
    Panel panel;
    panel.addToDesktop (0, (void*) (juce::pointer_sized_uint) hostWindow);
    panel.setVisible (true);
    const auto ours = (::Window) (juce::pointer_sized_uint) panel.getWindowHandle();
    const auto viewable = [&]
    {
        XWindowAttributes attributes {};
        return XGetWindowAttributes (host, ours, &attributes) != 0 && attributes.map_state == IsViewable;
    };
    ASSERT_TRUE (tumbalo::test::runMessagesUntil (viewable));

    // One click at x with the keyboard on the host's window: the press's round trips, the requests
    // sent meanwhile, the round trips that the focus events it brought cost, and where the X focus
    // is once everything the click brought has been handled.
    struct Click
    {
        int pressRoundTrips, pressPointerQueries, sent, focusEventRoundTrips;
        ::Window focus;
    };
    const auto click = [&] (int x)
    {
        XSetInputFocus (host, hostWindow, RevertToParent, CurrentTime);
        XSync (host, False);
        tumbalo::test::runMessagesUntil ([&] { return ! PendingMessages::dispatchNext(); });
        RoundTrips::counts.clear();
        RoundTrips::pointerQueries.clear();
        RoundTrips::sent = 0;

        const auto downs = panel.presses.downs;
        const auto cellClicks = panel.cell.clicks;
        for (const bool press : { true, false })
        {
            auto event = tumbalo::test::leftButtonEvent (host, ours, press, x, 20);
            XSendEvent (host, ours, False, press ? ButtonPressMask : ButtonReleaseMask, &event);
        }
        XSync (host, False);
        EXPECT_TRUE (tumbalo::test::runMessagesUntil ([&]
                                                      { return (panel.presses.downs > downs && ! panel.button.isDown()) || panel.cell.clicks > cellClicks; }))
            << "the click never came";

        // The focus that JUCE (or the hand-back) set has reached the server, and its events ours.
        XSync (host, False);
        {
            juce::XWindowSystemUtilities::ScopedXLock lock;
            XSync (own, False);
        }
        tumbalo::test::runMessagesUntil ([&] { return ! PendingMessages::dispatchNext(); });
        return Click { RoundTrips::counts[ButtonPress], RoundTrips::pointerQueries[ButtonPress], RoundTrips::sent, RoundTrips::counts[FocusIn] + RoundTrips::counts[FocusOut],
                       focusOf (host) };
    };

    struct Row
    {
        const char* clicked;
        int x;
        bool costsNoMoreThanTheHandBack;
    };
    for (const auto& row : { Row { "a button", 75, false }, Row { "a step cell", 225, true } })
    {
        SCOPED_TRACE (row.clicked);

        // JUCE alone takes the keyboard on every press, at a cost of its own (the first press may
        // cost more, once).
        click (row.x);
        const auto juce = click (row.x);
        EXPECT_EQ (juce.focus, ours);

        corvel::HostKeys keys (panel);
        click (row.x);   // reads the windows around ours, once
        for (int i = 0; i < 3; ++i)
        {
            SCOPED_TRACE (i);
            const auto handedBack = click (row.x);
            EXPECT_EQ (handedBack.focus, hostWindow) << "the keyboard stayed with the plug-in";
            EXPECT_LE (handedBack.pressRoundTrips - juce.pressRoundTrips, 1)
                << "JUCE's press costs " << juce.pressRoundTrips << " round trips, with the hand-back " << handedBack.pressRoundTrips;

            if (row.costsNoMoreThanTheHandBack)
            {
                EXPECT_LE (handedBack.pressRoundTrips + handedBack.pressPointerQueries, 1)
                    << "JUCE's press alone costs " << juce.pressRoundTrips + juce.pressPointerQueries << " round trips, with the hand-back "
                    << handedBack.pressRoundTrips << " and " << handedBack.pressPointerQueries << " for the pointer";
                EXPECT_EQ (handedBack.sent, 0) << "the window was mapped, activated or focused again (JUCE alone: " << juce.sent << ")";
                EXPECT_EQ (handedBack.focusEventRoundTrips, 0) << "the X focus moved (JUCE alone: " << juce.focusEventRoundTrips
                                                               << " round trips for its focus events)";
            }
        }
    }

    panel.removeFromDesktop();
    XDestroyWindow (host, hostWindow);
    XCloseDisplay (host);
}
