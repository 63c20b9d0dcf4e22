// The watch on the host's window that an editor sits in: every watched window's end is reported,
// however the connection came to read it.

// The test plays the host's part with windows of its own, so it needs JUCE's X11 declarations,
// which come after GoogleTest's (X11 defines names that GoogleTest uses).
#include <gtest/gtest.h>

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "wrappers/common/ParentWindowWatch.h"
#include "wrappers/common/XErrorFilter.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <memory>

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
::Window makeHostWindow (::Display* display)
{
    auto* x11 = juce::X11Symbols::getInstance();
    const auto window = x11->xCreateWindow (display, x11->xDefaultRootWindow (display), 0, 0, 300, 200, 0,
                                            CopyFromParent, InputOutput, nullptr, 0, nullptr);
    x11->xMapWindow (display, window);
    x11->xSync (display, False);
    return window;
}

/** Dispatches what is ready now (posted messages, readable descriptors), without waiting. */
void dispatchWhatIsReady()
{
    while (juce::dispatchNextMessageOnSystemQueue (true))
    {
    }
}
} // namespace

TEST (ParentWindowWatch, AWindowsEndReadByTheSyncOfAnotherWatchStartingIsStillReported)
{
    ASSERT_TRUE (juce::MessageManager::getInstance()->isThisTheMessageThread());

    auto* display = std::getenv ("DISPLAY") != nullptr ? juce::XWindowSystem::getInstance()->getDisplay() : nullptr;
    if (display == nullptr)
        GTEST_SKIP() << "no X display";

    // As an open editor holds it: a watch's errors are filtered.
    XErrorFilter::acquire();

    auto* x11 = juce::X11Symbols::getInstance();
    const auto first = makeHostWindow (display);
    const auto second = makeHostWindow (display);

    bool firstGone = false, secondGone = false;
    auto firstWatch = std::make_unique<ParentWindowWatch> ((unsigned long) first, [&firstGone] { firstGone = true; });

    // The first window goes, and a second editor's watch starts before the loop turns: its sync
    // reads the first window's end off the connection, and nothing else will come to wake for it.
    x11->xDestroyWindow (display, first);
    x11->xSync (display, False);
    auto secondWatch = std::make_unique<ParentWindowWatch> ((unsigned long) second, [&secondGone] { secondGone = true; });

    dispatchWhatIsReady();
    EXPECT_TRUE (firstGone) << "the first window's end was read, and left unreported";
    EXPECT_FALSE (secondGone);

    secondWatch.reset();
    firstWatch.reset();
    x11->xDestroyWindow (display, second);
    x11->xSync (display, False);
    XErrorFilter::release();
}
