#pragma once

#include <array>

/**
    The image store's 36 pictures as ready-to-draw pixels, decoded from the artwork at build time and
    embedded in the plug-in's own file (tools/generators/pixels). Nothing is decoded at run time: a
    picture is drawn straight from these bytes, whose pages the system reads in only when they are
    drawn, and shares between every process that loads the file. They are read-only data: writing
    into them crashes, so images over them go through BakedImage, which copies before any write.
*/
namespace tumbalo::artwork
{
struct BakedPicture
{
    const char* resourceName;   // the embedded PNG this was decoded from (its resource name)
    int pixelFormat;            // juce::Image::PixelFormat: RGB, or premultiplied ARGB
    int width, height;
    int lineStride;             // bytes from one row to the next
    const unsigned char* pixels;
};

/** In the store's slot order (see ArtworkResources.h). */
const std::array<BakedPicture, 36>& bakedStorePictures();
} // namespace tumbalo::artwork
