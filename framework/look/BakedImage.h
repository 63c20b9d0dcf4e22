#pragma once

#include <juce_graphics/juce_graphics.h>

/**
    A juce::Image whose pixels are bytes the plug-in carries ready to draw (decoded at build time),
    used where they lie instead of being copied: only the rows that are drawn are ever read in.

    The bytes must stay valid for as long as any image made from them exists, and must already be in
    juce::Image's own layout for the format (premultiplied ARGB or RGB). They may lie in read-only
    memory (the baked pictures do), so they are only ever read: the first write into the image (a
    Graphics context, a writeOnly or readWrite BitmapData, setPixelAt, clear) moves the image onto a
    heap copy of its pixels, which every handle sharing the image then sees, as with any juce::Image.
    createCopy gives an image of its own on the heap.

    Threads: any. The move to the heap copy happens once, under a lock; a reader that took the
    pixels before it keeps reading the unchanged original bytes.
*/
class BakedImage
{
public:
    /** An image over the bytes; a null image for a format other than RGB and ARGB, a size below 1
        or a line stride too short for the width. The bytes span height * lineStride. */
    static juce::Image wrap (juce::Image::PixelFormat format, int width, int height, int lineStride, const void* pixels);
};
