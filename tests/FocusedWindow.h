#pragma once

#include "TestSupport.h"

namespace juce
{
class Component;
}

namespace tumbalo::test
{
/** Puts a component on the desktop as a window of its own, shows it and gives it the X focus, as
    a user's first click on it would; false when the focus did not come within the time-out.

    Until one of its windows has had the focus, JUCE counts a process as one in the background and
    closes its pop-up menus at their first look at the pointer, 50 ms after they open: a test that
    opens a menu without clicking through X first must give its window the focus, or the menu may
    be gone before the test looks (on a busy machine, it often is). The time-out is scaled by giveUpMs. */
bool showFocused (juce::Component& window, int timeoutMs = hangBoundMs);
} // namespace tumbalo::test
