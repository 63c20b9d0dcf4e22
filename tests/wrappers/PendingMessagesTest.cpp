// The plug-ins' message loops hand on X events that Xlib has already read off the connection: a
// click read while JUCE asked where the pointer is must not wait for the next event to arrive.

#include "wrappers/common/PendingMessages.h"

// Before Xlib's macros (None, Bool), which clash with its names.
#include <gtest/gtest.h>

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "SyntheticButtonEvent.h"

#include <cstdlib>

namespace
{
struct ClickCounter final : juce::Component
{
    void mouseDown (const juce::MouseEvent&) override { ++downs; }
    void mouseUp (const juce::MouseEvent&) override { ++ups; }
    int downs = 0, ups = 0;
};

} // namespace

TEST (PendingMessages, AClickAlreadyReadByXlibIsDispatchedWithoutWaitingForAnotherEvent)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display";

    ClickCounter window;
    window.setBounds (40, 40, 200, 120);
    window.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    window.setVisible (true);
    auto* ownDisplay = juce::XWindowSystem::getInstance()->getDisplay();
    ASSERT_NE (ownDisplay, nullptr);
    const auto handle = (::Window) (juce::pointer_sized_uint) window.getWindowHandle();

    // Everything the window's creation brought in is dispatched first.
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        XSync (ownDisplay, False);
    }
    while (PendingMessages::dispatchNext()) {}

    // The click arrives from another client, as the X server would deliver a real one...
    auto* other = XOpenDisplay (nullptr);
    ASSERT_NE (other, nullptr);
    for (const bool press : { true, false })
    {
        auto event = tumbalo::test::leftButtonEvent (other, handle, press, 10, 10);
        XSendEvent (other, handle, False, press ? ButtonPressMask : ButtonReleaseMask, &event);
    }
    XSync (other, False);
    XCloseDisplay (other);

    // ...and is read into Xlib's queue by a call that waits for a reply, as the pointer position
    // that menus and tooltips poll is.
    juce::Desktop::getMousePosition();
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        ASSERT_GE (XEventsQueued (ownDisplay, QueuedAlready), 2) << "the click was not read ahead";
    }

    while (PendingMessages::dispatchNext()) {}

    EXPECT_EQ (window.downs, 1);
    EXPECT_EQ (window.ups, 1);
    EXPECT_FALSE (PendingMessages::dispatchXEventsAlreadyRead());
}
