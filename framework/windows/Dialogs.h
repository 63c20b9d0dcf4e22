#pragma once

// framework/windows: the plug-in's own windows and boxes over the panel: the message and confirm
// boxes (Dialogs), the file chooser and its look, and the busy overlay. Built on framework/look and
// framework/desktop.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace corvel
{
/**
    The framework's two asynchronous message boxes. Both return at once; the box is drawn with the
    parent's look-and-feel and centred over it.

    A box belongs to its parent: when the parent is deleted before the user answers, the box closes
    with it and its function never runs, so closing the plug-in window with a box open leaves nothing
    behind that refers to the window, its look-and-feel or the plug-in's code.

    Threads: message thread only. The functions run on the message thread, at most once.
*/
namespace Dialogs
{
/** A box with the warning icon and one button. onClose (may be empty) runs when the box is closed,
    only while parent still exists. True when the box was put up. */
bool message (juce::Component& parent, const juce::String& title, const juce::String& text,
              std::function<void()> onClose);

/** An OK/Cancel box with the question icon. onConfirm runs only when OK is chosen and only while
    parent still exists; Cancel or closing the box runs nothing. */
void confirm (juce::Component& parent, const juce::String& title, const juce::String& text,
              std::function<void()> onConfirm);
} // namespace Dialogs
} // namespace corvel
