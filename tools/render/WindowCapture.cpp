// The picture comes from the X server through JUCE's own X11 function table (the host links no
// X11 library of its own), which needs JUCE's X11 declarations here.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "WindowCapture.h"

#include "OutputFile.h"

#include "framework/files/LinkFollower.h"

#include <juce_gui_basics/juce_gui_basics.h>

// getInstance creates JUCE's XWindowSystem singleton if needed, which opens the display, so true
// means a display pointer came back and later captures can use that connection.
bool WindowCapture::connect()
{
    return juce::XWindowSystem::getInstance()->getDisplay() != nullptr;
}

juce::Image WindowCapture::capture (juce::uint64 windowId, juce::Rectangle<int> area)
{
    // The WithoutCreating lookup keeps capture from opening a connection itself: it only works
    // once connect or JUCE has made one, and a zero window id also yields a null image.
    auto* xWindowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = xWindowSystem != nullptr ? xWindowSystem->getDisplay() : nullptr;
    if (display == nullptr || windowId == 0)
        return {};

    auto* x11 = juce::X11Symbols::getInstance();
    // The lock lives to the end of the function, so reading attributes, copying pixels and
    // XDestroyImage all run under it.
    juce::XWindowSystemUtilities::ScopedXLock xLock;

    XWindowAttributes attributes {};
    // A window that is not viewable, because it or an ancestor is unmapped, gives a null image, as
    // does a failed query.
    if (x11->xGetWindowAttributes (display, (::Window) windowId, &attributes) == 0 || attributes.map_state != IsViewable)
        return {};

    const juce::Rectangle<int> whole (attributes.width, attributes.height);
    // The area is clipped to the window: in a 400x300 window, (350, 250, 100, 100) becomes (350,
    // 250, 50, 50), and one wholly outside becomes empty and returns a null image.
    area = area.isEmpty() ? whole : area.getIntersection (whole);
    if (area.isEmpty())
        return {};

    auto* xImage = x11->xGetImage (display, (::Drawable) windowId, area.getX(), area.getY(),
                                   (unsigned int) area.getWidth(), (unsigned int) area.getHeight(), AllPlanes, ZPixmap);
    if (xImage == nullptr)
        return {};

    juce::Image image;
    // Only pixels holding 8-bit red, green and blue in that order are copied; other layouts leave
    // the image null but still reach XDestroyImage.
    if (xImage->bits_per_pixel >= 24 && xImage->red_mask == 0xff0000 && xImage->green_mask == 0xff00 && xImage->blue_mask == 0xff)
    {
        image = juce::Image (juce::Image::RGB, area.getWidth(), area.getHeight(), false);
        juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

        for (int y = 0; y < area.getHeight(); ++y)
            for (int x = 0; x < area.getWidth(); ++x)
                pixels.setPixelColour (x, y, juce::Colour ((juce::uint32) (XGetPixel (xImage, x, y) | 0xff000000u)));
    }

    XDestroyImage (xImage);
    return image;
}

juce::Result WindowCapture::saveAsPng (juce::uint64 windowId, const std::string& file)
{
    // A failed capture reaches the last overload as a null image, which turns it into a failed
    // Result after the output has been opened.
    return saveAsPng (capture (windowId), file);
}

juce::Result WindowCapture::saveAsPng (const juce::Image& image, const std::string& file)
{
    OutputFile output (file);
    if (auto opened = output.open(); opened.failed())
        return opened;
    return saveAsPng (image, output);
}

juce::Result WindowCapture::saveAsPng (const juce::Image& image, OutputFile& output)
{
    // An invalid image fails here, naming the target file in the message.
    if (! image.isValid())
        return juce::Result::fail ("Cannot read the editor window's picture for " + LinkFollower::printable (output.getTarget()));

    return output.write ([&image] (juce::OutputStream& stream)
    {
        return juce::PNGImageFormat().writeImageToStream (image, stream);
    });
}
