// A click that needs no keys hands the keyboard back to the host around the plug-in's window at
// the cost of one round trip to the X server per press: the focus is read once, when the press
// comes, and nothing else of the window tree is asked each time.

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
    handled when they are made (0 outside any). */
struct RoundTrips
{
    static inline int eventType = 0;
    static inline std::map<int, int> counts;

    static inline juce::X11Symbols::XNextEvent nextEvent = nullptr;
    static inline juce::X11Symbols::XGetInputFocus getInputFocus = nullptr;
    static inline juce::X11Symbols::XQueryTree queryTree = nullptr;
    static inline juce::X11Symbols::XGetWindowAttributes getWindowAttributes = nullptr;
    static inline juce::X11Symbols::XGetWindowProperty getWindowProperty = nullptr;
    static inline juce::X11Symbols::XTranslateCoordinates translateCoordinates = nullptr;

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
    }
};

struct Panel final : juce::Component
{
    Panel()
    {
        addAndMakeVisible (step);
        setSize (300, 200);
        step.setBounds (0, 0, 300, 200);
        step.addListener (&presses);
    }

    struct Presses final : juce::Button::Listener
    {
        void buttonClicked (juce::Button*) override {}
        void buttonStateChanged (juce::Button* b) override { downs += b->isDown() ? 1 : 0; }
        int downs = 0;
    } presses;

    juce::TextButton step { "step" };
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

    // One click with the keyboard on the host's window: the press's round trips, and where the
    // X focus is once everything the click brought has been handled.
    const auto click = [&]
    {
        XSetInputFocus (host, hostWindow, RevertToParent, CurrentTime);
        XSync (host, False);
        tumbalo::test::runMessagesUntil ([&] { return ! PendingMessages::dispatchNext(); });
        RoundTrips::counts.clear();

        const auto downs = panel.presses.downs;
        for (const bool press : { true, false })
        {
            auto event = tumbalo::test::leftButtonEvent (host, ours, press, 20, 20);
            XSendEvent (host, ours, False, press ? ButtonPressMask : ButtonReleaseMask, &event);
        }
        XSync (host, False);
        EXPECT_TRUE (tumbalo::test::runMessagesUntil ([&] { return panel.presses.downs > downs && ! panel.step.isDown(); })) << "the click never came";
        const auto pressRoundTrips = RoundTrips::counts[ButtonPress];

        // The focus that JUCE (or the hand-back) set has reached the server, and its events ours.
        XSync (host, False);
        {
            juce::XWindowSystemUtilities::ScopedXLock lock;
            XSync (own, False);
        }
        tumbalo::test::runMessagesUntil ([&] { return ! PendingMessages::dispatchNext(); });
        return std::make_pair (pressRoundTrips, focusOf (host));
    };

    // JUCE alone takes the keyboard on every press, at a cost of its own (the first press may
    // cost more, once).
    click();
    const auto [juceRoundTrips, focusWithoutHandBack] = click();
    EXPECT_EQ (focusWithoutHandBack, ours);

    {
        corvel::HostKeys keys (panel);
        click();   // reads the windows around ours, once
        for (int i = 0; i < 3; ++i)
        {
            SCOPED_TRACE (i);
            const auto [roundTrips, focus] = click();
            EXPECT_EQ (focus, hostWindow) << "the keyboard stayed with the plug-in";
            EXPECT_LE (roundTrips - juceRoundTrips, 1) << "JUCE's press costs " << juceRoundTrips << " round trips, with the hand-back "
                                                       << roundTrips;
        }
    }

    panel.removeFromDesktop();
    XDestroyWindow (host, hostWindow);
    XCloseDisplay (host);
}
