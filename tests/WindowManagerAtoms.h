#pragma once

namespace tumbalo::test
{
/** Makes sure the window-manager atoms exist on the test display before JUCE opens it; see the
    source for why. Call before anything touches the display; does nothing without DISPLAY. */
void internWindowManagerAtoms();
} // namespace tumbalo::test
