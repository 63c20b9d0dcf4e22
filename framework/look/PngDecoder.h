#pragma once

#include <juce_graphics/juce_graphics.h>

/**
    Decodes PNG data into the same juce::Image that juce::ImageFileFormat::loadFrom gives for an
    8-bit PNG (ARGB premultiplied when the file has alpha or a transparent colour, else RGB), but
    answers damaged data with a null image.

    It exists because the JUCE build we link hands a decoding error back to libpng in a way that
    jumps into a finished stack frame, so a truncated or corrupt PNG crashes the process there.

    Threads: any; it keeps no state.
*/
class PngDecoder
{
public:
    /** Pictures larger than this many pixels on a side are refused rather than allocated. */
    static constexpr int maximumSide = 32768;

    /** The decoded image, or a null image when the data is not a complete, valid PNG. */
    static juce::Image decode (const void* data, size_t numBytes);
};
