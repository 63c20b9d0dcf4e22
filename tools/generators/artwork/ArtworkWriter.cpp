/*
 * Writes images as PNG files into one output folder, which is created when the writer is built.
 * Each write checks the size, encodes the image in memory and compares it with the file on disk
 * before replacing that file.
 */
#include "ArtworkWriter.h"

#include <stdexcept>

ArtworkWriter::ArtworkWriter (const juce::File& outputFolder) : folder (outputFolder)
{
    if (! folder.createDirectory())
        throw std::runtime_error ("cannot create " + folder.getFullPathName().toStdString());
}

void ArtworkWriter::write (const juce::String& stem, const juce::Image& image, int expectedWidth, int expectedHeight)
{
    // The size is checked before encoding, so a wrongly sized image never reaches the disk.
    if (image.getWidth() != expectedWidth || image.getHeight() != expectedHeight)
        throw std::runtime_error ((stem + " is " + juce::String (image.getWidth()) + " x " + juce::String (image.getHeight())
                                   + ", not " + juce::String (expectedWidth) + " x " + juce::String (expectedHeight)).toStdString());

    juce::MemoryOutputStream png;
    // Encoding into memory first gives the exact bytes to compare with the existing file.
    if (! juce::PNGImageFormat().writeImageToStream (image, png))
        throw std::runtime_error ("cannot encode " + stem.toStdString());

    // Replace the file only when its bytes change, so that an unchanged picture does not make the
    // resource library rebuild.
    const auto file = folder.getChildFile (stem + ".png");
    juce::MemoryBlock existing;
    if (file.existsAsFile() && file.loadFileAsData (existing) && existing == png.getMemoryBlock())
    {
        // Unchanged files still count as written.
        ++numWritten;
        return;
    }

    if (! file.replaceWithData (png.getData(), png.getDataSize()))
        throw std::runtime_error ("cannot write " + file.getFullPathName().toStdString());
    ++numWritten;
}
