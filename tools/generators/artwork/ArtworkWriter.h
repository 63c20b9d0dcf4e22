#pragma once

#include <juce_graphics/juce_graphics.h>

/** Writes the pictures as PNG files into one folder, each named after its resource. */
class ArtworkWriter
{
public:
    explicit ArtworkWriter (const juce::File& outputFolder);

    /** Writes <stem>.png; throws std::runtime_error when the image has not the expected size or
        the file cannot be written (a wrong size would misplace the control that shows it). */
    void write (const juce::String& stem, const juce::Image& image, int expectedWidth, int expectedHeight);

    int getNumWritten() const noexcept { return numWritten; }

private:
    juce::File folder;
    int numWritten = 0;
};
