// tumbalo_artwork --out <folder> [--svg <folder>] [--fonts <folder>]
//
// Draws every embedded picture of the plug-in into the --out folder, from our SVG icons (--svg,
// by default the repository's resources/svg) and the Open Sans font files (--fonts). Nothing
// depends on the time, the machine or the display: the same sources always give the same bytes.

#include "ArtworkFonts.h"
#include "ArtworkWriter.h"
#include "BackgroundPainter.h"
#include "KnobFilmstrips.h"
#include "LockBadgeArtwork.h"
#include "SequencerSwitchArtwork.h"
#include "StepArtwork.h"
#include "TopBarIconArtwork.h"
#include "TrackButtonArtwork.h"

#include <iostream>
#include <stdexcept>

namespace
{
juce::File folderArgument (const juce::StringArray& args, const char* name, const char* fallback)
{
    const int i = args.indexOf (name);
    if (i >= 0 && i + 1 < args.size())
    {
        // A name beginning with "~" is a name here, not the home folder (getChildFile's reading).
        const auto cwd = juce::File::getCurrentWorkingDirectory();
        return args[i + 1].startsWithChar ('~') ? juce::File (cwd.getFullPathName() + "/" + args[i + 1])
                                                : cwd.getChildFile (args[i + 1]);
    }
    if (i < 0 && fallback != nullptr)
        return juce::File (fallback);
    throw std::runtime_error (std::string ("missing argument ") + name);
}
} // namespace

int main (int argc, char** argv)
{
    try
    {
        juce::StringArray args;
        for (int i = 1; i < argc; ++i)
            args.add (juce::String::fromUTF8 (argv[i]));

        const auto out = folderArgument (args, "--out", nullptr);
        const auto svgFolder = folderArgument (args, "--svg", TUMBALO_ARTWORK_SVG_DIR);
        const ArtworkFonts fonts (folderArgument (args, "--fonts", TUMBALO_ARTWORK_FONT_DIR));

        ArtworkWriter writer (out);
        const auto makerLogo = SvgArtwork::load (svgFolder.getChildFile ("orlinde-logo.svg"));
        BackgroundPainter (fonts, makerLogo).writeAll (writer);
        KnobFilmstrips::writeAll (writer);
        SequencerSwitchArtwork (fonts).writeAll (writer);
        TrackButtonArtwork (fonts).writeAll (writer);
        TopBarIconArtwork::writeAll (writer);

        const auto lockIcon = SvgArtwork::load (svgFolder.getChildFile ("lock-solid.svg"));
        const auto unlockIcon = SvgArtwork::load (svgFolder.getChildFile ("unlock-solid.svg"));
        LockBadgeArtwork (lockIcon, unlockIcon).writeAll (writer);

        StepArtwork (fonts).writeAll (writer);

        std::cout << "tumbalo_artwork: " << writer.getNumWritten() << " pictures in " << out.getFullPathName() << std::endl;
        return 0;
    }
    catch (const std::exception& e)
    {
        std::cerr << "tumbalo_artwork: " << e.what() << std::endl;
        return 1;
    }
}
