// The X11 declarations come with JUCE's own headers only when asked for before their first inclusion.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "framework/desktop/QuietPress.h"

#include <utility>

#if JUCE_LINUX || JUCE_BSD
namespace corvel
{
namespace
{
/** The press being handled, and what of JUCE's bring-to-front has been left out for it. */
struct Press
{
    ::Window window = None;
    bool bringingToFront = false;
    bool mapLeftOut = false;
    bool attributesRefused = false;
    bool userTimeRefused = false;
    bool activationLeftOut = false;
    bool focusRequested = false;

    /** Until the press has been handled: where the pointer was on the screen when it came. */
    bool handling = false;
    bool pointerAnswered = false;
    ::Window root = None;
    int rootX = 0, rootY = 0;
    unsigned int buttons = 0;

    juce::Component::SafePointer<juce::Component> clicked;
    bool clickedTakesFocus = false;
};

Press press;

struct Originals
{
    juce::X11Symbols::XMapWindow mapWindow = nullptr;
    juce::X11Symbols::XGetWindowAttributes getWindowAttributes = nullptr;
    juce::X11Symbols::XGetWindowProperty getWindowProperty = nullptr;
    juce::X11Symbols::XSendEvent sendEvent = nullptr;
    juce::X11Symbols::XSync sync = nullptr;
    juce::X11Symbols::XSetInputFocus setInputFocus = nullptr;
    juce::X11Symbols::XQueryPointer queryPointer = nullptr;
};

Originals originals;
juce::X11Symbols* hookedSymbols = nullptr;

const juce::XWindowSystemUtilities::Atoms& atoms()
{
    return juce::XWindowSystem::getInstance()->getAtoms();
}

void mapWindow (::Display* display, ::Window window)
{
    if (press.bringingToFront && window == press.window && ! std::exchange (press.mapLeftOut, true))
        return;

    originals.mapWindow (display, window);
}

Status getWindowAttributes (::Display* display, ::Window window, XWindowAttributes* attributes)
{
    // JUCE's focus grab moves the focus only for a window whose attributes it could read.
    if (press.bringingToFront && window == press.window && ! std::exchange (press.attributesRefused, true))
        return 0;

    return originals.getWindowAttributes (display, window, attributes);
}

int getWindowProperty (::Display* display, ::Window window, Atom property, long offset, long length, Bool remove, Atom type,
                       Atom* actualType, int* format, unsigned long* items, unsigned long* bytesAfter, unsigned char** data)
{
    if (press.bringingToFront && window == press.window && property == atoms().userTime
        && ! std::exchange (press.userTimeRefused, true))
    {
        // What the server answers for a property the window does not have.
        *actualType = None;
        *format = 0;
        *items = 0;
        *bytesAfter = 0;
        *data = nullptr;
        return Success;
    }

    return originals.getWindowProperty (display, window, property, offset, length, remove, type, actualType, format, items,
                                        bytesAfter, data);
}

Status sendEvent (::Display* display, ::Window destination, Bool propagate, long mask, XEvent* event)
{
    if (press.bringingToFront && event != nullptr && event->type == ClientMessage && event->xclient.window == press.window
        && event->xclient.message_type == atoms().activeWin)
    {
        press.activationLeftOut = true;
        return 1;
    }

    return originals.sendEvent (display, destination, propagate, mask, event);
}

void sync (::Display* display, Bool discard)
{
    // The sync that follows the activation request waits for nothing once it is left out, and
    // ends JUCE's bring-to-front.
    if (press.bringingToFront && press.activationLeftOut)
    {
        press.bringingToFront = false;
        return;
    }

    originals.sync (display, discard);
}

void setInputFocus (::Display* display, ::Window window, int revertTo, ::Time time)
{
    if (press.window != None && window == press.window)
        press.focusRequested = true;

    originals.setInputFocus (display, window, revertTo, time);
}

Bool queryPointer (::Display* display, ::Window window, ::Window* root, ::Window* child, int* rootX, int* rootY, int* x, int* y,
                   unsigned int* buttons)
{
    // JUCE asks where the pointer is as the clicked component has had the press (to reset its
    // watch for pointer moves): where the press came.
    if (press.handling && window == press.root && ! std::exchange (press.pointerAnswered, true))
    {
        *root = press.root;
        *child = None;
        *rootX = *x = press.rootX;
        *rootY = *y = press.rootY;
        *buttons = press.buttons;
        return True;
    }

    return originals.queryPointer (display, window, root, child, rootX, rootY, x, y, buttons);
}

/** Puts our function into the slot, keeping JUCE's; or, with in false, puts JUCE's back where
    nothing has hooked the slot on top of ours. */
template <typename Function>
void swap (Function& slot, Function& original, Function ours, bool in)
{
    if (in && slot != ours)
        original = std::exchange (slot, ours);
    else if (! in && slot == ours)
        slot = original;
}

void swapAll (juce::X11Symbols& x11, bool in)
{
    swap (x11.xMapWindow, originals.mapWindow, &mapWindow, in);
    swap (x11.xGetWindowAttributes, originals.getWindowAttributes, &getWindowAttributes, in);
    swap (x11.xGetWindowProperty, originals.getWindowProperty, &getWindowProperty, in);
    swap (x11.xSendEvent, originals.sendEvent, &sendEvent, in);
    swap (x11.xSync, originals.sync, &sync, in);
    swap (x11.xSetInputFocus, originals.setInputFocus, &setInputFocus, in);
    swap (x11.xQueryPointer, originals.queryPointer, &queryPointer, in);
}
} // namespace

void QuietPress::hook()
{
    auto* x11 = juce::X11Symbols::getInstance();

    if (hookedSymbols == x11)
        return;

    swapAll (*x11, true);
    hookedSymbols = x11;
}

void QuietPress::unhook()
{
    end();
    press = {};

    auto* x11 = juce::X11Symbols::getInstance();

    if (hookedSymbols != x11)
        return;

    swapAll (*x11, false);
    hookedSymbols = nullptr;
}

void QuietPress::begin (const XButtonEvent& event, juce::Component& clicked)
{
    end();

    press = {};
    press.window = event.window;
    press.bringingToFront = hookedSymbols == juce::X11Symbols::getInstance();
    press.handling = press.bringingToFront;
    press.root = event.root;
    press.rootX = event.x_root;
    press.rootY = event.y_root;
    press.buttons = event.state | (Button1Mask << (event.button - Button1));

    // JUCE gives the clicked component its focus before the component sees the press.
    press.clicked = &clicked;
    press.clickedTakesFocus = clicked.getMouseClickGrabsKeyboardFocus();
    clicked.setMouseClickGrabsKeyboardFocus (false);
}

void QuietPress::end()
{
    press.bringingToFront = false;
    press.handling = false;

    if (auto* clicked = press.clicked.getComponent())
        clicked->setMouseClickGrabsKeyboardFocus (press.clickedTakesFocus);

    press.clicked = nullptr;
}

bool QuietPress::focusRequested()
{
    return press.focusRequested;
}
} // namespace corvel
#endif
