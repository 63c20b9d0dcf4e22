#pragma once

#include <juce_graphics/juce_graphics.h>

#include <string>

/**
    Reads what an X11 window shows on screen, its child windows included (a plug-in's view that
    lives in a window of its own inside the host's, as both formats embed it), the way a screenshot
    tool does.

    Threads: the host's message thread, which owns JUCE's X display connection.
*/
class WindowCapture
{
public:
    /** The window's pixels as an RGB image; a null image when the window is unknown, unmapped or
        not a plain true-colour window. An empty area means the whole window. */
    static juce::Image capture (juce::uint64 windowId, juce::Rectangle<int> area = {});

    /** Opens the host's X connection now, as a host has it long before it shows a plug-in's
        window, so that the first opening of an editor does not pay for it. False without a display. */
    static bool connect();

    /** Saves the window's picture as a PNG file, through OutputFile. */
    static juce::Result saveAsPng (juce::uint64 windowId, const std::string& file);

    /** Saves a picture already captured, the same way. */
    static juce::Result saveAsPng (const juce::Image& picture, const std::string& file);

    /** The same, into an output opened before. */
    static juce::Result saveAsPng (const juce::Image& picture, class OutputFile& output);
};
