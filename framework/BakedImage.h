#pragma once

#include <juce_graphics/juce_graphics.h>

/**
    A juce::Image whose pixels are bytes the plug-in carries ready to draw (decoded at build time),
    used where they lie instead of being copied: only the rows that are drawn are ever read in.

    The bytes must stay valid for as long as any image made from them exists, and must already be in
    juce::Image's own layout for the format (premultiplied ARGB or RGB). The images are meant to be
    read; a copy (createCopy) gives ordinary heap pixels that may be changed freely.

    Threads: any; the pixels are never written by this class.
*/
class BakedImage
{
public:
    /** An image over the bytes; a null image for a format other than RGB and ARGB, a size below 1
        or a line stride too short for the width. */
    static juce::Image wrap (juce::Image::PixelFormat format, int width, int height, int lineStride, const void* pixels);
};
