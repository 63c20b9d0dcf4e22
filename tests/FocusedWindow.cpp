#include "FocusedWindow.h"

#include "TestSupport.h"
#include "wrappers/common/PendingMessages.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace tumbalo::test
{
bool showFocused (juce::Component& window, int timeoutMs)
{
    if (! window.isOnDesktop())
        window.addToDesktop (0);
    window.setVisible (true);

    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) giveUpMs (timeoutMs);
    for (;;)
    {
        auto* peer = window.getPeer();
        if (peer == nullptr)
            return false;

        // Asked again each time: X takes the request only once the window is mapped.
        peer->grabFocus();
        while (PendingMessages::dispatchNext()) {}

        if (peer->isFocused())
            return true;
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::Thread::sleep (5);
    }
}
} // namespace tumbalo::test
